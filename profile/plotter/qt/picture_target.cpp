/*
 * Paints sheet elements with a QPainter in two steps: the pan turns sheet units into picture units
 * with y down, then Device scales those to pixels. Text takes the same path through FontStuff,
 * which also sizes, places and turns the font. The view is held by reference, so a changed pan or
 * zoom applies from the next call; painter and view must outlive the target.
 */
#include "profile/plotter/qt/picture_target.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPen>
#include <QString>
#include <cmath>

#include "common/format.h"

namespace talvo::profile::plotter {

namespace {
// Red sits in the low byte: 0x000000FF is pure red.
QColor FromBgr(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
QColor Aci(int colour) { return FromBgr(common::ConvertAciToRgb(colour)); }
}  // namespace

PictureTarget::PictureTarget(QPainter& painter, QSizeF devicePixels, const ProfileView& view)
    : painter_(painter), size_(devicePixels), view_(view) {}

QStringList PictureTarget::FontFamilies() { return {"Arial", "Liberation Sans"}; }

QPointF PictureTarget::Device(double px, double py) const {
    // Each axis has its own factor, 1 when its scale is not positive. At ScaleHeight 180 on 900
    // pixels sy is 5, so picture y 10 lands on pixel 50.
    const double sx = view_.ScaleWidth > 0 ? size_.width() / view_.ScaleWidth : 1;
    const double sy = view_.ScaleHeight > 0 ? size_.height() / view_.ScaleHeight : 1;
    return {px * sx, py * sy};
}

void PictureTarget::Line(double x1, double y1, double x2, double y2, int colour, std::string_view) {
    QPen pen(Aci(colour));
    // A cosmetic pen keeps its one pixel width whatever transform the painter carries.
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    painter_.setPen(pen);
    painter_.drawLine(Device(x1 - view_.ViewLeft, view_.ViewTop - y1), Device(x2 - view_.ViewLeft, view_.ViewTop - y2));
}

void PictureTarget::Text(double x, double y, int colour, double height, double rotationDegrees, std::string_view,
                         std::string_view text) {
    FontStuff(x - view_.ViewLeft, view_.ViewTop - y, text, rotationDegrees, height, colour);
}

void PictureTarget::FilledBox(double x1, double y1, double x2, double y2, std::uint32_t rgb) {
    const QPointF a = Device(x1 - view_.ViewLeft, view_.ViewTop - y1);
    const QPointF b = Device(x2 - view_.ViewLeft, view_.ViewTop - y2);
    // The corners may come in any order and y is flipped, so the rectangle can have negative sides
    // until normalized.
    painter_.fillRect(QRectF(a, b).normalized(), FromBgr(rgb));
}

void PictureTarget::FontStuff(double x, double y, std::string_view text, double rotationDegrees, double height,
                              int colour) {
    if (!(view_.ScaleHeight > 0) || !(height > 0)) return;
    // The character height is `height` sheet units at the picture's zoom, so
    // zooming out makes the text smaller in proportion.
    const double pixels = height * size_.height() / view_.ScaleHeight;
    if (pixels < 0.5) return;
    QFont font;
    font.setFamilies(FontFamilies());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    // The print position is the top of the text cell, 4/3 of the height up
    // the text's upward direction from the base line's start (3.14 as the
    // text placement has always used it).
    const double theta = rotationDegrees * 3.14 / 180;
    // 0.4 / 0.3 is the 4/3: a text of height 3 moves 4 units up at rotation 0, and about 4 units
    // left at 90 degrees.
    const double px = x - (height * 0.4 * std::sin(theta)) / 0.3;
    const double py = y - (height * 0.4 * std::cos(theta)) / 0.3;
    painter_.save();
    painter_.setFont(font);
    painter_.setPen(Aci(colour));
    painter_.translate(Device(px, py));
    // Qt turns clockwise for positive angles with y down, hence the minus sign.
    painter_.rotate(-rotationDegrees);
    const QFontMetricsF fm(font);
    // drawText places the base line, so the ascent brings the top of the text to the translated
    // origin.
    painter_.drawText(QPointF(0, fm.ascent()), QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    painter_.restore();
}

}  // namespace talvo::profile::plotter
