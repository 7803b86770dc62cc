/*
 * Finds the loaded lines that no sheet position holds and words the log message about them.
 * FindLinesOnNoSheet walks the positions to flag the lines they hold, then walks the lines in
 * order to gather the unflagged ones. It calls Text only when some remain, so Text can count on a
 * list that is not empty.
 */
#include "model/lines_on_no_sheet.h"

#include <algorithm>

#include "common/counted.h"
#include "common/text.h"
#include "model/network_line_name.h"
#include "model/sheeting.h"

namespace talvo::model {

namespace {

constexpr std::size_t kNamed = 5;   // lines named one by one; the rest counted

// Blank, or the "0" that Edit gives every line until Set-lateral names it.
bool WithoutLateralName(const SewerLine& s) {
    const std::string_view name = common::Trim(s.LatName.Content());
    return name.empty() || name == "0";
}

std::string Text(const ProjectData& d, const std::vector<std::int32_t>& lines) {
    const auto unnamed = std::count_if(lines.begin(), lines.end(), [&](std::int32_t i) {
        return WithoutLateralName(d.SewerLines[static_cast<std::size_t>(i)]);
    });
    std::string text = common::Counted(static_cast<std::int64_t>(lines.size()), "line lies", "lines lie") +
                       " on no profile sheet";
    // Of three lines, three unnamed give "none of them", two give "2 of them", and none adds
    // nothing.
    if (unnamed == static_cast<std::ptrdiff_t>(lines.size()))
        text += lines.size() == 1 ? ", without a lateral name" : ", none of them with a lateral name";
    else if (unnamed > 0)
        text += ", " + std::to_string(unnamed) + " of them without a lateral name";
    text += ": ";
    for (std::size_t k = 0; k < lines.size() && k < kNamed; ++k)
        text += (k ? ", " : "") + NameOfLineRecord(d.SewerLines[static_cast<std::size_t>(lines[k])], lines[k]);
    // Seven lines give five names and " and 2 more".
    if (lines.size() > kNamed) text += " and " + std::to_string(lines.size() - kNamed) + " more";
    return text +
           ". The sheets follow the laterals by name: run Set-lateral (or By Len), then Get Data and Solve, to give "
           "every lateral a name and every line a sheet";
}

}  // namespace

LinesOnNoSheet FindLinesOnNoSheet(const ProjectData& data) {
    LinesOnNoSheet out;
    const std::int32_t last = LastPosition(data);
    if (last == 0 || data.LineCount < 1) return out;
    // Row 0 is a spare, so that a line number indexes its own flag.
    std::vector<char> placed(static_cast<std::size_t>(data.LineCount) + 1, 0);
    for (std::int32_t p = 1; p <= last; ++p) {
        const std::int32_t line = LineAtPosition(data, p);
        // The range test comes before the write, so a position that gives 0 or a number beyond
        // LineCount cannot write outside the flags.
        if (line > 0 && line <= data.LineCount) placed[static_cast<std::size_t>(line)] = 1;
    }
    for (std::int32_t i = 1; i <= data.LineCount; ++i)
        if (data.IsLine(i) && !placed[static_cast<std::size_t>(i)]) out.lines.push_back(i);
    if (!out.lines.empty()) out.text = Text(data, out.lines);
    return out;
}

}  // namespace talvo::model
