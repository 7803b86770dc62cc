#pragma once
// Bands that Draw and Draw All draw past the sheet frame block inserted for
// them: a sheet length longer than the frame holds, or a frame block of the
// drawing's own that is narrower. The band is drawn whole; the log names
// each such sheet and the closing line counts them.

#include <cstdint>
#include <string>
#include <vector>

#include "cad/report/reporter.h"
#include "profile/plotter/sheet_plot.h"

namespace talvo::profile::output {

class BandsPastFrames {
public:
    explicit BandsPastFrames(std::string caption) : caption_(std::move(caption)) {}
    // Logs the bands of the sheet numbered `number` (as the DWG# chooser
    // shows it), or of the one sheet shown when `one`.
    void Sheet(cad::Reporter& reporter, const std::vector<plotter::BandPastFrame>& bands, std::int32_t number,
               bool one);
    // For the closing line: "; 2 sheets run past their frames (sheets 0, 3, named above)",
    // empty when none did.
    std::string Summary() const;

private:
    std::string caption_;
    std::vector<std::int32_t> sheets_;
    bool one_ = false;
};

}  // namespace talvo::profile::output
