// The road of one design, timed through the panel's buttons with the plan
// picture and the profile window attached as the program has them:
// open → Start → Edit, Match, By Len, Mhname → Elv-set → Gelv → Region →
// Set Area → Set Package → ">>" → Get Data → Solve → Qsolve → Latral →
// Set Data → Direct → Get Mh → Set Sheet → View → Draw All → DXF All →
// Set Sheet again → save, on a generated street-grid town and on a town
// drained by trees.
//
//   road_bench                       both towns at both sizes, one table
//   --town grid|tree                 one town only (every mode below)
//   road_bench --reference OTHER     the same, OTHER (a build of this bench
//                                    on the reference) run alternately with
//                                    this one, before and after in one table
//   road_bench --lines N [--keep DIR]  one size, rows for the table (each
//                                    size runs in a process of its own, so
//                                    that its memory figures are its own);
//                                    --keep leaves the saved drawing and the
//                                    profile DXF in DIR for comparison
//   road_bench --lines N --through COMMAND   stops the road after COMMAND
//                                    (and saves the drawing there)
//   --through COMMAND and --repeat N (the best of N runs of each, taken
//   alternately) also serve the table modes above
//
// The road stops where the process holds more than 4 GB (and no command
// may reserve more than 8 GB): rows it did not reach show 0.
//
// Each command's time includes the plan picture built after it (the
// program's refresh, which makes anew only what the command changed), also
// shown on its own ("picture"); the last rows time a refresh with nothing
// changed ("plan picture") and one that builds the whole picture ("full
// picture").
// Draw All and DXF All must draw every sheet whole: each road says how many
// of its sheets they drew whole, from what the commands logged, and a road
// where one was not whole fails (the child and the whole run end with 1).
//
// Memory: the resident size after each command (VmRSS) and the peak so far
// (VmHWM). Growth is the time at 32,767 lines over the time at 4,096; the
// work grows eight times, so linear work gives about 8.

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "app/plan_window.h"
#include "bench/road/town.h"
#include "bench/road/tree_town.h"
#include "cad/cad_app.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "engine/drawing_error_marks.h"
#include "profile/editor/line_entities.h"
#include "profile/editor/window/profile_window.h"
#include "profile/output/install_output.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;
using app::Control;

constexpr int kSmall = 4096;
constexpr int kLarge = 32767;

// The panel's log as the program keeps it (trimmed), without the histories
// a test reporter keeps, so that memory figures are the program's.
class PanelReporter : public cad::Reporter {
public:
    void LogMessage(std::string_view text) override {
        cad::AppendToLog(log_, text);
        ++lines;
        last = std::string(text);
        if (text.rfind("Draw All:", 0) == 0 || text.rfind("DXF All:", 0) == 0) sheetLines.push_back(last);
    }
    void SetStatus(std::string_view text) override { status_ = std::string(text); }
    std::string Status() const override { return status_; }
    void SetPercentText(std::string_view text) override { percent_ = std::string(text); }
    void SetProgress(int value) override { progress_ = value; }

    const std::string& Log() const { return log_; }

    long lines = 0;
    std::string last;
    // What Draw All and DXF All said of their sheets.
    std::vector<std::string> sheetLines;

private:
    std::string log_, status_, percent_;
    int progress_ = 0;
};

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

struct Row {
    std::string command;
    double ms = 0;
    long rssKb = 0, hwmKb = 0;
    long zooms = 0;   // zoom calls during the command
    double pictureMs = 0;   // of ms: the plan picture built after the command
};

const Row* Find(const std::vector<Row>& rows, const std::string& command) {
    for (const Row& r : rows)
        if (r.command == command) return &r;
    return nullptr;
}

// The session, the plan window and the profile window's binding, as the
// program wires them (Program, BindProfileWindows), over scripted answers.
class Road {
public:
    explicit Road(const fs::path& folder) : session_(host_, reporter_, prompter_, esc_) {
        session_.programFolder = folder.string();
        app::BindCommands(session_);
        session_.commands.showProfileWindow = [this](app::Session& s) { ShowProfile(s); };
        plan_ = std::make_unique<app::PlanWindow>(session_);
        plan_->show();
        session_.Initialise(2018);
    }
    ~Road() {
        delete profile_.data();
        plan_.reset();
    }

    template <typename Step>
    void Time(const std::string& name, Step step) {
        if (stopped) return;
        stopped = throughReached = name == through;
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        try {
            step();
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "%s ran out of the memory bound: the road stops here\n", name.c_str());
            stopped = true;
            return;
        }
        const auto tc = Clock::now();
        // The program refreshes the plan window after every command.
        plan_->Refresh();
        QApplication::processEvents();
        const auto t1 = Clock::now();
        using Ms = std::chrono::duration<double, std::milli>;
        rows.push_back({name, Ms(t1 - t0).count(), StatusKb("VmRSS"), StatusKb("VmHWM"), zooms_, Ms(t1 - tc).count()});
        // Each row as it comes, so that a road cut short keeps what it did.
        const Row& r = rows.back();
        std::printf("row\t%s\t%.3f\t%ld\t%ld\t%ld\t%.3f\n", r.command.c_str(), r.ms, r.rssKb, r.hwmKb, r.zooms,
                    r.pictureMs);
        std::fflush(stdout);
        // The machine is shared: the road stops once the process holds
        // more than the limit, rather than draw on the others' memory.
        if (rows.back().rssKb > memoryLimitKb) {
            std::fprintf(stderr, "stopped after %s: %ld MB resident, above the limit\n", name.c_str(),
                         rows.back().rssKb / 1024);
            stopped = true;
        }
        zooms_ = 0;
        if (!zoomRedraw) CountZooms();
    }
    // The plan window rebuilds its whole picture at every zoom call of a
    // running command; without --zoom-redraw the zoom calls are counted
    // instead, and the picture is built once after the command.
    bool zoomRedraw = false;
    // The last command to run; empty for the whole road.
    std::string through;
    long memoryLimitKb = 4L << 20;
    bool stopped = false;
    bool throughReached = false;
    void Click(const std::string& name, Control button) {
        if (stopped) return;
        if (!session_.panel.IsEnabled(button))
            std::fprintf(stderr, "warning: %s pressed while disabled (last log: %s)\n", name.c_str(),
                         reporter_.last.c_str());
        Time(name, [&] { session_.Click(button); });
    }
    void ProfileButton(const std::string& name, const char* caption) {
        auto* window = qobject_cast<profile::editor::ProfileWindow*>(profile_.data());
        QPushButton* b = window ? window->Button(caption) : nullptr;
        if (stopped) return;
        if (!b) {
            std::fprintf(stderr, "warning: no profile window button %s\n", caption);
            return;
        }
        Time(name, [&] { b->click(); });
    }

    app::Session& session() { return session_; }
    app::PlanWindow& plan() { return *plan_; }
    cad::CadApp& host() { return host_; }
    cad::ScriptedPrompter& prompter() { return prompter_; }
    PanelReporter& reporter() { return reporter_; }
    std::vector<Row> rows;

private:
    void CountZooms() {
        for (cad::CadDoc* doc : host_.Documents()) doc->SetViewListener([this] { ++zooms_; });
    }

    void ShowProfile(app::Session& s) {
        auto marks = std::make_shared<engine::DrawingErrorMarks>(*s.doc, s.data, s.prompter, s.reporter);
        profile::editor::LineEntityInfo entities = profile::editor::DrawingLineEntities(*s.doc, s.data);
        profile::editor::ControllerServices services{s.reporter, s.prompter, s.esc, *marks, std::move(entities),
                                                     s.programFolder, marks};
        const profile::editor::PrepareProfileWindow prepare =
            profile::output::ProfileOutputPreparation(s.cad, s.reporter, s.prompter, s.esc);
        profile::editor::ShowProfileWindow(profile_, s.data, std::move(services), {}, nullptr, prepare);
    }

    cad::CadApp host_;
    PanelReporter reporter_;
    cad::ScriptedPrompter prompter_;
    cad::NeverEsc esc_;
    app::Session session_;
    std::unique_ptr<app::PlanWindow> plan_;
    QPointer<QWidget> profile_;
    long zooms_ = 0;
};

// How many sheets of how many a command drew whole, by its log line.
struct SheetsWhole {
    std::string command;
    long whole = -1, of = -1;   // -1: the command said nothing of its sheets
    std::string said;
    bool Whole() const { return of >= 0 && whole == of; }
};

// "Draw All: 12 sheets of 12 drawn", or "... 11 sheets of 12 drawn whole;
// not whole: sheet 7 (first: ...)".
SheetsWhole DrawAllSaid(const std::vector<std::string>& logged) {
    SheetsWhole w;
    w.command = "Draw All";
    static const std::regex said(R"(^Draw All: (?:.*the command ended; )?(\d+) sheets? of (\d+) drawn)");
    for (const std::string& line : logged) {
        std::smatch m;
        if (!std::regex_search(line, m, said)) continue;
        w.whole = std::stol(m[1]);
        w.of = std::stol(m[2]);
        w.said = line;
    }
    return w;
}

// "DXF All: 12 sheets written to F", with "; not whole: sheets 3, 7 and 2
// more (first: ...)" for those that are not whole; `sheets` is how many
// there are.
SheetsWhole DxfAllSaid(const std::vector<std::string>& logged, long sheets) {
    SheetsWhole w;
    w.command = "DXF All";
    static const std::regex said(R"(^DXF All: (\d+) sheets? written to )");
    static const std::regex notWhole(R"(; not whole: sheets? ([0-9, ]+)(?: and (\d+) more)? \(first)");
    for (const std::string& line : logged) {
        std::smatch m;
        if (!std::regex_search(line, m, said)) continue;
        long faulty = 0;
        if (std::smatch n; std::regex_search(line, n, notWhole)) {
            const std::string listed = n[1];
            faulty = 1 + static_cast<long>(std::count(listed.begin(), listed.end(), ','));
            if (n[2].matched) faulty += std::stol(n[2]);
        }
        w.whole = std::stol(m[1]) - faulty;
        w.of = sheets;
        w.said = line;
    }
    return w;
}

// The criteria the engineer enters in the project form.
void EnterFormCriteria(model::ProjectSettings& p) {
    p.CValue = 0.5;
    p.AreaCoef = 1;
    p.InletTime = 10;
    p.Rain1 = {2, 5, 0, 0, 100, 60, 0, 0, 100};
    p.Rain2 = {10, 5, 0, 0, 150, 60, 0, 0, 150};
}

std::vector<Row> RunRoad(const std::string& kind, int lines, const fs::path& folder, bool zoomRedraw,
                         const std::string& through, std::vector<SheetsWhole>& sheets) {
    fs::create_directories(folder);
    const fs::path town = folder / "town.dxf";
    const bench::TownCounts counts =
        kind == "tree" ? bench::WriteTreeTown(town, lines) : bench::WriteStreetGridTown(town, lines);
    std::fprintf(stderr, "%d lines: %d spot heights, %d manhole texts, %d catchment outlines\n", counts.lines,
                 counts.spotHeights, counts.manholeTexts, counts.outlines);

    Road road(folder);
    road.zoomRedraw = zoomRedraw;
    road.through = through;
    app::Session& s = road.session();
    road.Time("open", [&] { road.plan().OpenDrawing(QString::fromStdString(town.string())); });
    road.Click("Start", Control::Start);
    road.Click("Edit", Control::Edit);
    road.Click("Match", Control::Match);
    road.Click("By Len", Control::ByLen);
    road.Click("Mhname", Control::Mhname);
    s.panel.SetText(Control::ValueBox, "20");   // Elv-set's search radius
    road.Click("Elv-set", Control::ElvSet);
    road.Click("Gelv", Control::Gelv);
    road.Click("Region", Control::Region);
    road.Click("Set Area", Control::SetArea);
    road.Click("Set Package", Control::SetPackage);
    road.Click(">>", Control::PackageScan);
    road.Click("Get Data", Control::GetData);
    EnterFormCriteria(s.data.Settings);
    road.Click("Solve", Control::Solve);
    road.Click("Qsolve", Control::Qsolve);
    road.Click("Latral", Control::Latral);
    road.Click("Set Data", Control::SetData);
    road.Click("Direct", Control::Direct);
    road.Click("Get Mh", Control::GetMh);
    road.Click("Set Sheet", Control::SetSheet);
    road.Click("View", Control::View);
    road.prompter().points.push_back(cad::Point3{0, 0, 0});   // Draw All's insertion point
    road.ProfileButton("Draw All", "Draw All");
    const bool drawAllRan = Find(road.rows, "Draw All") != nullptr;
    const long sheetCount = s.data.SheetCount;
    fs::remove(folder / "profile.dxf");
    road.prompter().files.push_back((folder / "profile.dxf").string());
    road.ProfileButton("DXF All", "DXF All");
    const bool dxfAllRan = Find(road.rows, "DXF All") != nullptr;
    road.Click("Set Sheet again", Control::SetSheet);
    // A road cut short at a command is saved there, so that its drawing
    // can be compared.
    if (road.throughReached) road.stopped = false;
    // The drawing opened is saved: a road stopped before Start has not
    // given it to the session yet.
    road.Time("save", [&] {
        if (cad::CadDoc* doc = road.host().ActiveDocumentOrNull()) road.plan().Save(*doc);
    });
    // What a refresh with nothing changed costs, and a whole picture built anew.
    road.Time("plan picture", [] {});
    road.Time("full picture", [&] { road.plan().ForgetPicture(); });
    std::map<std::string, int> boxes;
    for (const cad::ScriptedPrompter::Shown& m : road.prompter().shown) ++boxes[m.text.substr(0, 60)];
    for (const auto& [text, count] : boxes) std::fprintf(stderr, "message box %dx: %s\n", count, text.c_str());
    std::fprintf(stderr, "%d lines: %ld log lines, the last: %s\n", lines, road.reporter().lines,
                 road.reporter().last.c_str());
    std::ofstream(folder / "panel.log") << road.reporter().Log();
    if (drawAllRan) sheets.push_back(DrawAllSaid(road.reporter().sheetLines));
    if (dxfAllRan) sheets.push_back(DxfAllSaid(road.reporter().sheetLines, sheetCount));
    return road.rows;
}

// ---- the table -------------------------------------------------------------

using Figures = std::map<int, std::vector<Row>>;   // by line count

// What each road said of its sheets, printed after the table; a road of
// this build with a sheet not whole, or one that ended with an error, fails
// the run (a reference's roads are only shown).
struct SheetsReport {
    std::vector<std::string> lines;
    bool failed = false;
};
SheetsReport sheetsReport;

// A road of the tree town asks a build that knows it; an older build
// (a reference) runs only the street grid.
std::vector<Row> RunChild(const std::string& program, const std::string& town, int lines, const fs::path& folder,
                          const std::string& through, bool* knowsTown = nullptr, bool judged = true) {
    std::string command = "'" + program + "' --lines " + std::to_string(lines) + " --keep '" + folder.string() + "'";
    if (town != "grid") command += " --town " + town;
    if (!through.empty()) command += " --through '" + through + "'";
    std::vector<Row> rows;
    bool townKnown = town == "grid";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return rows;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) {
        std::istringstream in(buf);
        std::string tag;
        std::getline(in, tag, '\t');
        if (tag == "town" && town != "grid") townKnown = true;
        if (tag == "sheets") {
            std::string command, whole, of;
            std::getline(in, command, '\t');
            std::getline(in, whole, '\t');
            std::getline(in, of);
            const bool ok = whole == of && std::atol(of.c_str()) >= 0;
            sheetsReport.lines.push_back(program + " " + town + " " + std::to_string(lines) + ": " + command +
                                         " drew " + whole + " of " + of + " sheets whole" +
                                         (ok ? "" : "  <-- NOT WHOLE"));
            sheetsReport.failed |= judged && !ok;
            continue;
        }
        if (tag != "row") continue;
        Row r;
        std::string ms, rss, hwm, zooms, picture;
        std::getline(in, r.command, '\t');
        std::getline(in, ms, '\t');
        std::getline(in, rss, '\t');
        std::getline(in, hwm, '\t');
        std::getline(in, zooms, '\t');
        std::getline(in, picture);
        r.zooms = std::atol(zooms.c_str());
        r.pictureMs = std::atof(picture.c_str());
        r.ms = std::atof(ms.c_str());
        r.rssKb = std::atol(rss.c_str());
        r.hwmKb = std::atol(hwm.c_str());
        rows.push_back(r);
    }
    if (pclose(p) != 0) {
        std::fprintf(stderr, "warning: %s ended with an error\n", command.c_str());
        sheetsReport.failed |= judged;
    }
    if (!townKnown) {
        std::fprintf(stderr, "warning: %s knows no %s town: its figures are left out\n", program.c_str(), town.c_str());
        rows.clear();
    }
    if (knowsTown) *knowsTown = townKnown;
    return rows;
}

// The figures of each town, in the order run.
using TownFigures = std::vector<std::pair<std::string, Figures>>;

void PrintOne(const TownFigures& towns) {
    std::printf("%-5s %-16s %10s %10s %7s %10s %10s %7s %10s\n", "town", "command", "4096 ms", "32767 ms", "growth",
                "RSS MB", "peak MB", "zooms", "picture ms");
    for (const auto& [town, f] : towns)
        for (const Row& listed : f.at(kSmall)) {
            const Row* found = Find(f.at(kLarge), listed.command);
            const Row large = found ? *found : Row{listed.command};
            const Row* small = &listed;
            const double s = small ? small->ms : 0;
            std::printf("%-5s %-16s %10.1f %10.1f %7.1f %10.0f %10.0f %7ld %10.1f\n", town.c_str(),
                        large.command.c_str(), s, large.ms, s > 0 ? large.ms / s : 0.0, large.rssKb / 1024.0,
                        large.hwmKb / 1024.0, large.zooms, large.pictureMs);
        }
}

void PrintBoth(const TownFigures& refTowns, const TownFigures& towns) {
    std::printf("%-5s %-16s | %9s %9s %6s %9s | %9s %9s %6s %9s | %7s %6s %9s\n", "town", "command", "ref 4096",
                "ref 32767", "growth", "ref MB", "4096", "32767", "growth", "MB", "ratio", "zooms", "picture");
    std::printf("%-5s %-16s | %9s %9s %6s %9s | %9s %9s %6s %9s | %7s %6s %9s\n", "", "", "ms", "ms", "", "RSS/peak",
                "ms", "ms", "", "RSS/peak", "ref/new", "", "ms");
    for (std::size_t t = 0; t < towns.size(); ++t)
        for (const Row& listed : towns[t].second.at(kSmall)) {
            const std::string& town = towns[t].first;
            const Figures& after = towns[t].second;
            const Figures& before = refTowns[t].second;
            const Row* found = Find(after.at(kLarge), listed.command);
            const Row large = found ? *found : Row{listed.command};
            const Row* small = &listed;
            const Row* refLarge = Find(before.at(kLarge), large.command);
            const Row* refSmall = Find(before.at(kSmall), large.command);
            auto growth = [](const Row* s, const Row* l) { return s && l && s->ms > 0 ? l->ms / s->ms : 0.0; };
            auto mb = [](const Row* r) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.0f/%.0f", r ? r->rssKb / 1024.0 : 0, r ? r->hwmKb / 1024.0 : 0);
                return std::string(buf);
            };
            std::printf("%-5s %-16s | %9.1f %9.1f %6.1f %9s | %9.1f %9.1f %6.1f %9s | %7.2f %6ld %9.1f\n", town.c_str(),
                        large.command.c_str(), refSmall ? refSmall->ms : 0, refLarge ? refLarge->ms : 0,
                        growth(refSmall, refLarge), mb(refLarge).c_str(), small ? small->ms : 0, large.ms,
                        growth(small, &large), mb(&large).c_str(),
                        refLarge && large.ms > 0 ? refLarge->ms / large.ms : 0.0, large.zooms, large.pictureMs);
        }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto option = [&](const char* name) -> std::string {
        for (std::size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == name) return args[i + 1];
        return {};
    };
    const fs::path work = fs::temp_directory_path() / ("road_bench." + std::to_string(getpid()));
    if (const std::string lines = option("--lines"); !lines.empty()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        const std::string keep = option("--keep");
        const fs::path folder = keep.empty() ? work : fs::path(keep);
        // The configuration file falls back to the user's folder: keep it here.
        fs::create_directories(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        int qargc = 1;
        QApplication qt(qargc, argv);
        const bool zoomRedraw = std::find(args.begin(), args.end(), "--zoom-redraw") != args.end();
        // A hard bound as well, in case one command outgrows the machine.
        const rlimit space{8ul << 30, 8ul << 30};
        setrlimit(RLIMIT_AS, &space);
        const std::string town = option("--town").empty() ? "grid" : option("--town");
        if (town != "grid" && town != "tree") {
            std::fprintf(stderr, "--town: grid or tree, not %s\n", town.c_str());
            return 2;
        }
        std::printf("town\t%s\n", town.c_str());
        std::vector<SheetsWhole> sheets;
        RunRoad(town, std::atoi(lines.c_str()), folder, zoomRedraw, option("--through"), sheets);
        if (keep.empty()) fs::remove_all(folder);
        bool whole = true;
        for (const SheetsWhole& w : sheets) {
            std::printf("sheets\t%s\t%ld\t%ld\n", w.command.c_str(), w.whole, w.of);
            if (w.Whole()) continue;
            whole = false;
            std::fprintf(stderr, "FAILED: %s %s lines: %s\n", town.c_str(), lines.c_str(),
                         w.said.empty() ? (w.command + " said nothing of its sheets").c_str() : w.said.c_str());
        }
        return whole ? 0 : 1;
    }

    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string reference = option("--reference");
    const std::string through = option("--through");
    const int repeat = std::max(1, std::atoi(option("--repeat").c_str()));
    // Each command's best of the runs: the machine's other work only ever
    // adds time.
    auto best = [](std::vector<Row>& kept, const std::vector<Row>& run) {
        if (kept.empty()) {
            kept = run;
            return;
        }
        for (Row& k : kept)
            if (const Row* r = Find(run, k.command); r && r->ms < k.ms) {
                k.ms = r->ms;
                k.pictureMs = r->pictureMs;
            }
    };
    std::vector<std::string> kinds = {"grid", "tree"};
    if (const std::string town = option("--town"); !town.empty()) {
        if (town != "grid" && town != "tree") {
            std::fprintf(stderr, "--town: grid or tree, not %s\n", town.c_str());
            return 2;
        }
        kinds = {town};
    }
    TownFigures before, after;
    for (const std::string& town : kinds) {
        bool referenceKnows = true;
        // Rows of both sizes, if only empty ones from a reference left out.
        Figures& b = before.emplace_back(town, Figures{{kSmall, {}}, {kLarge, {}}}).second;
        Figures& a = after.emplace_back(town, Figures{}).second;
        for (int lines : {kSmall, kLarge})
            for (int k = 0; k < repeat; ++k) {
                const std::string leaf = town + "-" + std::to_string(lines);
                if (!reference.empty() && referenceKnows)
                    best(b[lines],
                         RunChild(reference, town, lines, work / ("ref-" + leaf), through, &referenceKnows, false));
                best(a[lines], RunChild(self, town, lines, work / ("new-" + leaf), through));
            }
    }
    std::printf(
        "The road through the panel's buttons on the street-grid town and the tree town (growth: 32,767 "
        "over 4,096 lines)\n");
    if (reference.empty())
        PrintOne(after);
    else
        PrintBoth(before, after);
    std::printf("saved drawings and profile DXF files in %s\n", work.c_str());
    for (const std::string& line : sheetsReport.lines) std::printf("%s\n", line.c_str());
    if (sheetsReport.failed) {
        std::fprintf(stderr, "FAILED: a road drew a sheet that is not whole, or ended with an error (see above)\n");
        return 1;
    }
    return 0;
}
