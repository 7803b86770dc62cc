// The curve data view's table and the sheet-index pick's rounding.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cad/cad_errors.h"
#include "common/rounding.h"
#include "project/curve_table.h"
#include "project/sheet_pick.h"

namespace talvo::project {
namespace {

// Takes duration and intensity in pairs, so that a call reads as three curve points in order of
// time.
model::IntensityCurve Curve(double t1, double i1, double t2, double i2, double t3, double i3) {
    model::IntensityCurve c;
    c.T1 = t1, c.I1 = i1, c.T2 = t2, c.I2 = i2, c.T3 = t3, c.I3 = i3;
    return c;
}

TEST(CurveTable, RowsRunTenMinutesApartThroughTheCurvePoints) {
    const auto rows = CurveTable(Curve(5, 120, 15, 80, 60, 40));
    for (int k = 0; k < kCurveTableRows; ++k) {
        EXPECT_EQ(rows[k].duration, 5 + 10 * k);
        EXPECT_EQ(rows[k].label, " " + std::to_string(5 + 10 * k));
    }
    // Rows 0 and 1 fall on the curve's own points at 5 and 15, so they must give the entered
    // intensities back exactly.
    EXPECT_EQ(rows[0].value, "120");
    EXPECT_EQ(rows[1].value, "80");
    // From 15 on the curve is I = 40 (t / 60)^-0.5 on log-log axes, also past 60.
    for (int k = 2; k < kCurveTableRows; ++k) {
        ASSERT_TRUE(rows[k].intensity);
        EXPECT_NEAR(*rows[k].intensity, 40 * std::sqrt(60.0 / rows[k].duration), 1e-9) << k;
    }
    // 40 * sqrt(60 / 135) is 26.666..., written with 15 significant digits.
    EXPECT_EQ(rows[13].value, "26.6666666666667");   // t = 135
}

TEST(CurveTable, RowsWithoutAnIntensityKeepTheirDuration) {
    struct Case {
        const char* what;
        model::IntensityCurve curve;
        int firstEmpty, lastEmpty;   // rows without a value
    };
    // A row is empty when its segment has no logarithm or no slope. With T1 = 0 the rows at 0 and
    // 10 lie on the first segment and fail, while 20 uses the second. I2 = 0 spoils both segments.
    // Equal T2 and T3, or a negative I3, spoil only the rows past T2, so row 0 at 5 stays filled.
    const Case cases[] = {
        {"first duration 0", Curve(0, 100, 10, 50, 30, 20), 0, 1},
        {"equal last durations", Curve(5, 100, 10, 50, 10, 20), 1, 14},
        {"intensity 0", Curve(5, 100, 10, 0, 30, 20), 0, 14},
        {"negative intensity beyond T2", Curve(5, 100, 10, 50, 30, -20), 1, 14},
    };
    for (const Case& c : cases) {
        const auto rows = CurveTable(c.curve);
        for (int k = 0; k < kCurveTableRows; ++k) {
            const bool empty = k >= c.firstEmpty && k <= c.lastEmpty;
            EXPECT_EQ(rows[k].value.empty(), empty) << c.what << " row " << k;
            EXPECT_FALSE(rows[k].label.empty()) << c.what << " row " << k;
        }
    }
}

TEST(SheetPick, RoundsToHundredsWithHalvesToEven) {
    struct Case {
        double px, py;
        std::int32_t x, y;
    };
    // X loses 8.7 before rounding: -1258.7 becomes -1267.4, then -12.674, -13 and -1300. Y is
    // taken as it is: -250 gives -2.5, whose even neighbour is -2.
    const Case cases[] = {
        {12345.6, 67891.2, 12300, 67900},
        {1258.7, 50, 1200, 0},       // 12.5 -> 12, 0.5 -> 0
        {1358.7, 150, 1400, 200},    // 13.5 -> 14, 1.5 -> 2
        {-1258.7, -250, -1300, -200},
        {8.7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const SheetBase b = SheetBaseFromPoint(c.px, c.py);
        EXPECT_EQ(b.x, c.x) << c.px;
        EXPECT_EQ(b.y, c.y) << c.py;
    }
    EXPECT_THROW(SheetBaseFromPoint(3e9, 0), common::OverflowError);     // the product leaves 32 bits
    // Here the quotient, -3e9, is already outside 32 bits before the multiplication by 100.
    EXPECT_THROW(SheetBaseFromPoint(0, -3e11), common::OverflowError);
}

TEST(SheetPick, CancelAsksAgainUntilThePointOrCancel) {
    cad::ScriptedPrompter p;
    p.points = {std::nullopt, cad::Point3{12345.6, 67891.2, 0}};
    p.answers = {cad::Answer::Ok, cad::Answer::Ok};   // the error box, then "ask again"
    bool zoomed = false;
    const auto base = PickSheetBase(p, [&] { zoomed = true; });
    ASSERT_TRUE(base);
    EXPECT_EQ(base->x, 12300);
    EXPECT_EQ(base->y, 67900);
    EXPECT_TRUE(zoomed);
    // One cancelled pick shows two boxes, and only the answer to the second decides whether to go
    // on.
    ASSERT_EQ(p.shown.size(), 2u);
    EXPECT_EQ(p.shown[0].text, cad::PickCancelled().description());
    EXPECT_EQ(p.shown[1].text, kPickAgainText);
    EXPECT_EQ(p.shown[1].buttons, cad::Buttons::OkCancel);
    EXPECT_EQ(p.prompts, (std::vector<std::string>{kPickPrompt, kPickPrompt}));

    // Cancel in the second box ends the pick after one prompt. No zoom function is passed, so that
    // step is skipped.
    cad::ScriptedPrompter cancel;
    cancel.points = {std::nullopt};
    cancel.answers = {cad::Answer::Ok, cad::Answer::Cancel};
    EXPECT_FALSE(PickSheetBase(cancel));
    EXPECT_EQ(cancel.prompts.size(), 1u);
}

TEST(SheetPick, EndlessCancellingAndOkStopsAtTheBound) {
    cad::ScriptedPrompter p;   // every pick cancelled, every box answered OK
    EXPECT_FALSE(PickSheetBase(p));
    // The OK after the last allowed try brings no further prompt.
    EXPECT_EQ(p.prompts.size(), static_cast<std::size_t>(kMaxPickTries));
}

TEST(SheetPick, PointTooFarOutIsReportedAndChangesNothing) {
    cad::ScriptedPrompter p;
    p.points = {cad::Point3{1e12, 0, 0}};
    EXPECT_FALSE(PickSheetBase(p));
    // The overflow leaves the loop by exception, so the "ask again" box does not follow.
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text, "Overflow");
}

}  // namespace
}  // namespace talvo::project
