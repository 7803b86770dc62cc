/*
 * Lays the designed paths one after another along profile positions and cuts that run into bands
 * and sheets. AssignSheets makes room in the path table, then has a Division measure the paths,
 * place them in two passes and drop the sheets that stayed empty. Placement writes straight into
 * the project data, so path rows, line links, line results and sheet list agree only once that run
 * has ended. LastPosition and LineAtPosition read the outcome back.
 */
#include "model/sheeting.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/rounding.h"

namespace talvo::model {

// Rounds first and holds to the range afterwards: 120 gives 300, 9000 gives 8000. An infinite or
// NaN length gives 2000, since a clamp cannot mend a NaN.
double CustomCapacity(double storedLength) {
    if (!std::isfinite(storedLength)) return kDefaultCustomLength;
    return std::clamp(common::RoundHalfEven(storedLength), kMinCustomLength, kMaxCustomLength);
}

std::int16_t SheetFormat(const model::ProjectData& data) {
    // A half goes to the even number: 2.5 is read as option 2, while 3.5 becomes 4, falls outside
    // 0 to 3 and gives 0.
    const double option = common::RoundHalfEven(data.ProfileRows[model::kSheetOptionRow].Colour);
    return option >= 0 && option <= 3 ? static_cast<std::int16_t>(option) : 0;
}

namespace {

struct Layout {
    double capacity = 1400;
    double margin = 50;
};

Layout LayoutFor(const model::ProjectData& d) {
    switch (SheetFormat(d)) {
        case 1: return {1400, 50};
        case 2: return {280, 60};
        case 3: return {CustomCapacity(d.ProfileRows[model::kSheetOptionRow].Rotation), 50};
        default: return {700, 50};
    }
}

class Division {
public:
    explicit Division(model::ProjectData& d) : d_(d) {
        const float mono = d.ProfileRows[model::kSheetOptionRow].DivideLen;
        const double scale = mono != 0 ? mono : 0.5;
        // Only exactly 0.5 gives two bands; 0.5 has an exact binary form, so the comparison holds.
        // Otherwise bandA_ starts false and stays so: the sheet uses band B alone, and each
        // CloseBand completes a sheet.
        twoBands_ = scale == 0.5;
        bandA_ = twoBands_;
        layout_ = LayoutFor(d);
        d.SheetList.assign(1, model::ProfileSheet{});
    }

    model::PathRow& Row(std::int32_t i) { return d_.PathTable[static_cast<std::size_t>(i)]; }
    // A path's length is summed from its own lines, as the walk will lay
    // them out: after an ordering the end line's CumLen may hold only that
    // line's length.
    double StoredLength(std::int32_t i) {
        const std::size_t row = static_cast<std::size_t>(i);
        if (row < lengths_.size()) return lengths_[row];
        return 0;
    }
    float WalkLength(std::int32_t i) {
        chain_.clear();
        // The step limit ends a walk whose upstream links run in a circle. Place walks with the
        // same limit and stop, so the length measured here covers the lines it will lay.
        for (std::int32_t u = d_.IsLine(Row(i).End) ? Row(i).End : 0, steps = 0; u > 0 && steps < d_.LineCount; ++steps) {
            chain_.push_back(u);
            if (EndsWalk(u)) break;
            u = Up(u);
        }
        float total = 0;   // single precision, summed from the head down as the design does
        for (auto it = chain_.rbegin(); it != chain_.rend(); ++it)
            total += d_.SewerLines[static_cast<std::size_t>(*it)].Len;
        return total;
    }
    bool EndsWalk(std::int32_t u) {
        const std::int32_t path = d_.LineLinks[static_cast<std::size_t>(u)].Path;
        const bool head = path >= 1 && path <= d_.PathCount && Row(path).Head == u;
        return head || Up(u) == 0;
    }
    model::LineResult& Result(std::int32_t line) {
        return d_.LineResults[static_cast<std::size_t>(d_.IsLine(line) ? line : 0)];
    }
    std::int32_t Up(std::int32_t line) {
        const std::int32_t u = d_.LineLinks[static_cast<std::size_t>(line)].Up;
        return d_.IsLine(u) ? u : 0;
    }

    // Returns whether the close completed a sheet (the band was B).
    bool CloseBand() {
        // The push_back below can invalidate this reference, so the last position is written
        // before it.
        model::ProfileSheet& sheet = d_.SheetList[static_cast<std::size_t>(k_)];
        const bool wasB = !bandA_;
        if (wasB) {
            sheet.LastB = v_;
            ++k_;
            d_.SheetList.push_back(model::ProfileSheet{});
            ++sheetNo_;
        } else {
            sheet.LastA = v_;
        }
        bandA_ = twoBands_ && !bandA_;
        return wasB;
    }

    void Place(std::int32_t i) {
        // Set before any line is laid, so a path whose End is no line still counts as placed and
        // is not tried again.
        Row(i).FirstPos = v_ + 1;
        Row(i).FirstSheet = k_;
        std::int32_t u = d_.IsLine(Row(i).End) ? Row(i).End : 0;
        for (std::int32_t steps = 0; u > 0 && steps < d_.LineCount; ++steps) {
            const model::SewerLine& s = d_.SewerLines[static_cast<std::size_t>(u)];
            // At a capacity of 700 with 650 laid, a line of 60 would reach 710, so it opens the
            // next band. A line longer than the capacity is laid all the same, after closing a
            // band that may be empty.
            if (o_ + s.Len > layout_.capacity) {
                o_ = 0;
                t_ = 0;
                w_ = 1;
                CloseBand();
            }
            ++t_;
            ++v_;
            if (static_cast<std::size_t>(v_) >= d_.LineLinks.size()) d_.LineLinks.resize(static_cast<std::size_t>(v_) + 1);
            d_.LineLinks[static_cast<std::size_t>(v_)].PosLine = u;
            model::ProfileSheet& sheet = d_.SheetList[static_cast<std::size_t>(k_)];
            if (t_ == 1) (bandA_ ? sheet.FirstA : sheet.FirstB) = v_;
            Result(u).Sheet = static_cast<float>(k_);
            sheet.SheetNo = sheetNo_;
            o_ += s.Len;
            if (EndsWalk(u)) break;
            u = Up(u);
        }
    }

    // The sum must stay below the capacity: at 700 with margin 50, two paths counted and 400 laid,
    // a path of 190 fits (690) and one of 200 does not (700). The test of i comes first and guards
    // the row access when Run looks ahead to i + 1 and i + 2.
    bool Fits(std::int32_t i) {
        return i <= d_.PathCount && Row(i).FirstPos == 0 && layout_.margin * w_ + o_ + StoredLength(i) < layout_.capacity;
    }

    void Run() {
        const std::int32_t count = d_.PathCount;
        lengths_.assign(static_cast<std::size_t>(count) + 1, 0);
        for (std::int32_t i = 1; i <= count; ++i) {
            Row(i).DrawOption = 1;
            Row(i).FirstPos = 0;
            lengths_[static_cast<std::size_t>(i)] = WalkLength(i);
        }
        // The first pass may lay path i + 1 or i + 2 ahead of i and move on; the second picks up
        // those left behind. Where it meets laid paths and nothing more fits, it closes the band
        // still open, which gives the last sheet its end position.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::int32_t i = 1; i <= count; ++i) {
                // At a capacity of 700 this takes paths above 600: they start in a fresh band and
                // are cut wherever Place runs out of room.
                if (Row(i).FirstPos == 0 && StoredLength(i) > layout_.capacity - 100) {
                    if (o_ > 0) {
                        o_ = 0;
                        t_ = 0;
                        if (CloseBand()) w_ = 1;
                    }
                    Place(i);
                } else if (Fits(i)) {
                    ++w_;
                    Place(i);
                } else if (Fits(i + 1)) {
                    ++w_;
                    Place(i + 1);
                } else if (Fits(i + 2)) {
                    ++w_;
                    Place(i + 2);
                } else if (t_ > 0) {
                    // Clearing t_ keeps the retry from looping: if path i still cannot be laid,
                    // this branch is not entered a second time.
                    o_ = 0;
                    w_ = 0;
                    t_ = 0;
                    CloseBand();
                    --i;   // the same path again, with the new band
                }
            }
        }
        DropEmptySheets();
    }

    // Only sheets that hold positions are listed: a band closed while empty
    // (a line longer than a band, a mono sheet) leaves an entry without
    // lines, and the last close appends one. The entries that hold lines
    // move up, their numbers and the lines' sheet indices with them.
    void DropEmptySheets() {
        // Holds the new index of each old sheet, -1 for a dropped one: with lines only on sheets 1
        // and 3 of 0 to 4 it reads -1, 0, -1, 1, -1.
        std::vector<std::int32_t> newIndex(d_.SheetList.size(), -1);
        model::SheetList kept;
        for (std::size_t k = 0; k < d_.SheetList.size(); ++k) {
            model::ProfileSheet s = d_.SheetList[k];
            if (s.FirstA <= 0 && s.FirstB <= 0) continue;
            newIndex[k] = static_cast<std::int32_t>(kept.size());
            s.SheetNo = static_cast<std::int32_t>(kept.size()) + 1;
            kept.push_back(s);
        }
        d_.SheetCount = static_cast<std::int32_t>(kept.size());
        if (kept.empty()) kept.push_back(model::ProfileSheet{});
        // A line that several paths share stands at several positions: its
        // sheet index moves up once.
        std::vector<char> moved(static_cast<std::size_t>(std::max(d_.LineCount, 0)) + 1, 0);
        for (std::int32_t p = 1; p <= v_; ++p) {
            const std::int32_t u = d_.LineLinks[static_cast<std::size_t>(p)].PosLine;
            if (!d_.IsLine(u) || moved[static_cast<std::size_t>(u)]) continue;
            // Without the mark a second visit would translate an index that is already new: old 3,
            // now 1, would be taken for old sheet 1 and become 0.
            moved[static_cast<std::size_t>(u)] = 1;
            float& sheet = Result(u).Sheet;
            const auto old = static_cast<std::size_t>(sheet);
            if (old < newIndex.size() && newIndex[old] >= 0) sheet = static_cast<float>(newIndex[old]);
        }
        for (std::int32_t i = 1; i <= d_.PathCount; ++i) {
            std::int32_t& first = Row(i).FirstSheet;
            if (Row(i).FirstPos == 0) continue;
            // The sheet that was open when the path was placed may have stayed
            // empty (a long path closes it first): take the next that holds lines.
            std::size_t k = static_cast<std::size_t>(std::max(first, 0));
            while (k < newIndex.size() && newIndex[k] < 0) ++k;
            first = k < newIndex.size() ? newIndex[k] : std::max(d_.SheetCount - 1, 0);
        }
        d_.SheetList = std::move(kept);
    }

private:
    model::ProjectData& d_;
    Layout layout_;
    bool twoBands_ = true;
    bool bandA_ = true;
    std::int32_t k_ = 0;
    std::int32_t v_ = 0;
    double o_ = 0;
    std::int32_t t_ = 0;
    // Paths counted against the open band for the margin; 1 after a cut inside a path, which
    // counts its carried-over part.
    std::int32_t w_ = 0;
    std::int32_t sheetNo_ = 1;
    std::vector<float> lengths_;
    std::vector<std::int32_t> chain_;
};

}  // namespace

void AssignSheets(model::ProjectData& data, std::int16_t mode,
                  const std::function<void(std::string_view)>& message) {
    (void)mode;
    if (data.PathTable.size() < static_cast<std::size_t>(std::max(data.PathCount, 0)) + 3)
        data.PathTable.resize(static_cast<std::size_t>(std::max(data.PathCount, 0)) + 3);
    Division division(data);
    division.Run();
    for (std::int32_t i = 1; i <= data.PathCount; ++i)
        if (data.PathTable[static_cast<std::size_t>(i)].FirstPos == 0 && message) message("Error in sheetting");
}

std::int32_t LastPosition(const model::ProjectData& data) {
    const auto listed =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(data.SheetCount, 0)), data.SheetList.size());
    if (listed == 0 || data.LineLinks.empty()) return 0;
    // The positions run on from sheet to sheet: the last sheet ends them.
    const model::ProfileSheet& last = data.SheetList[listed - 1];
    // Keeps the result a valid index into LineLinks, which LineAtPosition relies on.
    const auto links = static_cast<std::int32_t>(data.LineLinks.size()) - 1;
    return std::min<std::int32_t>(std::max(last.LastA, last.LastB), links);
}

std::int32_t LineAtPosition(const model::ProjectData& data, std::int64_t p) {
    if (p < 1 || p > LastPosition(data)) return 0;
    const std::int32_t line = data.LineLinks[static_cast<std::size_t>(p)].PosLine;
    return data.IsLine(line) ? line : 0;
}

void DropSheets(model::ProjectData& data) {
    // The links keep their PosLine; without sheets LastPosition gives 0, so LineAtPosition answers
    // 0 for each position.
    data.SheetList.clear();
    data.SheetCount = 0;
}

}  // namespace talvo::model
