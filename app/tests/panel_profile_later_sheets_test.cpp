// The profile window on the designed sample's last sheet. The sample's paths
// share their lower lines and a line stands at a position of each path that
// lays it, so the positions of the later sheets lie past the line count: the
// window keeps a line selected there, and its boxes show that line, through
// every way the records change under it and every way the selection moves.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/tests/sample_session.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/records_watch.h"
#include "model/sheeting.h"
#include "tables/grid_control.h"

namespace talvo::app {
namespace {

// The designed sample, its profile window and the SEWER table open under
// the program's watch, the window on its last sheet.
struct LastSheet {
    explicit LastSheet(const std::string& name)
        : sample(name),
          window(sample),
          grid(tables::GridServices{s().data, s().doc, sample.reporter, sample.prompter}) {
        testing::LoadWithCriteria(s());
        s().Click(Control::Solve);
        profile().Open();
        grid.ShowSewerTable();
        profile().ChooseSheet(s().data.SheetCount - 1);
    }
    Session& s() { return sample.s; }
    profile::editor::ProfileController& profile() { return window.controller; }
    std::int32_t LineAt(std::int32_t position) {
        return s().data.LineLinks[static_cast<std::size_t>(position)].PosLine;
    }
    const model::SewerLine& Line(std::int32_t line) { return s().data.SewerLines[static_cast<std::size_t>(line)]; }
    // The slope and cover boxes show the line's own values.
    void ExpectBoxesShow(std::int32_t line) {
        const model::SewerLine& l = Line(line);
        const double perMille = common::RoundHalfEven(static_cast<double>(l.Slope) * 10000) / 10;
        EXPECT_EQ(profile().view.Text2, common::PlainForm(perMille));
        EXPECT_EQ(profile().view.Text3, common::PlainForm(common::RoundToDecimals(l.Mindep, 2)));
    }
    std::int32_t Column(std::string_view heading) {
        for (std::int32_t c = 0; c < grid.Cols(); ++c)
            if (common::Trim(grid.Text(0, c)) == heading) return c;
        return -1;
    }

    testing::SampleSession sample;
    testing::SampleProfile window;
    tables::GridControl grid;
    model::RecordsWatch watch{sample.s.data,
                              [this] { return std::vector<model::RecordsView*>{&grid, &window.controller}; }};
};

TEST(ProfileLaterSheets, TheSelectedLineStaysThroughEveryChangeOfTheRecords) {
    LastSheet o("profile-later-sheets-records");
    model::ProjectData& d = o.s().data;
    const int last = d.SheetCount - 1;
    o.profile().StepNext();
    o.profile().StepNext();
    const std::int32_t position = o.profile().Selection().start;
    ASSERT_GT(position, d.LineCount) << "the sample's last sheet lies past the line count";
    const std::int32_t line = o.LineAt(position);
    ASSERT_GT(line, 0);
    EXPECT_EQ(o.profile().SelectedLine(), line);
    o.ExpectBoxesShow(line);

    const std::int32_t mindep = o.Column("Mindep");
    ASSERT_GE(mindep, 0);
    struct Case {
        const char* path;
        std::function<void()> change;
        const char* cover;   // what the cover box then reads
    };
    const Case cases[] = {
        {"its cover typed in the SEWER table",
         [&] {
             o.grid.MoveTo(line + 1, mindep);
             o.grid.SetBoxText("3.21", 0);
             o.grid.MoveTo(line == 1 ? 3 : 2, mindep);
         },
         "3.21"},
        {"Qsolve", [&] { o.s().Click(Control::Qsolve); }, "3.21"},
        {"its cover typed in the profile window", [&] { o.profile().CoverBoxKey("2.47", ' '); }, "2.47"},
        {"its slope typed in the profile window", [&] { o.profile().SlopeBoxKey("31.5", '\r'); }, "2.47"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        c.change();
        o.watch.Look();
        EXPECT_EQ(o.profile().SheetIndex(), last);
        EXPECT_EQ(o.profile().Selection().start, position);
        EXPECT_EQ(o.profile().SelectedLine(), line);
        EXPECT_EQ(o.profile().view.Text3, c.cover);
        o.ExpectBoxesShow(line);
    }
    EXPECT_FLOAT_EQ(o.Line(line).Mindep, 2.47f);
}

// A sheet whose two bands lay the same lines, each of them also on later
// sheets: the line selected in band B stays selected there, rather than at
// its position in band A or on the last sheet that holds it.
TEST(ProfileLaterSheets, ALineAtSeveralPositionsStaysSelectedAtItsOwn) {
    LastSheet o("profile-later-sheets-shared");
    model::ProjectData& d = o.s().data;
    int sheet = -1;
    std::int32_t position = 0;
    for (int k = 0; k < d.SheetCount && sheet < 0; ++k) {
        const model::ProfileSheet& s = d.SheetList[static_cast<std::size_t>(k)];
        for (std::int32_t p = s.FirstB; s.FirstA > 0 && s.FirstB > 0 && p <= s.LastB && sheet < 0; ++p)
            for (std::int32_t q = s.FirstA; q <= s.LastA; ++q)
                if (o.LineAt(q) == o.LineAt(p) && d.LineResults[static_cast<std::size_t>(o.LineAt(p))].Sheet != k) {
                    sheet = k;
                    position = p;
                    break;
                }
    }
    ASSERT_GE(sheet, 0) << "the sample lays a line in both bands of a sheet";
    o.profile().ChooseSheet(sheet);
    // A step a position: the sheet's positions bound the walk.
    for (std::int32_t k = model::LastPosition(d); k > 0 && o.profile().Selection().start != position; --k)
        o.profile().StepNext();
    ASSERT_EQ(o.profile().Selection().start, position) << "the steps reach the line in band B";
    ASSERT_EQ(o.profile().SelBand(), 2);
    const std::int32_t line = o.LineAt(position);

    o.s().Click(Control::Qsolve);
    o.watch.Look();
    EXPECT_EQ(o.profile().SheetIndex(), sheet);
    EXPECT_EQ(o.profile().Selection().start, position);
    EXPECT_EQ(o.profile().SelBand(), 2);
    EXPECT_EQ(o.profile().SelectedLine(), line);
    o.ExpectBoxesShow(line);
}

// Every way the selection moves on the last sheet lands on a position of
// that sheet and shows the line there.
TEST(ProfileLaterSheets, TheSelectionMovesOverPositionsPastTheLineCount) {
    LastSheet o("profile-later-sheets-moves");
    profile::editor::ProfileController& w = o.profile();
    const std::array<std::int32_t, 4> bands = w.Bands();
    const std::int32_t first = bands[0] > 0 ? bands[0] : bands[2], lastPos = bands[0] > 0 ? bands[1] : bands[3];
    ASSERT_GT(first, o.s().data.LineCount);
    const std::int32_t middle = (first + lastPos) / 2;
    struct Case {
        const char* move;
        std::function<void()> run;
        std::int32_t start, end;   // the selection it leaves
    };
    const Case cases[] = {
        {"a right click inside the line",
         [&] {
             const std::int32_t l = o.LineAt(middle);
             const double x = o.s().data.LineResults[static_cast<std::size_t>(l)].ProfX + o.Line(l).Len / 20 -
                              w.view.ViewLeft;
             w.MouseDown(2, x, w.view.ViewTop - 40);
             w.MouseUp(2, x, w.view.ViewTop - 40);
         },
         middle, middle},
        {"Tab", [&] { w.KeyDown(profile::editor::kKeyTab, profile::editor::kNoModifier); }, middle - 1, middle - 1},
        {"Shift+Tab", [&] { w.KeyDown(profile::editor::kKeyTab, profile::editor::kShift); }, middle, middle},
        {"\">>\"", [&] { w.GrowSelection(); }, middle, middle - 1},
        {"\"<<\"", [&] { w.ShrinkSelection(); }, middle, middle},
        {"the look-up of the sheet's last line", [&] { w.FindSheet(o.LineAt(lastPos)); }, lastPos, lastPos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        c.run();
        EXPECT_EQ(w.Selection().start, c.start);
        EXPECT_EQ(w.Selection().end, c.end);
        EXPECT_EQ(w.SelectedLine(), o.LineAt(c.start));
        o.ExpectBoxesShow(o.LineAt(c.start));
    }
}

}  // namespace
}  // namespace talvo::app
