// The plan window draws what base maps from other programs hold: a drawing
// written by ezdxf with one of each entity kind, drawn offscreen and looked
// at in known pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>

#include "app/plan_window.h"
#include "app/program.h"
#include "cad/cad.h"
#include "cad/dxf/dxf_io.h"
#include "plan/picture/window/plan_view.h"
#include "test_support/scratch_dir.h"

namespace talvo::app {
namespace {

namespace fs = std::filesystem;

class BaseMapTest : public ::testing::Test {
protected:
    // Tests run as processes side by side: each writes its own file.
    static void SetUpTestSuite() {
        const fs::path dir = ::talvo::scratch::Root() / "plan-picture";
        fs::create_directories(dir);
        file_ = new fs::path(dir / ("base-map-" + std::to_string(::getpid()) + ".dxf"));
        const std::string cmd = std::string(TALVO_PYTHON) + " '" + TALVO_SOURCE_DIR + "/app/tests/plan_base_map.py' '" +
                                file_->string() + "'";
        if (std::system(cmd.c_str()) == 0) drawing_ = new cad::Drawing(cad::ReadDxfFile(*file_));
    }
    static void TearDownTestSuite() {
        delete drawing_;
        if (file_) fs::remove(*file_);
        delete file_;
        drawing_ = nullptr;
        file_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(drawing_, nullptr) << "the base map could not be written by ezdxf"; }

    // 800 x 600 pixels showing (0, 0)-(200, 150): 4 pixels to the unit.
    QImage Draw(const picture::PlanPicture& picture, picture::PlanView& view) {
        view.resize(800, 600);
        view.SetPicture(picture);
        view.ZoomWindow(0, 0, 200, 150);
        return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    static QPoint Px(double x, double y) { return {int(std::lround(4 * x)), int(std::lround(600 - 4 * y))}; }
    // Whether a pixel within r of the drawing point has this colour (any
    // colour but black when none is given).
    static bool Shows(const QImage& img, double x, double y, int r, std::optional<QRgb> colour = std::nullopt) {
        const QPoint c = Px(x, y);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const QPoint p = c + QPoint(dx, dy);
                if (!img.rect().contains(p)) continue;
                const QRgb v = img.pixel(p) & 0xFFFFFF;
                if (colour ? v == (*colour & 0xFFFFFF) : v != 0) return true;
            }
        return false;
    }
    static int LitIn(const QImage& img, QRect area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) != 0) ++n;
        return n;
    }
    static void Save(const QImage& img, const char* name) {
        if (const char* dir = std::getenv("TALVO_PLAN_SHOTS")) img.save(QString::fromUtf8(dir) + "/" + name);
    }

    static fs::path* file_;
    static cad::Drawing* drawing_;
};

fs::path* BaseMapTest::file_ = nullptr;
cad::Drawing* BaseMapTest::drawing_ = nullptr;

TEST_F(BaseMapTest, EveryKindIsDrawnWhereItLies) {
    const picture::PlanPicture picture = picture::BuildPlanPicture(*drawing_);
    picture::PlanView view;
    const QImage img = Draw(picture, view);
    Save(img, "base-map.png");

    // Only the multiline is beyond the picture.
    EXPECT_EQ(picture.notShown, 1u);

    // A solid hatch is filled inside; one on a frozen layer, and a line on a
    // layer switched off, are absent.
    EXPECT_EQ(img.pixel(Px(20, 20)) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(Px(25, 12)) & 0xFFFFFF, 0xFF0000u);
    EXPECT_FALSE(Shows(img, 150, 20, 3));
    EXPECT_FALSE(Shows(img, 150, 40, 3));
    // The half disc bounded by a line and an arc edge is filled, not beyond.
    EXPECT_EQ(img.pixel(Px(180, 15)) & 0xFFFFFF, 0x0000FFu);
    EXPECT_FALSE(Shows(img, 172, 18, 1));
    // The pattern hatch: its lines cross the inside, not all of it is filled.
    const QRect pattern(Px(42, 28), Px(58, 12));
    const int lit = LitIn(img, pattern);
    EXPECT_GT(lit, pattern.width() * pattern.height() / 50);
    EXPECT_LT(lit, pattern.width() * pattern.height() / 2);

    // The bulged edge passes through its arc's midpoint, not along its chord.
    EXPECT_TRUE(Shows(img, 80, 10, 1, 0xFFFF00));
    EXPECT_FALSE(Shows(img, 80, 20, 2));
    // A wide polyline is as wide as it says.
    EXPECT_EQ(img.pixel(Px(115, 11.5)) & 0xFFFFFF, 0x00FFFFu);
    EXPECT_EQ(img.pixel(Px(115, 8.5)) & 0xFFFFFF, 0x00FFFFu);
    EXPECT_FALSE(Shows(img, 115, 13, 1));

    // The note's paragraph break gives two lines, with a gap between them,
    // and no formatting codes.
    bool found = false;
    for (const picture::PlanItem& item : picture.items)
        if (item.kind == picture::PlanItem::Kind::Text && item.Text().rfind("Catchment", 0) == 0) {
            EXPECT_EQ(item.Text(), "Catchment A\nC=0.45");
            found = true;
        }
    EXPECT_TRUE(found);
    const int x0 = Px(10, 0).x(), x1 = Px(40, 0).x();
    EXPECT_GT(LitIn(img, QRect(QPoint(x0, Px(0, 139).y()), QPoint(x1, Px(0, 136).y()))), 40);
    EXPECT_LT(LitIn(img, QRect(QPoint(x0, Px(0, 134.2).y()), QPoint(x1, Px(0, 132.5).y()))), 5);
    EXPECT_GT(LitIn(img, QRect(QPoint(x0, Px(0, 131).y()), QPoint(x1, Px(0, 128).y()))), 40);

    // The dimension shows its lines and its text through its block.
    const picture::PlanItem* dimText = nullptr;
    for (const picture::PlanItem& item : picture.items)
        if (item.kind == picture::PlanItem::Kind::Text && item.Text() == "50") dimText = &item;
    ASSERT_NE(dimText, nullptr);
    EXPECT_NEAR(dimText->points[0].x, 35, 1);
    EXPECT_TRUE(Shows(img, dimText->points[0].x, dimText->points[0].y + 2, 6));
    EXPECT_TRUE(Shows(img, 35, 70, 1));   // the dimension line

    // True colours, of the entity and of its layer.
    EXPECT_TRUE(Shows(img, 35, 100, 1, 0xFF8000));
    EXPECT_TRUE(Shows(img, 35, 105, 1, 0x00C8FF));

    // Block reference and array: the block's by-block line takes the
    // reference's colour, every copy of the array is drawn.
    EXPECT_TRUE(Shows(img, 100, 60, 1, 0xFF0000));
    for (double x : {150.0, 158.0, 166.0, 174.0})
        for (double y : {112.0, 118.0}) EXPECT_TRUE(Shows(img, x + 1, y, 1, 0xFFFF00)) << x << " " << y;

    // Curves: the ellipse's ends of its minor axis, the spline between its points.
    EXPECT_TRUE(Shows(img, 120, 105, 1, 0xFF00FF));
    EXPECT_FALSE(Shows(img, 120, 108, 1));
    EXPECT_TRUE(Shows(img, 80, 108, 1, 0xFF00FF));
    // An arc whose extrusion points down is mirrored, as it shows from above.
    EXPECT_TRUE(Shows(img, 30 - 5.657, 85.657, 1, 0xFF00FF));
    EXPECT_FALSE(Shows(img, 30 + 5.657, 85.657, 2));
    // A solid is filled.
    EXPECT_EQ(img.pixel(Px(170, 100)) & 0xFFFFFF, 0x00FFFFu);
}

TEST_F(BaseMapTest, ExtentsTakeWholeTextsAndAgreeWithTheDrawingHost) {
    const picture::PlanPicture picture = picture::BuildPlanPicture(*drawing_);
    // "TOWN PROJECT" starts at x 170 with 5 units of height: its box reaches
    // well past its insertion point.
    EXPECT_GT(picture.bounds.maxX, 215);

    cad::CadApp app;
    cad::CadDoc& doc = app.Open(file_->string());
    const cad::Box3 host = doc.ModelExtents();
    EXPECT_NEAR(picture.bounds.maxX, host.max.x, 1e-6);
    EXPECT_NEAR(picture.bounds.maxY, host.max.y, 1e-6);
    EXPECT_NEAR(picture.bounds.minY, host.min.y, 1e-6);

    // Zoom Extents shows the whole text.
    picture::PlanView view;
    view.resize(800, 600);
    view.SetPicture(picture);
    view.ZoomExtents();
    const QImage img = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    Save(img, "base-map-extents.png");
    const QPointF end = view.ToScreen(picture.bounds.maxX, 62);
    EXPECT_LT(end.x(), 799);
    EXPECT_GT(LitIn(img, QRect(QPoint(int(view.ToScreen(205, 0).x()), int(view.ToScreen(0, 65).y())),
                              QPoint(int(end.x()), int(view.ToScreen(0, 60).y())))),
              10);
}

TEST_F(BaseMapTest, PanDrawsWhatAFreshViewDraws) {
    const picture::PlanPicture picture = picture::BuildPlanPicture(*drawing_);
    picture::PlanView panned;
    Draw(picture, panned);
    panned.PanPixels(37, -23);
    panned.grab();
    panned.PanPixels(-120, 61);
    const QImage moved = panned.grab().toImage().convertToFormat(QImage::Format_RGB32);

    picture::PlanView fresh;
    Draw(picture, fresh);
    fresh.PanPixels(-83, 38);
    const QImage direct = fresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(moved.size(), direct.size());
    int differ = 0;
    for (int y = 0; y < moved.height(); ++y)
        for (int x = 0; x < moved.width(); ++x)
            if (moved.pixel(x, y) != direct.pixel(x, y)) ++differ;
    EXPECT_LT(differ, moved.width() * moved.height() / 1000);
}

TEST_F(BaseMapTest, DrawingWindowCountsWhatItCannotDrawAndZoomsToWholeTexts) {
    const fs::path dir = ::talvo::scratch::Root() / ("plan-window-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Program program(2018, QString::fromStdString(dir.string()));
    program.Show({});
    PlanWindow& window = program.planWindow();
    ASSERT_TRUE(window.OpenDrawing(QString::fromStdString(file_->string())));
    QStringList texts;
    for (const QLabel* label : window.statusBar()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("1 entities not shown"))) << texts.join('|').toStdString();

    // A command's Zoom Extents takes in the far text's whole box.
    cad::CadDoc& doc = program.host().ActiveDocument();
    doc.ZoomExtents();
    const picture::PlanView& view = *window.View();
    EXPECT_GT(view.ToWorld(QPointF(view.width(), 0)).x, 215);
    QApplication::processEvents();
    Save(window.grab().toImage(), "plan-window.png");
}

// A drawing shown anew after a command keeps the place the engineer
// zoomed to, and shows what the command added.
TEST(SamplePicture, RefreshAfterACommandKeepsTheViewAndShowsTheNewEntity) {
    const fs::path dir = ::talvo::scratch::Root() / ("plan-refresh-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Program program(2018, QString::fromStdString(dir.string()));
    program.Show({});
    PlanWindow& window = program.planWindow();
    ASSERT_TRUE(window.OpenDrawing(
        QString::fromStdString((fs::path(TALVO_SOURCE_DIR) / "samples" / "town-network.dxf").string())));
    picture::PlanView& view = *window.View();
    view.resize(800, 600);
    view.ZoomWindow(10, 20, 110, 95);
    view.PanPixels(13, -7);
    const picture::PlanPoint centre = view.Centre();
    const double scale = view.Scale();
    const std::size_t items = view.Picture().items.size();

    cad::CadDoc& doc = program.host().ActiveDocument();
    doc.ModelSpace().AddLine({-5000, -5000, 0}, {5000, 5000, 0});
    window.Refresh();
    EXPECT_EQ(view.Centre().x, centre.x);
    EXPECT_EQ(view.Centre().y, centre.y);
    EXPECT_EQ(view.Scale(), scale);
    EXPECT_EQ(view.Picture().items.size(), items + 1);
    EXPECT_FALSE(view.Picture().bounds.empty);
    EXPECT_LE(view.Picture().bounds.minX, -5000);
}

TEST(SamplePicture, TownNetworkIsDrawnWhole) {
    const cad::Drawing drawing = cad::ReadDxfFile(fs::path(TALVO_SOURCE_DIR) / "samples" / "town-network.dxf");
    const picture::PlanPicture picture = picture::BuildPlanPicture(drawing);
    EXPECT_EQ(picture.notShown, 0u);
    picture::PlanView view;
    view.resize(1000, 700);
    view.SetPicture(picture);
    view.ZoomExtents();
    const QImage img = view.grab().toImage();
    if (const char* dir = std::getenv("TALVO_PLAN_SHOTS")) img.save(QString::fromUtf8(dir) + "/town-network.png");
    EXPECT_FALSE(picture.items.empty());
}

}  // namespace
}  // namespace talvo::app
