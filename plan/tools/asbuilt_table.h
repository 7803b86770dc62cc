#pragma once
// The as-built table window's model: the table of the loaded lines (fields
// 112 to 122, two header rows), the sketch of one row as plot primitives in
// the viewer's units, the viewer's scale and pan, and the window's layout.
// The Qt window only shows what these give.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cad/report/reporter.h"
#include "model/project_data.h"

namespace talvo::plan {

inline constexpr int kAsBuiltColumns = 12;     // column 0 and the fields 112..122
inline constexpr int kAsBuiltFirstField = 112;

struct AsBuiltField {
    int field = 0;
    std::string head1, head2;   // 9 characters each, as stored
};
// The fields of columns 1..11 (element 0 unused).
const std::array<AsBuiltField, kAsBuiltColumns>& AsBuiltFields();
// The value text of field f (112..122) for line k, trimmed; "" for others,
// and for the flow and velocity while the lines hold no design since their load.
std::string AsBuiltValue(const model::ProjectData& data, int field, std::int32_t line);

// Rows 0 and 1 the header lines, line k at row k + 1.
struct AsBuiltTable {
    std::vector<std::array<std::string, kAsBuiltColumns>> cells;
    int Rows() const { return static_cast<int>(cells.size()); }
    const std::string& Cell(int row, int column) const {
        return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
};
// Builds it column by column; the progress bar follows the columns.
AsBuiltTable BuildAsBuiltTable(const model::ProjectData& data, cad::Reporter* progress);

struct SketchLine {
    double x1, y1, x2, y2;
    int colour;
};
struct SketchText {
    double x, y;
    int colour;
    double height, rotation;   // plot units, degrees
    std::string text;
};
struct Sketch {
    std::vector<SketchLine> lines;
    std::vector<SketchText> texts;
    // Lines first, then texts, in the order drawn; an item is (isText, index).
    std::vector<std::pair<bool, std::size_t>> order;
};
// How large texts come out where the sketch is shown, in plot units per unit
// of text height: across a text's base line, and along it per character.
// By default a text is as high and each character as long as its height.
struct SketchTextSize {
    double across = 1;
    double along = 1;
};
// The sketch of a row of line data (row >= 2). Empty when a cell of
// columns 3 to 8 holds no number or the row does not exist. The level scale
// is bounded: inverts far apart get at most kMaxScaleLines lines.
// The upright texts at the manholes (names, levels at the foot of the
// verticals) keep their places unless they would lie on one another, as at
// manholes close together: then each text in the way is staggered one step
// further from the sketch (the levels below the feet, the names above).
inline constexpr int kMaxScaleLines = 200;
Sketch DrawLinePreview(const AsBuiltTable& table, int row, SketchTextSize size = {});

// The sketch viewer: a scale of (40 + 5 z) x (60 + 5 z) units for zoom z,
// pan offsets; a point (x, y) shows at (x - h, v - y) in those units.
struct SketchViewer {
    int zoom = 10;               // 0..100
    double horizontal = 0;       // 0..32000
    double vertical = -100;      // 0..1000 once panned
    double ScaleWidth() const { return 40 + 5.0 * zoom; }
    double ScaleHeight() const { return 60 + 5.0 * zoom; }
    void Reset() { horizontal = 0, vertical = 540; }   // set0
};

// Layout of the window in twips for a window of W x H twips.
struct AsBuiltLayout {
    int gridLeft, gridTop, gridWidth, gridHeight;
    int viewLeft, viewTop, viewWidth, viewHeight;
};
// `gridHeight` and `viewHeight` are the heights before the resize, kept
// when the window is 600 twips high or less.
AsBuiltLayout LayOutAsBuilt(int width, int height, int gridHeight, int viewHeight);

}  // namespace talvo::plan
