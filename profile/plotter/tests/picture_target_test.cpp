// The picture target's texts and lines: where a text lands for its angle,
// its size following the zoom, and lines in the screen colour of their ACI.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "profile/plotter/qt/picture_target.h"

namespace talvo::profile::plotter {
namespace {

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "picture_target_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Box Lit(const QImage& image) {
    Box b;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0)) {
                b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// 10 pixels per sheet unit; sheet (x, y) at pixel (10 x, 10 (40 - y)).
QImage Draw(double rotation, double scaleHeight, const char* text = "HHHH") {
    App();
    ProfileView v;
    v.ViewLeft = 0, v.ViewTop = 40, v.ScaleWidth = 40 * scaleHeight / 40, v.ScaleHeight = scaleHeight;
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    PictureTarget target(painter, image.size(), v);
    target.Text(20, 20, 7, 1.5, rotation, "", text);
    painter.end();
    return image;
}

TEST(PictureTarget, TextAnchoredAboveItsBaseLineStart) {
    // Upright: to the right of the start, within 4/3 of the height above it.
    const Box up = Lit(Draw(0, 40));
    EXPECT_GE(up.left, 200 - 2);
    EXPECT_GT(up.right, 230);
    EXPECT_GE(up.top, 200 - 20 - 2);
    EXPECT_LE(up.bottom, 200 + 2);
    EXPECT_NEAR(up.height(), 15 * 0.7, 4);   // capital letters of a 15 pixel font
    // Turned by 90 degrees: running up the picture, shifted left of the start.
    const Box turned = Lit(Draw(90, 40));
    EXPECT_LE(turned.right, 200 + 2);
    EXPECT_GE(turned.left, 200 - 20 - 2);
    EXPECT_LE(turned.bottom, 200 + 2);
    EXPECT_LT(turned.top, 170);
}

TEST(PictureTarget, ZoomingOutMakesTextsSmaller) {
    const Box near = Lit(Draw(0, 40)), far = Lit(Draw(0, 80));
    EXPECT_NEAR(far.height() * 2.0, near.height(), 3);
}

TEST(PictureTarget, LinesInTheirScreenColour) {
    App();
    ProfileView v;
    v.ViewLeft = 0, v.ViewTop = 10, v.ScaleWidth = 10, v.ScaleHeight = 10;
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        PictureTarget target(painter, image.size(), v);
        target.Line(1, 5, 9, 5, 1, "DOT");   // red
    }
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(50, 20), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace talvo::profile::plotter
