#include "model/get_data_loader.h"

#include <cmath>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/procedures/document_prologue.h"
#include "cad/procedures/selection_rule.h"
#include "cad/record_fields.h"
#include "common/counted.h"
#include "common/format.h"
#include "common/leading_number.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/command_helpers.h"
#include "model/design_since_load.h"
#include "model/inflow_blocks.h"
#include "model/network_line_name.h"
#include "model/outlet_blocks.h"
#include "model/package_inflows.h"
#include "model/project_marker.h"
#include "model/sheeting.h"
#include "model/xdata_formats.h"

namespace talvo::model {

namespace {

constexpr std::string_view kRunEditAndMatch = "Run Edit and Match on the drawing, then Get Data again.";

// Ends the load at an Esc poll: status "Ready", progress 0, percent empty.
struct Cancelled {};

// Links and addresses are line numbers: 32-bit in memory, whatever the
// drawing stores.
std::int32_t LineNumber(const cad::XDataView& g, int k, std::string_view what) {
    const double v = ItemNumber(g, k, what);
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        throw DataFormatError(std::string(what) + ": item " + std::to_string(k) + " is no line number");
    const auto whole = static_cast<std::int32_t>(v);   // stored line numbers are whole: nothing to round
    return whole == v ? whole : common::RoundToInt32(v);
}

// A line as a fault message names it: by its manhole names and where it
// lies, which the engineer finds in the plan (a handle they cannot).
std::string LineText(const cad::Entity& e) { return DrawnLineText(cad::Line(e)); }

// A fault whose message names its line already, once: the load adds no
// place to it.
struct LineFault : DataFormatError {
    LineFault(const std::string& what, const cad::Entity& line) : DataFormatError(what + " on " + LineText(line)) {}
};

// A group the entity must carry; the message is made only when it is missing.
template <class Group>
void RequireOn(const Group& g, const char* what, const cad::Entity& e) {
    if (g.Empty()) throw LineFault(std::string(what) + " missing", e);
}

// The groups a network line carries, found in one pass over its tags.
constexpr std::string_view kLineGroupApps[] = {kLinkApp, kPackageApp, kLineApp};

// The LINEs of the sewer layer in drawing order: the lines a load reads.
std::vector<cad::Entity> SewerLayerLines(cad::CadDoc& doc, const std::string& sewerLayer) {
    cad::SelectionSet set = cad::MakeSelectionSet(doc, "temp");
    set.Select(cad::SelectMode::All, {{0, "LINE"}, {8, sewerLayer}});
    return set.Entities();
}

bool AllPackages(const std::string& package) { return common::SameName(package, "ALL"); }

constexpr const char* kPackageData = "Package data (PACKAGE)";

// A line's package data, found among its tags; empty where it has none.
cad::XDataView PackageData(std::span<const cad::Tag> tags) {
    cad::XDataView g;
    cad::FindXData(tags, std::span(&kPackageApp, 1), std::span(&g, 1));
    return g;
}

// Whether a line carries `package` as its code, compared as text with case;
// a line without package data carries none.
bool AnyLineOfPackage(const std::vector<cad::Entity>& lines, const std::string& package) {
    std::vector<cad::Tag> scratch;
    std::string buffer;
    for (const cad::Entity& e : lines) {
        std::size_t count = 0;
        const cad::Tag* tags = e.record()->tags.Peek(scratch, count);
        const cad::XDataView g = PackageData(std::span(tags, count));
        if (!g.Empty() && g.Size() > 1 && ItemText(g, 1, kPackageData, buffer) == package) return true;
    }
    return false;
}

// Why a load of `lines` would replace the records with none; empty when a
// line would load.
std::string NothingToLoadText(const std::vector<cad::Entity>& lines, const LoadOptions& options) {
    if (lines.empty()) return "no line on layer \"" + options.sewerLayer + "\": nothing loaded";
    if (!AllPackages(options.package) && !AnyLineOfPackage(lines, options.package))
        return "no line of package " + options.package + ": nothing loaded";
    return {};
}

class Loader {
public:
    Loader(ProjectData& data, cad::CadApp& app, cad::CadDoc& doc, const LoadOptions& options,
           cad::Reporter& reporter, cad::EscPoll& esc, cad::Prompter& prompter, bool withLines = true)
        : d_(data), app_(app), doc_(doc), opt_(options), rep_(reporter), esc_(esc), prompter_(prompter),
          all_(AllPackages(options.package)), withLines_(withLines),
          designNotInDrawing_(options.designNotInDrawing || data.DesignNotInDrawing) {}

    LoadResult Run();

private:
    void Poll() {
        if (esc_.EscPressed()) throw Cancelled{};
    }
    // The progress report of line i of m. The bar and the percent panel
    // change only a hundred times a pass, so only those calls reach them.
    void Progress(std::int64_t i, std::int64_t m, bool barOnly = false) {
        const int value = m > 0 ? static_cast<int>(static_cast<double>(i) / static_cast<double>(m) * 100.0) : 0;
        if (value == lastProgress_) return;
        lastProgress_ = value;
        if (barOnly) rep_.SetProgress(value);
        else rep_.ReportProgress(i, m);
    }
    // Leaves the records as a stopped load leaves them: no design, so that
    // the result commands refuse, and after a stop in the lines pass no
    // line. Returns the rest of its closing log line: `why` (the box's
    // text; none for Esc), what the records hold now and what to run.
    std::string EndStopped(const std::string& why = {});
    void LoadDiaTable();
    void LoadSettings();
    void ApplyInflowBlocks();
    void LoadCanalTable();
    void LoadLines();
    void FinishLinks();
    // The tags of a line, split into scratch when it is still as read: a
    // record split for good would cost an array of its own, fresh memory
    // each, and nothing after the load asks for them. Valid until the next call.
    std::span<const cad::Tag> TagsOf(const cad::Entity& e) {
        std::size_t count = 0;
        const cad::Tag* tags = e.record()->tags.Peek(tagScratch_, count);
        return {tags, count};
    }

    ProjectData& d_;
    cad::CadApp& app_;
    cad::CadDoc& doc_;
    const LoadOptions& opt_;
    cad::Reporter& rep_;
    cad::EscPoll& esc_;
    cad::Prompter& prompter_;
    const bool all_;
    // False: the tables and the settings only, the line records left as they are.
    const bool withLines_;
    // The records held a design Set Data had not written when the command
    // began (the load's own reset of the lines clears the mark).
    const bool designNotInDrawing_;
    LoadResult result_;
    std::vector<cad::Entity> lines_;   // the sewer layer's lines, selected once
    std::int32_t toLoad_ = -1;         // n, once the line records are replaced; -1 before
    int lastProgress_ = -1;
    // The line being read, so that a value the records cannot take is
    // reported on the line it stands on.
    cad::Entity readingLine_;

    // Raw link data of each loaded line (addresses), translated to record
    // numbers once the walk is over: a link may name a line further on.
    struct RawLinks { std::int32_t down, up, up2, up3; };
    std::vector<RawLinks> rawLinks_;
    std::vector<std::int32_t> recordOfAddress_;   // 0 = not loaded
    // The inflow block that gives a line its start depth, by the line's handle.
    std::unordered_map<std::uint64_t, InflowStart> inflowStarts_;
    std::vector<cad::Tag> tagScratch_;
};

LoadResult Loader::Run() {
    try {
        esc_.Open();
        cad::BeginDocumentCommand(app_, doc_, rep_);
        if (IsRelease14(app_.Version())) {
            prompter_.Message(kRelease14Message);
            result_.outcome = LoadOutcome::Release14;
            result_.message = std::string(kRelease14Message);
            return result_;
        }
        // Nothing the load does before it reads the lines adds or removes one.
        if (withLines_) lines_ = SewerLayerLines(doc_, opt_.sewerLayer);
        const std::string nothing = withLines_ ? NothingToLoadText(lines_, opt_) : std::string();
        if (!nothing.empty()) {
            result_.outcome = LoadOutcome::NothingToLoad;
            result_.message = nothing;
            prompter_.Message(nothing);
            rep_.LogMessage(opt_.command + " stopped: " + nothing);
            return result_;
        }
        doc_.ZoomExtents();
        LoadDiaTable();
        LoadSettings();
        if (withLines_) ApplyInflowBlocks();
        LoadCanalTable();
        if (!withLines_) {
            rep_.SetProgress(0);
            return result_;
        }
        LoadLines();
    } catch (const Cancelled&) {
        rep_.ShowCancelled();
        result_.outcome = LoadOutcome::Cancelled;
        rep_.LogMessage(CancelText(opt_.command, "in its load: " + EndStopped()));
        return result_;
    } catch (const std::exception& e) {
        if (result_.outcome != LoadOutcome::MatchError) {
            result_.outcome = LoadOutcome::Fault;
            result_.message = e.what();
            // A reader's fault is about the line being read; one that names
            // its line says so itself.
            if (readingLine_) {
                if (dynamic_cast<const common::OverflowError*>(&e))
                    result_.message = "A coordinate of " + LineText(readingLine_) +
                                      " is beyond the range of a single-precision number";
                else if (dynamic_cast<const DataFormatError*>(&e) && !dynamic_cast<const LineFault*>(&e))
                    result_.message += " on " + LineText(readingLine_);
            }
        }
        prompter_.Message(result_.message);
        rep_.LogMessage(opt_.command + " stopped: " + EndStopped(result_.message));
        return result_;
    }
    rep_.SetProgress(0);
    for (const PackageInflow& inflow : InflowsFromOtherPackages(d_)) rep_.LogMessage(PackageInflowText(d_, inflow));
    result_.buttons.Solve = all_;
    result_.buttons.TextWindow = all_;
    result_.buttons.Sewer = true;
    result_.buttons.Latral = true;
    result_.buttons.Qsolve = true;
    rep_.LogMessage("Get data...");
    return result_;
}

std::string Loader::EndStopped(const std::string& why) {
    // What the box said, without the advice it ends with: the line gives
    // the advice last, as a clause ("run Edit and Match ... again").
    std::string said = why;
    std::string advice = "run " + opt_.command + " again";
    if (said.ends_with(kRunEditAndMatch)) {
        said.resize(said.size() - kRunEditAndMatch.size());
        advice = "r" + std::string(kRunEditAndMatch.substr(1, kRunEditAndMatch.size() - 2));
    }
    while (!said.empty() && (said.back() == ' ' || said.back() == '.')) said.pop_back();
    const std::string start = said.empty() ? std::string() : said + ": ";
    // A load of the tables and settings alone leaves the lines and their
    // design as they were.
    const std::string noWindow =
        opt_.windowAfter.empty() ? std::string() : "; no " + opt_.windowAfter + " window was opened";
    if (!withLines_) return start + "the line records are as they were" + noWindow + ": " + advice;
    // Part of a network would design as if whole, without the lines above
    // it: a stop in the lines pass drops the lines read, as a load that
    // found none. One before it keeps the lines loaded before, without the
    // design and without the sheets divided from it, as a whole load leaves
    // them: no window shows or edits a design that is gone.
    if (toLoad_ >= 0) {
        d_.AllocateLines(0, 0);
    } else {
        DropDesign(d_);
        DropSheets(d_);
    }
    const std::int32_t held = d_.LineCount;
    std::string records = held <= 0 ? std::string("the records hold no lines")
                                    : "the records keep the " + common::Counted(held, "line", "lines") +
                                          " loaded before, without a design";
    if (designNotInDrawing_) {
        records += "; the design made since the last Set Data is gone";
        if (advice.ends_with(" again")) advice += ", then Solve";
    }
    return start + records + noWindow + ": " + advice;
}

void Loader::LoadDiaTable() {
    rep_.LogMessage("Get diameter data");
    DiaTable table;
    std::int32_t count = 0;
    if (!ReadDiaTable(doc_, d_, table, count, MissingRowData::Fail, [this] { return esc_.EscPressed(); }))
        throw Cancelled{};
    d_.DiaTable = table;
    d_.DiaCount = count;
    rep_.LogMessage("Get diameter data");
}

void Loader::LoadSettings() {
    rep_.SetStatus("Get Criteria ");
    rep_.LogMessage("Get Criteria ");
    std::optional<int> index;
    const MarkerRead read = ReadProjectMarker(d_, doc_, index, [this] { return esc_.EscPressed(); });
    if (read == MarkerRead::Cancelled) throw Cancelled{};
    if (read == MarkerRead::Read) {
        d_.CriteriaDrawing = DrawingOfRecords(doc_);
        d_.CriteriaDrawingName = doc_.Name();
    }
    result_.diaSelectIndex = index;
}

// Every block is read before any is written: a block the load cannot read
// leaves the drawing as it was. A block whose line already holds its values
// changes nothing, and one where no line starts (an outfall) stays where it
// is; so does an outfall block Set Data drew where a line starts now, which
// the log names.
void Loader::ApplyInflowBlocks() {
    struct Given {
        cad::Line line;
        cad::XDataList held, group;
        std::vector<cad::BlockReference> blocks;
        std::vector<std::string> said;   // what the blocks could not give
        std::string notTaken;            // a start depth the design does not take
    };
    std::vector<Given> given;
    std::unordered_map<std::uint64_t, std::size_t> givenOf;   // by line handle
    std::vector<OutfallAtLineStart> outfalls;
    for (const InflowBlock& found : FindInflowBlocks(doc_, &outfalls)) {
        const auto [at, first] = givenOf.emplace(found.line.Handle(), given.size());
        if (first) {
            cad::XDataList g = found.line.GetXData(kLineApp);
            if (g.Empty())
                throw DataFormatError("The line from " + PlanPointText(found.line.StartPoint()) + " to " +
                                      PlanPointText(found.line.EndPoint()) +
                                      " at an inflow block has no line data (talvo). " + std::string(kRunEditAndMatch));
            given.push_back({found.line, g, g, {}, {}, {}});
        }
        Given& same = given[at->second];
        try {
            const double groundUp = found.line.StartPoint().z;
            const InflowBlockRead read = ApplyInflowBlock(found.block, groundUp, same.group);
            if (std::string text = InflowNoNumberText(same.group, read); !text.empty())
                same.said.push_back(std::move(text));
            same.notTaken = InflowStartDepthNotTakenText(same.group, read, groundUp);
            if (read.startDepth) inflowStarts_[found.line.Handle()] = {0, read.inv, *read.startDepth};
        } catch (const DataFormatError& e) {
            throw LineFault(e.what(), found.line);
        }
        same.blocks.push_back(found.block);
    }
    for (const OutfallAtLineStart& o : outfalls) rep_.LogMessage(OutfallAtLineStartText(o));
    for (Given& g : given) {
        for (cad::BlockReference& block : g.blocks) {
            if (common::SameName(block.Layer(), kInflowLayer)) continue;
            if (!doc_.Layers().Has(kInflowLayer)) doc_.Layers().Add(kInflowLayer);
            block.SetLayer(kInflowLayer);
        }
        for (const std::string& text : g.said) rep_.LogMessage(text);
        if (g.group.codes != g.held.codes || g.group.values != g.held.values) {
            g.line.SetXData(g.group);
            if (const std::string text = InflowReplacedText(g.held, g.group); !text.empty()) rep_.LogMessage(text);
        }
        if (!g.notTaken.empty()) rep_.LogMessage(g.notTaken);
    }
}

void Loader::LoadCanalTable() {
    CanalTable table;
    std::int32_t count = 0;
    if (!ReadCanalTable(doc_, d_, table, count, MissingRowData::Fail, true, [this] { return esc_.EscPressed(); }))
        throw Cancelled{};
    d_.CanalTable = table;
    d_.CanalCount = count;
}

void Loader::LoadLines() {
    d_.LineCount = 0;
    const std::vector<cad::Entity>& lines = lines_;
    const auto m = static_cast<std::int32_t>(lines.size());
    result_.selected = m;

    std::int32_t n = m;
    if (!all_) {
        n = 0;
        std::string buffer;
        for (std::int32_t i = 1; i <= m; ++i) {
            const cad::Entity& e = lines[static_cast<std::size_t>(i - 1)];
            const cad::XDataView g = PackageData(TagsOf(e));
            RequireOn(g, kPackageData, e);
            if (ItemText(g, 1, kPackageData, buffer) == opt_.package) ++n;
            Progress(i, m, true);
        }
    }
    rep_.SetStatus("Get Sewer data");
    rep_.LogMessage("Get sewer data " + std::to_string(m) + " Line");

    d_.AllocateLines(n, m);
    toLoad_ = n;
    if (!all_) d_.LoadedPackage = opt_.package;
    rep_.SetProgress(0);
    lastProgress_ = -1;
    rawLinks_.assign(static_cast<std::size_t>(n) + 1, RawLinks{});
    recordOfAddress_.assign(static_cast<std::size_t>(m) + 1, 0);
    std::int32_t k = 0;
    std::string buffer;   // a package stored as a number, formatted

    for (std::int32_t i = 1; i <= m; ++i) {
        const cad::Entity& e = lines[static_cast<std::size_t>(i - 1)];
        readingLine_ = e;
        Poll();
        Progress(i, m);

        const std::span<const cad::Tag> tags = TagsOf(e);
        cad::XDataView groups[3];
        cad::FindXData(tags, kLineGroupApps, groups);
        const cad::XDataView& links = groups[0];
        const std::int32_t address = links.Empty() ? 0 : LineNumber(links, 1, "Link data (DOR)");
        if (address != i) {
            // Say which line, and what puts it right.
            result_.outcome = LoadOutcome::MatchError;
            result_.message = "Match error: line " + std::to_string(i) + " of the sewer layer, " + LineText(e) + ", " +
                              (links.Empty() ? std::string("has no link data")
                                             : "carries the address " + std::to_string(address)) +
                              ". " + std::string(kRunEditAndMatch);
            throw DataFormatError(result_.message);
        }
        RawLinks raw{LineNumber(links, 2, "Link data (DOR)"), LineNumber(links, 3, "Link data (DOR)"),
                     LineNumber(links, 4, "Link data (DOR)"), LineNumber(links, 5, "Link data (DOR)")};
        for (std::int32_t target : {raw.down, raw.up, raw.up2, raw.up3})
            if (target < 0 || target > m)
                throw LineFault("Link data (DOR) names line " + std::to_string(target) +
                                    " where the sewer layer holds " + common::Counted(m, "line", "lines"),
                                e);
        const std::int32_t branch = LineNumber(links, 7, "Link data (DOR)");

        Poll();
        Progress(i, m);

        const cad::XDataView& pkg = groups[1];
        const std::string_view package = pkg.Empty() ? std::string_view() : ItemText(pkg, 1, kPackageData, buffer);
        const cad::Line line(e);   // a LINE, or the load ends as reading it would
        const cad::Point3 p1 = cad::FieldPoint(tags, 10).value_or(cad::Point3{});
        const cad::Point3 p2 = cad::FieldPoint(tags, 11).value_or(cad::Point3{});
        const bool loaded = all_ || package == opt_.package;

        // The record is read whole before it counts as loaded.
        SewerLine rec;
        const cad::XDataView& g = groups[2];
        RequireOn(g, "Line data (talvo)", e);
        ReadLineXData(g, rec, !loaded);
        rec.GrUp = common::ToSingle(p1.z);
        rec.GrDown = common::ToSingle(p2.z);
        rec.Len = common::ToSingle(
            common::RoundHalfEven(common::CalcPlanDistance({p1.x, p1.y, p1.z}, {p2.x, p2.y, p2.z})));
        rec.InvDown = InvDownAlongSlope(rec);
        rec.Status = common::ToUpper(rec.Status.View());
        if (rec.Status.View().find('E') == std::string_view::npos && (rec.Slope > 0.6f || rec.Slope < 0)) rec.Slope = 0;
        rec.X1 = common::ToSingle(common::RoundHalfEven(p1.x));
        rec.Y1 = common::ToSingle(common::RoundHalfEven(p1.y));
        rec.X2 = common::ToSingle(common::RoundHalfEven(p2.x));
        rec.Y2 = common::ToSingle(common::RoundHalfEven(p2.y));

        if (loaded) {
            if (!pkg.Empty()) {
                const double code = common::ReadLeadingNumber(common::Trim(package));
                if (!(code >= -32768.5 && code < 32767.5))
                    throw LineFault("Package data (PACKAGE): \"" + std::string(package) +
                                        "\" is out of the range of a package code",
                                    e);
                rec.Package = common::RoundToInt16(code);
            }
            const std::int32_t r = ++d_.LineCount;
            d_.SewerLines[static_cast<std::size_t>(r)] = rec;
            d_.LineEntities[static_cast<std::size_t>(r)] = e.Handle();
            for (const cad::Point3& p : {p1, p2}) {
                if (d_.BasePoint[0] < p.x) d_.BasePoint[0] = p.x;
                if (d_.BasePoint[1] < p.y) d_.BasePoint[1] = p.y;
            }
            rawLinks_[static_cast<std::size_t>(r)] = raw;
            recordOfAddress_[static_cast<std::size_t>(i)] = r;
            d_.LineLinks[static_cast<std::size_t>(r)].OutUp1 = branch;
        } else {
            if (k >= m - n) throw DataFormatError("The package data changed while the lines were read");
            ++k;
            // Outside lines keep area, C, drop, inlet time and package at 0.
            rec.AreaSub = rec.C = rec.Drop = rec.InletTime = 0;
            d_.OutsideLines[static_cast<std::size_t>(k)] = rec;
            d_.OutsidePackages[static_cast<std::size_t>(k)] = package;
            d_.LineEntities[static_cast<std::size_t>(n + k)] = e.Handle();
        }
    }
    readingLine_ = {};
    FinishLinks();
    d_.OutletBlocks = ReadOutletBlocks(doc_);
    for (std::int32_t r = 1; r <= d_.LineCount && !inflowStarts_.empty(); ++r)
        if (const auto it = inflowStarts_.find(d_.LineEntities[static_cast<std::size_t>(r)]); it != inflowStarts_.end()) {
            d_.InflowStarts.push_back(it->second);
            d_.InflowStarts.back().line = r;
        }
}

// Link addresses become record numbers; a link to a line not loaded (of
// another package, or not reached before the load ended) reads 0.
void Loader::FinishLinks() {
    const std::int32_t count = std::min<std::int32_t>(d_.LineCount, static_cast<std::int32_t>(rawLinks_.size()) - 1);
    auto record = [&](std::int32_t address) {
        if (address <= 0 || static_cast<std::size_t>(address) >= recordOfAddress_.size()) return 0;
        return recordOfAddress_[static_cast<std::size_t>(address)];
    };
    for (std::int32_t r = 1; r <= count; ++r) {
        const RawLinks& raw = rawLinks_[static_cast<std::size_t>(r)];
        LineLink& link = d_.LineLinks[static_cast<std::size_t>(r)];
        link.Down = record(raw.down);
        link.Up = record(raw.up);
        link.Up2 = record(raw.up2);
        link.Up3 = record(raw.up3);
    }
    rawLinks_.clear();
}

// The settings and base point the marker carries; throws DataFormatError
// (or the number conversions' errors) when it lacks a group or an item.
void ReadMarkerData(const cad::Entity& e, ProjectData& data, std::optional<int>& diaSelectIndex) {
    const cad::Text text(e);
    ProjectSettings s = data.Settings;
    const cad::Point3 at = text.InsertionPoint();
    // A missing group fails at its first item, with the message of Item().
    const cad::XDataList criteria = e.GetXData("Criteria");
    s.InletTime = ItemNumber(criteria, 1, "Project data (Criteria)");
    s.AreaCoef = ItemNumber(criteria, 2, "Project data (Criteria)");
    s.CValue = ItemNumber(criteria, 3, "Project data (Criteria)");

    auto rain = [&](std::string_view app, RainData& r) {
        const std::string what = "Project data (" + std::string(app) + ")";
        const cad::XDataList g = e.GetXData(app);
        double* fields[] = {&r.ReturnPeriod, &r.MinTc, &r.A1, &r.B1, &r.C1, &r.IntTc, &r.A2, &r.B2, &r.C2};
        for (int k = 1; k <= 9; ++k) *fields[k - 1] = ItemNumber(g, k, what);
    };
    rain("talvo", s.Rain1);
    rain("talvo2", s.Rain2);

    auto curve = [&](std::string_view app, IntensityCurve& c) {
        const std::string what = "Project data (" + std::string(app) + ")";
        const cad::XDataList g = e.GetXData(app);
        s.IntensityFormula = common::RoundToInt16(ItemNumber(g, 1, what));
        double* fields[] = {&c.T1, &c.I1, &c.T2, &c.I2, &c.T3, &c.I3};
        for (int k = 2; k <= 7; ++k) *fields[k - 2] = ItemNumber(g, k, what);
    };
    curve("curve1", s.Curve1);
    curve("curve2", s.Curve2);

    const cad::XDataList title = e.GetXData("Title");
    for (int t = 1; t <= 7; ++t) s.Titles[static_cast<std::size_t>(t)] = ItemText(Item(title, t, "Project data (Title)"));
    s.DiaSelect = ItemNumber(title, 10, "Project data (Title)");
    if (!(s.DiaSelect >= 0 && s.DiaSelect <= 5))
        throw DataFormatError("Project data (Title): the diameter selection " + common::FormatNumber(s.DiaSelect, 0) +
                              " lies outside 0 to 5");

    const cad::XDataList sheet = e.GetXData("Sheetindex");
    if (!sheet.Empty()) {
        float* fields[] = {&s.SheetBaseX, &s.SheetBaseY, &s.SheetLength, &s.SheetHeight,
                           &s.GridSpace, &s.SheetRows, &s.SheetCols};
        for (int k = 1; k <= 7; ++k)
            *fields[k - 1] = common::ToSingle(ItemNumber(sheet, k, "Project data (Sheetindex)"));
    }

    data.Settings = s;
    data.BasePoint[0] = at.x;
    data.BasePoint[1] = at.y;
    diaSelectIndex = static_cast<int>(std::lround(s.DiaSelect)) - 1;
}

}  // namespace

MarkerRead ReadProjectMarker(ProjectData& data, cad::CadDoc& doc, std::optional<int>& diaSelectIndex,
                             const EscCheck& esc) {
    const cad::Entity marker = FindProjectMarker(doc);
    if (esc && esc()) return MarkerRead::Cancelled;
    if (!marker) return MarkerRead::NoMarker;
    try {
        ReadMarkerData(marker, data, diaSelectIndex);
    } catch (const std::exception& e) {
        // The engineer is told which text holds the data that cannot be read.
        throw DataFormatError(std::string(e.what()) + " on " + ProjectMarkerName(marker));
    }
    return MarkerRead::Read;
}

LoadResult LoadProjectSettings(ProjectData& data, cad::CadApp& app, cad::CadDoc& doc, cad::Reporter& reporter,
                               cad::EscPoll& esc, cad::Prompter& prompter) {
    LoadOptions options;
    options.command = "Project";
    options.windowAfter = "project";
    return Loader(data, app, doc, options, reporter, esc, prompter, false).Run();
}

std::string NothingToLoad(cad::CadDoc& doc, const LoadOptions& options) {
    return NothingToLoadText(SewerLayerLines(doc, options.sewerLayer), options);
}

std::string DrawingOfRecords(const cad::CadDoc& doc) {
    return doc.FullName().empty() ? doc.Name() : doc.FullName().string();
}

LoadResult LoadProjectData(ProjectData& data, cad::CadApp& app, cad::CadDoc& doc, const LoadOptions& options,
                           cad::Reporter& reporter, cad::EscPoll& esc, cad::Prompter& prompter) {
    return Loader(data, app, doc, options, reporter, esc, prompter).Run();
}

}  // namespace talvo::model
