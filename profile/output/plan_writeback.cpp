/*
 * Writes the design values of the records back into the XData of the plan's LINE entities, as one
 * change that holds whole or not at all. Control runs in two passes: the first sorts the lines
 * into missing, moved, unchanged, malformed and planned without touching the drawing, and the
 * second writes the planned groups, putting earlier ones back if one throws. The snapshot, the
 * comparison and the writing all take their values from DesignValuesOf, so they agree on padding
 * and fields. The snapshot and the written counts change only after the last write has succeeded.
 */
#include "profile/output/plan_writeback.h"

#include <cmath>
#include <optional>

#include "cad/cad_doc.h"
#include "cad/entities/line.h"
#include "common/counted.h"
#include "common/print_form.h"
#include "model/network_line_name.h"

namespace talvo::profile::output {

namespace {

constexpr std::size_t kListed = 20;   // lines named one by one in the log

// Both forms of the group are worked out before the first write, so the writing pass has nothing
// left to decide, and `before` is at hand when a later line fails.
struct Planned {
    cad::Entity entity;
    cad::XDataList before;   // empty when the line had no group
    cad::XDataList after;
    std::int32_t line = 0;
};

template <std::size_t N>
std::string Padded(const model::FixedText<N>& f, std::size_t width) {
    return common::FitFixed(f.Content(), width);
}

// The value of item k in the kind its type code holds; nullopt when the
// code cannot hold a number or a text (a point, a handle).
std::optional<cad::XValue> AsCode(int code, const cad::XValue& v) {
    if (code == 1000) return v.IsText() ? v : cad::XValue(v.ToText());
    // A text that meets a numeric item gives 0 instead of refusing the group.
    const double n = v.IsText() ? 0 : v.AsReal();
    if (code == 1040 || code == 1041 || code == 1042) return cad::XValue(n);
    if (code == 1070) {
        // Code 1070 is a 16-bit integer, so the range is tested before the cast, which could not
        // hold more. lround takes halves away from zero: 200.5 becomes 201, and a slope of 0.004
        // becomes 0.
        if (std::abs(n) > 32767) return std::nullopt;
        return cad::XValue(static_cast<std::int16_t>(std::lround(n)));
    }
    if (code == 1071) {
        if (std::abs(n) > 2147483647.0) return std::nullopt;
        return cad::XValue(static_cast<std::int32_t>(std::lround(n)));
    }
    return std::nullopt;
}

// The group's items as the record gives them; false when an item's code
// cannot take its value.
bool Apply(cad::XDataList& g, const LineDesignValues& v) {
    // The numbers are direct indexes into codes and values, where item 0 is the application name.
    // Items not listed here keep what the group had.
    const std::pair<int, cad::XValue> items[] = {
        {1, cad::XValue(v.st1)},       {2, cad::XValue(v.st2)},         {3, cad::XValue(double(v.qadd))},
        {9, cad::XValue(double(v.dia))}, {10, cad::XValue(double(v.slope))}, {11, cad::XValue(double(v.mindep))},
        {12, cad::XValue(double(v.slopeIn))}, {14, cad::XValue(double(v.invUp))}, {15, cad::XValue(v.status)},
    };
    for (const auto& [k, value] : items) {
        // Items a short group lacks are added in their kind, zeros between.
        while (static_cast<int>(g.Size()) <= k) {
            // The next item to add is the present size. For a group holding only its name, k = 1
            // adds item 1, k = 9 adds items 4 to 9 in one go, and after k = 15 the group has 16
            // items.
            const int item = static_cast<int>(g.Size());
            const bool text = item == 1 || item == 2 || item == 15;
            g.codes.push_back(text ? 1000 : 1040);
            g.values.emplace_back(text ? cad::XValue(std::string()) : cad::XValue(0.0));
        }
        // The code already in the group decides the stored kind; the value is bent to it and the
        // code is left alone.
        auto fitted = AsCode(g.codes[static_cast<std::size_t>(k)], value);
        // By now the items before k may be overwritten. Both callers pass a copy and drop it on
        // false, and a new caller must do the same.
        if (!fitted) return false;
        g.values[static_cast<std::size_t>(k)] = *fitted;
    }
    return true;
}

// The design values an entity's group holds now (what the profile would
// have had to change for the line to count as edited).
bool SameAsGroup(const cad::XDataList& g, const LineDesignValues& v) {
    // The record's values go through the group's own codes before comparing, so rounding is no
    // difference: an integer item holding 200 equals a record's 200.3. A short group does differ,
    // because Apply lengthens the copy, and so does one that Apply refuses.
    cad::XDataList copy = g;
    return Apply(copy, v) && copy.codes == g.codes && copy.values == g.values;
}

// With 25 lines, 20 are named and one closing message counts the other 5; with 20 or fewer there
// is no closing message.
void LogLines(cad::Reporter& r, const model::ProjectData& d, const std::vector<std::int32_t>& lines,
              std::string_view why) {
    for (std::size_t k = 0; k < lines.size() && k < kListed; ++k)
        r.LogMessage("Line " + model::LineNamesText(d.SewerLines[static_cast<std::size_t>(lines[k])]) + ": " +
                     std::string(why));
    if (lines.size() > kListed)
        r.LogMessage("... and " + std::to_string(lines.size() - kListed) + " more lines: " + std::string(why));
}

}  // namespace

LineDesignValues DesignValuesOf(const model::SewerLine& l) {
    LineDesignValues v;
    v.st1 = Padded(l.St1, 8);
    v.st2 = Padded(l.St2, 8);
    v.status = Padded(l.Status, 7);
    v.qadd = l.QaddSub;
    v.dia = l.Dia;
    v.slope = l.Slope;
    v.mindep = l.Mindep;
    v.slopeIn = l.SlopeIn;
    v.invUp = l.InvUp;
    return v;
}

// Entry 0 is a blank filler, so that the index equals the line number. The result therefore has at
// least one entry even without lines, which matters because MnuAcadClick takes an empty snapshot
// for none.
DesignSnapshot TakeDesignSnapshot(const model::ProjectData& data) {
    DesignSnapshot s(1);
    const std::int32_t n = std::min<std::int32_t>(data.LineCount, static_cast<std::int32_t>(data.SewerLines.size()) - 1);
    s.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 1; i <= n; ++i) s.push_back(DesignValuesOf(data.SewerLines[static_cast<std::size_t>(i)]));
    return s;
}

WriteBackResult MnuAcadClick(model::CommandContext& ctx, DesignSnapshot* snapshot,
                             const std::function<void(std::int32_t)>& beforeWrite) {
    WriteBackResult result;
    model::ProjectData& data = ctx.data;
    ctx.reporter.SetStatus("Set SEWER data");
    ctx.reporter.SetProgress(0);
    // Line i needs a record and an entity handle at index i, so the shortest of the three bounds
    // the loop. The two arrays count from 1, hence the less 1.
    const std::int32_t n = std::min({data.LineCount, static_cast<std::int32_t>(data.SewerLines.size()) - 1,
                                     static_cast<std::int32_t>(data.LineEntities.size()) - 1});
    const bool bySnapshot = snapshot && !snapshot->empty();
    std::vector<Planned> plan;
    std::vector<std::int32_t> malformed;
    int shown = -1;
    for (std::int32_t i = 1; i <= n; ++i) {
        // Progress is reported only when the whole percentage changes: 1000 lines give about 100
        // reports, not 1000. Starting `shown` at -1 lets the first line report even at 0 percent.
        const int percent = static_cast<int>(static_cast<double>(i) / n * 100);
        if (percent != shown) {
            ctx.reporter.ReportProgress(i, n);
            shown = percent;
        }
        const model::SewerLine& r = data.SewerLines[static_cast<std::size_t>(i)];
        cad::Entity e = ctx.doc.HandleToObject(data.LineEntities[static_cast<std::size_t>(i)]);
        if (!e || e.Erased() || e.Type() != "LINE") {
            result.missing.push_back(i);
            continue;
        }
        const cad::Line line(e);
        const cad::Point3 s = line.StartPoint(), t = line.EndPoint();
        // Ends are compared in order, so a line drawn the other way round counts as moved. The
        // test is written as "not all within 1", so a coordinate that is not a number also counts
        // as moved.
        if (!(std::abs(s.x - r.X1) < 1 && std::abs(s.y - r.Y1) < 1 && std::abs(t.x - r.X2) < 1 &&
              std::abs(t.y - r.Y2) < 1)) {
            result.moved.push_back(i);
            continue;
        }
        const LineDesignValues v = DesignValuesOf(r);
        cad::XDataList g = e.GetXData(kLineDesignApp);
        // A line beyond the end of the snapshot has nothing to be compared with there and is
        // judged by its group, as without a snapshot.
        const bool edited = bySnapshot && static_cast<std::size_t>(i) < snapshot->size()
                                ? !(v == (*snapshot)[static_cast<std::size_t>(i)])
                                : g.Empty() || !SameAsGroup(g, v);
        // An edited line whose group already holds the new values needs no write and counts as
        // unchanged.
        if (!edited || (!g.Empty() && SameAsGroup(g, v))) {
            ++result.unchanged;
            continue;
        }
        Planned p{e, g, g, i};
        // The name has to be item 0 before Apply runs; on a wholly empty group Apply would fill
        // that place with a zero.
        if (p.after.Empty()) {
            p.after.codes = {1001};
            p.after.values = {cad::XValue(kLineDesignApp)};
        }
        if (!Apply(p.after, v)) {
            malformed.push_back(i);
            continue;
        }
        plan.push_back(std::move(p));
    }

    // Written together: a failure puts back every line written before it.
    std::size_t done = 0;
    // `beforeWrite` runs inside the try, so a throw from it is undone just like a failed write.
    try {
        for (; done < plan.size(); ++done) {
            if (beforeWrite) beforeWrite(plan[done].line);
            plan[done].entity.SetXData(plan[done].after);
        }
    } catch (const std::exception& ex) {
        // `done` is the index of the line that failed, so the ones before it are those to put
        // back. A line that had no group gets it removed again.
        for (std::size_t k = 0; k < done; ++k) {
            try {
                if (plan[k].before.Empty())
                    plan[k].entity.RemoveXData(kLineDesignApp);
                else
                    plan[k].entity.SetXData(plan[k].before);
            } catch (const std::exception&) {
                // The group as it was always fits where it came from.
            }
        }
        // Returning here leaves `written` at 0 and the snapshot as it was, so the next run finds
        // the same lines edited.
        result.failed = true;
        result.failure = ex.what();
        const model::SewerLine& bad = data.SewerLines[static_cast<std::size_t>(plan[done].line)];
        ctx.prompter.Message(std::string(ex.what()), cad::Buttons::Ok);
        ctx.reporter.LogMessage("Set SEWER data failed at line " + model::LineNamesText(bad) + ": " + ex.what() +
                                "; no line was changed");
        ctx.reporter.ClearProgress();
        return result;
    }
    // Reached only when every planned line is written. Renewing the snapshot entry keeps the next
    // run from seeing the line as edited again.
    for (const Planned& p : plan) {
        ++result.written;
        if (p.before.Empty()) ++result.created;
        if (bySnapshot && static_cast<std::size_t>(p.line) < snapshot->size())
            (*snapshot)[static_cast<std::size_t>(p.line)] = DesignValuesOf(data.SewerLines[static_cast<std::size_t>(p.line)]);
    }

    LogLines(ctx.reporter, data, result.missing, "no line in the drawing, not updated");
    LogLines(ctx.reporter, data, result.moved, "moved in the plan since Get Data, not updated");
    LogLines(ctx.reporter, data, malformed, "its SEWER data holds a point or handle where a value belongs, not updated");
    // Which lines this writes, and that a load does not read them: said at
    // its end, each time.
    const std::string which =
        bySnapshot ? "differs from when the profile window opened or from the last SetDWG (edited in the profile, "
                     "or changed by Solve, Qsolve or a table)"
                   : "differs from its \"SEWER\" data";
    const std::string where = "into its \"SEWER\" data, which Get Data does not read; Set Data writes the design "
                              "that the next Get Data loads";
    if (result.written == 0)
        ctx.reporter.LogMessage("Set SEWER data: no line's design " + which + "; the plan is as it was (SetDWG writes a "
                                "line " + where + ")");
    else
        ctx.reporter.LogMessage("Set SEWER data: " + common::Counted(result.written, "line", "lines") +
                                " updated (SetDWG writes every line whose design " + which + ", " + where + ")");
    ctx.reporter.ClearProgress();
    return result;
}

}  // namespace talvo::profile::output
