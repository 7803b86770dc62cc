#pragma once
// Inside of the sheet plot: one object per PlotSheet call, its element
// steps split over files by what they draw:
//   sheet_plot.cpp        set-up, bands, layout, the walk over positions, errors
//   level_base.cpp        level base, range check, shifts, axis line, level scale
//   profile_lines.cpp     path frame, ground/pipe lines, canal bed
//   junction_labels.cpp   prefixes, inflow labels, band start and end continuations
//   line_texts.cpp        per-line texts, table rows, annotated texts, manhole labels,
//                         hydraulic notes
//   sheet_blocks.cpp      key plan, sheet-index labels, wedges and format blocks

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cad/cad_errors.h"
#include "common/format.h"
#include "model/records.h"
#include "profile/plotter/plot_context.h"
#include "profile/plotter/primitives.h"
#include "profile/plotter/sheet_plot.h"

namespace talvo::profile::plotter::detail {

// Esc: what is drawn stays; the rest of the sheet is left out.
struct PlotCancelled {};
// A failure that ends the sheet (a type mismatch).
struct PlotStopped {
    std::string message;
};
// The band ends early (a line out of the level window).
struct BandEnded {};

// Text helpers of the sheet's number forms.
std::string Trim(std::string_view s);
// The same as a view into `s`, for a text passed on at once.
std::string_view TrimView(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string Upper(std::string_view s);
// The plain number form: shortest form, no 0 before the point, a blank
// before a non-negative number (kept).
std::string Plain(double v, bool single = false);
// The same without blanks.
std::string PlainNoBlank(double v, bool single = false);
// A label of `prefix` and the plain form of `v` without its blank
// ("H=" and 0.45 -> "H=.45"), joined in the object itself for a text passed
// on at once: no string is made for it. The prefix is at most 16 chars.
class PrefixedPlain {
public:
    PrefixedPlain(std::string_view prefix, double v, bool single = false);
    operator std::string_view() const { return {text_, size_}; }

private:
    char text_[64];
    std::size_t size_ = 0;
};
// The fixed form of `v` with 0..9 decimals (common::WriteFixed: " 12.34",
// "-0.25") held in the object itself, for a text passed on at once.
class FixedNumber {
public:
    FixedNumber(double v, int decimals)
        : size_(static_cast<std::size_t>(common::WriteFixed(text_, v, decimals) - text_)) {}
    operator std::string_view() const { return {text_, size_}; }
    // Without the blank of a non-negative number's sign place.
    std::string_view NoBlank() const {
        return text_[0] == ' ' ? std::string_view(text_ + 1, size_ - 1) : std::string_view(text_, size_);
    }

private:
    char text_[24];
    std::size_t size_;
};
// A fixed text as stored, NULs of a never-assigned field read as blanks.
template <std::size_t N>
std::string Stored(const model::FixedText<N>& t) {
    return t.Blanked();
}
double RoundTo(double v, int decimals);

class SheetPlotter {
public:
    explicit SheetPlotter(PlotContext& c);

    PlotOutcome Run(std::int32_t gno, std::int32_t lno, std::int32_t kno, std::int32_t mno);

    // ---- access, every index checked ----------------------------------------
    const model::SewerLine& Line(std::int64_t i) const;
    const model::LineLink& Link(std::int64_t i) const;
    model::LineResult& Result(std::int64_t i);
    std::int32_t PosLine(std::int64_t p) const;
    const model::PathRow& Path(std::int64_t k) const;
    std::int32_t PathOf(std::int32_t line) const { return Link(line).Path; }
    bool IsHead(std::int32_t line) const { return Path(PathOf(line)).Head == line; }
    bool IsPathEnd(std::int32_t line) const { return Path(PathOf(line)).End == line; }
    const model::ProfileRow& Row(int r) const;
    bool Visible(int r) const;   // exactly "Y"
    int Colour(int r) const { return RowColour(d_, r); }
    std::string RowStyle(int r) const;   // without leading and trailing blanks

    int mode() const { return v_.PlotMode; }
    int h() const { return v_.ProfileHeightStep; }
    // The table rows are lines and texts: the plot of format blocks and the
    // plot of positions only draw none of them.
    bool DrawsRowTexts() const { return mode() >= kPlotPicture && mode() <= kPlotLineText; }
    bool Selected(std::int32_t p) const;
    // The depth a band shows, m: a line whose levels span more is "Out of
    // Range" (LevelSpan, sheet_plot.h).
    double LevelWindow() const { return 4.0 * h() + 12; }
    // A line the band cannot show: where the band reaches it, the band
    // ends; what another line's manhole would draw at its levels (a drop,
    // a stub, a junction label) is left off with it.
    bool OutOfRange(std::int32_t line) const { return LevelSpan(Line(line)) > LevelWindow(); }
    // Sheet height of a picture text that keeps its size at every zoom:
    // 32 pixels per unit of `h`, whatever the picture shows.
    double ScreenFixedHeight(double h) const;

    // ---- primitives on the sheet's mode --------------------------------------
    void Ln(double x1, double y1, double x2, double y2, int colour, std::string_view lty) {
        LinePlot(c_, x1, y1, x2, y2, mode(), colour, lty);
    }
    void Tx(double x, double y, int colour, double height, double rot, std::string_view text) {
        TxtPlot(c_, x, y, colour, height, rot, "", text, mode());
    }
    // A text that always goes to one target (the window-only notes to the
    // picture, the key plan's lateral names to the drawing); a plot that
    // only places the lines (mode 0) draws nothing anywhere.
    void FixedTx(int target, double x, double y, int colour, double height, double rot, std::string_view text) {
        if (mode() != kPlotNone) TxtPlot(c_, x, y, colour, height, rot, "", text, target);
    }
    // A format block in paper space at sheet (x, y); an undefined block
    // makes the profile output define the formats (once per plot), then the
    // insertion is tried once more.
    PlotBlock Insert(std::string_view name, double x, double y, double xScale = 1, double yScale = 1);
    void Att(PlotBlock b, std::string_view tag, std::string_view text) { AttPlot(c_, b, tag, text); }
    void PaperText(double x, double y, std::string_view text, double height, double rot, int colour,
                   std::string_view layer);

    // Runs one step; a failure is shown ("Err#" and its description) and
    // the plot goes on with the next step. Esc, a type mismatch and the end
    // of a band pass through.
    template <class F>
    void Step(F&& f) {
        try {
            f();
        } catch (const PlotCancelled&) {
            throw;
        } catch (const PlotStopped&) {
            throw;
        } catch (const BandEnded&) {
            throw;
        } catch (const cad::TypeMismatch& e) {
            throw PlotStopped{e.what()};
        } catch (const std::exception& e) {
            ShowError(e.what());
        }
    }
    void ShowError(std::string_view description);

    // ---- the band ---------------------------------------------------------------
    void Band();
    void LayoutPass();
    void Position(std::int32_t p);
    void EscCheck();
    // Keeps where the plot's first Esc was seen, for its outcome.
    void NoteEsc(std::string where);

    // ---- element steps ----------------------------------------------------------
    void EditorBoxes();
    void KeyPlanFrame();
    void KeyPlanLine();
    void SheetIndexLabel();
    void LevelBase();
    void AxisLine();
    void LevelScale(std::int32_t j, double lg1, bool shiftScale, int lp);
    void PathFrame();
    void RangeCheck();
    void Shifts();
    void Shift(bool lowerGround);
    void SheetValues();
    void PipeLines();
    void CanalBed();
    void WedgeAndSectionBlock();
    void Prefixes();
    void InflowLabels();
    void InflowLabel(std::int32_t ffrom, std::int32_t j2, double lg2, double hf1, double hf3);
    void BandStart();
    void UpstreamManholeLabels();
    void BandEnd();
    void LineTexts();
    void TableRows();
    void AnnotatedTexts();
    void RowText(double anchorX, double offsetX, int row, std::string_view value);
    void AttributeBlocks();
    void HydraulicInfo();
    void FrameBlock(int band);
    void ReferenceLabels(std::int32_t lno);

    PlotContext& c_;
    model::ProjectData& d_;
    ProfileView& v_;
    PlotState& s_;
    PlotOutcome out_;
    bool formatsDefined_ = false;
    std::int32_t p_ = 0;   // PlotPos
    std::int32_t L_ = 0;   // PlotLine
};

}  // namespace talvo::profile::plotter::detail
