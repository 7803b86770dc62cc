/*
 * Shows a picture's items in a Qt widget that can be panned, zoomed and asked for a point or an
 * entity. centre_ and scale_ hold the view, and ToWorld and ToScreen map through them for drawing,
 * mouse input and picks alike. Changes of the view only set these two and call update();
 * paintEvent then compares them with what its pixmap was drawn for, and has Render redraw the
 * whole of it or just the strips a pan exposed. Render gets the items of an area from the
 * picture's index, so IndexPicture must run before it, and draws them through DrawItem, as single
 * points or from small cached images.
 */
#include "plan/picture/window/plan_view.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "cad/shapes.h"

namespace talvo::picture {
namespace {

// Limits of scale_, in pixels per drawing unit, which keep the divisions by it finite.
constexpr double kMinScale = 1e-9, kMaxScale = 1e9;
// Shared by all views and read while Render runs. Changing it does not invalidate a view's cached
// pixmap.
bool batchPoints = true;

// Takes 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. Higher bits are ignored.
QColor ColourOf(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

void PlanView::BatchPoints(bool on) { batchPoints = on; }

PlanView::PlanView(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves would arrive only while a button is held, and CursorMoved would stop
    // following the cursor.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setMinimumSize(200, 150);
}

void PlanView::SetPicture(PlanPicture picture) {
    picture_ = std::move(picture);
    IndexPicture(picture_);
    // Sprites are keyed by the address of their block, which a block of the new picture could have
    // again, so none may outlive the old picture.
    sprites_.clear();
    cacheValid_ = false;
    // Only until a view has been set; later pictures keep the centre and scale the user is looking
    // at.
    if (!viewSet_) ZoomExtents();
    update();
}

void PlanView::PanPixels(int dx, int dy) {
    fitWindow_ = false;
    // The centre moves against the drag, and y has the other sign because screen y grows
    // downwards. At scale 2, a drag of 10 pixels right and 10 down moves the centre by -5 and +5
    // units.
    centre_.x -= dx / scale_;
    centre_.y += dy / scale_;
    update();
}

void PlanView::ZoomExtents() {
    const PlanBounds& b = picture_.bounds;
    if (b.empty) {
        centre_ = {0, 0};
        scale_ = 1;
        fitWindow_ = false;
    } else {
        ZoomWindow(b.minX, b.minY, b.maxX, b.maxY);
        // ZoomWindow has just cleared margin_, so it is set afterwards and the scale worked out a
        // second time.
        margin_ = true;
        Fit();
    }
    viewSet_ = true;
    update();
}

void PlanView::ZoomScaled(double factor) {
    // Written as a negation so that NaN, which fails every comparison, is turned away along with
    // zero and negative factors.
    if (!(factor > 0) || !std::isfinite(factor)) return;
    scale_ = std::clamp(scale_ * factor, kMinScale, kMaxScale);
    fitWindow_ = false;
    update();
}

void PlanView::ZoomWindow(double x1, double y1, double x2, double y2) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    // The corners may come in any order. The window is kept, not just its scale, so that
    // resizeEvent can fit it again.
    window_ = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    fitWindow_ = true;
    margin_ = false;
    Fit();
    viewSet_ = true;
    update();
}

void PlanView::Fit() {
    centre_ = {(window_.minX + window_.maxX) / 2, (window_.minY + window_.maxY) / 2};
    const double w = window_.maxX - window_.minX, h = window_.maxY - window_.minY;
    // The smaller ratio shows the whole window: 100 by 50 units in 480 by 320 pixels gives 4.8 and
    // 6.4, so 4.8. A window without width or height leaves the choice to the other side.
    const double sx = w > 0 ? width() / w : INFINITY, sy = h > 0 ? height() / h : INFINITY;
    double s = std::min(sx, sy);
    if (!std::isfinite(s)) s = scale_;  // a window shrunk to a point keeps the scale
    if (margin_) s /= 1.05;             // zoom extents leaves a margin round the drawing
    scale_ = std::clamp(s, kMinScale, kMaxScale);
}

PlanPoint PlanView::ToWorld(QPointF s) const {
    return {centre_.x + (s.x() - width() / 2.0) / scale_, centre_.y - (s.y() - height() / 2.0) / scale_};
}

// The inverse of ToWorld: the centre falls on the middle of the widget, and y is turned over.
QPointF PlanView::ToScreen(double x, double y) const {
    return {(x - centre_.x) * scale_ + width() / 2.0, height() / 2.0 - (y - centre_.y) * scale_};
}

// Expects the painter's pen to have the item's colour already; only points and fills take the
// colour from here. capRatio is the height of capitals divided by the font's pixel size.
void PlanView::DrawItem(QPainter& p, const PlanItem& item, double capRatio) {
    if (item.points.empty()) return;
    const QColor colour = ColourOf(item.rgb);
    switch (item.kind) {
    case PlanItem::Kind::Polyline: {
        QPolygonF poly;
        poly.reserve(static_cast<int>(item.points.size()));
        for (const PlanPoint& pt : item.points) poly << ToScreen(pt.x, pt.y);
        if (item.closed)
            p.drawPolygon(poly);
        else
            p.drawPolyline(poly);
        break;
    }
    case PlanItem::Kind::Point: {
        const QPointF c = ToScreen(item.points[0].x, item.points[0].y);
        // Two pixels square at any scale.
        p.fillRect(QRectF(c.x() - 1, c.y() - 1, 2, 2), colour);
        break;
    }
    case PlanItem::Kind::Segments: {
        QList<QLineF> lines;
        lines.reserve(static_cast<int>(item.points.size() / 2));
        // Each pair of points is one line; an odd point at the end is ignored.
        for (std::size_t i = 0; i + 1 < item.points.size(); i += 2)
            lines.append(QLineF(ToScreen(item.points[i].x, item.points[i].y),
                                ToScreen(item.points[i + 1].x, item.points[i + 1].y)));
        p.drawLines(lines);
        break;
    }
    case PlanItem::Kind::Fill: {
        QPainterPath path;
        path.setFillRule(item.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
        std::uint32_t begin = 0;
        for (std::uint32_t end : item.RingEnds()) {
            // Ends of 4 and 8 mean points 0 to 3 and 4 to 7. An end that does not advance or runs
            // past the points stops the loop, and the rings before it are still filled.
            if (end > item.points.size() || end <= begin) break;
            QPolygonF ring;
            ring.reserve(static_cast<int>(end - begin));
            for (std::uint32_t i = begin; i < end; ++i) ring << ToScreen(item.points[i].x, item.points[i].y);
            path.addPolygon(ring);
            path.closeSubpath();
            begin = end;
        }
        QColor fill = colour;
        fill.setAlpha(item.alpha);
        p.fillPath(path, fill);
        break;
    }
    case PlanItem::Kind::Circle:
    case PlanItem::Kind::Arc: {
        const QPointF c = ToScreen(item.points[0].x, item.points[0].y);
        const double r = item.Radius() * scale_;
        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        if (item.kind == PlanItem::Kind::Circle) {
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(box);
        } else {
            // fmod keeps the sign: from 350 to 10 degrees gives -340, then 20. Equal angles give 0
            // and so a full turn. Qt takes both angles in sixteenths of a degree.
            double span = std::fmod(item.EndAngle() - item.StartAngle(), 360.0);
            if (span <= 0) span += 360;
            p.drawArc(box, static_cast<int>(std::lround(item.StartAngle() * 16)),
                      static_cast<int>(std::lround(span * 16)));
        }
        break;
    }
    case PlanItem::Kind::Text: {
        const double px = item.Height() * scale_;
        if (px < 3) break;  // too small to read: leave it out
        QFont f = font();
        // The item's height is that of its capitals, so the font must be larger: 14 pixels at a
        // ratio of 0.7 need a pixel size of 20. The upper bound keeps close views from asking for
        // huge fonts.
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(px / capRatio, 4000.0)))));
        p.setFont(f);
        const QFontMetricsF m(f);
        const std::string_view text = item.Text();
        const QStringList lines = QString::fromUtf8(text.data(), qsizetype(text.size())).split(QLatin1Char('\n'));
        const double pitch = item.Pitch() * scale_;
        // From the top of the first line's capitals to the last baseline; top is how far down that
        // span the insertion point lies. With px 10, pitch 15 and two lines the total is 25, and
        // centring puts the baselines at -2.5 and 12.5. The last case puts the first baseline on
        // the point.
        const double total = px + (lines.size() - 1) * pitch;
        const double top = item.VAlign() == 3 ? 0 : item.VAlign() == 2 ? total / 2 : item.VAlign() == 1 ? total : px;
        double stretch = item.WidthFactor();
        // The first line sets the stretch for all of them, and the limit on line width below is
        // then not applied.
        if (item.FitWidth() > 0) {
            const double w = m.horizontalAdvance(lines.front());
            if (w > 0) stretch = item.FitWidth() * scale_ / w;
        }
        p.save();
        p.translate(ToScreen(item.points[0].x, item.points[0].y));
        // Negated because QPainter turns clockwise on screen for positive angles.
        p.rotate(-item.Rotation());
        for (int i = 0; i < lines.size(); ++i) {
            // A line no wider than the box the drawing host gives the text,
            // so that zoom and selection take in all that shows.
            const double w = m.horizontalAdvance(lines[i]);
            double sx = stretch;
            const double room = cad::kCharWidth * px * stretch * double(lines[i].size());
            // room already includes stretch, so the quotient replaces it instead of multiplying
            // it.
            if (item.FitWidth() <= 0 && w * stretch > room && w > 0) sx = room / w;
            // Uses the final width, so it must follow the narrowing above. The shift is applied
            // before the scaling below and so is not stretched itself.
            const double x = item.HAlign() == 1 ? -w * sx / 2 : item.HAlign() == 2 ? -w * sx : 0;
            p.save();
            p.translate(x, px + i * pitch - top);
            p.scale(sx, 1);
            p.drawText(QPointF(0, 0), lines[i]);
            p.restore();
        }
        p.restore();
        break;
    }
    case PlanItem::Kind::Instance:
        break;   // drawn through its placed items (Render)
    }
}

void PlanView::Render(QPainter& p, const QRect& area) {
    // The area may be a strip beside pixels kept from the cache; items crossing its edge must not
    // paint over those again.
    p.setClipRect(area);
    p.fillRect(area, Qt::black);
    // Widened by a pixel on each side for strokes that spill over the edge. QRect's right() and
    // bottom() name the last pixel inside, hence 2 there and 1 on the other sides.
    const PlanPoint lo = ToWorld(QPointF(area.left() - 1, area.bottom() + 2));
    const PlanPoint hi = ToWorld(QPointF(area.right() + 2, area.top() - 1));
    QFont probe = font();
    probe.setPixelSize(100);
    // Measured at 100 pixels to lessen rounding. The floor keeps a font that reports little or no
    // capital height from blowing up the text size.
    const double capRatio = std::max(0.3, QFontMetricsF(probe).capHeight() / 100);
    // Without a box for each item, neither the shrinking to points nor the sprites are used.
    const bool boxed = picture_.boxes.size() == picture_.items.size();
    const PlanBox view{lo.x, lo.y, hi.x, hi.y};
    // The pen of a painter, set again only when the colour changes, and
    // the points of that colour not yet drawn: a whole paper space seen at
    // once is hundreds of thousands of them, drawn a run at a time. They
    // are drawn before anything else is, so that what lies over what stays.
    struct Ink {
        QPainter& painter;
        QPen pen;
        // Just above the 24-bit colours, so that the first item sets the pen.
        std::uint32_t rgb = 0x1000000;
        QPolygonF points;
        explicit Ink(QPainter& p) : painter(p) {
            // One pixel wide whatever the painter's transform.
            pen.setCosmetic(true);
            pen.setWidth(0);
        }
        void Flush() {
            if (points.isEmpty()) return;
            painter.drawPoints(points);
            points.clear();
        }
    };
    auto draw = [&](Ink& ink, const PlanItem& item, const PlanBox* box) {
        // Texts too small to read are left out (DrawItem) without a change of pen.
        if (item.kind == PlanItem::Kind::Text && item.Height() * scale_ < 3) return;
        if (item.rgb != ink.rgb) {
            // The waiting points belong to the old colour and must go out before the pen changes.
            ink.Flush();
            ink.rgb = item.rgb;
            ink.pen.setColor(ColourOf(item.rgb));
            ink.painter.setPen(ink.pen);
        }
        // Texts have their own limit above, and points are the same size at any scale. At scale 2,
        // an item 0.4 units wide and high covers 0.8 pixels and becomes a single point.
        if (box && item.kind != PlanItem::Kind::Text && item.kind != PlanItem::Kind::Point) {
            // Whatever shrinks below a pixel shows as one: a whole town seen
            // at once draws as fast as a street.
            if ((box->maxX - box->minX) * scale_ < 1 && (box->maxY - box->minY) * scale_ < 1) {
                const QPointF at = ToScreen((box->minX + box->maxX) / 2, (box->minY + box->maxY) / 2);
                if (batchPoints) {
                    ink.points.append(at);
                } else {
                    ink.painter.drawPoint(at);
                }
                return;
            }
        }
        ink.Flush();
        DrawItem(ink.painter, item, capRatio);
    };
    // The scale is not part of a sprite's key, so a new scale drops them all.
    if (spritesScale_ != scale_) {
        sprites_.clear();
        spritesScale_ = scale_;
    }
    Ink ink(p);
    PlanItems::Walk items(picture_.items);
    for (std::uint32_t i : picture_.Query(view)) {
        const PlanItem& item = items[i];
        if (item.kind != PlanItem::Kind::Instance) {
            draw(ink, item, boxed ? &picture_.boxes[i] : nullptr);
            continue;
        }
        // A viewport shows its items one by one, as copies of them would.
        if (boxed && !(item.Instance() && item.Instance()->viewport)) {
            const PlanBox& box = picture_.boxes[i];
            const double w = (box.maxX - box.minX) * scale_, h = (box.maxY - box.minY) * scale_;
            // The whole instance is below a pixel: draw makes one point of it in the instance's
            // own colour, without visiting its items.
            if (w < 1 && h < 1) {
                draw(ink, item, &box);
                continue;
            }
            if (w <= kSpritePixels && h <= kSpritePixels && item.Instance()) {
                // A small shared block (a sheet's key plan seen with all the
                // sheets) is drawn once at this scale and turn, then copied:
                // within a pixel of where its items would fall.
                const QPointF corner = ToScreen(box.minX, box.maxY);
                // Whole pixels let the sprite be copied without resampling. floor, not the cast
                // alone, since a corner left of or above the view is negative: -0.5 must give -1,
                // not 0.
                const QPoint at(static_cast<int>(std::floor(corner.x())), static_cast<int>(std::floor(corner.y())));
                const PlanAffine& xf = item.Instance()->xf;
                // Instances that agree in the block and these four values share a sprite, wherever
                // their boxes lie.
                auto key = std::make_tuple(static_cast<const void*>(item.Instance()->block.get()), xf.a, xf.b, xf.c,
                                           xf.d);
                auto found = sprites_.find(key);
                if (found == sprites_.end()) {
                    // The 3 extra pixels take up the fraction lost by rounding the corner down and
                    // the width of strokes at the far edge: a box 10.2 pixels wide gets 14.
                    QImage sprite(static_cast<int>(std::ceil(w)) + 3, static_cast<int>(std::ceil(h)) + 3,
                                  QImage::Format_ARGB32_Premultiplied);
                    sprite.fill(Qt::transparent);
                    QPainter sp(&sprite);
                    // ToScreen still gives places in the widget; this moves the instance's corner
                    // to the sprite's origin.
                    sp.translate(-at.x(), -at.y());
                    Ink spriteInk(sp);
                    // No view box is passed: the sprite will serve instances elsewhere, so it
                    // needs the items outside this area too.
                    ForEachPlacedItem(item, nullptr, [&](const PlanItem& placed) {
                        const PlanBox placedBox = ItemBox(placed);
                        draw(spriteInk, placed, &placedBox);
                    });
                    // Points still waiting would be missing from the sprite, and the painter must
                    // end before the image is moved into the map.
                    spriteInk.Flush();
                    sp.end();
                    found = sprites_.emplace(key, std::move(sprite)).first;
                }
                // Points of earlier items must lie under the sprite, not over it.
                ink.Flush();
                p.drawImage(at, found->second);
                continue;
            }
        }
        // A shared block seen large: its items in the view, placed one at a time.
        ForEachPlacedItem(item, &view, [&](const PlanItem& placed) {
            const PlanBox placedBox = ItemBox(placed);
            draw(ink, placed, boxed ? &placedBox : nullptr);
        });
    }
    // The last run of points has no later item to push it out.
    ink.Flush();
}

void PlanView::paintEvent(QPaintEvent*) {
    const QSize size = this->size();
    bool full = !cacheValid_ || cache_.size() != size || cacheScale_ != scale_;
    int dx = 0, dy = 0;
    if (!full) {
        // How far the drawing moved on screen since the cache was drawn.
        const double sx = (cacheCentre_.x - centre_.x) * scale_, sy = (centre_.y - cacheCentre_.y) * scale_;
        dx = static_cast<int>(std::lround(sx));
        dy = static_cast<int>(std::lround(sy));
        // Pixels can be scrolled by whole steps only, and a move as large as the widget leaves
        // nothing to keep.
        full = std::abs(sx - dx) > 0.01 || std::abs(sy - dy) > 0.01 || std::abs(dx) >= size.width() ||
               std::abs(dy) >= size.height();
    }
    if (full) {
        if (cache_.size() != size) cache_ = QPixmap(size);
        QPainter cp(&cache_);
        Render(cp, cache_.rect());
        cacheCentre_ = centre_;
        cacheScale_ = scale_;
        cacheValid_ = true;
    } else if (dx != 0 || dy != 0) {
        QRegion exposed;
        cache_.scroll(dx, dy, cache_.rect(), &exposed);
        // Moved by the whole pixels scrolled, not set to centre_: the small remainder stays in the
        // next comparison, so remainders cannot pile up unseen over many pans.
        cacheCentre_.x -= dx / scale_;
        cacheCentre_.y += dy / scale_;
        QPainter cp(&cache_);
        for (const QRect& r : exposed) Render(cp, r);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, cache_);
    // Drawn on the widget and not into the cache, so the frame goes with the next paint after the
    // pick.
    if (Picking()) {
        p.setPen(Qt::yellow);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PlanView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only while the view is still a fitted window; after a pan or a zoom by factor the centre and
    // scale stay.
    if (fitWindow_) Fit();
    update();
}

void PlanView::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for one notch of a common wheel; two notches scale by 1.25 squared, about
    // 1.56.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    const QPointF at = event->position();
    // Must be taken before the zoom. Where the scale is at its limit, both points agree and the
    // centre stays.
    const PlanPoint before = ToWorld(at);
    ZoomScaled(std::pow(1.25, steps));
    fitWindow_ = false;
    const PlanPoint after = ToWorld(at);
    centre_.x += before.x - after.x;  // keep the point under the cursor in place
    centre_.y += before.y - after.y;
    update();
}

void PlanView::mousePressEvent(QMouseEvent* event) {
    if (Picking() && event->button() == Qt::RightButton) {
        AnswerPick(std::nullopt);
        return;
    }
    // A left press may become a drag or a pick; which one is settled by mouseMoveEvent and the
    // release.
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        dragFrom_ = event->position().toPoint();
        dragging_ = true;
        dragMoved_ = false;
    }
}

void PlanView::mouseMoveEvent(QMouseEvent* event) {
    const PlanPoint w = ToWorld(event->position());
    emit CursorMoved(w.x, w.y);
    if (!dragging_) return;
    const QPoint now = event->position().toPoint();
    // Shaking by less than 4 pixels still counts as a click. dragFrom_ stays put until then, so
    // the first pan makes up the whole distance.
    if (!dragMoved_ && (now - dragFrom_).manhattanLength() < 4) return;
    dragMoved_ = true;
    PanPixels(now.x() - dragFrom_.x(), now.y() - dragFrom_.y());
    dragFrom_ = now;
}

void PlanView::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = dragging_ && !dragMoved_ && event->button() == Qt::LeftButton;
    dragging_ = false;
    if (click && Picking()) AnswerPick(ToWorld(event->position()));
}

void PlanView::keyPressEvent(QKeyEvent* event) {
    if (Picking() && event->key() == Qt::Key_Escape) {
        AnswerPick(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlanView::AnswerPick(std::optional<PlanPoint> p) {
    if (!pickLoop_) return;
    // Stored before the loop is told to quit, since PickPoint returns it once exec ends.
    pickResult_ = p;
    pickLoop_->quit();
}

// Waits in an event loop of its own, so the caller is held while painting, panning and zooming go
// on. Returns nullopt when the pick is cancelled.
std::optional<PlanPoint> PlanView::PickPoint(const QString& prompt) {
    if (pickLoop_) return std::nullopt;  // one pick at a time
    QEventLoop loop;
    pickLoop_ = &loop;
    // Clears the last answer, so that a loop ended by other means than AnswerPick returns nothing.
    pickResult_.reset();
    emit PromptChanged(prompt);
    window()->raise();
    window()->activateWindow();
    // Escape reaches keyPressEvent only with the keyboard focus here.
    setFocus();
    update();
    loop.exec();
    // The loop lives on this stack frame; a pointer left behind would dangle and refuse every
    // later pick.
    pickLoop_ = nullptr;
    emit PromptChanged(QString());
    update();
    return pickResult_;
}

std::optional<std::uint64_t> PlanView::EntityAt(PlanPoint p, double pixels) const {
    // The reach on screen stays the same at any zoom: 4 pixels at scale 2 are 2 units.
    const double tolerance = pixels / scale_;
    double best = INFINITY;
    std::optional<std::uint64_t> found;
    const PlanBox near{p.x - tolerance, p.y - tolerance, p.x + tolerance, p.y + tolerance};
    for (std::uint32_t i : picture_.Query(near)) {
        ForEachPlacedItem(picture_.items[i], &near, [&](const PlanItem& item) {
            const double d = DistanceToItem(item, p.x, p.y);
            // The nearest item wins, and of equally near ones the first met. Items with handle 0
            // are passed over, so they do not hide an entity behind them.
            if (d <= tolerance && d < best && item.handle != 0) {
                best = d;
                found = item.handle;
            }
        });
    }
    return found;
}

}  // namespace talvo::picture
