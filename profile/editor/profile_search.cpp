/*
 * Finds sewer lines that meet two conditions and lists them as texts of a value, blanks, a bar and
 * the line number. RunSearch builds a short-lived Search that walks the lines or paths; after that
 * the sorted texts are the link back to the model, and EntryLine reads the line number out of them
 * for marking and stepping. SearchPanel keeps the query, the texts and a cursor, and Find must
 * fill the list before FindNext has a line to give. Line number 0 stands for no line.
 */
#include "profile/editor/profile_search.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "common/format.h"
#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"

namespace talvo::profile::editor {

namespace {

std::string Fixed2(double v) {
    try {
        return common::FormatNumber(v, 2);
    } catch (const std::exception&) {
        return common::PlainForm(v, common::Precision::Single);
    }
}

std::string Plain(float v) { return common::PlainForm(v, common::Precision::Single); }

// The value comes first so that SearchInfoText can read it as a leading number, and the bar is
// what EntryLine looks for.
std::string Entry(std::string value, std::size_t blanks, std::string_view bar, std::int32_t line) {
    value.append(blanks, ' ');
    value += bar;
    value += std::to_string(line);
    return value;
}

// Holds references to the project data, the query and the entity callbacks, so it must not outlive
// them; RunSearch uses it within one expression.
class Search {
public:
    Search(const model::ProjectData& d, const SearchQuery& q, const LineEntityInfo& ent)
        : d_(d), q_(q), ent_(ent),
          v1_(static_cast<float>(common::ReadLeadingNumber(q.filter1Text))),
          v2_(static_cast<float>(common::ReadLeadingNumber(q.filter2Text))) {}

    // An index that is no line yields element 0 instead of reading out of range, so the table must
    // hold at least that element.
    const model::SewerLine& Line(std::int32_t i) const {
        return d_.SewerLines[static_cast<std::size_t>(d_.IsLine(i) ? i : 0)];
    }
    const model::LineLink& Link(std::int32_t i) const {
        return d_.LineLinks[static_cast<std::size_t>(d_.IsLine(i) ? i : 0)];
    }
    std::int32_t Valid(std::int32_t i) const { return d_.IsLine(i) ? i : 0; }

    bool MatchesFilter1(std::int32_t i, SearchFilter1 f) const {
        switch (f) {
            case SearchFilter1::None: return true;
            case SearchFilter1::Diameter: return v1_ == Line(i).Dia;
            case SearchFilter1::Color: {
                const std::optional<int> c = ent_.colour ? ent_.colour(i) : std::nullopt;
                return c && static_cast<double>(*c) == v1_;
            }
            case SearchFilter1::Package: {
                const std::optional<double> p = ent_.packageNumber ? ent_.packageNumber(i) : std::nullopt;
                // Narrowed to single like v1_, since a double 1.1 and a single 1.1 compare
                // unequal.
                return p && static_cast<float>(*p) == v1_;
            }
        }
        return false;
    }

    SearchResult Run() {
        SearchResult r;
        const std::int32_t n = d_.LineCount;
        const SearchFilter1 f1 = q_.filter1;
        auto each = [&](auto&& test, auto&& entry) {
            for (std::int32_t i = 1; i <= n; ++i)
                if (MatchesFilter1(i, f1) && test(i)) r.entries.push_back(entry(i));
        };
        auto depth = [&](std::int32_t i) { return static_cast<float>(Line(i).GrUp - Line(i).InvUp); };
        // Callers must first check that the downstream link names a line, or the difference is
        // taken against element 0. InvDown 10.50 with a next InvUp of 10.20 gives 0.30.
        auto drop = [&](std::int32_t i) {
            return static_cast<float>(Line(i).InvDown - Line(Valid(Link(i).Down)).InvUp);
        };
        switch (q_.filter2) {
            case SearchFilter2::ManholeName: {
                r.filter1SetToNone = true;
                const std::string t = common::ToUpper(common::Trim(q_.filter2Text));
                for (std::int32_t i = 1; i <= n; ++i) {
                    const model::SewerLine& s = Line(i);
                    if (s.St1.Trimmed() == t || (s.St2.Trimmed() == t && Valid(Link(i).Down) == 0))
                        r.entries.push_back(Entry(std::string(s.St1.Trimmed()), 14, "| ", i));
                }
                break;
            }
            case SearchFilter2::Lateral:
                for (std::int32_t p = 1; p <= d_.PathCount && static_cast<std::size_t>(p) < d_.PathTable.size(); ++p) {
                    const std::int32_t head = Valid(d_.PathTable[static_cast<std::size_t>(p)].Head);
                    r.entries.push_back(Entry(Line(head).LatName.Str(), 10, "|", head));
                }
                r.filter1SetToNone = true;
                break;
            case SearchFilter2::LengthAbove:
                each([&](std::int32_t i) { return Line(i).Len >= v2_; },
                     [&](std::int32_t i) { return Entry(Plain(Line(i).Len), 12, "|", i); });
                break;
            case SearchFilter2::LengthBelow:
                each([&](std::int32_t i) { return Line(i).Len <= v2_; },
                     [&](std::int32_t i) { return Entry(Plain(Line(i).Len), 16, "|", i); });
                break;
            case SearchFilter2::DepthBelow:
            case SearchFilter2::DepthAbove: {
                const bool below = q_.filter2 == SearchFilter2::DepthBelow;
                each([&](std::int32_t i) { return below ? depth(i) < v2_ : depth(i) > v2_; },
                     [&](std::int32_t i) { return Entry(Fixed2(depth(i)), 10, "|", i); });
                break;
            }
            case SearchFilter2::VelocityBelow:
            case SearchFilter2::VelocityAbove: {
                const bool below = q_.filter2 == SearchFilter2::VelocityBelow;
                // Indexed directly, without the fallback that Line has, so LineResults must reach
                // index LineCount.
                auto vd = [&](std::int32_t i) { return d_.LineResults[static_cast<std::size_t>(i)].Vd; };
                each([&](std::int32_t i) { return below ? vd(i) < v2_ : vd(i) > v2_; },
                     [&](std::int32_t i) { return Entry(Fixed2(vd(i)), 10, "|", i); });
                break;
            }
            case SearchFilter2::DropAbove:
                each([&](std::int32_t i) { return Valid(Link(i).Down) > 0 && drop(i) >= v2_; },
                     [&](std::int32_t i) { return Entry(Fixed2(drop(i)), 10, "|", i); });
                break;
            // Lists a downstream line that is wider than line i and the lines at its Up2 and Up3
            // links. With 200 in line i, 250 at Up2 and 300 downstream, dia becomes 250 and the
            // downstream line is listed; at 250 downstream it is not.
            case SearchFilter2::ChangeDia: {
                std::unordered_set<std::int32_t> listed;
                for (std::int32_t i = 1; i <= n; ++i) {
                    double dia = common::RoundHalfEven(Line(i).Dia);
                    for (std::int32_t other : {Valid(Link(i).Up2), Valid(Link(i).Up3)})
                        if (other > 0 && Line(other).Dia > dia) dia = common::RoundHalfEven(Line(other).Dia);
                    const std::int32_t down = Valid(Link(i).Down);
                    // Several lines can share one downstream line, and the set lists it once. The
                    // insert comes last so that a line failing the width test here can still be
                    // listed for a later i.
                    if (down > 0 && Line(down).Dia > dia && listed.insert(down).second)
                        r.entries.push_back(Entry(Plain(Line(down).Dia), 17, "|", down));
                }
                r.filter1SetToNone = true;
                break;
            }
            case SearchFilter2::None:
                if (f1 != SearchFilter1::None)
                    each([](std::int32_t) { return true; },
                         [&](std::int32_t i) { return Entry(Line(i).St1.Str(), 12, "|", i); });
                break;
        }
        // Text order, not numeric order: 10.00 comes before 9.50.
        std::sort(r.entries.begin(), r.entries.end());
        return r;
    }

private:
    const model::ProjectData& d_;
    const SearchQuery& q_;
    const LineEntityInfo& ent_;
    float v1_;
    float v2_;
};

}  // namespace

SearchResult RunSearch(const model::ProjectData& d, const SearchQuery& q, const LineEntityInfo& entities) {
    return Search(d, q, entities).Run();
}

std::int32_t EntryLine(std::string_view entry) {
    const std::size_t bar = entry.find('|');
    if (bar == std::string_view::npos) return 0;
    const double v = common::RoundHalfEven(common::ReadLeadingNumber(entry.substr(bar + 1)));
    // Written as a negated range so that NaN fails too and the cast below stays within int32_t.
    if (!(v >= 0 && v <= 2147483647.0)) return 0;
    return static_cast<std::int32_t>(v);
}

// Scans the whole list because its ends are first and last in text order, not the smallest and
// largest numbers. The first entry seeds both bounds; an empty list leaves them at 0.
std::string SearchInfoText(const std::vector<std::string>& entries) {
    double lo = 0;
    double hi = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const double v = common::ReadLeadingNumber(entries[k]);
        if (k == 0 || v < lo) lo = v;
        if (k == 0 || v > hi) hi = v;
    }
    return "Count: " + std::to_string(entries.size()) + "\nMin: " + common::PlainForm(lo) +
           "\nMax: " + common::PlainForm(hi);
}

void MarkSearchResult(const model::ProjectData& d, const std::vector<std::string>& entries,
                      engine::ErrorMarks& marks) {
    marks.ClearErrorMarkers();
    for (const std::string& entry : entries) {
        const std::int32_t line = EntryLine(entry);
        if (!d.IsLine(line)) continue;
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(line)];
        try {
            marks.MarkError(line, engine::LineEnd::Start, s.X1, s.Y1, 8, "");
        } catch (const std::exception&) {
            // A line whose entity cannot be marked is passed over.
        }
    }
}

// The cursor goes back to -1 so that FindNext lands on index 0. When the search ignored filter 1,
// the stored query is changed to state the condition really used.
std::int32_t SearchPanel::Find(const model::ProjectData& d, const LineEntityInfo& entities) {
    SearchResult r = RunSearch(d, query, entities);
    entries = std::move(r.entries);
    if (r.filter1SetToNone) query.filter1 = SearchFilter1::None;
    selected = -1;
    return FindNext();
}

std::int32_t SearchPanel::FindNext() {
    if (entries.empty()) return 0;
    // On the last entry the cursor stays put and the same line is returned again: with three
    // entries, calls after Find select indexes 1, 2, 2.
    if (selected < static_cast<int>(entries.size()) - 1) ++selected;
    return SelectedLine();
}

std::int32_t SearchPanel::SelectedLine() const {
    if (selected < 0 || selected >= static_cast<int>(entries.size())) return 0;
    return EntryLine(entries[static_cast<std::size_t>(selected)]);
}

void SearchPanel::ChooseFilter2(SearchFilter2 f) {
    query.filter2 = f;
    query.filter2Text.clear();
    entries.clear();
    selected = -1;
}

}  // namespace talvo::profile::editor
