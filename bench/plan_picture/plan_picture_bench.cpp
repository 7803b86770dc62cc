// How long the drawing window takes to turn a drawing into its picture:
// the window rebuilds it after every command, so it must stay well under a
// second on large drawings. Prints the time for drawings of growing size.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/panel/plan_items.h"
#include "cad/cad.h"

int main() {
    using Clock = std::chrono::steady_clock;
    for (int n : {10'000, 100'000, 300'000}) {
        talvo::cad::CadApp app;
        talvo::cad::CadDoc& doc = app.NewDocument();
        doc.Layers().Add("SEWER").SetColor(1);
        talvo::cad::Space ms = doc.ModelSpace();
        // A grid of lines with a level text at every third one.
        for (int i = 0; i < n; ++i) {
            const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
            if (i % 3 == 2) {
                ms.AddText(std::to_string(100 + i % 50), {x, y, 0}, 1.0);
            } else {
                talvo::cad::Line line = ms.AddLine({x, y, 0}, {x + 8, y + 3, 0});
                line.SetLayer("SEWER");
            }
        }
        const auto t0 = Clock::now();
        const talvo::app::PlanPicture picture = talvo::app::BuildPlanPicture(doc.drawing());
        const auto t1 = Clock::now();
        std::printf("%7d entities: picture of %zu items in %.1f ms\n", n, picture.items.size(),
                    std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return 0;
}
