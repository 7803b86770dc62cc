/*
 * Judges designed lines against their limits and turns what breaks into log texts, drawing marks
 * and counts. PipeHydraulicBreaks, AddPipeCoverBreaks and CanalBreaks return bare numbers;
 * CheckLine adds the checks of rainfall, ground, junction, fall and size, words each break and
 * files it in a CriteriaReport. CheckDesignCriteria runs CheckLine over the whole network and then
 * reports, while NameBreaksFrom follows one path downstream. The hydraulic helpers work on the
 * live records and on e.d.CurrentN, so these are saved first and put back afterwards.
 */
#include "engine/criteria_check.h"

#include <cmath>
#include <optional>

#include "common/counted.h"
#include "common/format.h"
#include "common/print_form.h"
#include "common/text.h"
#include "engine/canal_height.h"
#include "engine/intensity.h"
#include "engine/option_code.h"
#include "engine/outlet_reach.h"
#include "engine/partial_flow.h"
#include "engine/pipe_choice.h"
#include "model/network_line_name.h"
#include "model/package_inflows.h"

namespace talvo::engine {

namespace {

// CheckLine puts this before each text and CriterionBreak::Named takes it off again, so both must
// use the same constant.
constexpr std::string_view kCriteriaLog = "Criteria: ";

// Levels are held in single precision: a centimetre's fraction is not a
// break.
constexpr double kLevelTolerance = 0.005;

// A name read from a file may be padded with NULs: they are no part of it.
std::string Name(const model::FixedText<8>& t) { return model::ManholeNameText(t.Content()); }

// Whether a line's levels have been placed or typed: levels may lie below
// the datum, but not both at 0.
bool LevelsSet(const model::SewerLine& s) { return s.InvUp != 0 || s.InvDown != 0; }

// Depth ratio of a pipe at its design flow, with the records as they were.
std::optional<double> DepthRatio(Engine& e, std::int32_t i) {
    // The angle calculation works on the live records, so both fields are kept here and put back
    // before `theta` is tested: a failed calculation then leaves them as they were, too.
    model::SewerLine& s = e.Line(i);
    model::LineResult& r = e.Result(i);
    const float waterDepth = s.WaterDepth;
    const float diaM = r.DiaM;
    double nratio = 1;
    const std::optional<double> theta = CalcPartialFlowAngle(e, r.Qd, nratio, i);
    s.WaterDepth = waterDepth;
    r.DiaM = diaM;
    if (!theta) return std::nullopt;
    return DepthRatioOfAngle(*theta);
}

// The intensity step leaves a line's intensity as it was when its return
// period has no rain data in the project.
std::string PeriodWithoutRain(const model::ProjectSettings& p, const model::SewerLine& s) {
    return "return period " + common::PlainForm(s.Period, common::Precision::Single) +
           " matches neither project return period (" + common::PlainForm(p.Rain1.ReturnPeriod) + ", " +
           common::PlainForm(p.Rain2.ReturnPeriod) + "): its rainfall intensity is not worked out (kept " +
           common::FixedText(s.Inten, 2) + " mm/h)";
}

// A line with catchment that its rain figures give no intensity carries
// none of its storm water: the design is not one.
bool WithoutRainfall(const model::SewerLine& s, const model::LineResult& r) {
    // All three conditions are needed: a line that still has a flow is not dry, and one without
    // area draining to it has no storm water to miss.
    return s.Inten == 0 && r.Qd == 0 && r.AreaTotal > 0;
}

// CheckLine comes here only after RainOfPeriod has given something other than 0, so the storm
// number in the text is that of a matched period.
std::string NoRainfallText(const model::ProjectSettings& p, const model::SewerLine& s, const model::LineResult& r) {
    return "rainfall intensity 0 mm/h: the rain figures of return period " +
           common::PlainForm(s.Period, common::Precision::Single) + " (storm " + std::to_string(RainOfPeriod(p, s)) +
           ") give none, so the " + common::FixedText(r.AreaTotal, 3) +
           " ha draining to it carry no flow; type the rain figures in the project window (Intencity)";
}

// The check's words for a break of a canal line.
std::string CanalBreakText(const model::SewerLine& s, const PipeBreak& b) {
    const std::string at = Name(b.end == LineEnd::Start ? s.St1 : s.St2);
    switch (b.criterion) {
    case Criterion::DepthRatio:
        return "y/b " + common::FixedText(b.value, 3) + " above the limit " + common::FixedText(b.limit, 3) +
               " of bed width " + common::FixedText(s.Dia, 2) + " m";
    case Criterion::Velocity:
        return "velocity " + common::FixedText(b.value, 2) + " m/s above the limit " + common::FixedText(b.limit, 2) +
               " m/s";
    // The value is the cover, negative when the top stands out of the ground: -0.12 is printed as
    // 0.12 m above it.
    case Criterion::CrownAboveGround:
        return "canal top " + common::FixedText(-b.value, 2) + " m above the ground at " + at;
    // Cover is the one criterion left here of the four that CanalBreaks raises. A new canal
    // criterion needs its own case, or it would be worded as a cover break.
    default:
        return "cover " + common::FixedText(b.value, 2) + " m over the canal top below the minimum " +
               common::FixedText(b.limit, 2) + " m at " + at;
    }
}

// The check's words for a break of a pipe line.
std::string PipeBreakText(Engine& e, std::int32_t i, const PipeBreak& b) {
    const model::SewerLine& s = e.Line(i);
    if (IsCanal(s)) return CanalBreakText(s, b);
    const double flow = e.Result(i).Qd;
    const std::string size = " of " + common::FixedText(s.Dia, 0) + " mm";
    const std::string at = Name(b.end == LineEnd::Start ? s.St1 : s.St2);
    switch (b.criterion) {
    case Criterion::OverCapacity:
        // The value is flow over capacity, so dividing the flow by it gives the capacity back: 60
        // l/s at a ratio of 1.25 means 48 l/s. The ratio is above 1 whenever this break is raised,
        // so the division cannot meet a zero.
        return "flow " + common::FixedText(flow, 1) + " l/s is " + common::FixedText(b.value, 2) +
               " times its full-bore capacity " + common::FixedText(flow / b.value, 1) + " l/s";
    case Criterion::DepthRatio:
        return "y/D " + common::FixedText(b.value, 3) + " above the limit " + common::FixedText(b.limit, 3) + size;
    case Criterion::SlopeBelowMinimum:
        return "slope " + common::FixedText(b.value, 4) + " below the minimum " + common::FixedText(b.limit, 4) + size +
               " (existing line, kept)";
    case Criterion::Velocity:
        return "velocity " + common::FixedText(b.value, 2) + " m/s above the limit " + common::FixedText(b.limit, 2) +
               " m/s" + size;
    case Criterion::CrownAboveGround:
        return "crown " + common::FixedText(-b.value, 2) + " m above the ground at " + at;
    default:
        return "cover " + common::FixedText(b.value, 2) + " m below the minimum " + common::FixedText(b.limit, 2) +
               " m at " + at;
    }
}

}  // namespace

std::string CriterionBreak::Named() const {
    // rfind from position 0 can match only at the very start, which makes it a prefix test. A text
    // without the prefix is returned whole.
    return text.rfind(kCriteriaLog, 0) == 0 ? text.substr(kCriteriaLog.size()) : text;
}

// NoFall is the last enumerator and so stands for the highest value. A criterion added after it
// must take its place in this assertion, or the shift in Bits could pass 32 bits unnoticed.
static_assert(static_cast<int>(Criterion::NoFall) < 16, "two bits a criterion in PipeBreaks::Bits");

// Each criterion owns two neighbouring bits, the even one for the start and the odd one for the
// end. Cover has the value 4, so a break at the start sets bit 8 and one at the end bit 9. Values
// and limits are left out: two sets with the same bits break the same criteria at the same ends,
// by whatever amount.
std::uint32_t PipeBreaks::Bits() const {
    std::uint32_t bits = 0;
    for (const PipeBreak& b : *this) bits |= 1u << (2 * static_cast<int>(b.criterion) + (b.end == LineEnd::End));
    return bits;
}

namespace {

bool SizeServed(Engine& e, const model::SewerLine& s) { return s.Dia > 0 && e.DiaRowIndex(s.Dia) > 0; }

// An existing line laid flat or rising: it keeps its slope, and carries
// no flow by gravity.
bool ExistingWithoutFall(const model::SewerLine& s) { return HasOption(s, 'E') && !(s.Slope > 0); }

// Why an existing line without fall breaks the criteria.
std::string NoFallText(Engine& e, std::int32_t i) {
    const model::SewerLine& s = e.Line(i);
    const double flow = e.Result(i).Qd;
    const std::string over = flow > 0 ? ": its " + common::FixedText(flow, 1) + " l/s is over its capacity" : "";
    // A slope of -0.005 over 40 m is worded as a rise of 0.20 m. A slope of 0 goes on to the text
    // below, which asks for levels or a slope instead.
    if (s.Slope < 0)
        return "existing line rises " + common::FixedText(-s.Slope * s.Len, 2) + " m to " + Name(s.St2) + " (slope " +
               common::FixedText(s.Slope, 4) + "): it carries no flow by gravity" + over;
    return "existing line has no slope: type its slope or both of its levels; laid flat, it carries no flow by "
           "gravity" +
           over;
}

}  // namespace

// Gives at most three breaks: capacity or depth ratio but not both, then slope, then velocity.
// With the two that AddPipeCoverBreaks may append, that fills the five places of PipeBreaks, so a
// further criterion needs a larger array.
PipeBreaks PipeHydraulicBreaks(Engine& e, std::int32_t i, bool withinDepth) {
    PipeBreaks out;
    auto add = [&](Criterion c, double value, double limit, LineEnd end = LineEnd::End) {
        out.at[static_cast<std::size_t>(out.count++)] = {c, end, value, limit};
    };
    const model::SewerLine& s = e.Line(i);
    // Without fall it has no hydraulics by gravity to judge: the check
    // names it once for that.
    if (!SizeServed(e, s) || ExistingWithoutFall(s)) return out;
    const model::LineResult& r = e.Result(i);
    const model::DiaRow& row = e.DiaRowFor(s.Dia);
    if (!withinDepth) {
        // The capacity and depth calculations may change the current n, so it is put back at the
        // end of this block; the next line would otherwise start from this line's value.
        const double savedN = e.d.CurrentN;
        const double ratio = FullFlowRatioOrZero(e, r.Qd, i);
        if (ratio > 1) {
            add(Criterion::OverCapacity, ratio, 1);
        } else if (!HasOption(s, 'F') && r.Qd > 0 && s.Slope > 0) {
            // At a ratio of exactly 1 the pipe runs full, so y/D is taken as 1 without a partial
            // flow calculation. A calculation that gives no angle adds no break.
            const std::optional<double> yD = ratio == 1 ? std::optional<double>(1.0) : DepthRatio(e, i);
            // A limit of 0 in the row means that none is set. The small margin absorbs rounding:
            // against a limit of 0.7, a ratio of 0.70005 still passes.
            if (yD && row.MaxHD > 0 && *yD > row.MaxHD + 1e-4) add(Criterion::DepthRatio, *yD, row.MaxHD);
        }
        e.d.CurrentN = savedN;
    }
    // The slope is above 0 here, since flat and rising existing lines returned at the top. The
    // break is set at the start of the line, unlike the other breaks of this method.
    if (HasOption(s, 'E') && s.Slope < row.MinSlope)
        add(Criterion::SlopeBelowMinimum, s.Slope, row.MinSlope, LineEnd::Start);
    if (row.MaxVel > 0 && r.Vd > row.MaxVel + 1e-6) add(Criterion::Velocity, r.Vd, row.MaxVel);
    return out;
}

namespace {

// The cover over a conduit of `height` at one end: its top above the
// ground, or below the ground by less than `minimum`.
void AddCoverBreak(PipeBreaks& out, double ground, double invert, double height, double minimum, LineEnd end) {
    // A ground level of 0 stands for one that was not given. CheckLine names that as a break of
    // its own, and a cover worked out from it would mean nothing.
    if (ground == 0) return;
    const double c = ground - invert - height;
    // This is the next free place, not yet counted. Only a break that is written moves the count,
    // so the plain return leaves the set unchanged.
    auto& b = out.at[static_cast<std::size_t>(out.count)];
    // Ground 12.00, invert 10.80 and height 0.30 leave a cover of 0.90: against a minimum of 1.00
    // that is a Cover break, since 0.90 is under 0.995. A top above the ground is tested first, so
    // one end never gives both breaks.
    if (c < -kLevelTolerance)
        b = {Criterion::CrownAboveGround, end, c, 0};
    else if (c < minimum - kLevelTolerance)
        b = {Criterion::Cover, end, c, minimum};
    else
        return;
    ++out.count;
}

}  // namespace

// Appends to `out`, which may already hold the hydraulic breaks of the same line; it does not
// clear them.
void AddPipeCoverBreaks(Engine& e, std::int32_t i, PipeBreaks& out) {
    const model::SewerLine& s = e.Line(i);
    if (!SizeServed(e, s)) return;
    // The size of a pipe is in millimetres and the levels are in metres.
    const double height = s.Dia / 1000.0;
    AddCoverBreak(out, s.GrUp, s.InvUp, height, s.Mindep, LineEnd::Start);
    // Downstream the design keeps the next line's minimum. At an outlet
    // the method sets no cover: only a crown above the ground breaks.
    const std::int32_t down = e.Down(i);
    // With a minimum of 0 both tests in AddCoverBreak meet at -0.005, and the crown test comes
    // first, so an outlet can give a crown break but no cover break.
    AddCoverBreak(out, s.GrDown, s.InvDown, height, down > 0 ? e.Line(down).Mindep : 0.0, LineEnd::End);
}

// Gives at most four breaks: depth ratio, velocity and one cover break at each end. Cover is
// included here, so CheckLine must not call AddPipeCoverBreaks for a canal as well.
PipeBreaks CanalBreaks(Engine& e, std::int32_t i) {
    PipeBreaks out;
    const model::SewerLine& s = e.Line(i);
    // Without fall it has no flow by gravity to judge: the check names it
    // once for that.
    if (!(s.Dia > 0) || model::FindCanalRow(e.d, s.Dia) == 0 || ExistingWithoutFall(s)) return out;
    const model::CanalRow& row = e.CanalRowFor(s.Dia);
    auto add = [&](Criterion c, double value, double limit) {
        out.at[static_cast<std::size_t>(out.count++)] = {c, LineEnd::End, value, limit};
    };
    // For a canal Dia is the bed width in metres, the unit of the water depth, so the ratio needs
    // no conversion.
    const double ratio = s.WaterDepth / s.Dia;
    if (row.MaxHB > 0 && ratio > row.MaxHB + 1e-4) add(Criterion::DepthRatio, ratio, row.MaxHB);
    const double vd = e.Result(i).Vd;
    if (row.MaxVel > 0 && vd > row.MaxVel + 1e-6) add(Criterion::Velocity, vd, row.MaxVel);
    // The top of the canal is not judged when the water depth is no finite number; a velocity
    // break found above is still returned.
    if (!std::isfinite(s.WaterDepth)) return out;
    // The design keeps the canal's own minimum depth over its top at both
    // ends. Drops of a height take a ground that falls faster than the bed:
    // the bed then reaches the downstream end lower than its records say,
    // and only the upstream end is judged.
    const double height = CanalHeight(e, s);
    AddCoverBreak(out, s.GrUp, s.InvUp, height, s.Mindep, LineEnd::Start);
    // Drops count only when at least one fits into the line: a spacing of 30 m in a line of 100 m
    // takes the fall, while a spacing of 120 m leaves the downstream end to be judged.
    const bool drops = s.Drop > 0 && e.Result(i).DropSpacing < s.Len;
    if (!drops) AddCoverBreak(out, s.GrDown, s.InvDown, height, s.Mindep, LineEnd::End);
    return out;
}

// Pipes and canals have separate tables, so the kind of line decides where its size is looked up.
// Both lookups give 0 when no row serves the size.
bool WithoutSize(Engine& e, std::int32_t i) {
    const model::SewerLine& s = e.Line(i);
    return s.Dia == 0 || (IsCanal(s) ? model::FindCanalRow(e.d, s.Dia) == 0 : e.DiaRowIndex(s.Dia) == 0);
}

// Meant for a line that WithoutSize has picked out: that is why any size other than 0 can be
// worded as lying beyond the table. The reasons are tried in order and the first that fits is
// given, with the plain "no size found" last.
std::string WithoutSizeText(Engine& e, std::int32_t i) {
    const model::SewerLine& s = e.Line(i);
    const double flow = e.Result(i).Qd;
    if (s.Dia != 0) return "size " + common::FixedText(s.Dia, 0) + " lies beyond the table's last row";
    if (HasOption(s, 'E')) return "existing line without a size: type its size";
    if (e.fullFlowWithoutSize.count(i) > 0)
        return "no size for " + common::FixedText(flow, 1) + " l/s: " + kFullFlowWithoutSize;
    // The size its flow needs is beside the point: the table ends below
    // the pipe entering it.
    if (const std::string beyond = IsCanal(s) ? std::string() : IncomingBeyondTableText(e, i); !beyond.empty())
        return "no size for " + common::FixedText(flow, 1) + " l/s: " + beyond;
    return "no size found for " + common::FixedText(flow, 1) + " l/s";
}

namespace {

// Shared by the summary and by NameInflowsBesidePackages so that both word it alike. Both call it
// only with a count above 0.
std::string InflowBesidePackagesClause(std::int32_t twice) {
    return common::Counted(twice, "line", "lines") + (twice == 1 ? " carries" : " carry") +
           " an added inflow besides the flow of a line of another package (named above): where it was typed for "
           "that flow, the flow is counted twice";
}

}  // namespace

std::string CriteriaSummary(const CriteriaReport& r) {
    auto lines = [](std::int32_t k) { return common::Counted(k, "line", "lines"); };
    const model::ReceivingLines& entered = r.receivingOtherPackages;
    const std::int32_t twice = r.inflowBesidePackages;
    // The first case that fits decides the opening. "All lines hold" is reached only when no line
    // is broken, no flow from other packages is left out, no inflow may be counted twice and every
    // flow reaches an outlet. With 0 broken lines and 2 receiving lines without inflow, the
    // opening speaks of this package's own flow, and the first clause below names the 2 lines.
    std::string text = r.linesBroken == 0 && entered.withoutInflow > 0
                           ? std::string("No line breaks the design criteria for this package's own flow")
                       : r.linesBroken == 0 && twice > 0
                           ? std::string("No line breaks the design criteria for the flows as they stand")
                       : r.linesBroken == 0 && !r.reachingNoOutlet.empty()
                           ? std::string("No line breaks the design criteria")
                       : r.linesBroken == 0 ? std::string("All lines hold the design criteria")
                       : r.linesBroken == 1 ? std::string("1 line breaks the design criteria")
                                            : std::to_string(r.linesBroken) + " lines break the design criteria";
    if (entered.withoutInflow > 0)
        text += "; the flow that enters " + lines(entered.withoutInflow) +
                " from other packages is left out (named above)";
    if (entered.withInflow > 0)
        text += "; the flow that enters " + lines(entered.withInflow) +
                " from other packages is carried as their added inflow (named above)";
    if (twice > 0) text += "; " + InflowBesidePackagesClause(twice);
    if (const auto ends = static_cast<std::int32_t>(r.reachingNoOutlet.size()); ends > 0)
        text += "; " + lines(ends) + (ends == 1 ? " ends" : " end") +
                " where no line continues and no outlet block stands: " + (ends == 1 ? "its" : "their") +
                " flow leaves the network there (named above)";
    // Lines without cover only add a clause; they break nothing and so leave the opening as it is.
    const std::size_t bare = r.withoutCover.size();
    if (bare > 0)
        text += "; " + std::to_string(bare) + (bare == 1 ? " line has" : " lines have") +
                " no minimum cover (minimum depth 0)";
    return text;
}

namespace {

// The breaks of line i, added to the report with their log texts, and the
// report's counts of it. True when it breaks a criterion.
bool CheckLine(Engine& e, std::int32_t i, CriteriaReport& out) {
    bool broken = false;
    auto add = [&](Criterion c, LineEnd end, double value, double limit, const std::string& what) {
        CriterionBreak b{i, c, end, value, limit, ""};
        b.text = std::string(kCriteriaLog) + LineNames(e, i) + ": " + what;
        broken = true;
        out.breaks.push_back(std::move(b));
    };
    const model::ProjectSettings& settings = e.d.Settings;
    const model::SewerLine& s = e.Line(i);
    const model::LineResult& r = e.Result(i);
    const bool canal = IsCanal(s);
    const bool groundUp = s.GrUp != 0, groundDown = s.GrDown != 0;
    // An unknown formula makes the line broken without an entry in `breaks`, because
    // CheckDesignCriteria logs it once for the project. So linesBroken can be higher than the
    // number of lines named in `breaks`. The branches exclude each other: a line is named for its
    // period or for its missing rainfall, not for both.
    if (out.formulaUnknown)
        broken = true;
    else if (RainOfPeriod(settings, s) == 0)
        add(Criterion::PeriodWithoutRain, LineEnd::Start, s.Period, 0, PeriodWithoutRain(settings, s));
    else if (WithoutRainfall(s, r))
        add(Criterion::NoRainfall, LineEnd::Start, 0, 0, NoRainfallText(settings, s, r));
    // Written as a negated comparison so that a length that is not a number fails as well.
    if (!(s.Len > 0))
        add(Criterion::ZeroLength, LineEnd::Start, s.Len, 0,
            "length " + common::FixedText(s.Len, 2) + " m: no slope or drop can be designed");
    if (e.divisionFailed.count(i) > 0)
        add(Criterion::DivisionFailed, LineEnd::Start, 0, 0,
            "a division by zero in its design (drop set to 0): its results are not a design");
    if (!(s.Mindep > 0)) out.withoutCover.push_back(i);
    if (!groundUp) add(Criterion::NoGround, LineEnd::Start, 0, 0, "no ground level at " + Name(s.St1));
    if (!groundDown) add(Criterion::NoGround, LineEnd::End, 0, 0, "no ground level at " + Name(s.St2));
    // A lift may start above the lines entering it, and lines whose levels are both 0 have nothing
    // to compare yet.
    if (!HasOption(s, 'L') && LevelsSet(s)) {
        for (const std::int32_t w : e.Incoming(i)) {
            if (w <= 0 || !LevelsSet(e.Line(w))) continue;
            // An upstream invert of 10.30 over an entering invert of 10.05 gives 0.25 and breaks;
            // a difference of 0.003 stays within the tolerance. Each entering line is compared on
            // its own, so one junction can give several breaks.
            const double height = static_cast<float>(static_cast<double>(s.InvUp) - e.Line(w).InvDown);
            if (height > kLevelTolerance)
                add(Criterion::UphillJunction, LineEnd::Start, height, 0,
                    "its invert at " + Name(s.St1) + " lies " + common::FixedText(height, 2) + " m above that of " +
                        LineNames(e, w) + " entering there: water would flow uphill");
        }
    }
    // The last break added counts the line among `at`.
    auto counts = [&](std::vector<std::size_t>& at) { at.push_back(out.breaks.size() - 1); };
    // The hydraulic checks below return nothing for such a line, so it cannot enter overloadedAt a
    // second time. For a pipe the cover is still judged.
    if (ExistingWithoutFall(s)) {
        add(Criterion::NoFall, LineEnd::Start, s.Slope, 0, NoFallText(e, i));
        if (s.Dia > 0 && r.Qd > 0) counts(out.overloadedAt);
    }
    if (WithoutSize(e, i)) {
        add(Criterion::NoSize, LineEnd::End, s.Dia, 0, WithoutSizeText(e, i));
        counts(out.withoutSizeAt);
        // The checks below need the table row of the size, so nothing more can be judged.
        return broken;
    }
    PipeBreaks breaks = canal ? CanalBreaks(e, i) : PipeHydraulicBreaks(e, i);
    if (!canal) AddPipeCoverBreaks(e, i, breaks);
    for (const PipeBreak& b : breaks) {
        add(b.criterion, b.end, b.value, b.limit, PipeBreakText(e, i, b));
        // Must directly follow its `add`, since `counts` takes the index of the newest break.
        if (b.criterion == Criterion::OverCapacity) counts(out.overloadedAt);
    }
    return broken;
}

}  // namespace

// With `report` off the same report is filled in and returned, but nothing is logged or marked.
CriteriaReport CheckDesignCriteria(Engine& e, bool report) {
    CriteriaReport out;
    const double savedN = e.d.CurrentN;
    const model::ProjectSettings& settings = e.d.Settings;
    out.formulaUnknown = !FormulaKnown(settings.IntensityFormula);
    for (std::int32_t i = 1; i <= e.d.LineCount; ++i)
        if (CheckLine(e, i, out)) ++out.linesBroken;
    e.d.CurrentN = savedN;
    // Worked out even without a report, because the returned counts also feed CriteriaSummary.
    const std::vector<model::PackageInflow> inflows = model::InflowsFromOtherPackages(e.d);
    out.receivingOtherPackages = model::LinesReceivingOtherPackages(e.d, inflows);
    const std::vector<model::InflowBesidePackage> beside = model::InflowsBesideOtherPackages(e.d);
    out.inflowBesidePackages = model::LinesWithInflowBesidePackages(beside);
    out.reachingNoOutlet = LinesReachingNoOutlet(e);
    if (report) {
        if (out.formulaUnknown)
            e.sv.Log("Criteria: the project's intensity formula " + std::to_string(settings.IntensityFormula) +
                     " is none of 0 to 3: no line's rainfall intensity is worked out (each keeps the one it had)");
        for (const CriterionBreak& b : out.breaks) {
            const model::SewerLine& s = e.Line(b.line);
            // Every criterion without its own arm gets the cover colour, which now means Cover and
            // CrownAboveGround. A new criterion needs an arm here, or it will be marked as a cover
            // break.
            const int code = b.criterion == Criterion::OverCapacity || b.criterion == Criterion::NoFall
                                 ? kMarkOverCapacity
                             : b.criterion == Criterion::DepthRatio ? kMarkDepthRatio
                             : b.criterion == Criterion::Velocity   ? kMarkVelocity
                             : b.criterion == Criterion::NoSize     ? kMarkNoSize
                             : b.criterion == Criterion::NoGround   ? kMarkNoGround
                             : b.criterion == Criterion::SlopeBelowMinimum ? kMarkSlope
                             : b.criterion == Criterion::UphillJunction    ? kMarkUphill
                             : b.criterion == Criterion::PeriodWithoutRain || b.criterion == Criterion::NoRainfall
                                 ? kMarkPeriod
                             : b.criterion == Criterion::ZeroLength || b.criterion == Criterion::DivisionFailed
                                 ? kMarkNoSize
                                 : kMarkCover;
            e.sv.Log(b.text);
            // The mark goes to the coordinates of the end that breaks: X1, Y1 for the start and
            // X2, Y2 for the end.
            const bool start = b.end == LineEnd::Start;
            e.sv.marks.MarkError(b.line, b.end, start ? s.X1 : s.X2, start ? s.Y1 : s.Y2, code, "");
        }
        if (!out.withoutCover.empty()) {
            std::string names;
            for (std::int32_t i : out.withoutCover) {
                const model::SewerLine& s = e.Line(i);
                names += (names.empty() ? "" : ", ") + model::LineNamesText(s);
            }
            e.sv.Log("No minimum cover (minimum depth 0, item 11 of the line data; the SEWER table's Mindep): " +
                     names);
        }
        // These lines must come before the summary, whose clauses refer to them as "named above".
        for (const model::PackageInflow& inflow : inflows) e.sv.Log(model::PackageInflowText(e.d, inflow));
        for (const model::InflowBesidePackage& b : beside) e.sv.Log(model::InflowBesidePackageText(e.d, b));
        for (const std::int32_t i : out.reachingNoOutlet) {
            const model::SewerLine& s = e.Line(i);
            e.sv.Log("No outlet: " + ReachingNoOutletText(e, i));
            e.sv.marks.MarkError(i, LineEnd::End, s.X2, s.Y2, kMarkNoOutlet, "");
        }
        if (const std::string imported = ImportedOutletsText(e.d); !imported.empty()) e.sv.Log(imported);
        e.sv.Log(CriteriaSummary(out));
    }
    return out;
}

// The details go to the log at once, while the caller gets only the counting clause to put into
// its own message.
std::string NameInflowsBesidePackages(Engine& e) {
    const std::vector<model::InflowBesidePackage> beside = model::InflowsBesideOtherPackages(e.d);
    for (const model::InflowBesidePackage& b : beside) e.sv.Log(model::InflowBesidePackageText(e.d, b));
    const std::int32_t twice = model::LinesWithInflowBesidePackages(beside);
    return twice > 0 ? InflowBesidePackagesClause(twice) : std::string();
}

// The local report only collects the texts; its other lists are dropped. If `from` is no valid
// line the walk does not start and the result is 0. With an unknown intensity formula each line on
// the path counts as broken, though no text is logged for that reason.
std::int32_t NameBreaksFrom(Engine& e, std::int32_t from) {
    CriteriaReport out;
    const double savedN = e.d.CurrentN;
    out.formulaUnknown = !FormulaKnown(e.d.Settings.IntensityFormula);
    std::int32_t broken = 0;
    // A walk down the network ends at an outlet; a bound keeps a loop in
    // damaged links from going round for ever.
    for (std::int32_t i = e.Valid(from), steps = 0; i > 0 && steps < e.d.LineCount; i = e.Valid(e.Down(i)), ++steps)
        if (CheckLine(e, i, out)) ++broken;
    // Put back after the whole walk, as in CheckDesignCriteria, since the checks of a line may
    // leave another n behind.
    e.d.CurrentN = savedN;
    for (const CriterionBreak& b : out.breaks) e.sv.Log(b.text);
    return broken;
}

}  // namespace talvo::engine
