#pragma once
// The profile window's search: lines found by a main condition (manhole
// name, length, depth, velocity, drop, diameter change, lateral) and a
// second one (diameter, drawing colour, construction package), listed as
// sorted texts that end in "|" and the line number; stepping through the
// list, the count and range of the listed values, and error markers on the
// listed lines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services.h"
#include "model/project_data.h"
#include "profile/editor/line_entities.h"

namespace talvo::profile::editor {

// Filter 1 ("Filter1" frame) choices.
enum class SearchFilter1 { None = 0, Diameter = 1, Color = 2, Package = 3 };
// Filter 2 ("Filter2" frame) choices, in the order of the option buttons.
enum class SearchFilter2 {
    ManholeName = 0, Lateral = 1, LengthAbove = 2, DepthBelow = 3, DepthAbove = 4, VelocityBelow = 5,
    VelocityAbove = 6, DropAbove = 7, ChangeDia = 8, LengthBelow = 9, None = 10,
};
inline constexpr std::string_view kFilter1Captions[] = {"None", "Diameter", "Color", "Package"};
inline constexpr std::string_view kFilter2Captions[] = {"Manhole Name", "Latral", "Length>", "Depth <",
                                                        "Depth >", "Velocity <", "Velocity > ", "Drop  >",
                                                        "Change Dia", "Length <", "None"};

struct SearchQuery {
    SearchFilter1 filter1 = SearchFilter1::None;
    std::string filter1Text = " ";   // Text5
    SearchFilter2 filter2 = SearchFilter2::ManholeName;
    std::string filter2Text = " ";   // Txt1
};

struct SearchResult {
    std::vector<std::string> entries;   // sorted by their whole text
    // The search forces Filter 1 to "None" (manhole name, lateral, change dia).
    bool filter1SetToNone = false;
};

SearchResult RunSearch(const model::ProjectData& d, const SearchQuery& q, const LineEntityInfo& entities);

// The line number after the first "|" of an entry, 0 when there is none.
std::int32_t EntryLine(std::string_view entry);

// "Count: n", "Min: a", "Max: b" on three lines, from the entries' leading numbers.
std::string SearchInfoText(const std::vector<std::string>& entries);

// Clears the error markers and marks every listed line (colour 8, no log);
// entries that name no line are skipped.
void MarkSearchResult(const model::ProjectData& d, const std::vector<std::string>& entries,
                      engine::ErrorMarks& marks);

// The search panel's cursor: Find, Find Next and the line an entry shows.
struct SearchPanel {
    SearchQuery query;
    std::vector<std::string> entries;
    int selected = -1;   // -1: no entry selected

    // Runs the search and selects the first entry; returns the line to show
    // (0 for none).
    std::int32_t Find(const model::ProjectData& d, const LineEntityInfo& entities);
    // Moves to the next entry (stays on the last); returns its line.
    std::int32_t FindNext();
    std::int32_t SelectedLine() const;
    // A new Filter 2 choice empties the list and the value box.
    void ChooseFilter2(SearchFilter2 f);
};

}  // namespace talvo::profile::editor
