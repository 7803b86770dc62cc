// Any text read as a number, any number printed, any line logged: nothing
// may crash, and the results keep their documented shape.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cad/report/reporter.h"
#include "common/format.h"
#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talvo;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const double v = common::ReadLeadingNumber(text);
    if (!std::isfinite(v)) std::abort();
    // A text that is one number whole reads the same both ways.
    if (const std::optional<double> whole = common::ReadWholeNumber(text); whole && *whole != v) std::abort();

    const std::string s = common::StrForm(v, common::Precision::Double);
    if (s.empty() || (s[0] != ' ' && s[0] != '-')) std::abort();
    common::StrForm(v, common::Precision::Single);
    for (int d = 0; d <= 4; ++d) {
        try {
            const std::string f = common::FormatNumber(v, d);
            if (d > 0 && f[f.size() - static_cast<std::size_t>(d) - 1] != '.') std::abort();
        } catch (const common::OverflowError&) {
        }
    }

    static std::string log;
    cad::AppendToLog(log, text);
    if (log.size() < text.size() + 2 || log.compare(log.size() - 2, 2, "\r\n") != 0) std::abort();
    if (log.size() > 64 * 1024) log.clear();
    return 0;
}
