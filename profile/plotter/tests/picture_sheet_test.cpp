// A sheet of the sample town, designed through the whole road (capture,
// ground levels, Set Area, Get Data, Solve), painted by the picture target
// into an image as the profile window shows it. The image is kept in the
// test folder for a look.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <filesystem>

#include "test_support/sample_design.h"
#include "engine/commands.h"
#include "engine/services.h"
#include "model/config_file.h"
#include "profile/plotter/qt/picture_target.h"
#include "profile/plotter/sheet_plot.h"
#include "test_support/scratch_dir.h"

namespace talvo::profile::plotter {
namespace {

namespace fs = std::filesystem;

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "picture_sheet_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

TEST(PictureSheet, SampleTownSheetOnThePicture) {
    App();
    if (!fs::exists(attributes::testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(attributes::testing::SampleDrawing());
    attributes::testing::Bench b(doc);
    attributes::testing::CaptureAndLoad(app, doc, b, false);
    if (::testing::Test::HasFatalFailure()) return;
    model::ProjectData& d = b.data;
    attributes::testing::EnterSampleCriteria(d);
    d.ProfileRows = model::DefaultProfileRows();
    engine::MemoryServices mem;
    ASSERT_TRUE(engine::Solve(d, mem.services).completed) << mem.reporter.log;
    ASSERT_GT(d.SheetCount, 0);

    // The longest sheet: the most to look at.
    std::int32_t sheet = 0, most = -1;
    for (std::int32_t k = 0; k < d.SheetCount; ++k) {
        const model::ProfileSheet& s = d.SheetList[static_cast<std::size_t>(k)];
        const std::int32_t n = (s.FirstA > 0 ? s.LastA - s.FirstA + 1 : 0) + (s.FirstB > 0 ? s.LastB - s.FirstB + 1 : 0);
        if (n > most) most = n, sheet = k;
    }

    ProfileView v;
    v.ViewLeft = 0;
    v.ViewTop = 72;
    v.ScaleWidth = 110;
    v.ScaleHeight = 90;
    v.SelStart = v.SelEnd = d.SheetList[static_cast<std::size_t>(sheet)].LastB;
    v.HydraulicInfo = 1;
    v.KeyPlanScale = 400;
    v.PicturePixelHeight = 1440;
    QImage image(1760, 1440, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        PictureTarget picture(painter, image.size(), v);
        cad::MemoryReporter rep;
        cad::NeverEsc esc;
        PlotContext ctx(d, v, rep, esc);
        ctx.targets.byMode[kPlotPicture] = &picture;
        const PlotOutcome o = PlotSheetAt(ctx, sheet);
        EXPECT_TRUE(o.completed) << o.failure;
        EXPECT_EQ(o.errors, 0) << rep.log;
    }
    int lit = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) lit += image.pixel(x, y) != qRgb(0, 0, 0);
    EXPECT_GT(lit, 2000);
    const fs::path dir = ::talvo::scratch::Root();
    fs::create_directories(dir);
    EXPECT_TRUE(image.save(QString::fromStdString((dir / "sample-sheet.png").string())));

    // Zoomed in on the upper band's start: texts keep their size in sheet
    // units, so they grow with the zoom.
    v.ViewLeft = 4, v.ViewTop = 64, v.ScaleWidth = 40, v.ScaleHeight = 32.73, v.PicturePixelHeight = 1145;
    QImage zoom(1400, 1145, QImage::Format_RGB32);
    zoom.fill(Qt::black);
    {
        QPainter painter(&zoom);
        painter.setRenderHint(QPainter::Antialiasing);
        PictureTarget picture(painter, zoom.size(), v);
        cad::MemoryReporter rep;
        cad::NeverEsc esc;
        PlotContext ctx(d, v, rep, esc);
        ctx.targets.byMode[kPlotPicture] = &picture;
        EXPECT_TRUE(PlotSheetAt(ctx, sheet).completed);
    }
    EXPECT_TRUE(zoom.save(QString::fromStdString((dir / "sample-sheet-zoom.png").string())));
}

}  // namespace
}  // namespace talvo::profile::plotter
