/*
 * Puts into words which lines a sheet left out, for the log of the output commands. Band cuts
 * arrive as line numbers and are first turned into names; the collector then logs each band of a
 * sheet and adds to its running totals. The summary reads those totals, so it belongs after the
 * last sheet.
 */
#include "profile/output/left_off_lines.h"

#include <algorithm>

#include "common/counted.h"
#include "common/format.h"
#include "common/print_form.h"
#include "common/text.h"
#include "model/network_line_name.h"

namespace talvo::profile::output {

namespace {

constexpr std::size_t kNamed = 20;   // lines after a note named one by one

std::string Metres(double v) { return std::string(common::Trim(common::FormatNumber(v, 2))) + " m"; }

std::string Named(const model::ProjectData& d, std::int32_t line) {
    return d.IsLine(line) ? model::NameOfLineRecord(d.SewerLines[static_cast<std::size_t>(line)], line)
                          : "line " + std::to_string(line);
}

}  // namespace

std::vector<LeftOffBand> NameLeftOffBands(const model::ProjectData& data, const std::vector<plotter::BandCut>& cuts) {
    std::vector<LeftOffBand> bands;
    for (const plotter::BandCut& c : cuts) {
        LeftOffBand b{Named(data, c.line), {}, c.depth, c.window};
        for (const std::int32_t line : c.after) b.after.push_back(Named(data, line));
        bands.push_back(std::move(b));
    }
    return bands;
}

std::string SheetNumbers(const std::vector<std::int32_t>& sheets) {
    std::string list;
    // With 23 sheets, 20 numbers are listed and " and 3 more" follows.
    const std::size_t shown = std::min<std::size_t>(sheets.size(), 20);
    for (std::size_t k = 0; k < shown; ++k) list += (k ? ", " : "") + std::to_string(sheets[k]);
    if (shown < sheets.size()) list += " and " + std::to_string(sheets.size() - shown) + " more";
    return std::string(sheets.size() == 1 ? "sheet " : "sheets ") + list;
}

void LeftOffLines::Sheet(cad::Reporter& reporter, const std::vector<LeftOffBand>& bands, std::int32_t number,
                         std::int32_t n) {
    // Leaves before any total changes, so a sheet with nothing left off is not named in the
    // summary.
    if (bands.empty()) return;
    one_ = n == 0;
    // Added once per call, not per band, so a sheet with several cut bands is listed once.
    sheets_.push_back(number);
    const std::string sheet = one_ ? std::string("the sheet") : "sheet " + std::to_string(number);
    for (const LeftOffBand& b : bands) {
        // The line with the note counts too: a band with 3 lines after it adds 4.
        lines_ += 1 + static_cast<std::int32_t>(b.after.size());
        std::string text = caption_ + ": \"Out of Range\" on " + sheet + " at " + b.line + ", " + Metres(b.depth) +
                           " from its higher ground to its lower invert where the band shows " +
                           common::PlainForm(b.window) + " m: ";
        if (b.after.empty()) {
            text += "it is not drawn";
        } else {
            text += "it and the " + common::Counted(static_cast<std::int64_t>(b.after.size()), "line", "lines") +
                    " after it in its band are not drawn: ";
            for (std::size_t k = 0; k < b.after.size() && k < kNamed; ++k) text += (k ? ", " : "") + b.after[k];
            // Only the names are cut short; the total above has already counted every line.
            if (b.after.size() > kNamed) text += " and " + std::to_string(b.after.size() - kNamed) + " more";
        }
        reporter.LogMessage(text);
    }
}

std::string LeftOffLines::Summary() const {
    // Empty text lets the commands append the summary without a test. Otherwise bands of 4 lines
    // and 1 line on sheet 2 give "; 5 lines left off sheet 2", followed by the pointer to the
    // names logged above.
    if (lines_ == 0) return {};
    return "; " + common::Counted(lines_, "line", "lines") + " left off " +
           (one_ ? std::string("it") : SheetNumbers(sheets_)) + " (\"Out of Range\", named above)";
}

}  // namespace talvo::profile::output
