#pragma once
// A plot target that keeps every call as it was made, in sheet units: what
// tests and the benchmark plot into. It can act as a drawing that lacks
// some format blocks until they are defined.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "profile/plotter/plot_target.h"

namespace talvo::profile::plotter {

struct RecordedCall {
    enum class Kind { Line, Text, Box, Solid, Block, BlockColour, Attribute, PaperText, LayerColour, PlanText, PlanLine };
    Kind kind = Kind::Line;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // Line, Box: both ends; Text, Block, PaperText: (x1, y1)
    int colour = 0;
    double height = 0;
    double rotation = 0;                     // degrees for Text, radians otherwise
    std::string text;                        // text, block name, attribute tag, line type
    std::string value;                       // attribute text, text style
    std::string layer;
    double xScale = 1, yScale = 1;
    std::uint64_t block = 0;                 // the block of an attribute / the id of an inserted block
    bool explode = false;
    std::array<SheetPoint, 4> corners{};
};

class RecordingTarget : public PlotTarget {
public:
    void Line(double x1, double y1, double x2, double y2, int colour, std::string_view lineType) override;
    void Text(double x, double y, int colour, double height, double rotationDegrees, std::string_view style,
              std::string_view text) override;
    void FilledBox(double x1, double y1, double x2, double y2, std::uint32_t rgb) override;
    void Solid(const std::array<SheetPoint, 4>& corners, std::string_view layer) override;
    PlotBlock InsertBlock(std::string_view name, double x, double y, double xScale, double yScale,
                          double rotationRadians) override;
    void SetBlockColour(PlotBlock block, int colour) override;
    void FillAttribute(PlotBlock block, std::string_view tag, std::string_view text, bool explode) override;
    void PaperText(double x, double y, std::string_view text, double height, double rotationRadians, int colour,
                   std::string_view layer) override;
    void SetLayerColour(std::string_view layer, int colour) override;
    void PlanText(const PlanPoint& at, std::string_view text, double height, double rotationRadians,
                  std::string_view layer) override;
    void PlanLine(const PlanPoint& from, const PlanPoint& to, std::string_view layer) override;
    std::optional<std::array<PlanPoint, 2>> PlanLineEnds(std::uint64_t handle) override;

    std::vector<RecordedCall> calls;
    // Names (upper-cased) whose insertion throws cad::BlockNotDefined.
    std::set<std::string> undefinedBlocks;
    // Plan ends of line entities by handle, for the sheet-index labels.
    std::function<std::optional<std::array<PlanPoint, 2>>(std::uint64_t)> lineEnds;
    // Only count calls, keep nothing (for timing).
    bool countOnly = false;
    std::int64_t count = 0;

    std::vector<RecordedCall> Of(RecordedCall::Kind kind) const;
    // Texts whose string equals `text`.
    std::vector<RecordedCall> TextsEqual(std::string_view text) const;

private:
    void Keep(RecordedCall c);
    std::uint64_t nextBlock_ = 0;
};

}  // namespace talvo::profile::plotter
