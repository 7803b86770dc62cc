#include "profile/output/output_commands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cad/cad_app.h"
#include "cad/procedures/drawn_view.h"
#include "common/counted.h"
#include "common/text.h"
#include "profile/output/bands_past_frames.h"
#include "profile/output/format_blocks.h"

namespace talvo::profile::output {

namespace {

constexpr int kMaxPickRetries = 20;
constexpr std::string_view kInsertPrompt = "Enter Insertion point: ";

int PlotModeOf(const DrawFrameState& f) { return f.lineText ? 3 : 4; }

void ZoomAround(cad::CadDoc& doc, const cad::Point3& p) {
    doc.ZoomWindow({p.x - 100, p.y - 100, 0}, {p.x + 100, p.y + 100, 0});
}

std::string SheetWord(std::int32_t n) { return n == 1 ? "1 sheet" : std::to_string(n) + " sheets"; }

// Why a sheet is not whole; empty when it is.
std::string SheetFault(const SheetPlotReport& r) {
    if (r.stepFailures > 0) return r.firstStepFailure;
    if (!r.completed) return r.failure.empty() ? "the sheet was not drawn to its end" : r.failure;
    return {};
}

// Held for the loop of a command over every sheet, let go of however the
// command ends.
struct PictureHold {
    SheetDriver& d;
    explicit PictureHold(SheetDriver& driver) : d(driver) {
        if (d.holdPicture) d.holdPicture(true);
    }
    ~PictureHold() {
        if (d.holdPicture) d.holdPicture(false);
    }
};

// The number the log names sheet `i` by: the DWG chooser's.
std::int32_t SheetNumber(const SheetDriver& d, std::int32_t i) { return d.sheetNumber ? d.sheetNumber(i) : i; }

// A sheet in a loop over every sheet: "sheet 2 (3 of 4)", by its number
// and its place among the sheets.
std::string SheetOf(const SheetDriver& d, std::int32_t i, std::int32_t n) {
    return "sheet " + std::to_string(SheetNumber(d, i)) + " (" + std::to_string(i + 1) + " of " + std::to_string(n) +
           ")";
}

// Whether Esc stopped the sheet: it ended the plot there, or the plot went
// on without a part it left out. Esc goes before a failed step: the sheet
// is stopped either way.
bool StoppedByEsc(const SheetPlotReport& r) { return r.cancelled || !r.escStop.empty(); }

// Where Esc stopped the sheet, as the stop's line says it.
std::string EscWhere(const SheetPlotReport& r) { return r.escStop.empty() ? "in the sheet" : r.escStop; }

// The sheets of one command that are not whole. The first failure is shown
// once, in a box; the others are only counted, and the log names them all.
struct SheetFaults {
    cad::Prompter& prompter;
    const SheetDriver& driver;
    std::vector<std::int32_t> sheets;   // by their numbers
    std::string first;

    // False when the sheet is not whole.
    bool Check(const SheetPlotReport& r, std::int32_t index, std::int32_t n) {
        const std::string fault = SheetFault(r);
        if (fault.empty()) return true;
        if (sheets.empty()) {
            first = (n > 0 ? SheetOf(driver, index, n) : std::string("the sheet")) + " failed: " + fault;
            prompter.Message(first, cad::Buttons::Ok);
        }
        sheets.push_back(SheetNumber(driver, index));
        return false;
    }
    // "; not whole: sheets 1, 4 (first: sheet 1 (2 of 9) failed: ...)"
    std::string Summary() const {
        if (sheets.empty()) return {};
        return "; not whole: " + SheetNumbers(sheets) + " (first: " + first + ")";
    }
};

// DXF All and Draw All stand for every sheet: the lines that no sheet
// holds are named once, and the closing line counts them.
std::string LinesOnNoSheetSaid(cad::Reporter& reporter, SheetDriver& driver, std::string_view caption) {
    if (!driver.linesOnNoSheet) return {};
    const model::LinesOnNoSheet off = driver.linesOnNoSheet();
    if (off.lines.empty()) return {};
    reporter.LogMessage(std::string(caption) + ": " + off.text);
    return "; " + common::Counted(static_cast<std::int64_t>(off.lines.size()), "line", "lines") +
           " on no sheet (named above)";
}

}  // namespace

DxfExportResult ExportProfileDxf(DxfServices ctx, SheetDriver& driver, bool allSheets) {
    DxfExportResult result;
    const char* caption = allSheets ? "DXF All" : "DXF";
    std::string label = driver.sheetLabel ? driver.sheetLabel() : std::string("0");
    const std::string suggested = "DXF-" + std::string(common::TrimLeft(label));
    const std::optional<std::string> chosen =
        ctx.prompter.SaveFileName("Save DXF", "DXF File (*.dxf)|*.dxf", suggested);
    if (!chosen || common::Trim(*chosen).empty()) {
        ctx.reporter.LogMessage(std::string(caption) + ": no file chosen, nothing written");
        return result;
    }
    const std::filesystem::path path(*chosen);
    if (path.filename().empty() || path.filename() == "." || path.filename() == "..") {
        ctx.prompter.Message("\"" + *chosen + "\" is not a file name", cad::Buttons::Ok);
        return result;
    }
    std::error_code ec;
    if (std::filesystem::exists(path, ec) &&
        ctx.prompter.Message(" Overwrite ?", cad::Buttons::YesNo, cad::Answer::No) != cad::Answer::Yes) {
        ctx.reporter.LogMessage(std::string(caption) + ": " + path.string() + " kept as it was");
        return result;
    }
    try {
        const std::vector<DxfLineType> lineTypes =
            driver.dxfLineTypes ? driver.dxfLineTypes() : std::vector<DxfLineType>{};
        const std::vector<std::string> lineTypeNames = LineTypeNames(lineTypes);
        ProfileDxfFile file(path, lineTypes);
        // Each file starts at the origin: a second export in the same run is
        // laid out like the first.
        DxfOffsets offsets{};
        std::int32_t sheets = 0;
        auto cancel = [&](const std::string& where) {
            file.Abandon();
            model::EndCancelledSaying(ctx.reporter, caption, where + ": no file written");
        };
        SheetFaults faults{ctx.prompter, driver, {}, {}};
        LeftOffLines leftOff(caption);
        // Where Esc stopped the sheet; empty when it did not.
        auto plot = [&](std::int32_t index, std::int32_t n) -> std::string {
            const SheetPlotReport r = driver.plotDxf(file.Stream(), offsets, lineTypeNames);
            if (r.outputFailed || file.Failed())
                throw FileWriteError(r.failure.empty() ? "Cannot write " + path.string() : r.failure);
            if (StoppedByEsc(r))
                return (n > 0 ? "in " + SheetOf(driver, index, n) + " " : std::string()) + EscWhere(r);
            faults.Check(r, index, n);
            leftOff.Sheet(ctx.reporter, r.leftOff, SheetNumber(driver, index), n);
            ++sheets;
            return {};
        };
        if (!allSheets) {
            if (const std::string stop = plot(0, 0); !stop.empty()) {
                cancel(stop);
                return result;
            }
        } else {
            const std::int32_t n = driver.sheetCount ? driver.sheetCount() : 0;
            PictureHold picture(driver);
            for (std::int32_t i = 0; i < n; ++i) {
                if (ctx.esc.EscPressed()) {
                    cancel("before " + SheetOf(driver, i, n));
                    return result;
                }
                driver.chooseSheet(i);
                offsets.y = kDxfSheetStep * i;
                if (const std::string stop = plot(i, n); !stop.empty()) {
                    cancel(stop);
                    return result;
                }
                ctx.reporter.ReportProgress(i + 1, n);
            }
        }
        file.Close();
        result.written = true;
        result.sheets = sheets;
        result.path = path.string();
        result.bytes = static_cast<std::size_t>(std::filesystem::file_size(path, ec));
        ctx.reporter.ClearProgress();
        const std::string noSheet = allSheets ? LinesOnNoSheetSaid(ctx.reporter, driver, caption) : std::string();
        ctx.reporter.LogMessage(std::string(caption) + ": " + SheetWord(sheets) + " written to " + path.string() +
                                leftOff.Summary() + noSheet + faults.Summary());
    } catch (const FileWriteError& e) {
        ctx.reporter.ClearProgress();
        ctx.prompter.Message(e.what(), cad::Buttons::Ok);
        ctx.reporter.LogMessage(std::string(caption) + ": " + e.what() + "; no file written");
    }
    return result;
}

namespace {

// The point pick of Draw: a cancelled pick asks "Please Enter Insertion
// Point"; OK asks again, Cancel ends the command.
std::optional<cad::Point3> PickInsertion(model::CommandContext& ctx, bool askAgainOnCancel) {
    for (int attempt = 0; attempt < kMaxPickRetries; ++attempt) {
        if (auto p = ctx.prompter.PickPoint(kInsertPrompt)) return p;
        if (!askAgainOnCancel) return std::nullopt;
        if (ctx.prompter.Message("Please Enter Insertion Point", cad::Buttons::OkCancel, cad::Answer::Ok) !=
            cad::Answer::Ok)
            return std::nullopt;
    }
    return std::nullopt;
}

// The zoom to what Draw drew takes the boxes its batches noted while the
// blocks those took from still hold. Notes left by earlier commands date
// that check back to them, and then any later change that names no entity
// (a format block defined) has every noted block boxed again, the key plan
// with a line for each sewer line among them. So the command notes afresh;
// its zoom lets go of the notes anyway.
void ForgetEarlierNotes(cad::CadDoc& doc) { doc.BatchMemo().drawn.Clear(); }

// The drawing takes the table profile: the window shows it from now on, its
// manhole names and pipe labels in the band rows, until Alt+T.
void UseTableProfile(model::CommandContext& ctx, SheetDriver& driver, std::string_view caption) {
    if (driver.useTableProfile && driver.useTableProfile())
        ctx.reporter.LogMessage(std::string(caption) +
                                ": the profile window shows the table profile now, as the drawing takes it "
                                "(Alt+T shows the annotated profile again)");
}

// The sheet into the drawing; the command says a stop by Esc.
SheetPlotReport PlotIntoDrawing(model::CommandContext& ctx, SheetDriver& driver, const DrawFrameState& frame) {
    const SheetPlotReport r = driver.plotDrawing(PlotModeOf(frame), *frame.insertPoint);
    ctx.doc.SetMSpace(false);
    return r;
}

}  // namespace

std::int32_t DrawSheet(model::CommandContext& ctx, SheetDriver& driver, DrawFrameState& frame) {
    ctx.doc.SetActiveSpace(cad::ActiveSpaceKind::PaperSpace);
    if (driver.minimiseWindow) driver.minimiseWindow(true);
    ctx.app.ActivateWindow();
    if (frame.getInsertionPoint || !frame.insertPoint) {
        auto p = PickInsertion(ctx, true);
        if (!p) {
            ctx.reporter.LogMessage("Draw: no insertion point, nothing drawn");
            return 0;
        }
        frame.insertPoint = *p;
    } else {
        frame.insertPoint->y += 80;
    }
    ZoomAround(ctx.doc, *frame.insertPoint);
    PrepareSheetLayers(ctx.doc, ctx.data.ProfileRows);
    ForgetEarlierNotes(ctx.doc);
    UseTableProfile(ctx, driver, "Draw");
    const std::size_t first = ctx.doc.drawing().entities.size();
    const SheetPlotReport r = PlotIntoDrawing(ctx, driver, frame);
    if (driver.minimiseWindow) driver.minimiseWindow(false);
    SheetFaults faults{ctx.prompter, driver, {}, {}};
    if (StoppedByEsc(r)) {
        model::EndCancelledSaying(ctx, "Draw", EscWhere(r) + ": the sheet is drawn in part into paper space");
        return 0;
    }
    LeftOffLines leftOff("Draw");
    leftOff.Sheet(ctx.reporter, r.leftOff, 0, 0);
    BandsPastFrames pastFrames("Draw");
    pastFrames.Sheet(ctx.reporter, r.pastFrame, 0, true);
    if (!faults.Check(r, 0, 0)) {
        ctx.reporter.LogMessage("Draw: " + faults.first + "; it is drawn in part, not whole" + leftOff.Summary() +
                                pastFrames.Summary());
        return 0;
    }
    cad::ShowDrawnPaperSpace(ctx.doc, first);   // the plan window shows the sheet drawn
    ctx.reporter.LogMessage("Draw: " + SheetWord(1) + " drawn into paper space" + leftOff.Summary() +
                            pastFrames.Summary());
    return 1;
}

std::int32_t DrawAllSheets(model::CommandContext& ctx, SheetDriver& driver, DrawFrameState& frame) {
    ctx.doc.SetActiveSpace(cad::ActiveSpaceKind::PaperSpace);
    UseTableProfile(ctx, driver, "Draw All");
    ctx.app.SetVisible(true);
    ctx.app.ActivateWindow();
    auto p = PickInsertion(ctx, false);
    if (!p) {
        ctx.reporter.LogMessage("Draw All: no insertion point, nothing drawn");
        return 0;
    }
    frame.insertPoint = *p;
    PrepareSheetLayers(ctx.doc, ctx.data.ProfileRows);
    ForgetEarlierNotes(ctx.doc);
    const std::size_t first = ctx.doc.drawing().entities.size();
    const std::int32_t n = driver.sheetCount ? driver.sheetCount() : 0;
    std::int32_t drawn = 0;
    // The sheets of one command share the drawing target; let go of when
    // the command ends, however it ends.
    struct Hold {
        SheetDriver& d;
        explicit Hold(SheetDriver& driver) : d(driver) {
            if (d.holdDrawingTarget) d.holdDrawingTarget(true);
        }
        ~Hold() {
            if (d.holdDrawingTarget) d.holdDrawingTarget(false);
        }
    } hold(driver);
    PictureHold picture(driver);
    SheetFaults faults{ctx.prompter, driver, {}, {}};
    LeftOffLines leftOff("Draw All");
    BandsPastFrames pastFrames("Draw All");
    std::string ended;   // why the command stopped before the last sheet
    std::string stop;    // where Esc stopped it
    std::string left;    // what the sheets after the whole ones are left as
    for (std::int32_t i = 0; i < n; ++i) {
        if (ctx.esc.EscPressed()) {
            stop = "before " + SheetOf(driver, i, n);
            left = ", the others not drawn";
            break;
        }
        driver.chooseSheet(i);
        frame.insertPoint->y += 90;
        const SheetPlotReport r = PlotIntoDrawing(ctx, driver, frame);
        if (StoppedByEsc(r)) {
            stop = "in " + SheetOf(driver, i, n) + " " + EscWhere(r);
            left = ", sheet " + std::to_string(SheetNumber(driver, i)) + " in part" +
                   (i + 1 < n ? ", the others not drawn" : "");
            break;
        }
        if (faults.Check(r, i, n)) ++drawn;
        leftOff.Sheet(ctx.reporter, r.leftOff, SheetNumber(driver, i), n);
        pastFrames.Sheet(ctx.reporter, r.pastFrame, SheetNumber(driver, i), false);
        // What the drawing refuses, no later sheet gets either.
        if (!r.drawingRefused.empty()) {
            ended = "the drawing refused " + SheetOf(driver, i, n) + ": " + r.drawingRefused;
            break;
        }
        ctx.reporter.ReportProgress(i + 1, n);
    }
    // The view follows to the sheets drawn once: the plan window redraws the
    // whole paper space at every zoom, which sheet by sheet would cost the
    // square of the sheets drawn.
    if ((drawn == 0 || !cad::ShowDrawnPaperSpace(ctx.doc, first)) && n > 0) ZoomAround(ctx.doc, *frame.insertPoint);
    ctx.reporter.ClearProgress();
    const std::string noSheet = stop.empty() ? LinesOnNoSheetSaid(ctx.reporter, driver, "Draw All") : std::string();
    if (!stop.empty())
        model::EndCancelledSaying(ctx, "Draw All",
                                  stop + ": " + SheetWord(drawn) + " of " + std::to_string(n) + " drawn whole" + left +
                                      leftOff.Summary() + pastFrames.Summary() + faults.Summary());
    else if (ended.empty() && faults.sheets.empty())
        ctx.reporter.LogMessage("Draw All: " + SheetWord(drawn) + " of " + std::to_string(n) + " drawn" +
                                leftOff.Summary() + pastFrames.Summary() + noSheet);
    else
        ctx.reporter.LogMessage("Draw All: " + (ended.empty() ? std::string() : ended + ", the command ended; ") +
                                SheetWord(drawn) + " of " + std::to_string(n) + " drawn whole" + leftOff.Summary() +
                                pastFrames.Summary() + noSheet + faults.Summary());
    return drawn;
}

void CloseDrawFrame(cad::CadDoc& doc) { doc.SetActiveSpace(cad::ActiveSpaceKind::ModelSpace); }

}  // namespace talvo::profile::output
