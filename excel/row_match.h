#pragma once
// Finding a loaded line's rows in the sheet's list: by manhole names through
// a hash, by end-point coordinates through a grid of 1 x 1 cells. Either way
// the rows come in list order, as a search of the rows in order would give
// them, without trying every row for every line; the line takes the first.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "excel/import_sheet.h"
#include "model/records.h"

namespace talvo::excel {

enum class MatchKey { From, FromTo, X1Y1, X1Y1X2Y2 };

class RowMatcher {
public:
    RowMatcher(const std::vector<ImportRow>& rows, MatchKey key);
    // Positions in the list of every row that matches the line, rising.
    // A row without a value for one of the key's coordinates matches none.
    std::vector<std::int64_t> FindAll(const model::SewerLine& line) const;
    // The first of them, or -1.
    std::int64_t Find(const model::SewerLine& line) const;

private:
    struct CellKey {
        std::int64_t x, y;
        friend bool operator==(const CellKey&, const CellKey&) = default;
    };
    struct CellHash {
        std::size_t operator()(const CellKey& k) const {
            return std::hash<std::int64_t>()(k.x) * 1000003u ^ std::hash<std::int64_t>()(k.y);
        }
    };
    static CellKey CellOf(double x, double y);
    bool CoordinatesMatch(const ImportRow& row, const model::SewerLine& line) const;

    const std::vector<ImportRow>& rows_;
    MatchKey key_;
    std::unordered_map<std::string, std::vector<std::int64_t>> names_;   // key -> its rows in list order
    // Rows by the cell of their X1, Y1, in list order.
    std::unordered_map<CellKey, std::vector<std::int64_t>, CellHash> grid_;
};

}  // namespace talvo::excel
