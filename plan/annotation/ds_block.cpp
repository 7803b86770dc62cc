/*
 * Writes one data label onto each loaded line still in the drawing whose colour equals the typed
 * number, after erasing the marked labels earlier runs left in that colour. Run goes through its
 * checks, erases, then makes a single pass over records 1 to LineCount, looking up the drawing
 * line of each. PlaceLabel inserts the block and asks a callback for the text of each tag; the
 * callback passes the question to DesignLabelValue, which reads nothing but the project data. An
 * Esc during the pass keeps the labels written so far, and the closing message says how many are
 * still due.
 */
#include "plan/annotation/ds_block.h"

#include <cmath>

#include "cad/cad_errors.h"
#include "cad/space.h"
#include "common/leading_number.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/imported_lines.h"
#include "plan/annotation/annotation_blocks.h"
#include "plan/annotation/label_rules.h"

namespace talvo::annotation {

// The index i must be a loaded record number, which Run counts from 1 to LineCount. Tags are
// compared exactly, so they have to arrive trimmed and in capitals. An empty result stands for an
// unknown tag as well as for a CA without a value; the caller tells them apart by the tag.
std::optional<std::string> DesignLabelValue(const model::ProjectData& d, std::int32_t i, std::string_view tag) {
    const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
    const model::LineResult& r = d.LineResults[static_cast<std::size_t>(i)];
    if (tag == "NO") return std::to_string(i);
    if (tag == "DIA") return "%%C" + SingleText(s.Dia);
    // Gives the slope per thousand with at most one decimal: 0.00523 becomes 52.3, is rounded to
    // 52 and then divided to 5.2.
    if (tag == "SLOPE") return "S=" + DoubleText(common::RoundHalfEven(s.Slope * 10000.0) / 10);
    if (tag == "LENGTH") return DoubleText(common::RoundHalfEven(s.Len));
    if (tag == "QD") return DoubleText(Rounded(r.Qd, 1));
    if (tag == "VD") return DoubleText(Rounded(r.Vd, 2));
    if (tag == "TC") return DoubleText(Rounded(s.CT, 2));
    if (tag == "INTEN") return DoubleText(Rounded(s.Inten, 1));
    if (tag == "CA") {
        // Keeps the division below from running on a zero area. With SumCA 1.3 and AreaTotal 2 the
        // text is 0.65.
        if (r.AreaTotal == 0) return std::nullopt;
        return DoubleText(Rounded(static_cast<double>(r.SumCA) / r.AreaTotal, 2));
    }
    if (tag == "AREA") return DoubleText(Rounded(s.AreaSub, 2));
    if (tag == "H1" || tag == "H") return DoubleText(Rounded(s.WaterDepth, 2));
    if (tag == "TAREA") return DoubleText(Rounded(r.AreaTotal, 2));
    if (tag == "C") return DoubleText(Rounded(s.C, 2));
    return std::nullopt;
}

namespace {

// A marked label on `layer`, filled by tag and coloured. Once the mark is
// made the reference is built whole; the first one (its mark registers the
// application) and one whose rotation the Space call refuses take the Space
// call and the setters, as they always did.
void PlaceLabel(cad::CadDoc& doc, cad::EntityBatch& batch, Marker& mark, std::uint64_t line, const cad::Point3& at,
                double rotation, std::string_view layer, int colour, const TagValue& valueOf) {
    // Made gives nothing until the mark has been put on a first label, so that label takes the
    // slower path below. A rotation that is not finite goes there too, even when the mark exists.
    if (const cad::XDataGroup* made = mark.Made(line); made && std::isfinite(rotation)) {
        cad::EntityBatch::InsertLook look;
        look.layer = batch.Layer(layer);
        look.xdata = made;
        // The tag as the block spells it is trimmed and put in capitals here, because
        // DesignLabelValue knows only that form.
        look.text = [&](std::string_view tag) { return valueOf(common::ToUpper(common::Trim(tag))); };
        batch.InsertBlock(at, kDesignLabelBlock, 1, 1, 1, rotation, nullptr, &look).SetColor(colour);
        return;
    }
    cad::BlockReference label = doc.ModelSpace().InsertBlock(at, kDesignLabelBlock, 1, 1, 1, rotation);
    mark(label, line);
    label.SetLayer(layer);
    FillAttributes(label, valueOf);
    label.SetColor(colour);
}

CommandOutcome Run(AnnotationContext& ctx, std::string_view valueText) {
    cad::CadDoc& doc = ctx.doc;
    cad::Reporter& rep = ctx.reporter;
    const model::ProjectData& d = ctx.data;
    if (model::RefuseImportedLines(d, rep, ctx.prompter, "DS Block")) return CommandOutcome::Refused;
    doc.ZoomExtents();
    ctx.esc.Open();
    const std::string layer = AddLayer(doc, "DS");
    cad::SelectionSet old = MakeSelectionSet(doc, "TEMP");
    rep.SetStatus("set A.D.S.L.Q.V Block");
    rep.LogMessage("Set output data as Block  \r\nBlock Name = SW with Attribute Tag : \r\n"
                   "DIA SLOPE LENGTH QD VD TC INTEN C CA AREA TAREA  ");
    // The label block is the drawing's (Start defines it); without it nothing is touched.
    if (!doc.Blocks().Find(kDesignLabelBlock)) {
        ctx.prompter.Message(cad::BlockNotDefined(std::string(kDesignLabelBlock)).what());
        model::ClearPanels(rep);
        return CommandOutcome::Refused;
    }
    // A colour number is whole and 0..256; any other value matches no line.
    const double typed = common::ReadLeadingNumber(valueText);
    // A typed 2.5 differs from its floor 2 and becomes -1, as does a negative number or one above
    // 256. NaN fails the first comparison and ends as -1 too.
    const int colour = typed >= 0 && typed <= cad::kColorByLayer && typed == std::floor(typed) ? static_cast<int>(typed) : -1;
    const RecordLines lines(ctx);
    // The labels of other packages' lines lie at their midpoints and stay.
    const OutsidePlaces others(lines, [](const cad::Line& l, bool, const OutsidePlaces::AddPlace& add) {
        add(model::PlanMidpoint(l));
    });
    // The set is filled only now, after the block check, and takes every SW reference in the
    // drawing; the mark and the colour narrow it down in the next step.
    old.Select(cad::SelectMode::All, {{0, "INSERT"}, {2, "SW"}});
    // The callback answers which labels to keep. Comparing the label's own colour works because
    // the pass below gives each label the colour of its line, so a run for colour 3 leaves the
    // labels of colour 5 alone.
    EraseMarked(rep, old.Entities(), kDsBlockMark,
                [&](const cad::Entity& e) { return e.Color() != colour || others.Holds(e); });

    // A project with no lines gets past this test: the pass then runs zero times and the command
    // reports 0 lines found.
    if (!RecordsLoaded(d) && d.LineCount != 0) {
        rep.LogMessage("DS Block: the line records are incomplete; run Get Data and Solve again");
        return CommandOutcome::Refused;
    }
    // Nothing below changes the current layer or the label's definition.
    cad::EntityBatch batch(doc.ModelSpace());
    Marker mark(doc, kDsBlockMark);
    std::int64_t labelled = 0;
    for (std::int32_t i = 1; i <= d.LineCount; ++i) {
        rep.ReportProgress(i, d.LineCount);
        const std::optional<cad::Line> line = lines.Of(i);
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        if (!line) {
            rep.LogMessage("DS Block: the line " + LineName(s) + " is no longer in the drawing; skipped (run Get Data and Solve again to load "
                           "the drawing as it is)");
            continue;
        }
        // Lines of another colour leave before the count, so labelled holds just the lines that
        // receive a label in this run.
        if (line->Color() != colour) continue;
        ++labelled;
        // The label turns with its line but stays readable: a line pointing west, at 180 degrees,
        // gets 0, and one at 135 degrees gets -45.
        const double rotation = ReadingRadians(LineDegrees(line->StartPoint(), line->EndPoint()), common::kPi);
        bool missingCa = false;
        PlaceLabel(doc, batch, mark, line->Handle(), model::PlanMidpoint(*line), rotation, layer, line->Color(),
                   [&](std::string_view tag) {
                       std::optional<std::string> v = DesignLabelValue(d, i, tag);
                       // Only remembered here, while the block is still being filled; the log line
                       // follows once the label is complete. A block without a CA attribute never
                       // sets it.
                       if (!v && tag == "CA") missingCa = true;
                       return v;
                   });
        if (missingCa)
            rep.LogMessage("DS Block: the line " + LineName(s) + " has no catchment area upstream; CA left empty (run Set Area or "
                           "Region, then Get Data and Solve)");
        // Esc is looked at after a label has been finished, so a cancelled run stops between
        // labels and not inside one.
        if (ctx.esc.EscPressed()) {
            // Counts the matching lines still ahead, so the message can give a total: 4 labels
            // written and 3 such lines left read as 4 of the 7.
            std::int64_t ofColour = labelled;
            for (std::int32_t j = i + 1; j <= d.LineCount; ++j) {
                const std::optional<cad::Line> later = lines.Of(j);
                if (later && later->Color() == colour) ++ofColour;
            }
            model::EndCancelledSaying(ctx, "DS Block",
                                      "after line " + std::to_string(i) + " of " + std::to_string(d.LineCount) +
                                          ": the labels of " + std::to_string(labelled) + " of the " +
                                          std::to_string(ofColour) + " lines of colour " + std::string(valueText) +
                                          " written, the others erased and not yet written; run DS Block again "
                                          "to write them whole");
            return CommandOutcome::Cancelled;
        }
    }
    rep.ClearProgress();   // the pass is over: the bar and percent panel go back to rest
    // Shows the text as it was typed, not the number read from it, so an entry of 2.5 is answered
    // with a count of 0 for 2.5.
    const std::string found = std::to_string(labelled) + " Sewer Line With Color = " + std::string(valueText) + " Found";
    ctx.prompter.Message(found);
    rep.LogMessage(found + "\r\nDS Block...");
    return CommandOutcome::Done;
}

}  // namespace

CommandOutcome DsBlock(AnnotationContext& ctx, std::string_view valueText) {
    try {
        return Run(ctx, valueText);
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

}  // namespace talvo::annotation
