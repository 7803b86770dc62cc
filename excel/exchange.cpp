#include "excel/exchange.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "cad/entities/line.h"
#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"
#include "engine/commands.h"
#include "engine/drawing_error_marks.h"
#include "excel/asbuilt_data.h"
#include "excel/import_sheet.h"
#include "excel/row_match.h"
#include "excel/xlsx_reader.h"

namespace talvo::excel {

namespace {

constexpr const char* kNoSheet = "Active Excel Sheet not open";

// Shows a refusal: the message box, and a log line so that the log never
// reads as if the run had gone through.
ExchangeResult Refuse(ExcelContext& ctx, const std::string& message) {
    ctx.prompter.Message(message);
    ctx.reporter.LogMessage("Import Xls: nothing changed");
    ctx.reporter.ClearProgress();
    return {};
}

std::string LineName(const model::SewerLine& s) {
    return std::string(s.St1.Content()) + " - " + std::string(s.St2.Content());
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

// A manhole name as a record keeps it: a line break or tab from a cell
// becomes a blank, since the name goes on into the drawing's data. The
// record holds 8 bytes; the cut keeps whole UTF-8 characters.
std::string RecordName(std::string_view name) {
    const auto continuation = [&](std::size_t i) {
        return i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80;
    };
    const std::size_t bytes = std::min<std::size_t>(name.size(), 8);
    std::size_t cut = bytes;
    while (cut > 0 && bytes - cut < 3 && continuation(cut)) --cut;
    if (continuation(cut)) cut = bytes;   // not UTF-8: cut by bytes as before
    std::string s(name.substr(0, cut));
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    return s;
}

// Copies the taken fields of a row into a line record, as the import does.
void CopyRow(const ImportRow& row, const FieldColumns& columns, model::SewerLine& s) {
    const auto taken = [&](int k) { return columns.taken[static_cast<std::size_t>(k)]; };
    const auto single = [&](int k) { return common::ToSingle(row.value[static_cast<std::size_t>(k)]); };
    if (taken(kFrom)) s.St1 = RecordName(row.from);
    if (taken(kTo)) s.St2 = RecordName(row.to);
    if (taken(kGrUp)) s.GrUp = single(kGrUp);
    if (taken(kGrDown)) s.GrDown = single(kGrDown);
    if (taken(kLength)) s.Len = single(kLength);
    if (taken(kArea2)) s.AreaSub = single(kArea2);
    if (taken(kDia)) s.Dia = single(kDia);
    if (taken(kSlope)) s.Slope = single(kSlope);
    if (taken(kInvUp)) s.InvUp = single(kInvUp);
    if (taken(kInvDown)) s.InvDown = single(kInvDown);
    if (taken(kX1)) s.X1 = single(kX1);
    if (taken(kY1)) s.Y1 = single(kY1);
    if (taken(kX2)) s.X2 = single(kX2);
    if (taken(kY2)) s.Y2 = single(kY2);
}

// Project settings of a project that starts from a sheet.
void FreshProjectDefaults(model::ProjectData& d) {
    d.SheetFormat = 1;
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

MatchKey KeyOf(ExchangeMode mode) {
    switch (mode) {
    case ExchangeMode::FromTo: return MatchKey::FromTo;
    case ExchangeMode::X1Y1: return MatchKey::X1Y1;
    case ExchangeMode::X1Y1X2Y2: return MatchKey::X1Y1X2Y2;
    default: return MatchKey::From;
    }
}

// The sheet's name of column c (1 = A).
std::string ColumnLetters(std::int32_t c) {
    std::string letters;
    for (; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters;
}

// Lines that took a row with blank design cells, logged together: the row,
// the line's names and each blank field with its column.
class BlankCellLog {
public:
    BlankCellLog(const FieldColumns& columns, const std::vector<std::uint32_t>& blank)
        : columns_(columns), blank_(blank) {}

    void Add(std::size_t pos, const ImportRow& row, const model::SewerLine& line) {
        if (pos >= blank_.size() || blank_[pos] == 0) return;
        if (++count_ > kListed) return;
        std::string fields;
        for (int k : kDesignFields) {
            if (!(blank_[pos] & (1u << k))) continue;
            const auto f = static_cast<std::size_t>(k);
            fields += (fields.empty() ? "" : ", ") + std::string(common::Trim(ImportFields()[f].caption)) + " (" +
                      ColumnLetters(columns_.column[f]) + ")";
        }
        lines_.push_back("  row " + std::to_string(row.sheetRow) + ", line " + LineName(line) + ": " + fields);
    }

    void Log(cad::Reporter& reporter, const std::string& what) const {
        if (count_ == 0) return;
        reporter.LogMessage(what + ": " + std::to_string(count_) + (count_ == 1 ? " line" : " lines") +
                            " took a row with blank cells the design needs; they read as 0:");
        for (const std::string& line : lines_) reporter.LogMessage(line);
        if (count_ > kListed) reporter.LogMessage("  ... and " + std::to_string(count_ - kListed) + " more");
    }

private:
    static constexpr std::int32_t kListed = 20;
    const FieldColumns& columns_;
    const std::vector<std::uint32_t>& blank_;
    std::int32_t count_ = 0;
    std::vector<std::string> lines_;
};

// A size a row gave a record, compared after the check pass.
struct GivenSize {
    std::int32_t line = 0;
    std::int32_t sheetRow = 0;
    float dia = 0;
};

// The size row `pos` gives line j, when the row holds one.
void NoteGivenSize(std::vector<GivenSize>& given, std::int32_t j, std::size_t pos, const ImportRow& row,
                   const FieldColumns& columns, const std::vector<std::uint32_t>& blank) {
    if (!columns.taken[kDia] || columns.column[kDia] < 1) return;
    if (pos < blank.size() && (blank[pos] & (1u << kDia))) return;
    const float dia = common::ToSingle(row.value[kDia]);
    if (dia > 0) given.push_back({j, row.sheetRow, dia});
}

// An engineer's size never goes silently: every line whose size the check
// pass changed from the one its row gave is named, with the reason.
void ReportChangedSizes(ExcelContext& ctx, const std::vector<GivenSize>& given, bool asBuilt) {
    const model::ProjectData& d = ctx.data;
    for (const GivenSize& g : given) {
        if (!d.IsLine(g.line)) continue;
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(g.line)];
        if (s.Dia == g.dia) continue;
        const std::string was = common::PlainForm(g.dia, common::Precision::Single);
        bool inTable = false;
        for (std::int32_t r = 1; r <= std::min(d.DiaCount, model::kMaxTableRows) && !inTable; ++r)
            inTable = d.DiaTable[static_cast<std::size_t>(r)].Dia == g.dia;
        const std::string why = inTable ? "the check chose the size for the line's flow"
                                        : was + " is not a size of the diameter table";
        ctx.reporter.LogMessage("Size of line " + LineName(s) + " (row " + std::to_string(g.sheetRow) +
                                ") changed by the check from " + was + " to " +
                                common::PlainForm(s.Dia, common::Precision::Single) + ": " + why +
                                (asBuilt ? "; its as-built data keeps " + was : std::string()) +
                                " (code the line \"E\" to keep its size)");
    }
}

}  // namespace

std::vector<std::uint32_t> BlankDesignCells(const Worksheet& sheet, const std::vector<ImportRow>& rows,
                                            const FieldColumns& columns) {
    std::vector<std::uint32_t> blank(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int k : kDesignFields) {
            const auto f = static_cast<std::size_t>(k);
            if (!columns.taken[f] || columns.column[f] < 1) continue;
            const CellValue cell = sheet.Cell(rows[i].sheetRow, columns.column[f]);
            if (cell.Blank() || (cell.kind == CellKind::Text && common::Trim(cell.text).empty()))
                blank[i] |= 1u << k;
        }
    return blank;
}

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
                         const std::vector<std::uint32_t>& blank) {
    model::ProjectData& d = ctx.data;
    // The records hold exactly the rows read; the imported lines have no
    // drawing lines, so nothing may act on the entities of the last load.
    const auto n = static_cast<std::int32_t>(rows.size());
    d.AllocateLines(n, n);
    d.LineCount = n;
    d.PathCount = 0;
    Progress copying(ctx.reporter, n);
    BlankCellLog blanks(columns, blank);
    for (std::int32_t j = 1; j <= n; ++j) {
        copying.At(j);
        const auto pos = static_cast<std::size_t>(j - 1);
        model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(j)];
        CopyRow(rows[pos], columns, s);
        blanks.Add(pos, rows[pos], s);
    }
    if (n > 0) FreshProjectDefaults(d);
    blanks.Log(ctx.reporter, "Import Xls");
    return n;
}

std::int32_t SynchroniseLines(ExcelContext& ctx, const std::vector<ImportRow>& rows, const FieldColumns& columns,
                              ExchangeMode mode, const std::vector<std::uint32_t>& blank,
                              std::vector<std::int64_t>* taken) {
    model::ProjectData& d = ctx.data;
    // Which drawing lines are the loaded ones is settled before any record
    // takes the sheet's coordinates.
    std::vector<cad::Entity> drawn(static_cast<std::size_t>(std::max(d.LineCount, 0)) + 1);
    if (ctx.doc) {
        for (std::int32_t j = 1; j <= d.LineCount; ++j) drawn[static_cast<std::size_t>(j)] = LoadedLine(*ctx.doc, d, j);
    }
    const RowMatcher matcher(rows, KeyOf(mode));
    Progress matching(ctx.reporter, d.LineCount);
    std::vector<std::string> unmatched;
    std::int32_t matched = 0;
    BlankCellLog blanks(columns, blank);
    if (taken) taken->assign(static_cast<std::size_t>(std::max(d.LineCount, 0)) + 1, -1);
    for (std::int32_t j = 1; j <= d.LineCount; ++j) {
        matching.At(j);
        model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(j)];
        const std::int64_t pos = matcher.Find(s);
        if (pos < 0) {
            if (unmatched.size() < 10) unmatched.push_back(LineName(s));
            continue;
        }
        ++matched;
        if (taken) (*taken)[static_cast<std::size_t>(j)] = pos;
        const ImportRow& row = rows[static_cast<std::size_t>(pos)];
        CopyRow(row, columns, s);
        blanks.Add(static_cast<std::size_t>(pos), row, s);
    }
    for (std::int32_t j = 1; j <= d.LineCount; ++j)
        if (cad::Entity& e = drawn[static_cast<std::size_t>(j)]) e.SetXData(AsBuiltXData(d.SewerLines[static_cast<std::size_t>(j)]));

    ctx.reporter.LogMessage("Syncronize: " + std::to_string(matched) + " of " + std::to_string(d.LineCount) +
                            " lines found their row");
    const std::int32_t missing = d.LineCount - matched;
    if (missing > 0) {
        std::string names;
        for (const std::string& n : unmatched) names += (names.empty() ? "" : ", ") + n;
        ctx.reporter.LogMessage("No row for " + std::to_string(missing) + " lines: " + names +
                                (missing > static_cast<std::int32_t>(unmatched.size()) ? ", ..." : ""));
    }
    blanks.Log(ctx.reporter, "Syncronize");
    return matched;
}

bool CheckPass(ExcelContext& ctx, bool markInDrawing) {
    ctx.data.Settings.MinCover = 1.5;
    engine::RecordingErrorMarks logged(&ctx.reporter);
    std::optional<engine::DrawingErrorMarks> drawn;
    engine::ErrorMarks* marks = &logged;
    if (markInDrawing && ctx.doc) marks = &drawn.emplace(*ctx.doc, ctx.data, ctx.prompter, ctx.reporter);
    engine::Services services{ctx.reporter, ctx.esc, ctx.prompter, *marks};
    return engine::Qsolve(ctx.data, services).completed;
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
        ctx.reporter.LogMessage(changing ? "Import & Syncronize stopped: " + std::string(e.what())
                                         : "Import Xls: nothing changed");
        ExchangeResult r;
        r.outcome = changing ? ExchangeOutcome::Stopped : ExchangeOutcome::Refused;
        return r;
    }
}

namespace {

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
    if (!importing) {
        if (!ctx.doc) return Refuse(ctx, "No drawing is open: nothing synchronised.");
        if (d.LineCount <= 0) return Refuse(ctx, "No lines are loaded from the drawing (Get Data): nothing synchronised.");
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
    const std::vector<ImportRow> rows =
        ReadRowList(*sheet, startRow, columns, [&](std::int32_t r, std::int32_t) {
            reading.At(r, "Import Xls row:" + std::to_string(r));
        });
    const std::vector<std::uint32_t> blank = BlankDesignCells(*sheet, rows, columns);
    ExchangeResult result;
    result.rowsRead = static_cast<std::int32_t>(rows.size());

    std::vector<GivenSize> given;
    if (importing) {
        if (rows.empty())
            return Refuse(ctx, "No lines found on sheet \"" + sheet->Name() + "\" from row " +
                                   std::to_string(startRow) + ": nothing imported.");
        changing = true;
        const std::int32_t n = ImportLines(ctx, rows, columns, blank);
        ctx.reporter.LogMessage("Import Xls: " + std::to_string(n) + " lines from sheet \"" + sheet->Name() + "\"");
        for (std::int32_t j = 1; j <= n; ++j) {
            const auto pos = static_cast<std::size_t>(j - 1);
            NoteGivenSize(given, j, pos, rows[pos], columns, blank);
        }
    } else {
        changing = true;
        std::vector<std::int64_t> taken;
        result.matched = SynchroniseLines(ctx, rows, columns, request.mode, blank, &taken);
        for (std::int32_t j = 1; j < static_cast<std::int32_t>(taken.size()); ++j) {
            const std::int64_t pos = taken[static_cast<std::size_t>(j)];
            if (pos >= 0)
                NoteGivenSize(given, j, static_cast<std::size_t>(pos), rows[static_cast<std::size_t>(pos)], columns,
                              blank);
        }
    }

    const bool checked = CheckPass(ctx, !importing);
    ReportChangedSizes(ctx, given, !importing);
    if (!checked) {
        ctx.reporter.LogMessage("Import & Syncronize stopped: the check did not pass");
        result.outcome = ExchangeOutcome::Stopped;
        return result;
    }
    ctx.reporter.SetProgress(0);
    ctx.reporter.SetPercentText("Import & Syncronize...");
    ctx.reporter.LogMessage("Import & Syncronize...");
    result.outcome = ExchangeOutcome::Completed;
    return result;
}

}  // namespace

}  // namespace talvo::excel
