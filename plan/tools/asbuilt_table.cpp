/*
 * Turns the loaded line data into a table of text cells, and one row of that table into a sketch
 * of the pipe between its two manholes. BuildAsBuiltTable fills the cells through AsBuiltValue,
 * with AsBuiltFields giving each column its field and headings. DrawLinePreview works from the
 * finished cells, not from the project data, so the sketch shows the rounded values; it puts down
 * lines and texts and then lets Stagger part the upright texts that collide. The window layout is
 * separate arithmetic.
 */
#include "plan/tools/asbuilt_table.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/format.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"
#include "plan/tools/classes.h"

namespace talvo::plan {

namespace {

std::string Decimals(double v, int d) {
    try {
        return std::string(common::Trim(common::FormatNumber(v, d)));
    } catch (const std::exception&) {
        return common::PlainForm(v);   // beyond the fixed form's range
    }
}

// Values at the foot of the verticals: two decimals, a leading blank when not negative.
std::string FootValue(double v) {
    // Rounds in hundredths, ties to even: 0.125 becomes 12.5, then 12, then 0.12.
    const double r = common::RoundHalfEven(v * 100.0) / 100.0;
    return r < 0 ? common::PlainForm(r) : " " + common::PlainForm(r);
}

// Upright texts (turned 90 degrees) standing on one line at y = foot: where
// one would cover another placed before it, it moves a step of the longest
// text's length from the foot (`away` -1 below it, +1 above), as many steps
// as it takes to find a free place. Texts are placed from left to right.
void Stagger(Sketch& s, const std::vector<std::size_t>& which, double foot, double away, SketchTextSize size) {
    struct Placed {
        double left, right;
        int step;
    };
    // Sorts indices, not the texts, because Sketch::order refers to texts by index. The stable
    // sort lets the text listed first in `which` keep its place when two share an x.
    std::vector<std::size_t> order = which;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return s.texts[a].x < s.texts[b].x; });
    // The longest text sets one pitch for all, so that texts on different steps cannot overlap
    // lengthwise.
    double longest = 0;
    for (std::size_t i : order)
        longest = std::max(longest, s.texts[i].height * size.along * static_cast<double>(s.texts[i].text.size()));
    std::vector<Placed> placed;
    for (std::size_t i : order) {
        SketchText& t = s.texts[i];
        // The text lies across its base line from 4/3 of its height before its point.
        const double left = t.x - 4.0 / 3 * t.height, right = left + t.height * size.across;
        // At height 0.5 and the default size a text covers 0.5 and the gap is 0.05, so two texts
        // less than 0.55 apart in x need different steps.
        const double gap = 0.1 * t.height * size.across;
        auto taken = [&](int step) {
            return std::any_of(placed.begin(), placed.end(), [&](const Placed& p) {
                return p.step == step && left < p.right + gap && p.left < right + gap;
            });
        };
        int step = 0;
        while (taken(step)) ++step;   // at most one step per text placed
        placed.push_back({left, right, step});
        // Step 0 leaves y as drawn, so `foot` must be the y the texts were created with.
        if (step == 0) continue;
        const double length = t.height * size.along * static_cast<double>(t.text.size());
        // With 6 characters as the longest and 0.5 per character, the pitch is 3.5. A text of 4
        // characters on step 1 below the foot gets y = foot - 3.5 + 1, and its top end lies 0.5
        // under the foot whatever its length.
        const double pitch = longest + t.height * size.along;
        // Below the foot a text ends a step under it; above, it starts a step over it.
        t.y = away < 0 ? foot - step * pitch + (longest - length) : foot + step * pitch;
    }
}

}  // namespace

const std::array<AsBuiltField, kAsBuiltColumns>& AsBuiltFields() {
    static const std::array<AsBuiltField, kAsBuiltColumns> fields = [] {
        std::array<AsBuiltField, kAsBuiltColumns> f{};
        const char* heads[][2] = {{"", ""},
                                  {"Up", "Manhole"},   {"Down", "Manhole"}, {"Ground", "Up (m)"},
                                  {"Ground", "Down (m)"}, {"Length", "(m)"},  {"Invert", "Up (m)"},
                                  {"Invert", "Down (m)"}, {"Diameter", "(mm)"}, {"Slope", "(m/m)"},
                                  {"Flow", "Qd (l/s)"},  {"Velocity", "Vd (m/s)"}};
        for (int c = 1; c < kAsBuiltColumns; ++c) {
            f[static_cast<std::size_t>(c)].field = kAsBuiltFirstField + c - 1;
            f[static_cast<std::size_t>(c)].head1 = common::FitFixed(heads[c][0], 9);
            f[static_cast<std::size_t>(c)].head2 = common::FitFixed(heads[c][1], 9);
        }
        return f;
    }();
    return fields;
}

std::string AsBuiltValue(const model::ProjectData& data, int field, std::int32_t line) {
    if (line < 1 || line >= static_cast<std::int32_t>(data.SewerLines.size())) return {};
    const model::SewerLine& s = data.SewerLines[static_cast<std::size_t>(line)];
    // The results may be fewer than the lines; a line without one takes a default LineResult
    // instead of reading past the end.
    const model::LineResult r = static_cast<std::size_t>(line) < data.LineResults.size()
                                    ? data.LineResults[static_cast<std::size_t>(line)]
                                    : model::LineResult{};
    switch (field) {
    case 112: return std::string(s.St1.Content());
    case 113: return std::string(s.St2.Content());
    case 114: return Decimals(s.GrUp, 2);
    case 115: return Decimals(s.GrDown, 2);
    case 116: return Decimals(s.Len, 2);
    case 117: return Decimals(s.InvUp, 2);
    case 118: return Decimals(s.InvDown, 2);
    case 119: return Decimals(s.Dia, 0);
    case 120: return Decimals(s.Slope, 4);
    // Flows a load cleared are no design values: left empty until the next design.
    case 121: return data.DesignSinceLoad ? Decimals(r.Qd, 1) : std::string();
    case 122: return data.DesignSinceLoad ? Decimals(r.Vd, 2) : std::string();
    default: return {};
    }
}

AsBuiltTable BuildAsBuiltTable(const model::ProjectData& data, cad::Reporter* progress) {
    // A negative count is taken as 0, which leaves just the two header rows.
    const std::int32_t n = std::max<std::int32_t>(data.LineCount, 0);
    AsBuiltTable t;
    t.cells.resize(static_cast<std::size_t>(n) + 2);
    const auto& fields = AsBuiltFields();
    for (int c = 1; c < kAsBuiltColumns; ++c) {
        t.cells[0][static_cast<std::size_t>(c)] = fields[static_cast<std::size_t>(c)].head1;
        t.cells[1][static_cast<std::size_t>(c)] = fields[static_cast<std::size_t>(c)].head2;
    }
    for (int c = 1; c < kAsBuiltColumns; ++c) {
        if (progress) progress->SetProgress(static_cast<int>(common::RoundHalfEven(c / 11.0 * 100.0)));
        for (std::int32_t k = 1; k <= n; ++k)
            t.cells[static_cast<std::size_t>(k) + 1][static_cast<std::size_t>(c)] =
                AsBuiltValue(data, fields[static_cast<std::size_t>(c)].field, k);
    }
    if (progress) progress->SetProgress(0);
    return t;
}

Sketch DrawLinePreview(const AsBuiltTable& table, int row, SketchTextSize size) {
    Sketch s;
    if (row < 2 || row >= table.Rows()) return s;
    double c[9];
    // Columns 3 to 8 hold ground up and down, length, invert up and down, and diameter; c is
    // indexed by column number, and its elements 0 to 2 are never set.
    for (int col = 3; col <= 8; ++col) {
        const std::optional<double> v = WholeTextNumber(table.Cell(row, col));
        if (!v) return s;
        c[col] = *v;
    }
    const double L = std::fabs(c[5]);
    // Levels are drawn at 10 units per metre, with the whole metres of the upstream invert at y =
    // 500: invert 12.5 gives B = 12 and Y0 = 505, and ground at 14 gives 520. Lengths run at 1
    // unit per metre.
    const double B = std::trunc(c[6]);
    auto y = [&](double z) { return 500 + 10 * (z - B); };
    const double Y0 = y(c[6]), Y1 = y(c[7]), G0 = y(c[3]), G1 = y(c[4]);
    // The diameter is in millimetres: 200 mm is 0.2 m, or 2 units at this scale.
    const double C0 = Y0 + c[8] / 100, C1 = Y1 + c[8] / 100;
    // The greater the fall, the further down the scale and the verticals reach: inverts 12.5 and
    // 11.5 lie 10 units apart, so n = 30 and yb = 450.
    const double n = 3 * std::fabs(std::trunc(Y0 - Y1));
    const double yb = 480 - n;
    auto line = [&](double x1, double y1, double x2, double y2, int colour) {
        s.order.emplace_back(false, s.lines.size());
        s.lines.push_back({x1, y1, x2, y2, colour});
    };
    auto text = [&](double x, double yy, int colour, double h, double rot, std::string t) {
        s.order.emplace_back(true, s.texts.size());
        s.texts.push_back({x, yy, colour, h, rot, std::move(t)});
    };
    // Every 20 units (2 m) from 6 m above the base down past the lower end.
    int drawn = 0;
    // With B = 12 and n = 30, i runs from -60 to 20 and labels the levels 18, 16, 14, 12 and 10.
    // Inverts 200 m apart would need 304 lines, so `drawn` stops the loop at 200.
    for (double i = -60; i <= n && drawn < kMaxScaleLines; i += 20, ++drawn) {
        line(10, 500 - i, 2 * L + 50, 500 - i, 5);
        text(10, 507 - i, 3, 0.5, 0, common::PlainForm(B - i / 10));
    }
    line(30, 600, 30, yb, 4);
    line(L + 30, 600, L + 30, yb, 4);
    line(30, Y0, L + 30, Y1, 6);
    line(30, G0, L + 30, G1, 2);
    line(30, C0, L + 30, C1, 6);
    // The two manhole names must be the next texts added, since Stagger is given names and names +
    // 1; the four levels depend on their order in the same way.
    const std::size_t names = s.texts.size();
    text(24, 570, 3, 0.5, 90, table.Cell(row, 1));
    text(L + 24, 570, 3, 0.5, 90, table.Cell(row, 2));
    text(L / 2 + 24, 600, 1, 0.8, 0, std::to_string(row));
    text(L / 2 + 24, 570, 3, 0.5, 0, "D=" + table.Cell(row, 8));
    text(L / 2 + 24, 580, 3, 0.5, 0, "L=" + table.Cell(row, 5));
    text(L / 2 + 24, 560, 3, 0.5, 0, "S=" + table.Cell(row, 9));
    const std::size_t levels = s.texts.size();
    text(30, yb, 3, 0.5, 90, FootValue(c[6]));
    text(L + 30, yb, 3, 0.5, 90, FootValue(c[7]));
    text(24, yb, 3, 0.5, 90, FootValue(c[3]));
    text(L + 24, yb, 3, 0.5, 90, FootValue(c[4]));
    Stagger(s, {names, names + 1}, 570, +1, size);
    Stagger(s, {levels, levels + 1, levels + 2, levels + 3}, yb, -1, size);
    return s;
}

AsBuiltLayout LayOutAsBuilt(int width, int height, int gridHeight, int viewHeight) {
    AsBuiltLayout l{};
    l.gridTop = l.viewTop = 350;
    l.gridHeight = gridHeight;
    l.viewHeight = viewHeight;
    if (height > 600) {
        // Both heights follow the window, but the view stops at 4000: a height of 6000 gives the
        // grid 5150 and the view 4000.
        l.gridHeight = l.viewHeight = height - 850;
        if (l.viewHeight > 4000) l.viewHeight = 4000;
    }
    l.gridWidth = (width - 400) * 3 / 4;
    l.viewWidth = (width - 400) / 4;
    l.gridLeft = 0;
    l.viewLeft = (width - 400) * 3 / 4;
    return l;
}

}  // namespace talvo::plan
