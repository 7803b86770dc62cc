#pragma once
// The lines the output commands leave off their sheets: where a line's
// levels do not fit the band's level window, the sheet writes "Out of Range"
// and draws neither that line nor the lines after it in the band, nor
// anything of it at the manholes of the lines before it. Draw, Draw
// All, DXF and DXF All name each such band in the log and count the lines
// in their closing line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cad/report/reporter.h"
#include "model/project_data.h"
#include "profile/plotter/sheet_plot.h"

namespace talvo::profile::output {

// A band the range check ended, its lines named for the log.
struct LeftOffBand {
    std::string line;                 // "line 12 (A-B)": the line of the "Out of Range" note
    std::vector<std::string> after;   // the lines after it in its band, named alike
    double depth = 0;                 // its level span, ground to invert, m (plotter::LevelSpan)
    double window = 0;                // the depth its band shows, m
};

std::vector<LeftOffBand> NameLeftOffBands(const model::ProjectData& data, const std::vector<plotter::BandCut>& cuts);

// "sheet 2", "sheets 2, 5" (past 20, " and n more"): the sheets by the
// numbers the DWG# chooser shows.
std::string SheetNumbers(const std::vector<std::int32_t>& sheets);

// The left-off lines of one command, gathered sheet by sheet.
class LeftOffLines {
public:
    explicit LeftOffLines(std::string caption) : caption_(std::move(caption)) {}
    // Logs each band of the sheet numbered `number` (as the DWG# chooser
    // shows it) of `n` sheets (n 0: the one sheet shown).
    void Sheet(cad::Reporter& reporter, const std::vector<LeftOffBand>& bands, std::int32_t number, std::int32_t n);
    std::int32_t Lines() const { return lines_; }
    // For the closing line: "; 22 lines left off sheets 2, 3 ("Out of Range", named above)",
    // empty when none was.
    std::string Summary() const;

private:
    std::string caption_;
    std::vector<std::int32_t> sheets_;
    std::int32_t lines_ = 0;
    bool one_ = false;   // the command draws the shown sheet alone
};

}  // namespace talvo::profile::output
