/*
 * Builds the text report of the network's lines and writes it beside the drawing. WriteOutputFile
 * checks the drawing and the design, re-reads the column sets, has OutputReportText build the
 * whole text in memory, and only then replaces the file. The text holds five tables over the same
 * lines, in the order BranchOrder gives, each with the columns ReportColumns takes from
 * OutputConfig. A value that does not fit stops the report by an exception, which WriteOutputFile
 * turns into a message and a log entry.
 */
#include "tables/output_report.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>
#include <stdexcept>

#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/config_file.h"
#include "model/design_since_load.h"
#include "model/drawing_stamps.h"
#include "model/field_catalogue.h"
#include "model/network_line_name.h"
#include "model/store_field.h"
#include "tables/report_file.h"

namespace talvo::tables {

namespace {

// The sign of an entry is ignored, so -5 counts as field 5. Fields 107 to 119 pass here but print
// as blank columns, since OutputReportText formats values only up to 100.
bool AcceptedReportField(int entry) {
    const int v = std::abs(entry);
    return (v >= 1 && v <= 58) || (v >= 107 && v <= 119);
}

// The width in characters of a column, used alike for rules, captions and values; all three must
// agree or the table loses its alignment.
int Width(int field) {
    static const int narrow[] = {3,  5,  6,  7,  8,  10, 12, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24,
                                 27, 28, 29, 30, 31, 32, 34, 35, 40, 43, 44, 45, 58, 107, 108};
    return std::find(std::begin(narrow), std::end(narrow), field) != std::end(narrow) ? 7 : 9;
}

// A line's value too large to print in its column, named by the line and
// the column.
struct ValueTooLarge : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string ValueTooLargeText(const model::ProjectData& data, std::int32_t line, int field,
                              const model::ColumnCells& cells) {
    return "The " + model::ColumnCaption(cells[static_cast<std::size_t>(field)]) + " of " +
           model::NameOfLineRecord(data.SewerLines[static_cast<std::size_t>(line)], line) +
           " is too large to print in its column of the report";
}

// The number a header line shows: nothing for a value never set.
std::string HeaderNumber(double v, bool set) { return set ? common::PrintNumberText(v, common::Precision::Double) : ""; }

}  // namespace

std::vector<std::int32_t> BranchOrder(const model::ProjectData& data, cad::Reporter* progress) {
    const std::int32_t n = data.LineCount;
    std::vector<std::int32_t> heads;
    for (std::int32_t k = 1; k <= n; ++k)
        if (data.LineLinks[static_cast<std::size_t>(k)].Up == 0) {
            heads.push_back(k);
            if (progress) progress->SetProgress(static_cast<int>(static_cast<double>(k) / n * 100));
        }
    // Stable, so heads with equal names keep the order of their line numbers.
    std::stable_sort(heads.begin(), heads.end(), [&](std::int32_t a, std::int32_t b) {
        return data.SewerLines[static_cast<std::size_t>(a)].LatName.View() <
               data.SewerLines[static_cast<std::size_t>(b)].LatName.View();
    });
    std::vector<std::int32_t> order;
    order.reserve(static_cast<std::size_t>(n));
    std::vector<char> listed(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t head : heads) {
        std::int32_t cur = head;
        // Each line is listed once, so a cycle of links ends the walk.
        while (cur >= 1 && cur <= n && !listed[static_cast<std::size_t>(cur)]) {
            listed[static_cast<std::size_t>(cur)] = 1;
            order.push_back(cur);
            const std::int32_t next = data.LineLinks[static_cast<std::size_t>(cur)].Down;
            // Ends the walk at an outlet, at a link out of range, or where the next line continues
            // another branch.
            if (next < 1 || next > n || data.LineLinks[static_cast<std::size_t>(next)].Up != cur) break;
            cur = next;
        }
    }
    // Lines no walk reached, such as a closed loop without a head, follow in number order. The
    // result thus holds all n lines, which OutputReportText needs when it indexes order up to n -
    // 1.
    for (std::int32_t k = 1; k <= n; ++k)
        if (!listed[static_cast<std::size_t>(k)]) order.push_back(k);
    return order;
}

// Entries after the last accepted one are dropped, while a gap before it stays as 0 and prints as
// a blank column. Slots 1, 0, -5 followed by zeros give 1, 0, 5.
std::vector<int> ReportColumns(const model::OutputConfig& config, int t) {
    int last = 0;
    for (int i = 1; i <= 20; ++i)
        if (AcceptedReportField(config.At(t - 1, i))) last = i;
    std::vector<int> fields;
    for (int i = 1; i <= last; ++i) {
        const int e = config.At(t - 1, i);
        fields.push_back(AcceptedReportField(e) ? std::abs(e) : 0);
    }
    return fields;
}

std::string LoadedLinesNote(const model::ProjectData& data) {
    if (data.LoadedPackage.empty()) return {};
    return "(lines of package " + std::string(common::Trim(data.LoadedPackage)) + " only)";
}

// Returns the whole text with CRLF line ends. Throws ValueTooLarge when a value overflows its
// column, so no partial text comes back.
std::string OutputReportText(model::ProjectData& data, const std::string& fileName, const std::string& stamp,
                             cad::Reporter* progress) {
    model::ColumnCells cells = model::MakeFieldCells();
    const std::vector<std::int32_t> order = BranchOrder(data, progress);
    const model::OutputConfig& config = data.OutputConfig;
    // Also keeps the divisor in p % perPage above zero when this is called without
    // WriteOutputFile's own correction.
    const int perPage = config.LinesPerPage() < 10 ? 50 : config.LinesPerPage();
    const bool dividers = config.DividerFlag() == 1;
    const std::int32_t n = data.LineCount;
    const model::ProjectSettings& ps = data.Settings;
    // Counts form feeds across all five tables; a new table does not raise it.
    std::int16_t page = 1;
    const std::string package = LoadedLinesNote(data);

    std::string out;
    // A guess at the size, 120 bytes for each line in each table, that only spares regrowth.
    out.reserve(static_cast<std::size_t>(n) * 5 * 120 + 4096);
    auto line = [&](std::string_view l) {
        out.append(l);
        out.append("\r\n");
    };
    if (!stamp.empty()) line("Last Set date : " + stamp);

    for (int t = 1; t <= 5; ++t) {
        const std::vector<int> fields = ReportColumns(config, t);
        std::vector<int> widths;
        for (int f : fields) widths.push_back(f > 0 ? Width(f) : 9);
        std::string rule = "------";
        for (int w : widths) rule.append(static_cast<std::size_t>(w), '-');
        // Captures page by reference, so page must be raised before the call that opens the next
        // page.
        auto header = [&] {
            line(ps.Titles[1]);
            common::PrintLine fileLine;
            fileLine.Text("Output File: " + fileName).Zone();
            if (!package.empty()) fileLine.Text(package).Zone();
            line(fileLine.Text("     Page " + common::PrintNumberText(page, common::Precision::Single)).str());
            // Lpcd2 counts as never set when it is 0 and then prints nothing; the other two print
            // even when 0.
            line(common::PrintLine()
                     .Text(" Lpcd=" + HeaderNumber(ps.Lpcd2, ps.Lpcd2 != 0))
                     .Zone()
                     .Text("Connect%=" + HeaderNumber(ps.Connect2, true))
                     .Zone()
                     .Text("Mincover=" + HeaderNumber(ps.MinCover, true))
                     .str());
            std::string eq = "======", h1 = "No.   ", h2 = " #    ";
            for (std::size_t j = 0; j < fields.size(); ++j) {
                const std::size_t w = static_cast<std::size_t>(widths[j]);
                eq.append(w, '=');
                if (fields[j] > 0 && fields[j] <= 100) {
                    // A field without a header (26, 58) prints blanks.
                    h1.append(cells[static_cast<std::size_t>(fields[j])].Head1.Blanked().substr(0, w));
                    h2.append(cells[static_cast<std::size_t>(fields[j])].Head2.Blanked().substr(0, w));
                } else {
                    h1.append(w, ' ');
                    h2.append(w, ' ');
                }
            }
            line(eq);
            line(h1);
            line(h2);
            line(rule);
        };
        header();
        // Starts at -1 so that the first percentage is reported even when it is 0; after that only
        // changes are sent.
        int shown = -1;
        for (std::int32_t p = 1; p <= n; ++p) {
            if (progress) {
                const int pct = static_cast<int>(static_cast<double>(p) / n * 100);
                if (pct != shown) progress->SetProgress(shown = pct);
            }
            const std::int32_t lineNo = order[static_cast<std::size_t>(p - 1)];
            // The number shown is the place in the branch order, not the line's record number.
            // Padding to 6 matches the captions' first column; a longer number is not cut.
            std::string row = std::to_string(p);
            if (row.size() < 6) row.resize(6, ' ');
            for (std::size_t j = 0; j < fields.size(); ++j) {
                const std::size_t w = static_cast<std::size_t>(widths[j]);
                const int f = fields[j];
                if (f < 1 || f > 100) {
                    // A field the catalogue gives no value for shows blanks.
                    row.append(w, ' ');
                    continue;
                }
                // Cleared because cells is shared by all rows: a value from the line before must
                // not show if FormatField sets none.
                cells[static_cast<std::size_t>(f)].Value = "";
                try {
                    model::FormatField(data, f, lineNo, cells);
                } catch (const common::OverflowError&) {
                    throw ValueTooLarge(ValueTooLargeText(data, lineNo, f, cells));
                }
                // substr only cuts, so alignment relies on the value being at least w characters
                // long.
                row.append(cells[static_cast<std::size_t>(f)].Value.View().substr(0, w));
            }
            line(row);
            if (p % 5 == 0 && p % perPage != 0 && p < n && dividers) line(rule);
            if (p % perPage == 0) {
                line(rule);
                line("\f");
                ++page;
                header();
            }
            if (p == n) line(rule);
        }
    }
    return out;
}

// Gives the first string of the drawing's stamp, or an empty one when there is none, in which case
// the report leaves out its date line.
std::string LastSetStamp(cad::CadDoc& doc) {
    try {
        const std::vector<std::string> stamp = model::ReadStamp(doc, model::kLastSetStamp);
        return stamp.empty() ? std::string() : stamp.front();
    } catch (const std::exception&) {
        // The report goes out without a stamp it cannot read.
        return {};
    }
}

// Returns true only once the file is written. The ValueTooLarge handler must stay ahead of the
// std::exception one, which would otherwise catch it too. Progress goes back to 0 on each way out.
bool WriteOutputFile(model::ProjectData& data, cad::CadDoc* doc, cad::Reporter& reporter, cad::Prompter& prompter) {
    try {
        if (!doc) throw std::runtime_error("No drawing is open: the output report is not written");
        if (model::RefuseWithoutDesign(data, reporter, prompter, "Out to file", "no report written")) {
            reporter.SetProgress(0);
            return false;
        }
        const std::string fileName = OutputReportFileName(doc->Name());
        const auto path = ReportPathBeside(*doc, fileName);
        const std::string replaced = model::ReadColumnSets(data.ConfigPath, data.OutputConfig);
        if (!replaced.empty()) reporter.LogMessage(replaced);
        // Changes the shared configuration, not a copy, so the corrected value stays in memory
        // after the report.
        if (data.OutputConfig.LinesPerPage() < 10) data.OutputConfig.LinesPerPage() = 50;
        // The text is finished before the file is touched, so a failure while formatting leaves an
        // earlier report in place.
        const std::string text = OutputReportText(data, fileName, LastSetStamp(*doc), &reporter);
        WriteFileReplacing(path, text);
    } catch (const ValueTooLarge& e) {
        // The report is written whole or not at all.
        const std::string why = std::string(e.what()) + "; an earlier report stays as it was";
        reporter.SetProgress(0);
        prompter.Message(why + ": no report written");
        reporter.LogMessage("Out to file: no report written: " + why);
        return false;
    } catch (const std::exception& e) {
        reporter.SetProgress(0);
        prompter.Message(e.what());
        reporter.LogMessage(std::string("Out to file: no report written: ") + e.what());
        return false;
    }
    reporter.SetProgress(0);
    reporter.LogMessage("Out to file...");
    return true;
}

}  // namespace talvo::tables
