#include "excel/row_match.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "common/text.h"

namespace talvo::excel {

namespace {

// Names joined so that no pair of names gives another pair's key.
std::string PairKey(std::string_view from, std::string_view to) {
    std::string key(from);
    key += '\0';
    key += to;
    return key;
}

std::string_view TrimmedName(std::string_view fixed) {
    while (!fixed.empty() && (fixed.back() == ' ' || fixed.back() == '\0')) fixed.remove_suffix(1);
    return common::TrimLeft(fixed);
}

// Coordinates beyond this share one cell per sign: their neighbours are
// still tried one by one, so the result stays exact.
constexpr double kGridReach = 1e15;
constexpr std::int64_t kFarCell = std::numeric_limits<std::int64_t>::max() / 4;

std::int64_t Axis(double v) {
    if (v >= kGridReach) return kFarCell;
    if (v <= -kGridReach) return -kFarCell;
    return static_cast<std::int64_t>(std::floor(v));
}

}  // namespace

RowMatcher::CellKey RowMatcher::CellOf(double x, double y) { return {Axis(x), Axis(y)}; }

RowMatcher::RowMatcher(const std::vector<ImportRow>& rows, MatchKey key) : rows_(rows), key_(key) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ImportRow& row = rows[i];
        const auto pos = static_cast<std::int64_t>(i);
        switch (key) {
        case MatchKey::From: names_[row.from].push_back(pos); break;
        case MatchKey::FromTo: names_[PairKey(row.from, row.to)].push_back(pos); break;
        case MatchKey::X1Y1:
        case MatchKey::X1Y1X2Y2: {
            // A coordinate the sheet does not give (a blank cell, or one
            // holding no number) reads 0, which is no place of the row.
            const bool given = row.Given(kX1) && row.Given(kY1) &&
                               (key == MatchKey::X1Y1 || (row.Given(kX2) && row.Given(kY2)));
            if (!given) break;
            const double x = row.value[kX1], y = row.value[kY1];
            if (std::isfinite(x) && std::isfinite(y)) grid_[CellOf(x, y)].push_back(pos);
            break;
        }
        }
    }
}

bool RowMatcher::CoordinatesMatch(const ImportRow& row, const model::SewerLine& line) const {
    const auto near = [](double a, float b) { return std::fabs(a - static_cast<double>(b)) < 1; };
    if (!near(row.value[kX1], line.X1) || !near(row.value[kY1], line.Y1)) return false;
    if (key_ == MatchKey::X1Y1X2Y2) return near(row.value[kX2], line.X2) && near(row.value[kY2], line.Y2);
    return true;
}

std::vector<std::int64_t> RowMatcher::FindAll(const model::SewerLine& line) const {
    const auto byName = [&](const std::string& key) {
        const auto it = names_.find(key);
        return it == names_.end() ? std::vector<std::int64_t>{} : it->second;
    };
    switch (key_) {
    case MatchKey::From: return byName(std::string(TrimmedName(line.St1.View())));
    case MatchKey::FromTo: return byName(PairKey(TrimmedName(line.St1.View()), TrimmedName(line.St2.View())));
    case MatchKey::X1Y1:
    case MatchKey::X1Y1X2Y2: break;
    }
    std::vector<std::int64_t> found;
    if (!std::isfinite(line.X1) || !std::isfinite(line.Y1)) return found;
    // A row within 1 of the line's point lies in its cell or a neighbour.
    const CellKey centre = CellOf(line.X1, line.Y1);
    for (std::int64_t dx = -1; dx <= 1; ++dx)
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            const auto it = grid_.find({centre.x + dx, centre.y + dy});
            if (it == grid_.end()) continue;
            for (std::int64_t pos : it->second)
                if (CoordinatesMatch(rows_[static_cast<std::size_t>(pos)], line)) found.push_back(pos);
        }
    std::sort(found.begin(), found.end());
    return found;
}

std::int64_t RowMatcher::Find(const model::SewerLine& line) const {
    const std::vector<std::int64_t> found = FindAll(line);
    return found.empty() ? -1 : found.front();
}

}  // namespace talvo::excel
