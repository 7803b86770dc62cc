#include "excel/exchange.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "cad/entities/line.h"
#include "common/counted.h"
#include "common/format.h"
#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/record_value.h"
#include "common/rounding.h"
#include "common/text.h"
#include "engine/commands.h"
#include "engine/drawing_error_marks.h"
#include "engine/option_code.h"
#include "engine/solve_network.h"
#include "excel/asbuilt_data.h"
#include "excel/import_sheet.h"
#include "excel/kept_joins.h"
#include "excel/record_fields.h"
#include "excel/row_checks.h"
#include "excel/row_match.h"
#include "excel/sheet_notes.h"
#include "excel/unusable_rows.h"
#include "excel/xlsx_reader.h"
#include "model/command_helpers.h"
#include "model/imported_lines.h"
#include "model/xdata_formats.h"

namespace talvo::excel {

namespace {

constexpr const char* kNoSheet = "Active Excel Sheet not open";
// The command as its stops are said.
constexpr const char* kCommand = "Import & Syncronize";

// Shows a refusal: the message box, and a log line so that the log never
// reads as if the run had gone through. The read's progress is cleared
// before the box shows.
ExchangeResult Refuse(ExcelContext& ctx, const std::string& message) {
    ctx.reporter.ClearProgress();
    ctx.reporter.LogMessage("Import Xls: nothing changed");
    ctx.prompter.Message(message);
    return {};
}

// A refusal that names what in the sheet stopped it: the same text in the
// message box and in the log.
ExchangeResult RefuseNaming(ExcelContext& ctx, const std::string& message) {
    ctx.reporter.ClearProgress();
    ctx.reporter.LogMessage("Import Xls: " + message);
    ctx.prompter.Message(message);
    return {};
}

// The rows an import cannot place, and what would place them.
std::string UnplacedRowsMessage(const std::vector<std::string>& groups, const FieldColumns& columns) {
    std::string message;
    for (const std::string& g : groups) message += (message.empty() ? "" : "; ") + g;
    const std::string notTaken = CoordinatesNotTaken(columns);
    return message + ": nothing imported. The import joins its lines by their end points: " +
           (notTaken.empty()
                ? std::string("give these rows their coordinates")
                : "take " + notTaken + " from their columns (tick their boxes and give their column numbers)") +
           ".";
}

// What the check pass of an import needs from the drawing and the project
// window before it can design the sheet's lines, and where to get it;
// empty when the records hold it.
std::string MissingForTheCheck(const model::ProjectData& d) {
    if (d.DiaCount <= 0)
        return "The diameter table holds no rows, and the check of the imported lines takes their sizes from it: "
               "press Diameter to load the drawing's table, then import again. Nothing imported.";
    if (const std::string fault = engine::CriteriaFault(d.Settings); !fault.empty())
        return "Error in criteria: " + fault + ": type the criteria in the project window (Project, \"Basic "
               "Criteria\"), then import again. Nothing imported.";
    return {};
}

// Progress of a pass over n items, shown only when the whole percent moves.
class Progress {
public:
    Progress(cad::Reporter& r, std::int64_t n) : r_(r), n_(n) {}
    void At(std::int64_t i, const std::optional<std::string>& percentText = std::nullopt) {
        const int p = n_ > 0 ? static_cast<int>(std::trunc(100.0 * static_cast<double>(i) / static_cast<double>(n_))) : 0;
        if (p == shown_) return;
        shown_ = p;
        r_.SetProgress(p);
        if (percentText) r_.SetPercentText(*percentText);
    }

private:
    cad::Reporter& r_;
    std::int64_t n_;
    int shown_ = -1;
};

// Project settings of a project that starts from a sheet.
void FreshProjectDefaults(model::ProjectData& d) {
    model::ProjectSettings& s = d.Settings;
    s.DiaSelect = 3;
    s.MinHD = 0.3;
    for (std::size_t k = 1; k <= 5; ++k) s.DepthFactors[k] = 1;
    s.WaterFactor = 1;
    s.Connect1 = 100;
    s.Connect2 = 100;
    s.NVariable = "N";
    s.Population1 = 1;
    s.Population2 = 1;
    s.MhWaterFactor = 1;
    s.ProjectName = "UNNAME";
}

// The drawing line of loaded line j, when it is still the line the record
// was loaded from: a model space LINE whose ends lie where the record says
// (the loader rounds them to whole numbers).
cad::Entity LoadedLine(cad::CadDoc& doc, const model::ProjectData& d, std::int32_t j) {
    if (j < 1 || static_cast<std::size_t>(j) >= d.LineEntities.size()) return {};
    const cad::Entity e = doc.HandleToObject(d.LineEntities[static_cast<std::size_t>(j)]);
    if (!e || e.Type() != "LINE" || e.Erased() || e.InPaperSpace()) return {};
    const cad::Line line(e);
    const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(j)];
    const auto near = [](double a, float b) { return std::fabs(a - static_cast<double>(b)) <= 1; };
    if (!near(line.StartPoint().x, s.X1) || !near(line.StartPoint().y, s.Y1) || !near(line.EndPoint().x, s.X2) ||
        !near(line.EndPoint().y, s.Y2))
        return {};
    return e;
}

// Which ends of its line a row gives a point, in either coordinate.
std::uint8_t EndsGiven(const ImportRow& row, const FieldColumns& columns) {
    const auto gives = [&](int k) { return FromColumn(columns, k) && row.Given(k); };
    return static_cast<std::uint8_t>((gives(kX1) || gives(kY1) ? KeptJoins::kStartGiven : 0) |
                                     (gives(kX2) || gives(kY2) ? KeptJoins::kEndGiven : 0));
}

MatchKey KeyOf(ExchangeMode mode) {
    switch (mode) {
    case ExchangeMode::FromTo: return MatchKey::FromTo;
    case ExchangeMode::X1Y1: return MatchKey::X1Y1;
    case ExchangeMode::X1Y1X2Y2: return MatchKey::X1Y1X2Y2;
    default: return MatchKey::From;
    }
}

// A size, slope or level a row gave a record, compared after the check pass.
struct GivenValue {
    std::int32_t line = 0;
    std::int32_t sheetRow = 0;
    int field = kDia;
    float value = 0;
};

// The size, slope and levels row `row` gives line j, where the row holds
// them.
void NoteGivenValues(std::vector<GivenValue>& given, std::int32_t j, const ImportRow& row,
                     const FieldColumns& columns) {
    for (const int k : {kDia, kSlope, kInvUp, kInvDown}) {
        const auto f = static_cast<std::size_t>(k);
        if (!columns.taken[f] || columns.column[f] < 1 || !row.Given(k)) continue;
        const float value = common::ToSingle(row.value[f]);
        // A level may lie below the datum; 0 gives none.
        const bool level = k == kInvUp || k == kInvDown;
        if (level ? value != 0 : value > 0) given.push_back({j, row.sheetRow, k, value});
    }
}

const model::DiaRow* TableRow(const model::ProjectData& d, float dia) {
    for (std::int32_t r = 1; r <= std::min(d.DiaCount, model::kMaxTableRows); ++r)
        if (d.DiaTable[static_cast<std::size_t>(r)].Dia == dia) return &d.DiaTable[static_cast<std::size_t>(r)];
    return nullptr;
}

// Why the check pass left a line's size other than its row gave.
std::string SizeChange(const model::ProjectData& d, float given) {
    return TableRow(d, given) ? "the check chose the size for the line's flow"
                              : common::PlainForm(given, common::Precision::Single) +
                                    " is not a size of the diameter table";
}

// Why the check pass left a line's slope other than its row gave.
std::string SlopeChange(const model::ProjectData& d, const model::SewerLine& s, float given) {
    if (engine::HasOption(s, 'F')) return "the line is coded \"F\": it takes the slope that carries its flow full";
    const model::DiaRow* row = engine::IsCanal(s) ? nullptr : TableRow(d, s.Dia);
    if (row && s.Slope == row->MinSlope && given < row->MinSlope)
        return "below the minimum slope of size " + common::PlainForm(s.Dia, common::Precision::Single) +
               " in the diameter table";
    return "the check chose the slope for the line's size and flow";
}

// Why the check pass left a line's level other than its row gave: it
// places the levels of every line but an existing one, whose downstream
// invert follows its upstream invert and slope. A level given is as-built
// data, which keeps the upstream invert.
std::string LevelChange(const model::SewerLine& s, const GivenValue& g, bool asBuilt) {
    const auto [was, now] = common::DistinctFixedForms(g.value, g.field == kInvUp ? s.InvUp : s.InvDown, 2);
    const std::string head = std::string(g.field == kInvUp ? "Upstream" : "Downstream") + " invert of line " +
                             LineName(s) + " (row " + std::to_string(g.sheetRow) + ") changed by the check from " +
                             was + " to " + now + ": ";
    if (engine::HasOption(s, 'E'))
        return head + "the downstream invert of an existing line is its upstream invert less its length times its slope";
    return head + "the check places the levels of every line not coded \"E\"" +
           (asBuilt && g.field == kInvUp ? "; its as-built data keeps " + was : "") +
           " (code the line \"E\" to keep its upstream invert)";
}

// An engineer's size, slope or level never goes silently: every line whose
// size, slope or level the check pass changed from the one its row gave (at
// the record's precision) is named, with the reason.
void ReportChangedValues(ExcelContext& ctx, const std::vector<GivenValue>& given, bool asBuilt) {
    const model::ProjectData& d = ctx.data;
    for (const GivenValue& g : given) {
        if (!d.IsLine(g.line)) continue;
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(g.line)];
        if (g.field == kInvUp || g.field == kInvDown) {
            if (!common::SameDistance(g.field == kInvUp ? s.InvUp : s.InvDown, g.value))
                ctx.reporter.LogMessage(LevelChange(s, g, asBuilt));
            continue;
        }
        const bool size = g.field == kDia;
        const float now = size ? s.Dia : s.Slope;
        if (common::SameRecordValue(now, g.value)) continue;
        const auto [was, nowText] = common::DistinctPlainForms(g.value, now);
        ctx.reporter.LogMessage(std::string(size ? "Size" : "Slope") + " of line " + LineName(s) + " (row " +
                                std::to_string(g.sheetRow) + ") changed by the check from " + was + " to " + nowText +
                                ": " +
                                (size ? SizeChange(d, g.value) : SlopeChange(d, s, g.value)) +
                                (asBuilt ? "; its as-built data keeps " + was : std::string()) +
                                (size ? " (code the line \"E\" to keep its size)" : ""));
    }
}

// A line's design as the check pass may change it.
struct LineDesign {
    float dia = 0, slope = 0, invUp = 0, invDown = 0;
};

std::vector<LineDesign> DesignsOf(const model::ProjectData& d) {
    std::vector<LineDesign> designs(static_cast<std::size_t>(std::max(d.LineCount, 0)) + 1);
    for (std::int32_t j = 1; j <= d.LineCount; ++j) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(j)];
        designs[static_cast<std::size_t>(j)] = {s.Dia, s.Slope, s.InvUp, s.InvDown};
    }
    return designs;
}

// What the check changed on a line: "size 300 to 350, upstream invert
// 101.23 to 101.10"; a value equal at the record's precision is no change;
// levels shown to the centimetre, or further where that reads alike.
std::string DesignChanges(const LineDesign& was, const model::SewerLine& s) {
    std::string text;
    const auto add = [&](const char* what, float from, float to, bool level) {
        if (level ? common::SameDistance(from, to) : common::SameRecordValue(from, to)) return;
        const auto [a, b] = level ? common::DistinctFixedForms(from, to, 2) : common::DistinctPlainForms(from, to);
        text += (text.empty() ? "" : ", ") + std::string(what) + " " + a + " to " + b;
    };
    add("size", was.dia, s.Dia, false);
    add("slope", was.slope, s.Slope, false);
    add("upstream invert", was.invUp, s.InvUp, true);
    add("downstream invert", was.invDown, s.InvDown, true);
    return text;
}

// A check that stopped leaves the records with the values the sheet gave
// and whatever it changed before it stopped, but no design: every line it
// changed is named. Returns what the records keep, and that a Solve or
// Qsolve must design them before any result is shown or written.
std::string StoppedCheckRecords(ExcelContext& ctx, const std::vector<LineDesign>& before, std::int32_t taken) {
    const model::ProjectData& d = ctx.data;
    LogList moved;
    const auto count = std::min<std::int32_t>(d.LineCount, static_cast<std::int32_t>(before.size()) - 1);
    for (std::int32_t j = 1; j <= count; ++j) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(j)];
        const std::string changes = DesignChanges(before[static_cast<std::size_t>(j)], s);
        if (!changes.empty()) moved.Add("  line " + LineName(s) + ": " + changes);
    }
    moved.Log(ctx.reporter,
              "Syncronize: the check changed " + common::Counted(moved.Count(), "line", "lines") +
                  " before it stopped:");
    std::string kept;
    if (taken > 0) kept = "the " + common::Counted(taken, "value", "values") + " the sheet gave";
    if (moved.Count() > 0)
        kept += (kept.empty() ? "" : " and ") + std::string("what the check changed on ") +
                common::Counted(moved.Count(), "line", "lines");
    return "the records hold " + (kept.empty() ? std::string() : kept + " but ") +
           "no design: Solve or Qsolve must run before Set Data, Output or Out To file; Get Data loads the "
           "drawing's design again";
}

// What an import whose check stopped leaves: its lines, without a design.
std::string StoppedImportRecords(const model::ProjectData& d) {
    return "the records hold the " + common::Counted(d.LineCount, "line", "lines") +
           " imported, without a design: Solve or Qsolve must run before Output or Out To file";
}

}  // namespace

void ForceKeyFields(ExchangeMode mode, ColumnMap& columns) {
    auto force = [&](std::initializer_list<int> fields) {
        for (int k : fields) columns.taken[static_cast<std::size_t>(k)] = true;
    };
    switch (mode) {
    case ExchangeMode::Import: break;
    case ExchangeMode::From: force({kFrom}); break;
    case ExchangeMode::FromTo: force({kFrom, kTo}); break;
    case ExchangeMode::X1Y1: force({kX1, kY1}); break;
    case ExchangeMode::X1Y1X2Y2: force({kX1, kY1, kX2, kY2}); break;
    }
}

std::int32_t ImportLines(ExcelContext& ctx, const std::vector<ImportRow>& rows, const FieldColumns& columns,
                         const std::string& sheet) {
    model::ProjectData& d = ctx.data;
    // The records hold exactly the rows read; the imported lines have no
    // drawing lines, so nothing may act on the entities of the last load.
    const auto n = static_cast<std::int32_t>(rows.size());
    d.AllocateLines(n, n);
    d.LineCount = n;
    Progress copying(ctx.reporter, n);
    CellNotes notes("Import Xls", sheet, columns, false);
    // What the sheet does not give, a line has as a fresh drawn line loads.
    const model::SewerLine fresh = model::DefaultLineRecord();
    for (std::int32_t j = 1; j <= n; ++j) {
        copying.At(j);
        const ImportRow& row = rows[static_cast<std::size_t>(j - 1)];
        model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(j)];
        s = fresh;
        CopyRow(row, columns, s, false);
        notes.Took(row, s);
    }
    if (n > 0) FreshProjectDefaults(d);
    d.ImportedSheet = sheet;
    notes.Log(ctx.reporter);
    return n;
}

std::int32_t SynchroniseLines(ExcelContext& ctx, const std::vector<ImportRow>& rows, const FieldColumns& columns,
                              ExchangeMode mode, const std::string& sheet, std::vector<std::int64_t>* taken,
                              std::int32_t* changed) {
    model::ProjectData& d = ctx.data;
    const auto count = static_cast<std::size_t>(std::max(d.LineCount, 0));
    // Which drawing lines are the loaded ones is settled before any record
    // takes the sheet's coordinates.
    std::vector<cad::Entity> drawn(count + 1);
    if (ctx.doc) {
        for (std::int32_t j = 1; j <= d.LineCount; ++j) drawn[static_cast<std::size_t>(j)] = LoadedLine(*ctx.doc, d, j);
    }
    const RowMatcher matcher(rows, KeyOf(mode));
    RowUse use(rows, KeyOf(mode), sheet);
    Progress matching(ctx.reporter, d.LineCount);
    std::vector<std::string> unmatched;
    std::int32_t matched = 0;
    std::vector<std::int64_t> local;
    std::vector<std::int64_t>& rowOf = taken ? *taken : local;
    rowOf.assign(count + 1, -1);
    // The records as loaded, for the values the rows changed, and the
    // manholes their lines meet at.
    const std::vector<model::SewerLine> loaded(d.SewerLines.begin(),
                                               d.SewerLines.begin() + static_cast<std::ptrdiff_t>(count + 1));
    KeptJoins joins(d);
    std::vector<std::uint8_t> endsGiven(count + 1, 0);
    for (std::int32_t j = 1; j <= d.LineCount; ++j) {
        matching.At(j);
        model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(j)];
        const std::vector<std::int64_t> found = matcher.FindAll(s);
        if (found.empty()) {
            unmatched.push_back(LineName(s));
            continue;
        }
        ++matched;
        const std::int64_t pos = found.front();
        rowOf[static_cast<std::size_t>(j)] = pos;
        // A cell that gives no value leaves the line's value, and its
        // as-built value, as they were.
        const ImportRow& row = rows[static_cast<std::size_t>(pos)];
        CopyRow(row, columns, s, true);
        endsGiven[static_cast<std::size_t>(j)] = EndsGiven(row, columns);
        use.Matched(s, found);
    }
    // The sheet's end points never part the network: the check works on the
    // lines joined as the drawing joins them.
    joins.Keep(d, endsGiven);
    RecordChanges changes(sheet, columns);
    for (std::int32_t j = 1; j <= d.LineCount; ++j) {
        const std::int64_t pos = rowOf[static_cast<std::size_t>(j)];
        if (pos >= 0)
            changes.Took(rows[static_cast<std::size_t>(pos)], loaded[static_cast<std::size_t>(j)],
                         d.SewerLines[static_cast<std::size_t>(j)]);
    }
    CellNotes notes("Syncronize", sheet, columns, true);
    for (std::int32_t j = 1; j <= d.LineCount; ++j) {
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(j)];
        const std::int64_t pos = rowOf[static_cast<std::size_t>(j)];
        const ImportRow* row = pos >= 0 ? &rows[static_cast<std::size_t>(pos)] : nullptr;
        cad::XDataList earlier;
        if (cad::Entity& e = drawn[static_cast<std::size_t>(j)]) {
            earlier = e.GetXData(model::kAsBuiltApp);
            e.SetXData(AsBuiltXData(s, earlier, row ? row->blank | row->refused : 0u));
        }
        if (row) notes.Took(*row, s, earlier);
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!use.Taken(i)) notes.Unused(rows[i]);

    const std::int64_t left = use.NotTaken();
    ctx.reporter.LogMessage("Syncronize: " + std::to_string(matched) + " of " + std::to_string(d.LineCount) +
                            " lines found their row" +
                            (left > 0 ? "; " + common::Counted(left, "row", "rows") + " of " +
                                            std::to_string(rows.size()) + " not taken"
                                      : std::string()));
    // Every line without a row, by name: the surveyor adds their rows.
    if (!unmatched.empty())
        ctx.reporter.LogMessage("No row for " +
                                common::Counted(static_cast<std::int64_t>(unmatched.size()), "line", "lines") + ": " +
                                common::ListText(unmatched));
    use.Log(ctx.reporter);
    notes.Log(ctx.reporter);
    changes.Log(ctx.reporter);
    joins.Log(ctx.reporter);
    if (changed) *changed = changes.Count();
    return matched;
}

engine::QsolveResult CheckPass(ExcelContext& ctx, bool markInDrawing) {
    ctx.data.Settings.MinCover = 1.5;
    engine::RecordingErrorMarks logged(&ctx.reporter);
    std::optional<engine::DrawingErrorMarks> drawn;
    engine::ErrorMarks* marks = &logged;
    if (markInDrawing && ctx.doc) marks = &drawn.emplace(*ctx.doc, ctx.data, ctx.prompter, ctx.reporter);
    engine::Services services{ctx.reporter, ctx.esc, ctx.prompter, *marks};
    engine::EngineOptions options;
    options.escStopSaidBy = kCommand;
    return engine::Qsolve(ctx.data, services, options);
}

namespace {

ExchangeResult RunExchangeSteps(ExcelContext& ctx, ExchangeRequest& request, bool& changing);

}  // namespace

ExchangeResult RunExchange(ExcelContext& ctx, ExchangeRequest& request) {
    // No step is tried again: an unexpected failure shows its description
    // and ends the run, saying whether the records had begun to change.
    bool changing = false;
    try {
        return RunExchangeSteps(ctx, request, changing);
    } catch (const std::exception& e) {
        ctx.prompter.Message(e.what());
        ctx.reporter.ClearProgress();
        ctx.reporter.LogMessage(changing ? std::string(kCommand) + " stopped: " + e.what()
                                         : "Import Xls: nothing changed");
        ExchangeResult r;
        r.outcome = changing ? ExchangeOutcome::Stopped : ExchangeOutcome::Refused;
        return r;
    }
}

namespace {

// The closing step of a run that went through.
ExchangeResult Finished(ExcelContext& ctx, ExchangeResult result) {
    ctx.reporter.SetProgress(0);
    ctx.reporter.SetPercentText("Import & Syncronize...");
    ctx.reporter.LogMessage("Import & Syncronize...");
    result.outcome = ExchangeOutcome::Completed;
    return result;
}

ExchangeResult RunExchangeSteps(ExcelContext& ctx, ExchangeRequest& request, bool& changing) {
    model::ProjectData& d = ctx.data;
    const bool importing = request.mode == ExchangeMode::Import;

    // Everything that can refuse the run comes before the first change.
    if (request.workbook.empty()) return Refuse(ctx, kNoSheet);
    std::optional<Workbook> book;
    std::optional<Worksheet> sheet;
    try {
        book.emplace(Workbook::Open(request.workbook));
        const std::string name =
            request.sheet.empty() ? book->Sheets()[book->ActiveSheet()].name : request.sheet;
        sheet.emplace(book->ReadSheet(name));
    } catch (const WorkbookError& e) {
        return Refuse(ctx, e.what());
    } catch (const std::bad_alloc&) {
        return Refuse(ctx, "The workbook " + request.workbook + " is too large to read.");
    }
    const double start = common::RoundHalfEven(common::ReadLeadingNumber(request.startRowText));
    if (!(start >= 1 && start <= kMaxSheetRow))
        return Refuse(ctx, "Start import at row : \"" + request.startRowText + "\" is not a row number from 1 to " +
                               std::to_string(kMaxSheetRow) + ".");
    const auto startRow = static_cast<std::int32_t>(start);
    if (importing) {
        if (const std::string missing = MissingForTheCheck(d); !missing.empty()) return RefuseNaming(ctx, missing);
    }
    if (!importing) {
        if (!ctx.doc) return Refuse(ctx, "No drawing is open: nothing synchronised.");
        if (d.LineCount <= 0) return Refuse(ctx, "No lines are loaded from the drawing (Get Data): nothing synchronised.");
        if (model::RefuseImportedLines(d, ctx.reporter, ctx.prompter, "Syncronize")) return {};
        for (std::int32_t j = 1; j <= d.LineCount; ++j)
            if (!LoadedLine(*ctx.doc, d, j))
                return Refuse(ctx, "Line " + LineName(d.SewerLines[static_cast<std::size_t>(j)]) +
                                       " of the loaded lines is not in the drawing as loaded: run Get Data again. "
                                       "Nothing synchronised.");
    }

    ctx.reporter.LogMessage("Import Xls");
    ForceKeyFields(request.mode, request.columns);
    const FieldColumns columns = ColumnsOf(request.columns);

    Progress reading(ctx.reporter, sheet->LastRow());
    ListShape shape;
    std::vector<ImportRow> rows = ReadRowList(
        *sheet, startRow, columns,
        [&](std::int32_t r, std::int32_t) { reading.At(r, "Import Xls row:" + std::to_string(r)); }, &shape);
    ExchangeResult result;
    result.rowsRead = static_cast<std::int32_t>(rows.size());
    LogListShape(ctx.reporter, importing ? "Import Xls" : "Syncronize", *sheet, columns, shape);
    // Said once for the sheet, not for every row that holds them.
    if (const std::string unread = ColumnsNotRead(columns); !unread.empty())
        ctx.reporter.LogMessage(std::string(importing ? "Import Xls" : "Syncronize") + ": " + unread);

    if (importing && rows.empty())
        return Refuse(ctx, "No lines found on sheet \"" + sheet->Name() + "\" from row " + std::to_string(startRow) +
                               ": nothing imported.");
    // The check pass joins imported lines by their end points: rows without
    // them would all meet at one point and scramble the network.
    if (importing) {
        const std::vector<std::string> unplaced = RowsWithoutCoordinates(rows, columns, sheet->Name());
        if (!unplaced.empty()) return RefuseNaming(ctx, UnplacedRowsMessage(unplaced, columns));
        // A row the import can make no line of is named here, once, and
        // left out: the check pass and Solve never meet it.
        LogList leftOut;
        for (std::string& entry : LeaveOutUnusableRows(rows, columns)) leftOut.Add(std::move(entry));
        result.leftOut = leftOut.Count();
        leftOut.Log(ctx.reporter,
                    "Import Xls: " + common::Counted(leftOut.Count(), "row", "rows") + " of sheet \"" + sheet->Name() +
                        "\" left out; the import makes no line of " + (leftOut.Count() == 1 ? "it:" : "them:"));
        if (rows.empty())
            return RefuseNaming(
                ctx, "No row of sheet \"" + sheet->Name() + "\" gives a line (see the log): nothing imported.");
    }
    // An import left such rows out above, with the rows it can make no line of.
    if (!importing) {
        if (const std::optional<std::string> large = ValueTooLarge(rows, columns, sheet->Name()))
            return RefuseNaming(ctx, *large + ": nothing synchronised");
    }

    std::vector<GivenValue> given;
    if (importing) {
        changing = true;
        const bool designNotInDrawing = d.DesignNotInDrawing;
        // Lines imported before have no drawing lines to keep their design.
        const std::string keep = d.ImportedSheet.empty() ? "Set Data before Import Xls to keep it"
                                                         : "Out To file before Import Xls keeps its report";
        const std::int32_t n = ImportLines(ctx, rows, columns, sheet->Name());
        ctx.reporter.LogMessage("Import Xls: " + std::to_string(n) + " lines from sheet \"" + sheet->Name() + "\"" +
                                (result.leftOut > 0 ? "; " + common::Counted(result.leftOut, "row", "rows") +
                                                          " left out (named above)"
                                                    : std::string()));
        if (designNotInDrawing)
            ctx.reporter.LogMessage(model::DesignReplacedText("Import Xls", "from sheet \"" + sheet->Name() + "\"",
                                                              "the sheet's lines", keep));
        for (std::int32_t j = 1; j <= n; ++j) NoteGivenValues(given, j, rows[static_cast<std::size_t>(j - 1)], columns);
    } else {
        changing = true;
        std::vector<std::int64_t> taken;
        result.matched = SynchroniseLines(ctx, rows, columns, request.mode, sheet->Name(), &taken, &result.changed);
        for (std::int32_t j = 1; j < static_cast<std::int32_t>(taken.size()); ++j) {
            const std::int64_t pos = taken[static_cast<std::size_t>(j)];
            if (pos >= 0) NoteGivenValues(given, j, rows[static_cast<std::size_t>(pos)], columns);
        }
    }

    // Designing again lines the sheet did not change would rewrite their
    // records (the slopes they came in with, levels in their last digit).
    // A load clears the solved state with the results: its lines are checked.
    if (!importing && result.changed == 0) {
        if (d.SolveState == 2) {
            ctx.reporter.LogMessage("Syncronize: the lines keep the design they hold; nothing to check again");
            return Finished(ctx, result);
        }
        if (!d.DesignSinceLoad)
            ctx.reporter.LogMessage("Syncronize: the lines hold no design since they were loaded: the check works "
                                    "it out");
    }
    const std::vector<LineDesign> before = importing ? std::vector<LineDesign>() : DesignsOf(d);
    const engine::QsolveResult check = CheckPass(ctx, !importing);
    ReportChangedValues(ctx, given, !importing);
    if (!check.completed) {
        if (!check.escStop.empty()) {
            // The engineer stopped it: said once, with what the records keep.
            const std::string records =
                importing ? StoppedImportRecords(d) : StoppedCheckRecords(ctx, before, result.changed);
            ctx.reporter.LogMessage(model::CancelText(kCommand, "in its check, " + check.escStop + ": " + records));
        } else {
            ctx.reporter.LogMessage(std::string(kCommand) + " stopped: the check did not pass");
            if (!importing)
                ctx.reporter.LogMessage("Syncronize: " + StoppedCheckRecords(ctx, before, result.changed));
        }
        result.outcome = ExchangeOutcome::Stopped;
        return result;
    }
    result = Finished(ctx, result);
    // The design is of the lines imported: it is whole only with every row.
    if (result.leftOut > 0)
        ctx.reporter.LogMessage("Import Xls: the design lacks the lines of the " +
                                common::Counted(result.leftOut, "row", "rows") + " left out (named above)");
    return result;
}

}  // namespace

}  // namespace talvo::excel
