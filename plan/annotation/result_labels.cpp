/*
 * Labels the loaded lines with their results: a pipe label at the midpoint, and a leader with a
 * manhole label at the start, repeated at the end of an outlet line. SetDataBlock hands the work
 * to a ResultLabelRun, which checks the data, erases the marked items of earlier runs and then
 * calls LabelLine for each record whose line is still in the drawing. The texts come from
 * PipeLabelValue and ManholeLabelValue, asked tag by tag while a block is filled. Everything drawn
 * carries the same mark, by which the next run finds it again.
 */
#include "plan/annotation/result_labels.h"

#include <cmath>

#include "common/format.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/imported_lines.h"
#include "plan/annotation/annotation_blocks.h"
#include "plan/annotation/label_rules.h"

namespace talvo::annotation {
namespace {

// The result labels turn with pi taken as 3.14.
constexpr double kLabelPi = 3.14;

// A manhole label hangs off its manhole by a fixed offset in drawing units,
// not turned with the line.
cad::Point3 ManholeLabelPlace(const cad::Point3& manhole) { return {manhole.x + 0.5, manhole.y - 0.5, 0}; }

// Every place where SetDataBlock puts an item of the line: the pipe label
// at the midpoint, the leader from the start and the manhole label it leads
// to, and the same at the end of an outlet line.
void ResultLabelPlaces(const cad::Line& line, bool outlet, const OutsidePlaces::AddPlace& add) {
    // These places have to match what LabelLine and LabelManhole draw. An item put anywhere else
    // would not be recognised as belonging to another package's line, and the next run would erase
    // it.
    add(model::PlanMidpoint(line));
    for (const cad::Point3& end : {line.StartPoint(), line.EndPoint()}) {
        add(end);
        add(ManholeLabelPlace(end));
        // A line that is not an outlet has items at its start only, so the loop ends before the
        // end point.
        if (!outlet) break;
    }
}

// The profile sheet number of the line's sheet; empty when the line is on
// no sheet of the list.
std::string SheetNumber(const model::ProjectData& d, float sheet) {
    const double k = common::RoundHalfEven(sheet);
    // Written as a negated range so that NaN, which fails both comparisons, is turned away before
    // the cast to an index. With 3 sheets the valid values are 0 to 2.
    if (!(k >= 0 && k < static_cast<double>(d.SheetList.size()))) return {};
    return std::to_string(d.SheetList[static_cast<std::size_t>(k)].SheetNo);
}

}  // namespace

// Needs a loaded record number for i and the tag in capitals. The prefix and the unit are part of
// the text, so an attribute reads complete by itself; an unknown tag gives nothing.
std::optional<std::string> PipeLabelValue(const model::ProjectData& d, std::int32_t i, std::string_view tag) {
    const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
    const model::LineResult& r = d.LineResults[static_cast<std::size_t>(i)];
    if (tag == "DIA") {
        // The same field serves both shapes: for a plain R code it is shown as a width in metres
        // with B=, otherwise as a diameter in millimetres with D=.
        const bool canal = IsPlainCanalCode(s.Conduit.View());
        return (canal ? "B=" : "D=") + SingleText(s.Dia) + (canal ? "m" : "mm");
    }
    // The slope is shown per thousand: 0.0052 becomes 5.2. The product is held in single precision
    // before it is formatted.
    if (tag == "SLOPE") return "S=" + TrimmedNumber(static_cast<float>(s.Slope * 1000.0f), 1) + "0/00";
    if (tag == "LEN") return "L=" + TrimmedNumber(s.Len, 1) + "m";
    if (tag == "QD") return "QD=" + common::FormatNumber(r.Qd, 2);
    if (tag == "VD") return "VD=" + common::FormatNumber(r.Vd, 2);
    if (tag == "AREA2") return "A=" + TrimmedNumber(s.AreaSub, 2);
    if (tag == "TAREA2") return "AT=" + TrimmedNumber(r.AreaTotal, 2);
    if (tag == "H") return "H=" + TrimmedNumber(s.WaterDepth, 2);
    if (tag == "C") return "C=" + TrimmedNumber(s.C, 2);
    if (tag == "PRF") return "PRF=" + SheetNumber(d, r.Sheet);
    if (tag == "TC") return "TC=" + TrimmedNumber(s.CT, 0);
    if (tag == "DP") return "Dep=" + TrimmedNumber(r.DiaM, 0);
    if (tag == "LATERAL") return s.LatName.Blanked();
    return std::nullopt;
}

// The upstream flag picks one end for name, ground and invert together, so the values of a label
// always belong to the same manhole.
std::optional<std::string> ManholeLabelValue(const model::SewerLine& s, bool upstream, std::string_view tag) {
    const float gr = upstream ? s.GrUp : s.GrDown;
    const float inv = upstream ? s.InvUp : s.InvDown;
    if (tag == "MANHOLE") return "M=" + (upstream ? s.St1 : s.St2).Blanked();
    if (tag == "INV") return "I=" + DoubleText(Rounded(inv, 2));
    if (tag == "GR") return "G=" + DoubleText(Rounded(gr, 2));
    // The difference is rounded, not the two levels: 100.124 and 98.116 give 2.01, although the
    // levels shown, 100.12 and 98.12, differ by 2.
    if (tag == "DEPTH") return "H=" + DoubleText(Rounded(gr - inv, 2));
    return std::nullopt;
}

namespace {

// Serves one run of the command. It keeps references into the context, which must outlive it, and
// Run has to set layer_ before anything is inserted.
class ResultLabelRun {
public:
    explicit ResultLabelRun(AnnotationContext& ctx) : ctx_(ctx), rep_(ctx.reporter), doc_(ctx.doc) {}

    CommandOutcome Run() {
        for (std::string_view help : kResultLabelHelp) rep_.LogMessage(help);
        rep_.LogMessage("Active Document =" + doc_.Name());
        rep_.LogMessage("Set Block data to plan");
        // Comes before all changes to the drawing, so a refusal here leaves the earlier labels in
        // place.
        if (!RecordsLoaded(ctx_.data)) {
            rep_.LogMessage("SetDataBlock: no network lines are loaded; run Get Data and Solve first");
            return CommandOutcome::Refused;
        }
        if (model::RefuseImportedLines(ctx_.data, rep_, ctx_.prompter, "SetDataBlock")) return CommandOutcome::Refused;
        layer_ = AddLayer(doc_, "OUT-TEXT");
        // The labels and leaders of earlier runs go wherever they were moved,
        // but for those of other packages' lines; the engineer's own lines
        // and blocks on the layer stay.
        const RecordLines lines(ctx_);
        const OutsidePlaces others(lines, ResultLabelPlaces);
        cad::SelectionSet old = MakeSelectionSet(doc_, "TEST3");
        old.Select(cad::SelectMode::All, {{0, "LINE,INSERT"}});
        rep_.SetStatus("Clear Text");
        // The callback names what to keep: a marked item at a place of another package's line
        // stays, any other marked item goes.
        EraseMarked(rep_, old.Entities(), kResultLabelMark, [&](const cad::Entity& e) { return others.Holds(e); });
        rep_.SetPercentText("");

        const model::ProjectData& d = ctx_.data;
        // Lines not found are counted so that the cancel message can tell the labels written: at k
        // = 10 with 2 skipped it says 8.
        std::int64_t skipped = 0;
        for (std::int32_t k = 1; k <= d.LineCount; ++k) {
            rep_.SetProgress(static_cast<int>(100.0 * k / d.LineCount));
            rep_.SetStatus("Set Out block");
            const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(k)];
            const std::optional<cad::Line> line = lines.Of(k);
            if (!line) {
                rep_.LogMessage("SetDataBlock: the line " + LineName(s) + " is no longer in the drawing; skipped (run Get Data and Solve "
                                "again to load the drawing as it is)");
                ++skipped;
                continue;
            }
            LabelLine(*line, k);
            // Asked only after LabelLine has returned, so the line counted as written has its pipe
            // label and manhole labels complete.
            if (ctx_.esc.EscPressed()) {
                model::EndCancelledSaying(
                    ctx_, "SetDataBlock",
                    "after line " + std::to_string(k) + " of " + std::to_string(d.LineCount) + ": the labels of " +
                        std::to_string(k - skipped) + " of " + std::to_string(d.LineCount) +
                        " lines written, the others erased and not yet written; run SetDataBlock again to write "
                        "them whole");
                return CommandOutcome::Cancelled;
            }
        }
        rep_.SetProgress(0);
        rep_.SetStatus("Out;block");
        rep_.LogMessage("Set Data Block...");
        if (skipped > 0) {
            rep_.LogMessage("SetDataBlock: " + std::to_string(skipped) + " of " + std::to_string(d.LineCount) +
                            " lines were not labelled (see above)");
            // The lines that were found are labelled by now; Stopped tells the caller that the set
            // is not whole.
            return CommandOutcome::Stopped;
        }
        return CommandOutcome::Done;
    }

private:
    // Every block of the run comes through here, so none misses the layer or the mark. Without the
    // mark EraseMarked would pass it over next time and the labels would pile up.
    cad::BlockReference Insert(std::uint64_t line, std::string_view block, const cad::Point3& at, double rotation) {
        cad::BlockReference b = InsertDefining(doc_, block, at, rotation, [&] { DefineResultLabelBlocks(doc_); });
        Mark(b, kResultLabelMark, line);
        b.SetLayer(layer_);
        return b;
    }

    void LabelLine(const cad::Line& line, std::int32_t k) {
        const model::ProjectData& d = ctx_.data;
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(k)];
        const cad::Point3 p1 = line.StartPoint(), p2 = line.EndPoint();
        // One angle serves the pipe label and the manhole labels of the line, so they all read the
        // same way.
        const double rotation = ReadingRadians(LineDegrees(p1, p2), kLabelPi);
        const std::uint64_t handle = line.Handle();
        cad::BlockReference pipe = Insert(handle, kPipeLabelBlock, model::PlanMidpoint(line), rotation);
        FillAttributes(pipe, [&](std::string_view tag) { return PipeLabelValue(d, k, tag); });
        LabelManhole(handle, s, p1, rotation, true);
        // The end manhole is labelled only for an outlet line, with the downstream name and
        // levels.
        if (Outlet(d.LineLinks[static_cast<std::size_t>(k)])) LabelManhole(handle, s, p2, rotation, false);
    }

    // The leader starts at the manhole's stored point.
    void LabelManhole(std::uint64_t line, const model::SewerLine& s, const cad::Point3& at, double rotation,
                      bool upstream) {
        // The leader ends exactly where the label is inserted, since both use this point; for a
        // manhole at (10, 20) it is (10.5, 19.5).
        const cad::Point3 p = ManholeLabelPlace(at);
        cad::Line leader = doc_.ModelSpace().AddLine(at, p);
        leader.SetLayer(layer_);
        Mark(leader, kResultLabelMark, line);
        cad::BlockReference label = Insert(line, kManholeLabelBlock, p, rotation);
        FillAttributes(label, [&](std::string_view tag) { return ManholeLabelValue(s, upstream, tag); });
    }

    AnnotationContext& ctx_;
    cad::Reporter& rep_;
    cad::CadDoc& doc_;
    std::string layer_;
};

}  // namespace

// Builds a fresh run object for each call, so no layer name or count carries over from an earlier
// one. A standard exception ends in EndFailed instead of reaching the caller.
CommandOutcome SetDataBlock(AnnotationContext& ctx) {
    try {
        return ResultLabelRun(ctx).Run();
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

}  // namespace talvo::annotation
