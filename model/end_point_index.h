#pragma once
// Where two line ends meet, and the index that finds the ends near a point
// without comparing every pair of lines: the network connection joins the
// loaded lines with it, and a load of one package finds the lines that
// receive a line of another package with it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvo::model {

// Two line ends meet when they lie within 0.1 of each other in x and in y.
inline bool EndsMeet(double xa, double ya, double xb, double yb) {
    return std::fabs(xa - xb) < 0.1 && std::fabs(ya - yb) < 0.1;
}

// Ids by 64-bit key, chained from an open table of heads. Built once,
// then only read; a query gives a key's ids in no particular order.
class KeyedIds {
public:
    void Add(std::uint64_t key, std::int32_t id) { items_.push_back({key, id, -1}); }
    // After the last Add.
    void Build() {
        std::size_t size = 16;
        while (size < 2 * items_.size()) size *= 2;
        heads_.assign(size, -1);
        mask_ = size - 1;
        for (std::size_t k = 0; k < items_.size(); ++k) {
            std::int32_t& head = heads_[Mix(items_[k].key) & mask_];
            items_[k].next = head;
            head = static_cast<std::int32_t>(k);
        }
    }
    template <class F>
    void ForEach(std::uint64_t key, F&& take) const {
        if (heads_.empty()) return;
        for (std::int32_t k = heads_[Mix(key) & mask_]; k >= 0; k = items_[static_cast<std::size_t>(k)].next) {
            const Item& item = items_[static_cast<std::size_t>(k)];
            if (item.key == key) take(item.id);
        }
    }

private:
    struct Item {
        std::uint64_t key;
        std::int32_t id;
        std::int32_t next;
    };
    static std::uint64_t Mix(std::uint64_t k) { return (k ^ (k >> 33)) * 0xFF51AFD7ED558CCDULL >> 20; }
    std::vector<Item> items_;
    std::vector<std::int32_t> heads_;
    std::size_t mask_ = 0;
};

// Line end points by unit cell of the plane; callers apply EndsMeet to what
// a query gives. A point within 0.1 of the query point lies in a cell that
// the window of +-0.2 around it touches: the wider margin covers rounding
// while a double's spacing is well under 0.1, which holds below kFar. The
// cells are centred on whole numbers: the loader rounds end points to whole
// units, and the window around such a point lies in one cell. Points
// farther out (and points that are not numbers) are kept in a list that
// queries near or beyond kFar read whole. A query may give an id twice.
class PointIndex {
public:
    void Add(double x, double y, std::int32_t id) {
        if (Ordinary(x, y))
            cells_.Add(Key(Cell(x), Cell(y)), id);
        else
            far_.push_back(id);
    }
    // After the last Add.
    void Build() { cells_.Build(); }
    template <class F>
    void Near(double x, double y, F&& take) const {
        const bool ordinary = Ordinary(x, y);
        if (!ordinary || std::fabs(x) >= kFar - 1 || std::fabs(y) >= kFar - 1)
            for (std::int32_t id : far_) take(id);
        // No ordinary point lies within 0.1 of one this far out.
        if (!(std::fabs(x) < 2 * kFar && std::fabs(y) < 2 * kFar)) return;
        const std::int64_t x0 = Cell(x - 0.2), x1 = Cell(x + 0.2);
        const std::int64_t y0 = Cell(y - 0.2), y1 = Cell(y + 0.2);
        for (std::int64_t cx = x0; cx <= x1; ++cx)
            for (std::int64_t cy = y0; cy <= y1; ++cy) cells_.ForEach(Key(cx, cy), take);
    }

private:
    static constexpr double kFar = 1e14;
    static bool Ordinary(double x, double y) { return std::fabs(x) < kFar && std::fabs(y) < kFar; }
    static std::int64_t Cell(double v) { return static_cast<std::int64_t>(std::floor(v + 0.5)); }
    static std::uint64_t Key(std::int64_t cx, std::int64_t cy) {
        return static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(cy);
    }
    KeyedIds cells_;
    std::vector<std::int32_t> far_;
};

}  // namespace talvo::model
