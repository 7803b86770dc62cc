#include "plan/tools/line_commands.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cad/cad_errors.h"
#include "cad/entities/circle.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/procedures/error_markers.h"
#include "cad/procedures/selection_rule.h"
#include "common/format.h"
#include "common/rounding.h"
#include "model/drawing_stamps.h"
#include "model/xdata_formats.h"
#include "plan/tools/classes.h"
#include "plan/tools/layer_crossings.h"

namespace talvo::plan {

namespace {

cad::Point3 BasePoint(const ToolContext& ctx) {
    return {ctx.data.BasePoint[0], ctx.data.BasePoint[1], ctx.data.BasePoint[2]};
}

// The zero of an item under its own group code; other kinds (points,
// handles) stay as they are.
void ZeroItem(cad::XDataList& g, std::size_t k) {
    switch (g.codes[k]) {
    case 1000: g.values[k] = cad::XValue("0"); break;
    case 1070: g.values[k] = cad::XValue(std::int16_t{0}); break;
    case 1071: g.values[k] = cad::XValue(std::int32_t{0}); break;
    case 1040: case 1041: case 1042: g.values[k] = cad::XValue(0.0); break;
    default: break;
    }
}

// Gives the line the last of its names as item 1 of its design data and
// colours the names; returns how many. A name the write refuses stops the
// command where writing after each name would have: the names before it
// coloured, the data holding the one before it, and the refusal thrown.
std::int64_t FinishNames(cad::CadDoc& doc, cad::Entity line, cad::XDataList& design,
                         const std::vector<cad::Text>& names, cad::XDataGroup& group) {
    if (names.empty()) return 0;
    auto name = [&](std::size_t k) {
        design.codes[1] = model::kTextCode;
        design.values[1] = cad::XValue(names[k].TextString());
    };
    name(names.size() - 1);
    try {
        line.SetXData(group, design);
    } catch (const cad::InvalidInput&) {
        // Name by name, as separate writes went: the group as each name
        // leaves it, until one is refused.
        for (std::size_t k = 0; k < names.size(); ++k) {
            name(k);
            try {
                group.Check(doc, design);
            } catch (...) {
                if (k > 0) {
                    name(k - 1);
                    line.SetXData(group, design);
                }
                throw;
            }
            cad::Text(names[k]).SetColor(120);
        }
        throw;
    }
    for (const cad::Text& t : names) cad::Text(t).SetColor(120);
    return static_cast<std::int64_t>(names.size());
}

}  // namespace

CommandOutcome SetLength(ToolContext& ctx, std::string_view valueText) {
    cad::Reporter& rep = ctx.reporter;
    cad::CadDoc& doc = ctx.doc;
    try {
        ctx.esc.Open();
        doc.Layers().Add(kLengthTextLayer);
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
    rep.LogMessage("Set len");
    const LengthRule rule = ReadLengthRule(valueText);
    std::int64_t failedSteps = 0;
    // From here a step that fails is passed over.
    auto step = [&](auto&& body) {
        try {
            body();
        } catch (const std::exception&) {
            ++failedSteps;
        }
    };
    rep.SetStatus("Clear Text");
    step([&] { doc.ZoomExtents(); });
    std::vector<cad::Entity> texts;
    step([&] { texts = model::SelectAll(doc, "temp", model::TypeOn("TEXT", kLengthTextLayer)); });
    rep.ClearProgress();
    // The layer is shared (its name compares without case with Set Data's
    // "OUT-TEXT"): every text on it goes, and the log says which kinds went.
    std::int64_t erasedLengths = 0, erasedOthers = 0;
    const auto logErased = [&] {
        if (erasedLengths + erasedOthers == 0) return;
        std::string line = "Set len: " + std::to_string(erasedLengths + erasedOthers) + " text(s) erased from layer \"" +
                           std::string(kLengthTextLayer) + "\"";
        if (erasedOthers > 0)
            line += ", " + std::to_string(erasedOthers) +
                    " of them not lengths (such as Set Data's depth labels): run Set Data again to put them back";
        rep.LogMessage(line);
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        rep.SetProgress(static_cast<int>(100 * (i + 1) / texts.size()));
        rep.SetPercentText("");
        step([&] {
            const bool length = IsLengthText(cad::Text(texts[i]).TextString());
            cad::Entity(texts[i]).Erase();
            ++(length ? erasedLengths : erasedOthers);
        });
        if (ctx.esc.EscPressed()) {
            logErased();
            model::EndCancelledSaying(ctx, "Set Length",
                                      "after it erased " + std::to_string(i + 1) + " of the " +
                                          std::to_string(texts.size()) + " texts on layer \"" +
                                          std::string(kLengthTextLayer) +
                                          "\", before it wrote a length; run Set Length again");
            return CommandOutcome::Cancelled;
        }
    }
    logErased();
    // Every run starts the plan's error markers afresh, those of other
    // commands (Solve's) too: said, so that the engineer knows to run them again.
    std::size_t erasedMarkers = 0;
    step([&] { erasedMarkers = cad::ClearErrorMarkers(doc, ctx.prompter); });
    if (erasedMarkers > 0)
        rep.LogMessage("Set len: " + std::to_string(erasedMarkers) +
                       " error marker(s) of earlier runs erased, Solve's and other commands' too: run those "
                       "again to mark their faults");
    std::vector<cad::Entity> lines;
    step([&] { lines = model::NetworkLines(ctx); });
    double total = 0;
    std::int64_t marked = 0;
    cad::Space ms = doc.ModelSpace();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (ctx.esc.EscPressed()) {
            model::EndCancelledSaying(ctx, "Set Length",
                                      "at line " + std::to_string(i + 1) + " of " + std::to_string(lines.size()) +
                                          ": the lines before it have their length text, the others none; run "
                                          "Set Length again");
            return CommandOutcome::Cancelled;
        }
        step([&] {
            const cad::Line l(lines[i]);
            const cad::Point3 s = l.StartPoint(), e = l.EndPoint();
            rep.SetProgress(static_cast<int>(100 * (i + 1) / lines.size()));
            const double length = common::CalcPlanDistance({s.x, s.y, s.z}, {e.x, e.y, e.z});
            total += length;
            cad::Text t = ms.AddText(LengthText(length), {(s.x + e.x) / 2, (s.y + e.y) / 2, 0}, 3);
            if (LengthMarked(rule, length)) {
                ++marked;
                // Each marked line is named, so the engineer finds it.
                model::MarkError(ctx, s, 8,
                                 (rule.rule == '>' ? "Msg : Length  > " + rule.rest : "Msg :Length  < " + rule.rest) +
                                     ": line " + LineName(lines[i]) + " is " + LengthText(length) + " long");
            }
            t.SetLayer(kLengthTextLayer);
        });
    }
    rep.SetProgress(0);
    if (rule.rule == 0)
        rep.LogMessage("Set len: the Value box \"" + std::string(valueText) +
                       "\" starts with neither > nor <; no line was checked against a length: type >20 (or <5) "
                       "in Value and press Set Length to mark lines by length");
    if (failedSteps > 0) rep.LogMessage("Set len: " + std::to_string(failedSteps) + " step(s) failed and were passed over");
    rep.LogMessage("total length= " + GeneralNumber(common::RoundHalfEven(total), false) + "\r\nSet len...");
    return CommandOutcome::Done;
}

CommandOutcome SwitchErrorMarkers(ToolContext& ctx) {
    cad::CadDoc& doc = ctx.doc;
    try {
        doc.ZoomExtents();
        cad::Space ms = doc.ModelSpace();
        const std::vector<cad::Entity> lines = model::SelectAll(doc, "temp", model::TypeOn("LINE", cad::kErrorLayer));
        if (!lines.empty()) {
            for (const cad::Entity& e : lines) {
                const cad::Line l(e);
                cad::Circle c = ms.AddCircle(l.EndPoint(), 3);
                c.SetLayer(cad::kErrorLayer);
                c.SetColor(l.Color());
                cad::Entity(l).Erase();
            }
            return CommandOutcome::Done;
        }
        const std::vector<cad::Entity> circles = model::SelectAll(doc, "temp", model::TypeOn("CIRCLE", cad::kErrorLayer));
        if (circles.empty()) ctx.reporter.LogMessage("Err-Display: the drawing holds no error markers");
        for (const cad::Entity& e : circles) {
            const cad::Circle c(e);
            cad::Line l = ms.AddLine(BasePoint(ctx), c.Center());
            l.SetLayer(cad::kErrorLayer);
            l.SetColor(c.Color());
            cad::Entity(c).Erase();
        }
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        ctx.prompter.Message(e.what());
        return CommandOutcome::Failed;
    }
}

CommandOutcome ResetLineData(ToolContext& ctx) {
    cad::Reporter& rep = ctx.reporter;
    if (ctx.prompter.Message(" Are You Sure ?", cad::Buttons::YesNo, cad::Answer::No) != cad::Answer::Yes)
        return CommandOutcome::Cancelled;
    try {
        ctx.esc.Open();
        const std::vector<cad::Entity> lines = model::NetworkLines(ctx);
        const auto n = static_cast<std::int64_t>(lines.size());
        std::int64_t withoutData = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            if (ctx.esc.EscPressed()) {
                model::EndCancelledSaying(ctx, "Data Reset",
                                          "at line " + std::to_string(i + 1) + " of " + std::to_string(n) +
                                              ": the lines before it have their data reset, the others keep "
                                              "theirs; run Data Reset again");
                return CommandOutcome::Cancelled;
            }
            rep.SetProgress(static_cast<int>(100 * (i + 1) / n));
            cad::Line l(lines[static_cast<std::size_t>(i)]);
            cad::Point3 s = l.StartPoint(), e = l.EndPoint();
            s.z = 0;
            e.z = 0;
            l.SetStartPoint(s);
            l.SetEndPoint(e);
            // A group the line lacks is not invented.
            cad::XDataList design = l.GetXData(model::kLineApp);
            for (std::size_t k = 2; k < design.Size(); ++k) ZeroItem(design, k);
            // A zero there would read as a level placed by the design, which
            // a later load would take for every line: none is placed now.
            model::ClearPlacedLevel(design);
            if (!design.Empty()) l.SetXData(design);
            cad::XDataList dor = l.GetXData("dor");
            for (std::size_t k = 1; k < dor.Size(); ++k) ZeroItem(dor, k);
            if (!dor.Empty()) l.SetXData(dor);
            if (design.Empty() || dor.Empty()) ++withoutData;
        }
        if (withoutData > 0)
            rep.LogMessage("Data Reset: " + std::to_string(withoutData) +
                           " line(s) lacked design or link data; what they had was reset");
        rep.LogMessage("Data Reset...");
        rep.SetProgress(0);
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        ctx.prompter.Message(e.what());
        return CommandOutcome::Failed;
    }
}

CommandOutcome NamesFromTexts(ToolContext& ctx) {
    cad::Reporter& rep = ctx.reporter;
    cad::CadDoc& doc = ctx.doc;
    if (ctx.app.Version().rfind("14", 0) == 0) {
        ctx.prompter.Message("Error :Work With AUTOCAD 14)");
        return CommandOutcome::Refused;
    }
    try {
        ctx.esc.Open();
        doc.ZoomExtents();
        cad::ClearErrorMarkers(doc, ctx.prompter);
        const std::vector<cad::Entity> lines = model::NetworkLines(ctx);

        const auto n = static_cast<std::int64_t>(lines.size());
        rep.ShowProgress(0);
        rep.SetStatus("Get MhName [Esc=Cancel]");
        rep.LogMessage("Get MhName");
        std::int64_t named = 0, missing = 0;
        // The texts near each start, from an index of the layer's texts alone.
        LayerCrossings near(doc, "NEAR_TEXTS", "TEXT", kManholeTextLayer);
        cad::XDataGroup check;   // writes the design data, registering its application once
        std::vector<cad::Text> taken;   // the names found at a line's start
        // A stop at line `at` (from 0): said with what the lines hold.
        const auto sayStopped = [&](std::int64_t at) {
            model::EndCancelledSaying(ctx, "Get Mh",
                                      "at line " + std::to_string(at + 1) + " of " + std::to_string(n) +
                                          ": the lines before it took their names from the texts, the others keep "
                                          "theirs, and no naming stamp is written; run Get Mh again");
            return CommandOutcome::Cancelled;
        };
        for (std::int64_t i = 0; i < n; ++i) {
            rep.ReportProgress(i + 1, n);
            if (ctx.esc.EscPressed()) return sayStopped(i);
            const cad::Line l(lines[static_cast<std::size_t>(i)]);
            const cad::Point3 s = l.StartPoint();
            const std::vector<cad::Entity> found = near.Crossing({s.x - 1, s.y - 1, 0}, {s.x + 1, s.y + 1, 0});

            if (found.empty()) {
                ++missing;
                model::MarkError(ctx, s, 120, "text not found");
                continue;
            }
            // The line's data is read at its first name and written once
            // after its last: a later name only replaces item 1 of what the
            // earlier wrote, and a write read back writes the same. The
            // names are coloured once the write took them; a write that
            // refuses is taken again name by name (FinishNames).
            cad::XDataList design;
            taken.clear();
            bool cancelled = false;
            try {
                for (const cad::Entity& e : found) {
                    if (ctx.esc.EscPressed()) {
                        cancelled = true;
                        break;
                    }
                    cad::Text t(e);
                    const cad::Point3 p = t.InsertionPoint();
                    if (!(std::fabs(s.x - p.x) < 0.4 && std::fabs(s.y - p.y) < 0.4)) continue;
                    if (design.Empty()) {
                        design = l.GetXData(model::kLineApp);
                        if (design.Size() < 2)
                            return EndStopped(ctx, "Get Mh: the line at (" + GeneralNumber(s.x, false) + ", " +
                                                       GeneralNumber(s.y, false) +
                                                       ") carries no design data for its manhole name; run Edit first");
                    }
                    taken.push_back(t);
                }
            } catch (...) {   // the names found before stay taken
                FinishNames(doc, l, design, taken, check);
                throw;
            }
            named += FinishNames(doc, l, design, taken, check);
            if (cancelled) return sayStopped(i);
        }
        // The view ends on the last line, as it would after zooming to each.
        if (n > 0) {
            const cad::Line last(lines.back());
            doc.ZoomWindow(last.StartPoint(), last.EndPoint());
            doc.ZoomScaled(0.5, cad::ZoomScaleType::RelativeToView);
        }
        if (!model::WriteStamp(doc, model::kNamingStamp, {"GetMhname", std::to_string(n)}))
            rep.LogMessage("Get Mh: " + model::NoMarkerForStamps() +
                           " to keep the naming stamp in; the names are taken, but a later Mhname will not ask "
                           "before replacing them");
        rep.SetProgress(0);
        if (missing > 0)
            rep.LogMessage("Get Mh: " + std::to_string(missing) +
                           " line(s) without a name text at their start (marked); put the manhole's name there as a "
                           "text on layer \"" + std::string(kManholeTextLayer) + "\", or name them with Mhname, and "
                           "run Get Mh again");
        rep.LogMessage("Get Mhname...");
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        ctx.prompter.Message(e.what());
        return CommandOutcome::Failed;
    }
}

}  // namespace talvo::plan
