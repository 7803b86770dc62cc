/*
 * Sorts the project's pipes or canals into the rows of their size table, spreads their lengths
 * over eight depth bands and words the result for a file and the log. SummariseDepths makes a
 * single pass over the line records and fills a DepthSummary; DepthReportText and DepthLogLines
 * both render from that, so file and log can't disagree on a figure. Lines that fit no row or hold
 * a value too large to print are carried in lists of their own and named after the rows. Line
 * records and table rows count from 1, the band arrays from 0.
 */
#include "tables/depth_report.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "common/format.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"
#include "engine/depth_classes.h"
#include "model/field_catalogue.h"
#include "model/network_line_name.h"
#include "model/store_field.h"
#include "tables/report_file.h"

namespace talvo::tables {

namespace {

bool HasLetter(std::string_view s, char letter) { return s.find(letter) != std::string_view::npos; }

std::string Plain(float v) { return common::PlainForm(v, common::Precision::Single); }

// The lines no row serves, apart from the rows: those without size, then
// those whose size lies beyond the table, each a count, a length and the
// lines by name.
std::vector<std::string> UnservedLines(const DepthSummary& summary) {
    std::vector<std::string> out;
    for (const bool sized : {false, true}) {
        std::int32_t count = 0;
        double len = 0;
        std::string names;
        for (const UnservedLine& u : summary.unserved) {
            if ((u.Size > 0) != sized) continue;
            ++count;
            len += u.Len;
            names += (names.empty() ? "" : ", ") + u.name + (sized ? " (" + Plain(u.Size) + ")" : "");
        }
        if (count == 0) continue;
        // The lengths are summed first and rounded once: two lines of 10.4 m give 21 m, not 20.
        out.push_back(std::string(sized ? "Size beyond the table" : "Without size") + ": " + std::to_string(count) +
                      (count == 1 ? " line, " : " lines, ") + std::to_string(std::lround(len)) +
                      " m, in no row above: " + names);
    }
    return out;
}

// Only the first letter after leading blanks decides, in either case. An empty conduit counts as a
// pipe, so every record falls in exactly one of the two passes.
bool IsCanal(const model::SewerLine& s) {
    return common::ToUpper(common::TrimLeft(s.Conduit.View()).substr(0, 1)) == "R";
}

std::string LeftOutText(const std::string& tooLarge) { return tooLarge + ": the line is left out of the depth report"; }

}  // namespace

// The order of the values decides which field is named: the levels come before the depths worked
// out from them, so a huge ground level is reported itself and not as a bad depth. The depths are
// cut to single precision just as SummariseDepths takes them.
int FieldTooLargeToPrint(const model::SewerLine& s) {
    // As the SEWER table prints them: the length in whole metres, the
    // levels and depths to the centimetre.
    const std::pair<int, double> values[] = {
        {40, s.Len},
        {37, s.GrUp},
        {38, s.GrDown},
        {41, s.InvUp},
        {42, s.InvDown},
        {43, static_cast<float>(s.GrUp - s.InvUp)},
        {44, static_cast<float>(s.GrDown - s.InvDown)},
    };
    // The formatting is a trial whose text is thrown away; only its overflow matters.
    for (const auto& [field, v] : values) {
        try {
            common::FormatNumber(v, field == 40 ? 0 : 2);
        } catch (const common::OverflowError&) {
            return field;
        }
    }
    return 0;
}

// Both `line` and `field` are used as indexes unchecked, so the caller must pass an existing
// record and a field number from the catalogue.
std::string TooLargeToPrintText(const model::ProjectData& data, std::int32_t line, int field) {
    const model::ColumnCells cells = model::MakeFieldCells();
    return "The " + model::ColumnCaption(cells[static_cast<std::size_t>(field)]) + " of " +
           model::NameOfLineRecord(data.SewerLines[static_cast<std::size_t>(line)], line) +
           " is too large to print in its column";
}

std::vector<std::string> LinesTooLargeToPrint(const model::ProjectData& data) {
    std::vector<std::string> out;
    for (std::int32_t i = 1; i <= data.LineCount; ++i)
        if (const int field = FieldTooLargeToPrint(data.SewerLines[static_cast<std::size_t>(i)]))
            out.push_back(TooLargeToPrintText(data, i, field));
    return out;
}

// Sum holds length times depth, which makes this a mean weighted by length: 30 m at 1 m and 10 m
// at 2 m give 50 / 40 = 1.25 m.
float DepthRow::MeanDepth(int band) const {
    const float len = Len[static_cast<std::size_t>(band)];
    return len > 0 ? Sum[static_cast<std::size_t>(band)] / len : 0.0f;
}

DepthSummary SummariseDepths(const model::ProjectData& data, bool canals) {
    DepthSummary out;
    const std::int32_t count = std::min(canals ? data.CanalCount : data.DiaCount, model::kMaxTableRows);
    // The width of one depth band in metres. The split and the band edges below must use the same
    // one.
    const double w = canals ? 0.5 : 1.0;
    // Element 0 stays unused so that table row numbers index directly.
    std::vector<DepthRow> rows(static_cast<std::size_t>(count) + 1);
    for (std::int32_t r = 1; r <= count; ++r) {
        DepthRow& d = rows[static_cast<std::size_t>(r)];
        if (canals) {
            d.Size = data.CanalTable[static_cast<std::size_t>(r)].BedWidth;
            d.BaseDepth = data.CanalTable[static_cast<std::size_t>(r)].BaseDepth;
        } else {
            d.Size = data.DiaTable[static_cast<std::size_t>(r)].Dia;
            d.BaseDepth = data.DiaTable[static_cast<std::size_t>(r)].BaseDepth;
        }
    }
    // A table with entries reports at least its first row, even when no line uses it.
    std::int32_t last = count > 0 ? 1 : 0;
    for (std::int32_t i = 1; i <= data.LineCount; ++i) {
        const model::SewerLine& s = data.SewerLines[static_cast<std::size_t>(i)];
        if (IsCanal(s) != canals) continue;
        // This stands before any adding up, so such a line reaches neither the bands nor the
        // totals.
        if (const int field = FieldTooLargeToPrint(s)) {
            out.tooLarge.push_back(TooLargeToPrintText(data, i, field));
            continue;
        }
        const std::string status = common::ToUpper(s.Status.View());
        // E adds the line to ExistLen, F keeps it out of TotalLen, and either one keeps it out of
        // the depth bands. A line with E alone therefore counts in both lengths.
        const bool e = HasLetter(status, 'E'), f = HasLetter(status, 'F');
        // A line without size takes no row: the first one would serve 0.
        const std::int32_t r = !(s.Dia > 0) ? 0
                                : canals     ? model::FindCanalRow(data, s.Dia)
                                             : model::FindDiaRow(data, s.Dia);
        // Lines marked F don't extend the report: a row past `last` that only they use is not
        // shown.
        if (!f && r > last) last = r;
        if (r < 1) {
            out.unserved.push_back({model::LineNamesText(s), s.Dia, s.Len});
            continue;
        }
        DepthRow& row = rows[static_cast<std::size_t>(r)];
        if (!e && !f) {
            const double up = static_cast<float>(s.GrUp - s.InvUp);
            const double down = static_cast<float>(s.GrDown - s.InvDown);
            model::DepthSplit split;
            try {
                split = engine::SplitLengthByDepth(s.Len, up, down, row.BaseDepth, w);
            } catch (const std::exception&) {
                out.skipped.push_back(model::LineNamesText(s));
                // Only the bands lose this line; its length still goes into TotalLen below.
                split = {};
            }
            const double b = row.BaseDepth;
            // The mean depth of the part of the line inside each band: the
            // average of the line's depths where it enters and leaves the band.
            for (int k = 1; k <= 8; ++k) {
                const double len = split.Len[static_cast<std::size_t>(k - 1)];
                // Bands the line doesn't reach must be skipped, as their edges would cross: a line
                // starting at 3 m with b = 1 would get lo = 3 and hi = 1 in the first band.
                if (len <= 0) continue;
                // Band 1 lies above the base depth, band 8 below b + 6w. With b = 1, w = 1 and
                // depths from 0.5 to 2.5, band 1 runs 0.5 to 1 (mean 0.75), band 2 runs 1 to 2
                // (1.5) and band 3 runs 2 to 2.5 (2.25).
                const double lo = k == 1 ? split.DMin : std::max(split.DMin, b + (k - 2) * w);
                const double hi = k == 8 ? split.DMax : std::min(split.DMax, b + (k - 1) * w);
                row.Sum[static_cast<std::size_t>(k - 1)] += static_cast<float>(len * (lo + hi) / 2);
                row.Len[static_cast<std::size_t>(k - 1)] += static_cast<float>(len);
            }
        }
        if (e) row.ExistLen += s.Len;
        if (!f) row.TotalLen += s.Len;
    }
    // Drops the unused element 0. Rows without lines between 1 and `last` are kept; an empty table
    // gives no rows.
    out.rows.assign(rows.begin() + 1, rows.begin() + 1 + std::max(last, 0));
    return out;
}

std::string DepthReportText(const DepthSummary& summary) {
    std::string t;
    auto line = [&](const std::string& l) { t += l + "\r\n"; };
    line(std::string(168, '-'));
    line(std::string(45, ' ') + "Summery of Pipe Length  in Depth (m)");
    line(std::string(14, ' ') + std::string(125, '-') + std::string(12, ' ') + "Exist" + std::string(8, ' ') + "Total");
    {
        // Labels at columns 1, 8, 27, 39, 53, 67, 83, 97, 112 and 128.
        const std::pair<std::size_t, const char*> labels[] = {
            {1, "(mm)"},   {8, "(m)"},     {27, "d<dp"},    {39, "d<dp+1"},  {53, "d<dp+2"},
            {67, "d<dp+3"}, {83, "d<dp+4"}, {97, "d<dp+5"}, {112, "d<dp6"}, {128, "d>dp6"}};
        std::string l;
        for (const auto& [col, text] : labels) {
            // Pads up to the label's column: after "(mm)" three blanks are added and "(m)" starts
            // at column 8. The columns must ascend without overlap, or resize would cut the label
            // before.
            l.resize(col - 1, ' ');
            l += text;
        }
        line(l);
    }
    line(std::string(167, '-'));
    // Each table row takes two lines, the lengths and then the mean depths of the same eight
    // bands.
    for (const DepthRow& r : summary.rows) {
        common::PrintLine row;
        row.Number(r.Size).Zone().Number(r.BaseDepth);
        for (float v : r.Len) row.Zone().Number(v);
        row.Zone().Number(r.ExistLen).Zone().Number(r.TotalLen);
        line(row.str());
        common::PrintLine dep;
        dep.Text("    DEP        ");
        for (int b = 0; b < 8; ++b) dep.Zone().Number(r.MeanDepth(b));
        line(dep.str());
    }
    for (const std::string& l : UnservedLines(summary)) line(l);
    for (const std::string& l : summary.tooLarge) line(LeftOutText(l));
    line("\f");
    return t;
}

std::vector<std::string> DepthLogLines(const DepthSummary& summary) {
    std::vector<std::string> out;
    for (const DepthRow& r : summary.rows) {
        out.push_back("Dia = " + Plain(r.Size) + "           Base Depth(m)= " + Plain(r.BaseDepth));
        // A band without length has mean depth 0 and is passed over.
        for (int b = 0; b < 8; ++b)
            if (r.MeanDepth(b) > 0)
                out.push_back("L=" + common::FormatNumber(r.Len[static_cast<std::size_t>(b)], 0) +
                              " Depth=" + common::FormatNumber(r.MeanDepth(b), 2));
        out.push_back("Total Len" + Plain(r.Size) + "= " + Plain(r.TotalLen) + " m");
    }
    // Only the log names these lines; the report text doesn't list them.
    for (const std::string& name : summary.skipped)
        out.push_back("Line " + name + " has no length: left out of the depth bands");
    for (const std::string& l : UnservedLines(summary)) out.push_back(l);
    for (const std::string& l : summary.tooLarge) out.push_back(LeftOutText(l));
    return out;
}

std::string DepthReportFileName(const model::ProjectData& data, const cad::CadDoc& doc) {
    const std::string base = data.Settings.ProjectName.empty() ? DocumentStem(doc.Name()) : data.Settings.ProjectName;
    return base + ".out";
}

bool WriteDepthReport(const model::ProjectData& data, cad::CadDoc* doc, cad::Reporter& reporter, cad::Prompter& prompter) {
    // Summed up before the file is tried, so the figures reach the log even when writing fails.
    const DepthSummary summary = SummariseDepths(data, false);
    bool written = false;
    try {
        // Thrown here so that a missing drawing takes the same path as a failed write: message
        // box, log entry, false.
        if (!doc) throw std::runtime_error("No drawing is open: the depth report is not written");
        const auto path = ReportPathBeside(*doc, DepthReportFileName(data, *doc));
        WriteFileReplacing(path, DepthReportText(summary));
        written = true;
    } catch (const std::exception& e) {
        prompter.Message(e.what());
        reporter.LogMessage(std::string("Depth report: no report written: ") + e.what());
    }
    reporter.LogMessage("Length of Pipe in Depth :");
    if (data.DiaCount < 1) reporter.LogMessage("The diameter table is empty");
    for (const std::string& l : DepthLogLines(summary)) reporter.LogMessage(l);
    return written;
}

void LogCanalDepths(const model::ProjectData& data, cad::Reporter& reporter) {
    reporter.LogMessage("---------------------------");
    reporter.LogMessage("Length of Canal in Depth :");
    const DepthSummary summary = SummariseDepths(data, true);
    // No early return: canals without size or with a value too large to print are still listed
    // when the table is empty.
    if (data.CanalCount < 1) reporter.LogMessage("The canal table is empty");
    for (const std::string& l : DepthLogLines(summary)) reporter.LogMessage(l);
}

}  // namespace talvo::tables
