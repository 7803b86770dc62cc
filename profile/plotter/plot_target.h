#pragma once
// The one interface through which a profile sheet reaches its output. The
// sheet plotter describes every element in sheet units (x: 10 m of line
// length per unit, y: 1 m of level per unit) and never knows which target
// it draws on; each target maps sheet units its own way:
//   - the picture (Qt, profile/plotter/qt): (x - ViewLeft, ViewTop - y);
//   - the DXF stream: 10 x + DxfOffsetX, 10 y + DxfOffsetY;
//   - the drawing's paper space: InsertPoint + (x, y);
//   - the recording target: kept as given, for tests.
// A target implements what it can show; the rest keeps the default (nothing).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvo::profile::plotter {

// A block reference inserted by InsertBlock; 0 = none.
struct PlotBlock {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

struct SheetPoint {
    double x = 0;
    double y = 0;
};

// A plan point (drawing units of the network plan).
struct PlanPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

class PlotTarget {
public:
    virtual ~PlotTarget() = default;

    // A straight line. `lineType` is upper-cased and right-trimmed already;
    // empty for a target that draws every line alike.
    virtual void Line(double x1, double y1, double x2, double y2, int colour, std::string_view lineType) = 0;
    // False when Line draws every line type alike: the plot leaves it out.
    virtual bool DrawsLineTypes() const { return true; }

    // A text whose base line starts at (x, y); height in sheet units,
    // rotation in degrees counter-clockwise; `style` as the caller gives it.
    virtual void Text(double x, double y, int colour, double height, double rotationDegrees,
                      std::string_view style, std::string_view text) = 0;

    // The picture's filled selection box, in a screen colour (0x00BBGGRR).
    virtual void FilledBox(double x1, double y1, double x2, double y2, std::uint32_t rgb) {
        (void)x1, (void)y1, (void)x2, (void)y2, (void)rgb;
    }

    // ---- drawing targets only ------------------------------------------------
    // A filled four-corner figure on `layer`, colour by layer.
    virtual void Solid(const std::array<SheetPoint, 4>& corners, std::string_view layer) {
        (void)corners, (void)layer;
    }
    // A block reference at sheet (x, y). Throws cad::BlockNotDefined when the
    // drawing lacks the block, so that the plot can define it and insert again.
    virtual PlotBlock InsertBlock(std::string_view name, double x, double y, double xScale, double yScale,
                                  double rotationRadians) {
        (void)name, (void)x, (void)y, (void)xScale, (void)yScale, (void)rotationRadians;
        return {};
    }
    virtual void SetBlockColour(PlotBlock block, int colour) { (void)block, (void)colour; }
    // How far a block reference reaches left and right, in sheet x (its
    // block's entities and attributes); nullopt where the target cannot tell.
    virtual std::optional<std::array<double, 2>> BlockSpanX(PlotBlock block) {
        (void)block;
        return std::nullopt;
    }
    // Every attribute of `block` whose tag (trimmed, upper-cased) is `tag`:
    // its text becomes `text`, or with `explode` a text with the attribute's
    // look is laid over it and the attribute is left as it was.
    virtual void FillAttribute(PlotBlock block, std::string_view tag, std::string_view text, bool explode) {
        (void)block, (void)tag, (void)text, (void)explode;
    }
    // A text added straight into paper space at sheet (x, y), colour `colour`
    // (kKeepColour: the drawing's current one) and on `layer` (empty: the
    // current layer).
    static constexpr int kKeepColour = -1;
    virtual void PaperText(double x, double y, std::string_view text, double height, double rotationRadians,
                           int colour, std::string_view layer) {
        (void)x, (void)y, (void)text, (void)height, (void)rotationRadians, (void)colour, (void)layer;
    }
    // The layer of that name, made with `colour` when the drawing lacks it
    // and given that colour either way.
    virtual void SetLayerColour(std::string_view layer, int colour) { (void)layer, (void)colour; }
    // Model space (the plan): a text and a line on `layer`.
    virtual void PlanText(const PlanPoint& at, std::string_view text, double height, double rotationRadians,
                          std::string_view layer) {
        (void)at, (void)text, (void)height, (void)rotationRadians, (void)layer;
    }
    virtual void PlanLine(const PlanPoint& from, const PlanPoint& to, std::string_view layer) {
        (void)from, (void)to, (void)layer;
    }
    // Start and end point of a network line's drawing entity, by handle.
    virtual std::optional<std::array<PlanPoint, 2>> PlanLineEnds(std::uint64_t handle) {
        (void)handle;
        return std::nullopt;
    }

    // ---- output state --------------------------------------------------------
    // True once the target could not write (a full disk, a closed stream):
    // the plot stops and reports it instead of taking the sheet as done.
    virtual bool Failed() const { return false; }
    virtual std::string FailureText() const { return {}; }
};

}  // namespace talvo::profile::plotter
