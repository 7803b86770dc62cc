/*
 * Turns the overruns the plotter found into one log line per sheet and a phrase for the closing
 * line. Sheet must run for each sheet before Summary, which reads only the numbers Sheet has kept.
 */
#include "profile/output/bands_past_frames.h"

#include "common/counted.h"
#include "common/format.h"
#include "common/text.h"
#include "profile/output/left_off_lines.h"

namespace talvo::profile::output {

namespace {

std::string X(double v) { return std::string(common::Trim(common::FormatNumber(v, 2))); }

}  // namespace

void BandsPastFrames::Sheet(cad::Reporter& reporter, const std::vector<plotter::BandPastFrame>& bands,
                            std::int32_t number, bool one) {
    if (bands.empty()) return;
    one_ = one;
    // Kept once per call however many bands run over, so a sheet with both bands past its frame
    // counts as one.
    sheets_.push_back(number);
    std::vector<std::string> parts;
    for (const plotter::BandPastFrame& b : bands)
        parts.push_back(std::string(b.band == 1 ? "the upper band" : "the lower band") + " spans x " +
                        X(b.reachLeft) + " to " + X(b.reachRight) + " where its frame spans x " + X(b.frameLeft) +
                        " to " + X(b.frameRight));
    reporter.LogMessage(caption_ + ": " + (one ? std::string("the sheet") : "sheet " + std::to_string(number)) +
                        " runs past its frame \"kadr\": " + common::ListText(parts) +
                        " (a shorter sheet length, or a wider frame block, keeps it inside)");
}

std::string BandsPastFrames::Summary() const {
    if (sheets_.empty()) return {};
    // The flag is that of the last sheet that ran over, and it goes before the count and the
    // numbers.
    if (one_) return "; it runs past its frame (named above)";
    return "; " + common::Counted(static_cast<std::int64_t>(sheets_.size()), "sheet runs", "sheets run") +
           " past their frames (" + SheetNumbers(sheets_) + ", named above)";
}

}  // namespace talvo::profile::output
