/*
 * Picks the target for a plot mode through ctx.targets.For and hands it one line, text, filled
 * figure or attribute. A mode the primitive does not serve, or one without a target, ends the call
 * with nothing drawn. Lines and texts swallow whatever the target throws, so one refused element
 * does not stop the sheet; figures and attributes let it through.
 */
#include "profile/plotter/primitives.h"

#include <cctype>
#include <cmath>

#include "common/rounding.h"

namespace talvo::profile::plotter {

namespace {

// NormaliseLineType written at `out` (room for lineType.size()); returns the length.
std::size_t WriteLineType(char* out, std::string_view lineType) {
    while (!lineType.empty() && (lineType.back() == ' ' || lineType.back() == '\0')) lineType.remove_suffix(1);
    // The view is trimmed by now, so "dashed  " gives DASHED and length 6; leading blanks stay.
    for (std::size_t i = 0; i < lineType.size(); ++i) {
        // Only a lower-case letter or a byte above ASCII can change case.
        const auto u = static_cast<unsigned char>(lineType[i]);
        out[i] = (u >= 'a' && u <= 'z') || u >= 0x80 ? static_cast<char>(std::toupper(u)) : lineType[i];
    }
    return lineType.size();
}

}  // namespace

std::string NormaliseLineType(std::string_view lineType) {
    std::string s(lineType.size(), '\0');
    s.resize(WriteLineType(s.data(), lineType));
    return s;
}

void LinePlot(PlotContext& ctx, double x1, double y1, double x2, double y2, int mode, int colour,
              std::string_view lineType) {
    if (mode < kPlotPicture || mode > kPlotBlockAttrib) return;
    PlotTarget* t = ctx.targets.For(mode);
    if (!t) return;
    try {
        // Line types are short: normalised on the stack.
        char buf[32];
        // The size test counts trailing blanks too, so the buffer holds the name even before
        // trimming. The view passed to Line ends with the call: a target that keeps the name must
        // copy it.
        if (!t->DrawsLineTypes())
            t->Line(x1, y1, x2, y2, colour, {});
        else if (lineType.size() <= sizeof buf)
            t->Line(x1, y1, x2, y2, colour, std::string_view(buf, WriteLineType(buf, lineType)));
        else
            t->Line(x1, y1, x2, y2, colour, NormaliseLineType(lineType));
    } catch (...) {
        // A line the target refuses is left out, as the primitive always did.
    }
}

void TxtPlot(PlotContext& ctx, double x, double y, int colour, double height, double rotationDegrees,
             std::string_view style, std::string_view text, int mode) {
    if (mode < kPlotPicture || mode > kPlotLineText) return;
    PlotTarget* t = ctx.targets.For(mode);
    if (!t) return;
    try {
        t->Text(x, y, colour, height, rotationDegrees, style, text);
    } catch (...) {
    }
}

void SolidPlot(PlotContext& ctx, double a, double b, double c, double d, double y1, double y2, double y3,
               double y4, int mode) {
    const int layerColour = RowColour(ctx.data, 21);
    if (mode != kPlotLineText && mode != kPlotBlockAttrib) return;
    PlotTarget* t = ctx.targets.For(mode);
    if (!t) return;
    // Tenths become sheet units: a = 125 with y1 = 40 gives the corner (12.5, 4). Colour 7 goes to
    // the layer named "7".
    t->Solid({SheetPoint{a / 10, y1 / 10}, SheetPoint{b / 10, y2 / 10}, SheetPoint{c / 10, y3 / 10},
              SheetPoint{d / 10, y4 / 10}},
             std::to_string(layerColour));
}

void AttPlot(PlotContext& ctx, PlotBlock block, std::string_view tag, std::string_view text) {
    PlotTarget* t = ctx.targets.For(kPlotBlockAttrib);
    if (!t || !block) return;
    t->FillAttribute(block, tag, text, ctx.view.ExplodeAttrib);
}

int RowColour(const model::ProjectData& data, int row) {
    if (row < 0 || row >= model::kProfileRowCount) return 0;
    const double raw = data.ProfileRows[static_cast<std::size_t>(row)].Colour;
    // Colours are whole numbers as a rule: no rounding to do then.
    if (raw >= -2147483648.0 && raw <= 2147483647.0 && raw == static_cast<double>(static_cast<int>(raw)))
        return static_cast<int>(raw);
    // Fractions get here, 2.5 giving 2 and 3.5 giving 4, and so do values outside int.
    const double c = common::RoundHalfEven(raw);
    // Negated so that NaN, which fails both comparisons, also gives 0; casting it to int would be
    // undefined.
    if (!(c >= -2147483648.0 && c <= 2147483647.0)) return 0;
    return static_cast<int>(c);
}

}  // namespace talvo::profile::plotter
