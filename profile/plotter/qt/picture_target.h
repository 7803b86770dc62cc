#pragma once
// The profile window's picture as a plot target (plot mode 1): lines,
// rotated texts and the selection box painted with a QPainter. The picture
// shows ScaleWidth x ScaleHeight sheet units of the sheet from (ViewLeft,
// ViewTop) on a device of the given pixel size; sheet (x, y) lies at
// picture (x - ViewLeft, ViewTop - y).

#include <QPainter>
#include <QSizeF>

#include "profile/plotter/profile_view.h"
#include "profile/plotter/plot_target.h"

namespace talvo::profile::plotter {

class PictureTarget : public PlotTarget {
public:
    PictureTarget(QPainter& painter, QSizeF devicePixels, const ProfileView& view);

    void Line(double x1, double y1, double x2, double y2, int colour, std::string_view lineType) override;
    void Text(double x, double y, int colour, double height, double rotationDegrees, std::string_view style,
              std::string_view text) override;
    void FilledBox(double x1, double y1, double x2, double y2, std::uint32_t rgb) override;

    // FontStuff: `text` with its base line starting at picture point (x, y)
    // (sheet units, y down), height in sheet units, rotation in degrees
    // counter-clockwise, in the screen colour of ACI `colour`.
    void FontStuff(double x, double y, std::string_view text, double rotationDegrees, double height, int colour);

    // The face the texts use: "Arial", or a metric-compatible one.
    static QStringList FontFamilies();

private:
    QPointF Device(double px, double py) const;   // picture point -> device pixels

    QPainter& painter_;
    QSizeF size_;
    const ProfileView& view_;
};

}  // namespace talvo::profile::plotter
