// The annotated sample town as the plan window shows it: the labels of every
// command are among the picture's items, drawn large enough to read when the
// view is zoomed to a street, and the picture is grabbed for a look
// (annotated-town.png and annotated-street.png in the test scratch folder).

#include <cmath>
#include <filesystem>
#include <set>

#include <QImage>
#include <gtest/gtest.h>

#include "common/format.h"
#include "plan/annotation/label_rules.h"
#include "plan/annotation/direct.h"
#include "plan/annotation/ds_block.h"
#include "plan/annotation/result_labels.h"
#include "plan/annotation/set_data.h"
#include "plan/annotation/tests/annotated_town.h"
#include "plan/picture/plan_items.h"
#include "plan/picture/window/plan_view.h"
#include "test_support/scratch_dir.h"

namespace talvo::annotation {
namespace {

namespace fs = std::filesystem;

// Pixels that differ from the background in the box around a drawing point.
int InkNear(picture::PlanView& view, const QImage& image, double x, double y, int radius) {
    // Label places are known in drawing units, so the centre is converted by the view's current
    // zoom. The image must be grabbed at that same zoom, or the box lands elsewhere.
    const QPointF c = view.ToScreen(x, y);
    // The background is read from a pixel near the corner, which relies on nothing being drawn
    // there.
    const QRgb background = image.pixel(2, 2);
    int ink = 0;
    // The box is 2 * radius + 1 pixels a side: a radius of 10 looks at 21 * 21 = 441 pixels.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p(static_cast<int>(c.x()) + dx, static_cast<int>(c.y()) + dy);
            // The bounds are tested first, so a box that reaches over the edge counts only the
            // pixels inside the image.
            if (image.rect().contains(p) && image.pixel(p) != background) ++ink;
        }
    return ink;
}

TEST(AnnotatedPlan, LabelsShowInThePlanWindow) {
    if (!fs::exists(attributes::testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(attributes::testing::SampleDrawing());
    attributes::testing::Bench b(doc);
    const int colour = testing::DesignTown(app, doc, b);
    // A fatal failure inside DesignTown returns from that helper only; without this check the test
    // would go on with a half-made town.
    if (::testing::Test::HasFatalFailure()) return;
    AnnotationContext ctx{app, doc, "SEWER", b.reporter, b.prompter, b.esc, b.data};
    const fs::path dir = ::talvo::scratch::Root();
    fs::create_directories(dir);
    const model::SewerLine& s = b.data.SewerLines[1];
    const cad::Line line = *RecordLines(ctx).Of(1);
    const cad::Point3 p1 = line.StartPoint(), p2 = line.EndPoint();
    const cad::Point3 m{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, 0};
    picture::PlanView view;
    view.resize(1600, 1100);
    auto grab = [&](const char* name) {
        // The picture is built from the drawing as it stands at the call, so each grab must follow
        // the commands whose labels it is to show.
        view.SetPicture(picture::BuildPlanPicture(doc.drawing()));
        // 60 by 40 drawing units on 1600 by 1100 pixels come to roughly 26 pixels a unit, so a
        // length label 1.03 high is about 27 pixels tall.
        view.ZoomWindow(m.x - 30, m.y - 20, m.x + 30, m.y + 20);
        const QImage image = view.grab().toImage();
        EXPECT_TRUE(image.save(QString::fromStdString((dir / name).string())));
        return image;
    };
    auto shown = [&] {
        std::set<std::string> texts;
        // Reads the picture last set by grab, so it has to be called after it. Texts repeated in
        // the town fall together in the set.
        for (const picture::PlanItem& item : view.Picture().items)
            if (item.kind == picture::PlanItem::Kind::Text) texts.insert(std::string(item.Text()));
        return texts;
    };

    // Set Data and Direct: the plan an engineer hands out.
    ASSERT_EQ(SetData(ctx), CommandOutcome::Done) << b.reporter.log;
    ASSERT_EQ(Direct(ctx), CommandOutcome::Done);
    const QImage plan = grab("annotated-street.png");
    std::set<std::string> texts = shown();
    // The two bytes are the UTF-8 diameter sign: Set Data writes "%%C" into the drawing, and the
    // picture must hold the sign itself.
    for (const std::string& text : {"L=" + DoubleText(Rounded(s.Len, 2)), "X=" + common::FormatNumber(p1.x, 2),
                                    "\xC3\x98" + SingleText(s.Dia)})
        EXPECT_TRUE(texts.count(text)) << text;
    // The labels stand off the middle of the line along this normal, 4.4 to one side for the
    // length and 3 to the other for the diameter, the same offsets Set Data uses.
    const cad::Point3 n = OffsetNormal(common::CalcSegmentAngle(p1.x, p1.y, p2.x, p2.y).radians);
    EXPECT_GT(InkNear(view, plan, m.x + 4.4 * n.x, m.y + 4.4 * n.y, 10), 20) << "the length label";
    EXPECT_GT(InkNear(view, plan, m.x - 3 * n.x, m.y - 3 * n.y, 10), 20) << "the diameter label";

    // The result labels beside them.
    ASSERT_EQ(DsBlock(ctx, std::to_string(colour)), CommandOutcome::Done);
    ASSERT_EQ(SetDataBlock(ctx), CommandOutcome::Done);
    const QImage labels = grab("result-labels.png");
    texts = shown();
    EXPECT_TRUE(texts.count("M=" + s.St1.Str()));
    EXPECT_TRUE(texts.count("QD=" + common::FormatNumber(b.data.LineResults[1].Qd, 2)));
    int manholes = 0;
    for (const cad::Entity& e : doc.ModelSpace().Entities()) {
        if (e.Type() != "INSERT" || !MadeBy(e, kResultLabelMark)) continue;
        const cad::BlockReference ref(e);
        const cad::Point3 at = ref.InsertionPoint();
        // The manhole label belongs at 0.5 right of and 0.5 below the line's start; marked blocks
        // of other places are passed over.
        if (std::abs(at.x - p1.x - 0.5) > 1e-6 || std::abs(at.y - p1.y + 0.5) > 1e-6) continue;
        const cad::Point3 name = ref.GetAttributes().at(0).InsertionPoint();
        EXPECT_GT(InkNear(view, labels, name.x, name.y, 10), 20) << "the manhole label";
        ++manholes;
    }
    // Without this count, a loop that met no matching label would pass with no ink checked at all;
    // it also rules out a label drawn twice.
    EXPECT_EQ(manholes, 1);
}

}  // namespace
}  // namespace talvo::annotation
