// Acceptance of a design: the sample town designed with the criteria an
// engineer would enter (C 0.5, inlet time 10 min, a 2-year storm for the
// laterals and a 10-year storm for the trunks, 1.2 m minimum cover), then
// the result checked the way an engineer checks a design sheet before
// trusting it: flows, areas and times accumulate downstream, pipes never
// shrink, inverts fall and crowns align at manholes, cover, slopes,
// velocities and depth ratios stay within the pipe table, the outlets carry
// the whole catchment, Qsolve accepts the sizes and Latral has one row per
// path. The design sheet is written under the test scratch folder.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/sample_road.h"
#include "engine/commands.h"
#include "test_support/scratch_dir.h"

namespace talvo::attributes {
namespace {

namespace fs = std::filesystem;
using testing::Bench;

// The project form's criteria. Intensities in mm/h for t in minutes:
// I = A (t + B)^C gives 74 / 44 / 17 mm/h (2 years) and 116 / 69 / 27 mm/h
// (10 years) at 10 / 30 / 120 min; the curves pass through the same points.
void EnterCriteria(model::ProjectSettings& p, bool curve) {
    p.InletTime = 10;
    p.AreaCoef = 1;
    p.CValue = 0.5;
    p.IntensityFormula = curve ? 3 : 2;
    p.Rain1 = {2, 10, 700, 10, -0.75, 120, 700, 10, -0.75};
    p.Rain2 = {10, 10, 1100, 10, -0.75, 120, 1100, 10, -0.75};
    p.Curve1 = {10, 30, 120, 74, 44, 17};
    p.Curve2 = {10, 30, 120, 116, 69, 27};
}

// The storm intensity at duration t for a line of the given return period,
// worked out independently of the engine.
double StormIntensity(const model::ProjectSettings& p, double period, double t) {
    const bool second = period == p.Rain2.ReturnPeriod && period != p.Rain1.ReturnPeriod;
    const model::RainData& r = second ? p.Rain2 : p.Rain1;
    t = std::max(t, p.Rain1.MinTc);
    if (p.IntensityFormula == 2) return r.A1 * std::pow(t + r.B1, r.C1);
    const model::IntensityCurve& c = second ? p.Curve2 : p.Curve1;
    t = std::max(t, c.T1);
    auto seg = [&](double t0, double i0, double t1, double i1) {
        return std::exp((std::log(t) - std::log(t0)) * (std::log(i1) - std::log(i0)) / (std::log(t1) - std::log(t0)) +
                        std::log(i0));
    };
    return t <= c.T2 ? seg(c.T1, c.I1, c.T2, c.I2) : seg(c.T2, c.I2, c.T3, c.I3);
}

bool Has(const model::SewerLine& s, char letter) {
    for (char ch : s.Status.Trimmed())
        if (std::toupper(static_cast<unsigned char>(ch)) == letter) return true;
    return false;
}

std::string Name(const model::FixedText<8>& t) { return std::string(t.Trimmed()); }

// Topology from the line end points alone, independent of the engine's links.
struct Topology {
    std::vector<int> down;                   // 0 at an outlet
    std::vector<std::vector<int>> entering;  // lines ending where a line starts
};

Topology TopologyOf(const model::ProjectData& d) {
    Topology t;
    t.down.assign(d.LineCount + 1, 0);
    t.entering.assign(d.LineCount + 1, {});
    std::map<std::pair<float, float>, int> starts;
    for (int i = 1; i <= d.LineCount; ++i) starts[{d.SewerLines[i].X1, d.SewerLines[i].Y1}] = i;
    for (int i = 1; i <= d.LineCount; ++i) {
        auto it = starts.find({d.SewerLines[i].X2, d.SewerLines[i].Y2});
        if (it == starts.end()) continue;
        t.down[i] = it->second;
        t.entering[it->second].push_back(i);
    }
    return t;
}

// Flow over the full-bore Manning capacity of line i at its slope.
double FullBoreRatio(const model::ProjectData& d, int i) {
    const model::SewerLine& s = d.SewerLines[i];
    const double n = d.DiaTable[std::max(model::FindDiaRow(d, s.Dia), 0)].N;
    const double full = 1000 * std::sqrt(s.Slope) * std::pow(s.Dia / 1000, 8.0 / 3) * 3.14159 / (n * std::pow(4.0, 5.0 / 3));
    return full > 0 ? d.LineResults[i].Qd / full : 0;
}


// Depth ratio y/D of a circular pipe running at q times its full-bore flow
// (constant n): bisection on the water-surface angle below the flow peak.
double DepthRatio(double q) {
    auto flow = [](double t) { return std::pow(1 - std::sin(t) / t, 2.0 / 3) * (t - std::sin(t)) / (2 * 3.14159265358979); };
    double lo = 1e-6, hi = 5.278;
    for (int k = 0; k < 60; ++k) (flow((lo + hi) / 2) < q ? lo : hi) = (lo + hi) / 2;
    return (1 - std::cos(lo / 2)) / 2;
}

void WriteDesignSheet(const model::ProjectData& d, const fs::path& out) {
    fs::create_directories(out.parent_path());
    std::ofstream f(out);
    char row[400];
    std::snprintf(row, sizeof row, "%4s %-8s %-8s %-10s %4s %7s %7s %6s %6s %8s %5s %7s %7s %5s %5s %5s %8s %8s %8s %8s %5s %5s\n",
                  "line", "from", "to", "lateral", "T", "A(ha)", "Atot", "tc", "I", "Q(l/s)", "D", "slope", "Smin", "v",
                  "Q/Qf", "y/D", "GrUp", "InvUp", "GrDn", "InvDn", "depU", "depD");
    f << row;
    for (int i = 1; i <= d.LineCount; ++i) {
        const model::SewerLine& s = d.SewerLines[i];
        const model::LineResult& r = d.LineResults[i];
        const model::DiaRow& row0 = d.DiaTable[std::max(model::FindDiaRow(d, s.Dia), 0)];
        std::snprintf(row, sizeof row,
                      "%4d %-8s %-8s %-10.10s %4.0f %7.3f %7.3f %6.1f %6.1f %8.1f %5.0f %7.4f %7.4f %5.2f %5.3f %5.2f %8.2f %8.2f "
                      "%8.2f %8.2f %5.2f %5.2f\n",
                      i, Name(s.St1).c_str(), Name(s.St2).c_str(), std::string(s.LatName.Trimmed()).c_str(), s.Period,
                      s.AreaSub, r.AreaTotal, s.CT, s.Inten, r.Qd, s.Dia, s.Slope, row0.MinSlope, r.Vd, FullBoreRatio(d, i),
                      DepthRatio(FullBoreRatio(d, i)), s.GrUp, s.InvUp, s.GrDown, s.InvDown, s.GrUp - s.InvUp,
                      s.GrDown - s.InvDown);
        f << row;
    }
}

// One engineering rule of a designed network: a failure text for line i, or
// empty.
struct Rule {
    const char* name;
    std::function<std::string(int)> check;
};

std::string Fmt(const char* format, double a, double b = 0, double c = 0, double e = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, format, a, b, c, e);
    return buf;
}

void DesignAndAccept(bool withRegion) {
    if (!fs::exists(testing::SampleDrawing())) GTEST_SKIP() << "no sample drawing";
    cad::CadApp app;
    cad::CadDoc& doc = app.Open(testing::SampleDrawing());
    Bench b(doc);
    testing::CaptureAndLoad(app, doc, b, withRegion);
    if (::testing::Test::HasFatalFailure()) return;
    model::ProjectData& d = b.data;
    ASSERT_EQ(d.LineCount, 65);
    const Topology topo = TopologyOf(d);

    // The engineer's criteria: the project form, then in the line table a
    // minimum cover of 1.2 m and the 10-year storm on the laterals that
    // reach an outlet (the trunks).
    EnterCriteria(d.Settings, withRegion);
    std::set<std::string> trunks;
    for (int i = 1; i <= d.LineCount; ++i)
        if (topo.down[i] == 0) trunks.insert(std::string(d.SewerLines[i].LatName.Trimmed()));
    for (int i = 1; i <= d.LineCount; ++i) {
        model::SewerLine& s = d.SewerLines[i];
        s.Mindep = 1.2f;
        s.Period = trunks.count(std::string(s.LatName.Trimmed())) ? 10 : 2;
    }

    // The trunks near the outlets need more than the new drawing's largest
    // pipe (1000 mm would run above its y/D limit): the engineer adds a
    // 1200 mm row to the diameter table.
    ASSERT_LT(d.DiaCount, model::kMaxTableRows);
    d.DiaTable[static_cast<std::size_t>(d.DiaCount + 1)] = d.DiaTable[static_cast<std::size_t>(d.DiaCount)];
    d.DiaTable[static_cast<std::size_t>(++d.DiaCount)].Dia = 1200;

    engine::MemoryServices mem;
    const engine::SolveResult solved = engine::Solve(d, mem.services);
    ASSERT_TRUE(solved.completed) << mem.reporter.log;
    {
        // The designed sample keeps every criterion it was designed to.
        std::string all;
        for (const std::string& l : mem.reporter.logLines) all += l + "\n";
        EXPECT_EQ(mem.reporter.logLines.back(), "All lines hold the design criteria") << all;
    }
    EXPECT_TRUE(mem.prompter.MessageTexts().empty()) << mem.prompter.MessageTexts().front();
    EXPECT_TRUE(d.StopFlag.empty()) << d.StopFlag;
    WriteDesignSheet(d, ::talvo::scratch::Root() / (withRegion ? "design-region.txt" : "design-setarea.txt"));

    const model::ProjectSettings& p = d.Settings;
    const auto& S = d.SewerLines;
    const auto& R = d.LineResults;
    auto row = [&](int i) -> const model::DiaRow& { return d.DiaTable[std::max(model::FindDiaRow(d, S[i].Dia), 0)]; };
    const float largestDia = d.DiaTable[d.DiaCount].Dia;
    constexpr double kLevel = 0.002;   // m: single-precision levels near 100 m
    auto designed = [&](int i) { return !Has(S[i], 'E'); };
    auto forEntering = [&](int i, auto&& f) -> std::string {
        for (int j : topo.entering[i])
            if (std::string why = f(j); !why.empty()) return why;
        return {};
    };

    const std::vector<Rule> rules = {
        {"the engine links follow the drawn ends",
         [&](int i) { return d.LineLinks[i].Down == topo.down[i] ? "" : Fmt("Down %g, drawn %g", d.LineLinks[i].Down, topo.down[i]); }},
        {"area accumulates", [&](int i) {
             double sum = S[i].AreaSub;
             for (int j : topo.entering[i]) sum += R[j].AreaTotal;
             return std::abs(R[i].AreaTotal - sum) <= 1e-4 * (1 + sum) ? "" : Fmt("AreaTotal %.4f, own + entering %.4f", R[i].AreaTotal, sum);
         }},
        {"C x A accumulates", [&](int i) {
             double sum = S[i].AreaSub * S[i].C;
             for (int j : topo.entering[i]) sum += R[j].SumCA;
             return std::abs(R[i].SumCA - sum) <= 1e-4 * (1 + sum) ? "" : Fmt("SumCA %.4f, own + entering %.4f", R[i].SumCA, sum);
         }},
        {"time of concentration grows downstream", [&](int i) {
             return forEntering(i, [&](int j) {
                 return R[j].AreaTotal <= 0 || S[i].CT >= S[j].CT ? "" : Fmt("tc %.2f below entering line %g's %.2f", S[i].CT, j, S[j].CT);
             });
         }},
        {"intensity is the storm's at the time of concentration", [&](int i) {
             const double want = StormIntensity(p, S[i].Period, S[i].CT);
             return std::abs(S[i].Inten - want) <= 0.011 ? "" : Fmt("I %.2f, storm at %.2f min gives %.2f", S[i].Inten, S[i].CT, want);
         }},
        {"design flow is the rational flow at least", [&](int i) {
             const double q = R[i].QaddTotal + p.AreaCoef * 2.78 * R[i].SumCA * S[i].Inten;
             return R[i].Qd >= q * (1 - 1e-5) - 1e-3 ? "" : Fmt("Q %.2f below 2.78 C A I = %.2f", R[i].Qd, q);
         }},
        {"flow accumulates downstream", [&](int i) {
             return forEntering(i, [&](int j) {
                 return R[i].Qd >= R[j].Qd - 1e-3 ? "" : Fmt("Q %.2f below entering line %g's %.2f", R[i].Qd, j, R[j].Qd);
             });
         }},
        {"pipes never shrink downstream", [&](int i) {
             if (!designed(i) || Has(S[i], 'D')) return std::string();
             return forEntering(i, [&](int j) {
                 return !designed(j) || S[i].Dia >= S[j].Dia ? "" : Fmt("D %.0f below entering line %g's %.0f", S[i].Dia, j, S[j].Dia);
             });
         }},
        {"inverts fall along the line", [&](int i) {
             const double fall = S[i].InvUp - S[i].InvDown;
             return fall > 0 && std::abs(fall - S[i].Slope * S[i].Len) <= kLevel
                        ? "" : Fmt("InvUp %.3f InvDown %.3f slope %.4f len %.0f", S[i].InvUp, S[i].InvDown, S[i].Slope, S[i].Len);
         }},
        {"no line starts above an entering invert", [&](int i) {
             if (!designed(i) || Has(S[i], 'L')) return std::string();
             return forEntering(i, [&](int j) {
                 return S[i].InvUp <= S[j].InvDown + kLevel ? "" : Fmt("InvUp %.3f above entering line %g's InvDown %.3f", S[i].InvUp, j, S[j].InvDown);
             });
         }},
        {"crowns align downwards at manholes", [&](int i) {
             if (!designed(i) || Has(S[i], 'L')) return std::string();
             return forEntering(i, [&](int j) {
                 const double crown = S[i].InvUp + S[i].Dia / 1000, in = S[j].InvDown + S[j].Dia / 1000;
                 return crown <= in + kLevel ? "" : Fmt("crown %.3f above entering line %g's crown %.3f", crown, j, in);
             });
         }},
        {"no negative depth", [&](int i) {
             return S[i].GrUp - S[i].InvUp > 0 && S[i].GrDown - S[i].InvDown > 0
                        ? "" : Fmt("depths %.3f / %.3f", S[i].GrUp - S[i].InvUp, S[i].GrDown - S[i].InvDown);
         }},
        {"minimum cover upstream", [&](int i) {
             const double cover = S[i].GrUp - S[i].InvUp - S[i].Dia / 1000;
             return !designed(i) || cover >= S[i].Mindep - kLevel ? "" : Fmt("cover %.3f below %.2f", cover, S[i].Mindep);
         }},
        {"minimum cover downstream", [&](int i) {
             const int dn = topo.down[i];
             if (!designed(i) || dn == 0) return std::string();
             const double cover = S[i].GrDown - S[i].InvDown - S[i].Dia / 1000;
             return cover >= S[dn].Mindep - kLevel ? "" : Fmt("cover %.3f below %.2f", cover, S[dn].Mindep);
         }},
        {"slope at least the size's minimum slope", [&](int i) {
             return S[i].Slope >= row(i).MinSlope - 1e-6 ? "" : Fmt("slope %.5f below %.4f of D %.0f", S[i].Slope, row(i).MinSlope, S[i].Dia);
         }},
        {"velocity within the size's maximum", [&](int i) {
             return !designed(i) || R[i].Vd <= row(i).MaxVel + 1e-4 || S[i].Slope <= row(i).MinSlope + 1e-6
                        ? "" : Fmt("v %.2f above %.2f at slope %.4f", R[i].Vd, row(i).MaxVel, S[i].Slope);
         }},
        {"design flow within the full-bore capacity", [&](int i) {
             return !designed(i) || FullBoreRatio(d, i) <= 1 + 1e-4 ? "" : Fmt("Q/Qfull %.3f", FullBoreRatio(d, i));
         }},
        // Nearly full pipes included: a pipe at 99.5 % of its capacity runs
        // about 82 % deep.
        {"depth ratio within the size's maximum", [&](int i) {
             const double q = FullBoreRatio(d, i), yd = DepthRatio(q);
             return !designed(i) || S[i].Dia >= largestDia || yd < row(i).MaxHD + 0.005
                        ? "" : Fmt("Q/Qfull %.4f: y/D %.3f above %.2f in D %.0f", q, yd, row(i).MaxHD, S[i].Dia);
         }},
    };

    for (const Rule& rule : rules) {
        std::string failures;
        int count = 0;
        for (int i = 1; i <= d.LineCount; ++i)
            if (std::string why = rule.check(i); !why.empty() && ++count <= 3)
                failures += "\n  line " + std::to_string(i) + " " + Name(S[i].St1) + "-" + Name(S[i].St2) + ": " + why;
        if (count == 0) continue;
        ADD_FAILURE() << rule.name << ": " << count << " lines" << failures;
    }

    // The outlets carry the whole catchment.
    double own = 0, atOutlets = 0;
    for (int i = 1; i <= d.LineCount; ++i) {
        own += S[i].AreaSub;
        if (topo.down[i] == 0) atOutlets += R[i].AreaTotal;
    }
    EXPECT_GT(own, 5) << "a town's catchment";
    EXPECT_NEAR(atOutlets, own, 1e-3 * own);

    // One name per manhole and one manhole per name, outlets included.
    std::map<std::pair<float, float>, std::set<std::string>> namesAt;
    std::map<std::string, std::set<std::pair<float, float>>> placesOf;
    for (int i = 1; i <= d.LineCount; ++i) {
        for (auto [name, at] : {std::pair{Name(S[i].St1), std::pair{S[i].X1, S[i].Y1}},
                                std::pair{Name(S[i].St2), std::pair{S[i].X2, S[i].Y2}}}) {
            namesAt[at].insert(name);
            placesOf[name].insert(at);
        }
    }
    for (const auto& [at, names] : namesAt)
        EXPECT_EQ(names.size(), 1u) << "manhole at " << at.first << "," << at.second << " has names " << *names.begin()
                                    << " and " << *names.rbegin();
    for (const auto& [name, places] : placesOf) EXPECT_EQ(places.size(), 1u) << "name " << name << " on several manholes";

    // Qsolve checks the sizes just designed and keeps them.
    std::vector<float> dia(d.LineCount + 1), slope(d.LineCount + 1);
    for (int i = 1; i <= d.LineCount; ++i) dia[i] = S[i].Dia, slope[i] = S[i].Slope;
    engine::MemoryServices check;
    EXPECT_TRUE(engine::Qsolve(d, check.services).completed)
        << (check.prompter.MessageTexts().empty() ? check.reporter.log : check.prompter.MessageTexts().front());
    for (int i = 1; i <= d.LineCount; ++i) {
        EXPECT_EQ(S[i].Dia, dia[i]) << "Qsolve resized line " << i;
        EXPECT_EQ(S[i].Slope, slope[i]) << "Qsolve changed the slope of line " << i;
    }

    // Latral: one row per path, and the paths run down the laterals and
    // cover every line once.
    engine::MemoryServices lat;
    ASSERT_TRUE(engine::Latral(d, lat.services).completed);
    int heads = 0;
    for (int i = 1; i <= d.LineCount; ++i) heads += topo.entering[i].empty();
    EXPECT_EQ(d.PathCount, heads);
    std::vector<int> onPath(d.LineCount + 1, 0);
    for (int k = 1; k <= d.PathCount && k < static_cast<int>(d.PathTable.size()); ++k) {
        const int head = d.PathTable[k].Head, end = d.PathTable[k].End;
        ASSERT_TRUE(d.IsLine(head)) << "path " << k;
        EXPECT_TRUE(topo.entering[head].empty()) << "path " << k << " starts below another line";
        int cur = head;
        for (int guard = 0; d.IsLine(cur) && guard <= d.LineCount; ++guard) {
            ++onPath[cur];
            EXPECT_EQ(d.LineLinks[cur].Path, k) << "line " << cur;
            if (cur == end) break;
            EXPECT_EQ(S[cur].LatName.Trimmed(), S[topo.down[cur]].LatName.Trimmed()) << "path " << k << " leaves its lateral";
            cur = topo.down[cur];
        }
        EXPECT_EQ(cur, end) << "path " << k << " does not reach its end line";
    }
    for (int i = 1; i <= d.LineCount; ++i) EXPECT_EQ(onPath[i], 1) << "line " << i << " on " << onPath[i] << " paths";
}

TEST(DesignAcceptance, SetAreaFormulaDesignHoldsTheRules) { DesignAndAccept(false); }
TEST(DesignAcceptance, RegionCurveDesignHoldsTheRules) { DesignAndAccept(true); }

}  // namespace
}  // namespace talvo::attributes
