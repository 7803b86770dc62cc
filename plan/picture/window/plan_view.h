#pragma once
// The picture of the active drawing: zoom with the wheel, pan by dragging,
// the zoom calls of commands, and point and entity picks.

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "plan/picture/plan_items.h"

class QEventLoop;

namespace talvo::picture {

class PlanView : public QWidget {
    Q_OBJECT
public:
    explicit PlanView(QWidget* parent = nullptr);

    void SetPicture(PlanPicture picture);
    const PlanPicture& Picture() const { return picture_; }

    void ZoomExtents();
    void ZoomScaled(double factor);   // relative to the current view
    void ZoomWindow(double x1, double y1, double x2, double y2);
    // Moves the picture by whole pixels, as a drag does.
    void PanPixels(int dx, int dy);
    // The drawing point at the view's centre and pixels per drawing unit.
    PlanPoint Centre() const { return centre_; }
    double Scale() const { return scale_; }

    PlanPoint ToWorld(QPointF screen) const;
    QPointF ToScreen(double x, double y) const;

    // Waits for a left click on the picture (Esc or the right button cancel).
    std::optional<PlanPoint> PickPoint(const QString& prompt);
    // How near an entity a click must come to pick it.
    static constexpr double kPickPixels = 6;
    // The entity nearest a drawing point within a tolerance in pixels.
    std::optional<std::uint64_t> EntityAt(PlanPoint p, double pixels = kPickPixels) const;

    bool Picking() const { return pickLoop_ != nullptr; }
    // Whether items seen smaller than a pixel are drawn as points a colour
    // at a time (the default), or each on its own.
    static void BatchPoints(bool on);
    // Ends a pick as a click at p would (tests, and the picture's own clicks).
    void AnswerPick(std::optional<PlanPoint> p);

signals:
    void PromptChanged(const QString& text);
    void CursorMoved(double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Box {
        double minX, minY, maxX, maxY;
    };
    void Fit();
    // Draws the items that meet a rectangle of the widget into the cache.
    void Render(QPainter& p, const QRect& area);
    void DrawItem(QPainter& p, const PlanItem& item, double capRatio);

    PlanPicture picture_;
    // Shared blocks no larger than this on screen are drawn from a picture
    // of them made once per scale and turn.
    static constexpr double kSpritePixels = 48;
    std::map<std::tuple<const void*, double, double, double, double>, QImage> sprites_;
    double spritesScale_ = 0;
    // The picture as last drawn, at cacheCentre_ and cacheScale_: a pan
    // moves it and draws only the strip it uncovers.
    QPixmap cache_;
    PlanPoint cacheCentre_{0, 0};
    double cacheScale_ = 0;
    bool cacheValid_ = false;
    // The last window zoomed to; it is fitted again when the view is resized
    // until the user pans or zooms by hand.
    Box window_{0, 0, 0, 0};
    bool fitWindow_ = false;
    bool margin_ = false;
    PlanPoint centre_{0, 0};
    double scale_ = 1;
    bool viewSet_ = false;
    QPoint dragFrom_;
    bool dragging_ = false;
    bool dragMoved_ = false;
    QEventLoop* pickLoop_ = nullptr;
    std::optional<PlanPoint> pickResult_;
};

}  // namespace talvo::picture
