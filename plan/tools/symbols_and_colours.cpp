/*
 * Colours the network's lines by velocity, invert level, branch, pipe size or zone, places flow
 * arrows and manhole markers, and copies the main sewers to a layer of their own. Some commands
 * take their values from the records loaded in memory, others from the data attached to each line,
 * and the invert command compares the two. All of them write the same entity colour, so the last
 * one run decides what is seen. That colour is also input: the copy command picks lines of colour
 * 7, which the large-pipe command gives, so those two belong together in that order.
 */
#include "plan/tools/symbols_and_colours.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cad/cad_errors.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/procedures/made_mark.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/imported_lines.h"
#include "model/line_symbols.h"
#include "model/network_line_name.h"
#include "model/outside_places.h"
#include "model/record_lines.h"
#include "model/xdata_formats.h"
#include "plan/tools/classes.h"

namespace talvo::plan {

namespace {

constexpr std::string_view kSymbolLayer = "direct";
constexpr std::string_view kMainLayer = "SEWER-Main";
constexpr std::string_view kMainInstruction =
    "Make SEWER-Main Layer for Use  after make press Start And Select Sewer-main in Sewer Layer textbox ";

// "swd": a triangle one unit long pointing along +X; "MHB" empty. A block
// the drawing already defines is left as it is.
void DefineSymbolBlocks(cad::CadDoc& doc) {
    if (!doc.Blocks().Find("swd")) {
        cad::BlockDef b = doc.Blocks().Add({0, 0, 0}, "swd");
        b.AddLine({0, 1, 0}, {1, 0, 0});
        b.AddLine({0, -1, 0}, {1, 0, 0});
        b.AddLine({0, 1, 0}, {0, -1, 0});
    }
    // Checked apart from "swd", so a drawing that has just one of the two blocks gets the other.
    if (!doc.Blocks().Find("MHB")) doc.Blocks().Add({0, 0, 0}, "MHB");
}

// The entities of the loaded lines 1..LineCount: model space LINEs; an
// empty view for a line erased since the load.
std::vector<cad::Entity> LoadedLines(ToolContext& ctx) {
    // The result is indexed like the records, from 1, with slot 0 left empty, so callers can use
    // one index for both.
    const auto& handles = ctx.data.LineEntities;
    const std::int32_t n = ctx.data.LineCount;
    std::vector<cad::Entity> out(static_cast<std::size_t>(std::max(n, 0)) + 1);
    for (std::int32_t i = 1; i <= n && static_cast<std::size_t>(i) < handles.size(); ++i) {
        const cad::Entity e = ctx.doc.HandleToObject(handles[static_cast<std::size_t>(i)]);
        // A handle kept since the load may now lead to nothing, to an erased entity or to one in
        // paper space. Such a slot stays empty, and callers must test it before use.
        if (e && e.Type() == "LINE" && !e.Erased() && !e.InPaperSpace()) out[static_cast<std::size_t>(i)] = e;
    }
    return out;
}

std::string RecordName(const model::ProjectData& d, std::int32_t i) {
    return model::LineNamesText(d.SewerLines[static_cast<std::size_t>(i)]);
}

// "C" and "Main" walk the loaded records; a line erased since the load
// ends them with its names.
CommandOutcome LineGone(ToolContext& ctx, std::int32_t i) {
    // Ends the command at the first missing line; whatever the caller did to the lines before it
    // has been done by then.
    return EndStopped(ctx, "Line " + RecordName(ctx.data, i) + " (record " + std::to_string(i) +
                               ") is no longer in the drawing: run Get Data again");
}

}  // namespace

// Replaces the old symbols with an arrow at each line's middle, coloured by velocity, and a marker
// at its start, coloured by depth. Lines without a loaded record are passed over and reported at
// the end.
CommandOutcome ShowDepthVelocity(ToolContext& ctx) {
    if (model::RefuseImportedLines(ctx, "Depth-Velocity")) return CommandOutcome::Refused;
    cad::Reporter& rep = ctx.reporter;
    cad::CadDoc& doc = ctx.doc;
    try {
        doc.ZoomExtents();
        doc.Layers().Add(kSymbolLayer);
        const std::vector<cad::Entity> lines = model::NetworkLines(ctx);
        // Tested before the old symbols are erased, so a run without records leaves them in place.
        // A drawing with no network lines goes on and just has its old symbols cleared.
        if (ctx.data.LineCount <= 0 && !lines.empty())
            return EndStopped(ctx, "Depth-Velocity: no line records are loaded; run Get Data and Solve first");

        // Each line takes the record of its own entity. The lines of other
        // packages keep their symbols, whoever placed them, and their colours.
        const model::RecordLines records(ctx);
        const model::OutsidePlaces others(records, model::SymbolPlaces);
        // Old symbols are found by block name on whatever layer they lie; the filter below does
        // not ask for the layer "direct".
        const std::vector<cad::Entity> old = model::SelectInto(doc, "TEST_SS1", [](cad::SelectionSet& set) {
            set.Select(cad::SelectMode::All, {{0, "INSERT"}, {2, "SWD"}});
            set.Select(cad::SelectMode::All, {{0, "INSERT"}, {2, "MHB"}});
        });
        rep.SetStatus("Clear Direct Layer");
        for (std::size_t i = 0; i < old.size(); ++i) {
            rep.SetProgress(static_cast<int>(static_cast<float>(i + 1) / static_cast<float>(old.size()) * 100.0f));
            // Symbols at the places of other packages' lines stay. The list is const, so a copy of
            // the entity view does the erasing.
            if (!others.Holds(old[i])) cad::Entity(old[i]).Erase();
        }
        rep.SetStatus("set color Manhole Block");
        rep.LogMessage("Set color Manhole Block by depth ");

        cad::Space ms = doc.ModelSpace();
        bool defined = false;
        // Inserts a block and, at the first missing definition, defines both symbol blocks and
        // tries once more. This way the definitions are added only to drawings that need them.
        auto insert = [&](const cad::Point3& at, std::string_view block, double rotation) {
            try {
                return ms.InsertBlock(at, block, 1, 1, 1, rotation);
            } catch (const cad::BlockNotDefined& e) {
                // Both blocks were defined after the first miss, so a second miss has another
                // cause; it goes on to the command's own handler.
                if (defined) throw;
                ctx.prompter.Message(e.what());
                DefineSymbolBlocks(doc);
                defined = true;
                return ms.InsertBlock(at, block, 1, 1, 1, rotation);
            }
        };
        const auto n = static_cast<std::int64_t>(lines.size());
        std::vector<std::string> unpaired;
        // Tells LogLinesWithoutRecord whether any line at all found its record.
        bool paired = false;
        for (std::int64_t k = 1; k <= n; ++k) {
            rep.SetProgress(static_cast<int>(static_cast<float>(k) / static_cast<float>(n) * 100.0f));
            const cad::Line l(lines[static_cast<std::size_t>(k - 1)]);
            if (records.Outside(l)) continue;
            const std::int32_t i = records.RecordOf(l);
            // Records count from 1, so 0 means that no record belongs to this entity.
            if (i == 0) {
                unpaired.push_back("Depth-Velocity: the line " + LineName(l) + " has no loaded record; it gets no symbols");
                continue;
            }
            paired = true;
            const int velocity = VelocityColour(ctx.data.LineResults[static_cast<std::size_t>(i)].Vd);
            const model::SewerLine& rec = ctx.data.SewerLines[static_cast<std::size_t>(i)];
            // Ground less invert at the upstream end, so a ground of 102.5 over an invert of 100
            // gives 2.5. The marker therefore goes to the line's start point.
            const int depth = DepthColour(rec.GrUp - rec.InvUp);
            // Marked as the line's, for Direct and a later package run to know them.
            cad::BlockReference arrow = insert(model::PlanMidpoint(l), "swd", l.Angle());
            cad::WriteMadeMark(arrow, model::kDepthVelocityMaker, l.Handle());
            arrow.SetLayer(kSymbolLayer);
            arrow.SetColor(velocity);
            // The "MHB" defined in this code is empty and draws nothing; the depth colour shows
            // only where the drawing brings its own "MHB".
            cad::BlockReference marker = insert(l.StartPoint(), "MHB", 0);
            cad::WriteMadeMark(marker, model::kDepthVelocityMaker, l.Handle());
            marker.SetLayer(kSymbolLayer);
            marker.SetColor(depth);
            // The line takes the arrow's colour, which replaces one given by ColourLargePipes;
            // CopyMainSewer goes by that colour.
            cad::Entity(l).SetColor(velocity);
        }
        rep.SetProgress(0);
        rep.LogMessage("MHB Color set...");
        if (!unpaired.empty()) {
            model::LogLinesWithoutRecord(rep, unpaired, paired);
            rep.LogMessage("Depth-Velocity: " + std::to_string(unpaired.size()) + " of " + std::to_string(n) +
                           " network lines have no loaded record and got no symbols (run Get Data and Solve, then "
                           "Depth-Velocity again)");
            // Stopped here does not mean nothing was done: the lines that have a record already
            // carry their new symbols and colours.
            return CommandOutcome::Stopped;
        }
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

// Works in two passes: the first reads and checks every line's upstream invert, the second
// colours. A line without design data, or whose item is not a number, keeps its colour.
CommandOutcome ColourByInvert(ToolContext& ctx, std::string_view baseLevelText) {
    if (model::RefuseImportedLines(ctx, "C INV")) return CommandOutcome::Refused;
    cad::Reporter& rep = ctx.reporter;
    const double b = LeadingDecimal(baseLevelText);
    try {
        const std::vector<cad::Entity> lines = NetworkLinesAnd(ctx, "sewer1");
        const model::RecordLines records(ctx);
        // The lowest and highest level start from record 1's upstream invert.
        const float first = ctx.data.SewerLines.size() > 1 ? ctx.data.SewerLines[1].InvUp : 0.0f;
        // Record 0 is unused, so record 1 gives the start, or 0 when nothing is loaded. The logged
        // range therefore always takes in this value, even if no line holds it.
        double low = first, high = first;
        // Every line's invert is read before any line is coloured, so that a
        // line that cannot be coloured leaves the drawing as it was.
        std::vector<std::optional<double>> inverts(lines.size());
        // Lines whose data lack the invert of the design in memory; the first named.
        std::int64_t unwritten = 0;
        std::string firstUnwritten;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const cad::Entity& e = lines[k];
            const cad::XDataList design = e.GetXData(model::kLineApp);
            if (design.Empty()) continue;
            // Items count from 1 behind entry 0, so item 14 needs a list of 15 entries. One short
            // list stops the command before any line is coloured.
            if (design.Size() <= 14) {
                ctx.prompter.Message(
                    "The design data of line " + LineName(e) +
                    " hold fewer than 14 items: no upstream invert (run Solve and Set Data to write it)");
                ctx.prompter.Message("Error #30");
                rep.LogMessage("C INV: line " + LineName(e) +
                               " has no upstream invert in its design data (run Solve and Set Data to write it)");
                return CommandOutcome::Stopped;
            }
            // A value that is not a number passes the line over.
            const std::optional<double> x = design.values[14].ToNumber();
            if (!x || std::isnan(*x)) continue;
            // A design not yet set into the drawing: its line holds the 0 of
            // a line never designed.
            const std::int32_t i = records.RecordOf(e);
            const float designed = i > 0 ? ctx.data.SewerLines[static_cast<std::size_t>(i)].InvUp : 0.0f;
            // The counter comes last in the condition, so it rises only for a line that holds 0
            // while its record has another level, and the text is built for the first such line
            // only.
            if (*x == 0 && designed != 0 && unwritten++ == 0)
                firstUnwritten = "line " + LineName(e) + " holds the upstream invert 0 where the design gives " +
                                 GeneralNumber(designed, true);
            inverts[k] = *x;
        }
        if (unwritten > 0) {
            // The first line is named, so only the rest are counted: with 3 such lines the text
            // says "and 2 more lines".
            const std::string more =
                unwritten > 1 ? ", and " + std::to_string(unwritten - 1) + " more lines hold none" : std::string();
            const std::string text =
                "C INV colours the lines by the upstream inverts in their data, which do not hold the design: " +
                firstUnwritten + more + ". Run Set Data first, then C INV; no line was coloured";
            rep.LogMessage(text);
            ctx.prompter.Message(text);
            return CommandOutcome::Stopped;
        }
        const auto n = static_cast<std::int64_t>(lines.size());
        for (std::int64_t i = 0; i < n; ++i) {
            // An empty slot is a line the first pass skipped; it neither changes the range nor
            // gets a colour.
            if (const std::optional<double> x = inverts[static_cast<std::size_t>(i)]) {
                if (low > *x) low = *x;
                if (high < *x) high = *x;
                cad::Entity(lines[static_cast<std::size_t>(i)]).SetColor(InvertBandColour(*x, b));
            }
            rep.SetProgress(static_cast<int>(static_cast<float>(i + 1) / static_cast<float>(n) * 100.0f));
        }
        auto num = [](double v) { return GeneralNumber(v, false); };
        // The design data hold the records' single-precision levels widened
        // to double: their own digits, not the widening's (97.27, not 97.2699966430664).
        rep.LogMessage("Min Inv.el=" + GeneralNumber(low, true));
        rep.LogMessage("Max Inv.el=" + GeneralNumber(high, true));
        // The legend is plain text, with limits from the base level up in steps of 5: a base of 95
        // gives 95, 100 and so on to 125. Nothing ties it to InvertBandColour, so a change to the
        // bands there must be made here too.
        rep.LogMessage("color=21 for inv <= " + num(b));
        rep.LogMessage("color=151 for  " + num(b) + "inv <=" + num(b + 5));
        rep.LogMessage("color=6 for  " + num(b + 5) + " => Inv < " + num(b + 10));
        rep.LogMessage("color=5 for  " + num(b + 10) + " => Inv < " + num(b + 15));
        rep.LogMessage("color=4 for " + num(b + 15) + " => Inv < " + num(b + 20));
        rep.LogMessage("color=3 for " + num(b + 20) + " => Inv < " + num(b + 25));
        rep.LogMessage("color=2 for  " + num(b + 25) + " => Inv < " + num(b + 30));
        rep.LogMessage("color=1 for inv > " + num(b + 30));
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        ctx.prompter.Message(e.what());
        ctx.prompter.Message("Error #30");
        return CommandOutcome::Failed;
    }
}

// Recolours the lines of the sewer layer from their link data alone, so it needs no loaded
// records: a line with nothing upstream takes its branch number as its colour, and the rest get
// 21.
CommandOutcome ResetColours(ToolContext& ctx) {
    cad::Reporter& rep = ctx.reporter;
    try {
        ctx.doc.ZoomExtents();
        rep.LogMessage("Reset Color ");
        rep.SetStatus("Reset Color");
        const std::vector<cad::Entity> lines = model::SelectAll(ctx.doc, "TEMP", model::TypeOn("LINE", ctx.sewerLayer));
        const auto n = static_cast<std::int64_t>(lines.size());
        for (std::int64_t i = 0; i < n; ++i) {
            cad::Entity e = lines[static_cast<std::size_t>(i)];
            const cad::XDataList dor = e.GetXData(model::kLinkApp);
            const std::optional<double> up = ItemValue(dor, 3);
            // Negated so that a NaN in item 3 also counts as "cannot tell" and gets colour 21.
            if (!up || !(*up <= 0)) {
                e.SetColor(21);   // continues a branch, or cannot tell
            } else if (const std::optional<double> branch = ItemValue(dor, 7); branch && *branch > 0) {
                // Only a colour the palette has; a larger branch number keeps the colour.
                const double c = common::RoundHalfEven(*branch);
                // A branch of 12 gives colour 12, while 300 keeps the present colour. The lower
                // bound matters as well: 0.4 passes the test for a positive branch but rounds to
                // 0.
                if (c >= 1 && c <= 255) e.SetColor(static_cast<int>(c));
            }
            // Whole-number arithmetic in 64 bits; n is at least 1 inside the loop, so the division
            // cannot be by zero.
            rep.SetProgress(static_cast<int>(100 * (i + 1) / n));
        }
        rep.SetProgress(0);
        rep.LogMessage("Reset Color... ");
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

// Gives colour 7 to the loaded lines of diameter 400 and more, which is how CopyMainSewer knows
// them. Smaller lines are not touched, so one that already has colour 7 keeps it and is copied
// too.
CommandOutcome ColourLargePipes(ToolContext& ctx) {
    if (model::RefuseImportedLines(ctx, "C")) return CommandOutcome::Refused;
    cad::Reporter& rep = ctx.reporter;
    try {
        ctx.doc.ZoomExtents();
        // Only makes the layer, so that it can be chosen in the panel; the lines stay on their own
        // layer until CopyMainSewer copies them.
        ctx.doc.Layers().Add(kMainLayer);
        rep.LogMessage(kMainInstruction);
        const std::int32_t n = ctx.data.LineCount;
        const std::vector<cad::Entity> loaded = LoadedLines(ctx);
        for (std::int32_t i = 1; i <= n; ++i) {
            if (ctx.data.SewerLines[static_cast<std::size_t>(i)].Dia >= 400) {
                cad::Entity e = loaded[static_cast<std::size_t>(i)];
                // Tested only for large pipes: an erased line of smaller diameter does not stop
                // this command, though it does stop CopyMainSewer.
                if (!e) return LineGone(ctx, i);
                e.SetColor(7);
            }
            rep.ReportProgress(i, n);
        }
        rep.SetProgress(0);
        rep.LogMessage("Main color Changed to 7 ");
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

// Lays a copy of each loaded line of colour 7 on the main layer and leaves the original as it is.
// The colour decides here, not the diameter, so lines coloured 7 by hand are copied as well.
CommandOutcome CopyMainSewer(ToolContext& ctx) {
    if (model::RefuseImportedLines(ctx, "Main")) return CommandOutcome::Refused;
    cad::Reporter& rep = ctx.reporter;
    try {
        ctx.doc.ZoomExtents();
        ctx.doc.Layers().Add(kMainLayer);
        rep.LogMessage(kMainInstruction);
        cad::Space ms = ctx.doc.ModelSpace();
        const std::int32_t n = ctx.data.LineCount;
        std::int64_t copied = 0;
        const std::vector<cad::Entity> loaded = LoadedLines(ctx);
        for (std::int32_t i = 1; i <= n; ++i) {
            const cad::Entity e = loaded[static_cast<std::size_t>(i)];
            // Each record's line must still exist, since the colour can only be read from the
            // entity; the lines before a missing one have been handled by then.
            if (!e) return LineGone(ctx, i);
            if (e.Color() == 7) {
                const cad::Line src(e);
                cad::Line copy = ms.AddLine(src.StartPoint(), src.EndPoint());
                copy.SetLayer(kMainLayer);
                copy.SetColor(e.Color());
                // A new line starts without attached data. These groups go with it, the link data
                // with its branch and zone items among them; a group the source lacks is left out
                // rather than written empty.
                for (std::string_view app : {model::kPackageApp, std::string_view("SEWER"), model::kLinkApp})
                    if (cad::XDataList g = e.GetXData(app); !g.Empty()) copy.SetXData(g);
                ++copied;
            }
            rep.ReportProgress(i, n);
        }
        rep.SetProgress(0);
        if (copied == 0) rep.LogMessage("Main: no loaded line has colour 7; nothing copied to SEWER-Main (press C to give the lines of 400 mm and more colour 7, then Main)");
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

// Colours each line by the zone in item 10 of its link data. Checking and colouring share one
// loop, so when a line without a usable zone stops the command, the lines before it already have
// their new colour.
CommandOutcome ColourByZone(ToolContext& ctx) {
    if (model::RefuseImportedLines(ctx, "Color Zone")) return CommandOutcome::Refused;
    try {
        std::int64_t coloured = 0;
        for (cad::Entity e : model::NetworkLines(ctx)) {
            const cad::XDataList dor = e.GetXData(model::kLinkApp);
            // Item 10 needs a list of at least 11 entries. Set Sheet fills a missing zone with the
            // text "0", so a line it has padded passes this test and counts as zone 0.
            if (dor.Size() <= 10)
                return EndStopped(ctx, "Color Zone: line " + LineName(e) + " has no zone in its link data");
            const cad::XValue& item = dor.values[10];
            const std::optional<double> z = item.ToNumber();
            // Blank text is refused by a test of its own, so the outcome does not hang on what
            // ToNumber makes of it. The limit of 9.0e15 lies below 2^53, where a double still
            // holds every whole number exactly and the cast to 64 bits cannot overflow.
            if (!z || (item.IsText() && common::Trim(item.AsText()).empty()) || !std::isfinite(*z) ||
                std::fabs(*z) > 9.0e15)
                return EndStopped(ctx, "Color Zone: the zone of line " + LineName(e) + " (\"" + item.ToText() +
                                           "\") is not a number");
            // Halves go to the even neighbour: 2.5 is zone 2 and 3.5 is zone 4.
            e.SetColor(ZoneColour(static_cast<std::int64_t>(common::RoundHalfEven(*z))));
            ++coloured;
        }
        ctx.reporter.LogMessage(coloured == 0 ? "Color Zone: no network line on the layer; nothing coloured (choose the network's layer in the panel's layer box and press Start)"
                                              : "Color Zone: " + std::to_string(coloured) +
                                                    " line(s) coloured by their zone");
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

}  // namespace talvo::plan
