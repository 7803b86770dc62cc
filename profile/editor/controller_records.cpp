// The profile window over records that a command, the table or the project
// window changed: it shows them as they are, where it stood.

#include "profile/editor/profile_controller.h"

#include <algorithm>

namespace talvo::profile::editor {

namespace {

constexpr std::string_view kNoSheets =
    "No profile to show: a load or a design run that stopped dropped the sheets; run Solve or Qsolve";

}  // namespace

ProfileController::ShownLine ProfileController::Shown(std::int32_t line) const {
    if (!d_.IsLine(line)) return {};
    const model::SewerLine& s = d_.SewerLines[static_cast<std::size_t>(line)];
    return {line, std::string(s.St1.Trimmed()), std::string(s.St2.Trimmed())};
}

std::int32_t ProfileController::LineNow(const ShownLine& shown) const {
    if (shown.line == 0) return 0;
    const bool named = !shown.up.empty() || !shown.down.empty();
    auto same = [&](std::int32_t i) {
        const model::SewerLine& s = d_.SewerLines[static_cast<std::size_t>(i)];
        return s.St1.Trimmed() == shown.up && s.St2.Trimmed() == shown.down;
    };
    if (d_.IsLine(shown.line) && (!named || same(shown.line))) return shown.line;
    // Records loaded again may hold the line under another number.
    if (named)
        for (std::int32_t i = 1; i <= d_.LineCount; ++i)
            if (same(i)) return i;
    return 0;
}

std::int32_t ProfileController::PositionOnSheet(std::int32_t line, int* band) const {
    if (line == 0) return 0;
    const std::array<std::array<std::int32_t, 2>, 2> bands{{{bandAFirst_, bandALast_}, {bandBFirst_, bandBLast_}}};
    for (int b = 0; b < 2; ++b) {
        const auto [first, last] = bands[static_cast<std::size_t>(b)];
        if (first <= 0) continue;
        for (std::int32_t p = first; p <= last; ++p)
            if (LineAt(p) == line) {
                *band = b + 1;
                return p;
            }
    }
    return 0;
}

int ProfileController::BandHolding(std::int64_t p) const {
    if (bandAFirst_ > 0 && p >= bandAFirst_ && p <= bandALast_) return 1;
    if (bandBFirst_ > 0 && p >= bandBFirst_ && p <= bandBLast_) return 2;
    return 0;
}

std::vector<std::pair<std::int32_t, std::int32_t>> ProfileController::PathOrder() const {
    std::vector<std::pair<std::int32_t, std::int32_t>> order;
    for (std::int32_t r = 1; r <= d_.PathCount && static_cast<std::size_t>(r) < d_.PathTable.size(); ++r)
        order.emplace_back(d_.PathTable[static_cast<std::size_t>(r)].Head, d_.PathTable[static_cast<std::size_t>(r)].End);
    return order;
}

void ProfileController::ShowNoSheets() {
    bandAFirst_ = bandALast_ = bandBFirst_ = bandBLast_ = 0;
    view.SelStart = view.SelEnd = 0;
    sheetIndex_ = listIndex_ = view.CurrentSheet = 0;
    sheeting_ = -1;
    // What was found lies on lines no sheet shows.
    search.entries.clear();
    search.selected = -1;
    windowMessage_ = kNoSheets;
    RedrawProfile();
}

void ProfileController::ShowRecordsAsTheyAre() {
    const std::int32_t first = LineNow(shownFirst_), last = LineNow(shownLast_);
    ComputeExtent();
    ComputeKeyPlanOffsets();
    const std::int32_t sheets = std::min<std::int32_t>(d_.SheetCount, static_cast<std::int32_t>(d_.SheetList.size()));
    if (sheets <= 0) {
        // A load replaced the lines the sheets were divided from, or a
        // stopped design run the links they were laid out on.
        ShowNoSheets();
        return;
    }
    if (windowMessage_ == kNoSheets) windowMessage_.clear();
    sheeting_ = PathOrder() == sheetedOrder_ ? sheetedBy_ : -1;
    int shown = std::clamp(sheetIndex_, 0, sheets - 1);
    SelectBand(d_.SheetList[static_cast<std::size_t>(shown)]);
    // The selection stays at its position where the shown sheet still holds
    // its line there, and on the sheet while it holds the line elsewhere: a
    // line that several paths share stands at a position of each, on this
    // sheet or others, and its own sheet is the last of them.
    const std::int32_t start = shownStart_, end = shownEnd_;
    const int stays = first > 0 && LineAt(start) == first ? BandHolding(start) : 0;
    int band = 0;
    // Otherwise the selected line is followed to the sheet that holds it now.
    if (stays == 0 && first > 0 && PositionOnSheet(first, &band) == 0) {
        const double onSheet = d_.LineResults[static_cast<std::size_t>(first)].Sheet;
        if (onSheet >= 0 && onSheet < sheets && static_cast<int>(onSheet) != shown) {
            shown = static_cast<int>(onSheet);
            SelectBand(d_.SheetList[static_cast<std::size_t>(shown)]);
        }
    }
    sheetIndex_ = shown;
    listIndex_ = shown;
    view.CurrentSheet = shown;
    if (stays > 0) {
        view.SelStart = view.SelEnd = start;
        selBand_ = stays;
        view.BandBase = BandAnchor(stays);
        if (end < start && BandHolding(end) == stays && LineAt(end) == last) view.SelEnd = end;
    } else if (const std::int32_t p = PositionOnSheet(first, &band); p > 0) {
        view.SelStart = view.SelEnd = p;
        selBand_ = band;
        view.BandBase = BandAnchor(band);
        // The selection keeps running down to its last line where that is
        // still below the first in the same band.
        int lastBand = 0;
        const std::int32_t q = PositionOnSheet(last, &lastBand);
        if (q > 0 && lastBand == band && q <= p) view.SelEnd = q;
    }
    RedrawProfile();
}

}  // namespace talvo::profile::editor
