/*
 * Lays out plan sheets over the sewer network, draws their outlines and labelled grids, and writes
 * each sheet's name into the link data of the lines that start in it. A run loads the sheet
 * settings from the project marker and looks for sheet blocks; only when it finds none does it
 * work out a base point and insert a new layout. The blocks' attributes are then the source of
 * every sheet's name and size. Reading and counting come before the old outlines and grid are
 * erased, and the settings go back to the marker last.
 */
#include "plan/tools/sheet_grid.h"

#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "cad/cad_errors.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/procedures/selection_rule.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/project_marker.h"
#include "model/xdata_formats.h"
#include "plan/tools/classes.h"
#include "plan/tools/layer_crossings.h"

namespace talvo::plan {

namespace {

constexpr std::string_view kSheetIndexApp = "Sheetindex";
// Distance in drawing units from a sheet's lower edge down to its column labels, and from its left
// edge out to its row labels.
constexpr double kLabelOffset = 30;
constexpr double kLabelHeight = 10;

// The block's own tags end in a blank ("Length= "), so the right end is trimmed and case folded
// before comparing; callers must compare with upper case and no trailing blank.
std::string TagOf(const cad::Attribute& a) { return common::ToUpper(common::TrimRight(a.TagString())); }

// The sheet index settings in item order.
std::array<float*, 7> IndexFields(model::ProjectSettings& s) {
    // Place k - 1 here is item k of the stored group, so the order is part of the data format:
    // reordering these fields would make existing drawings load one setting into another.
    return {&s.SheetBaseX, &s.SheetBaseY, &s.SheetLength, &s.SheetHeight, &s.GridSpace, &s.SheetRows, &s.SheetCols};
}

// What one sheet block says: its corner, and the name and size it carries
// (a missing or unreadable attribute leaves the value in use before it).
struct SheetBlockData {
    // The outline runs from here by +length and +height, so for positive sizes this is the lower
    // left corner.
    cad::Point3 corner{};
    std::optional<std::string> name;
    // Empty means "keep the size of the sheet before", not zero; Run carries the last known size
    // from block to block.
    std::optional<double> length, height;
};

// Only reads, so Run can call it for every block before it decides whether to go ahead. If a tag
// occurs twice, the later attribute wins.
SheetBlockData ReadSheetBlock(const cad::Entity& e) {
    cad::BlockReference b(e);
    SheetBlockData d;
    d.corner = b.InsertionPoint();
    for (const cad::Attribute& a : b.GetAttributes()) {
        const std::string tag = TagOf(a);
        if (tag == "NAME") d.name = a.TextString();
        else if (tag == "LENGTH=") d.length = WholeTextNumber(a.TextString());
        else if (tag == "HEIGHT=") d.height = WholeTextNumber(a.TextString());
    }
    return d;
}

// Grid lines a sheet of L x H gets at spacing G: both families, ends included.
double GridLineCount(double length, double height, double g) {
    // Written as a negation so that a NaN spacing also gives 0, in step with DrawGrid, which draws
    // nothing for the same spacings.
    if (!(g > 0)) return 0;
    // Slightly more than DrawGrid draws, so the limit errs on the strict side: 600 x 400 at
    // spacing 100 counts 6 + 2 + 4 + 2 = 14, while 7 + 5 = 12 lines are drawn.
    return std::floor(std::fabs(length) / g) + 2 + std::floor(std::fabs(height) / g) + 2;
}

// The state of one run. The settings are held by reference, so defaults, a new base point and the
// sizes read from blocks all change the project's settings in memory, even when the run stops
// early.
class SheetRun {
public:
    explicit SheetRun(ToolContext& ctx)
        : ctx_(ctx), doc_(ctx.doc), rep_(ctx.reporter), s_(ctx.data.Settings),
          sewer_(ctx.doc, "TEST2", "LINE", ctx.sewerLayer) {}

    CommandOutcome Run();

private:
    void ReadIndex();
    void Origin(const std::vector<cad::Entity>& lines);
    bool Generate();   // false: the block was missing (defined now) or too many sheets
    void DrawGrid(double x, double y, double length, double height);
    void NameLines(const std::string& name, double x, double y, double length, double height);
    void WriteIndex();
    cad::Entity Add(cad::Entity e, std::string_view layer) {
        e.SetLayer(layer);
        return e;
    }

    ToolContext& ctx_;
    cad::CadDoc& doc_;
    cad::Reporter& rep_;
    model::ProjectSettings& s_;
    // The sewer lines by sheet window: the lines of one layer answer, and
    // the drawing's index over all of model space is never built for them.
    LayerCrossings sewer_;
    cad::Entity marker_;   // the project marker as the run began
    // Lines that received a sheet name, kept by record so that a line lying in two sheets counts
    // once; Run uses it to find the lines left over.
    std::unordered_set<const cad::Record*> named_;
    std::int64_t linesMoved_ = 0;
};

// Loads the stored settings over those in memory. Without a marker, or where an item is missing or
// not finite, the value in memory stays. The marker found here is the one WriteIndex writes to.
void SheetRun::ReadIndex() {
    marker_ = model::FindProjectMarker(doc_);
    rep_.SetStatus("Set Sheet");
    if (!marker_) return;
    const cad::XDataList g = marker_.GetXData(kSheetIndexApp);
    const auto fields = IndexFields(s_);
    for (int k = 1; k <= 7; ++k)
        if (std::optional<double> v = ItemValue(g, k); v && std::isfinite(*v))
            *fields[static_cast<std::size_t>(k - 1)] = common::ToSingle(*v);
}

void SheetRun::Origin(const std::vector<cad::Entity>& lines) {
    // A base X of 0 stands for "not set"; any other value keeps both coordinates of the base as
    // they are.
    if (s_.SheetBaseX != 0) return;
    auto round100 = [](double v) { return common::ToSingle(common::RoundHalfEven(v / 100.0) * 100.0); };
    for (const cad::Entity& e : lines) {
        const cad::Line l(e);
        const cad::Point3 ends[2] = {l.StartPoint(), l.EndPoint()};
        for (int k = 0; k < 2; ++k) {
            const cad::Point3& p = ends[k];
            // The first start point seeds the base. A smaller coordinate met then or later
            // replaces it, rounded to the nearest hundred: 1234 becomes 1200.
            if (k == 0 && s_.SheetBaseX == 0) {
                s_.SheetBaseX = common::ToSingle(p.x);
                s_.SheetBaseY = common::ToSingle(p.y);
            }
            if (s_.SheetBaseX > p.x) s_.SheetBaseX = round100(p.x);
            if (s_.SheetBaseY > p.y) s_.SheetBaseY = round100(p.y);
        }
    }
}

// Inserts the sheet blocks row by row and fills in their attributes. It draws no outline or grid;
// Run does that from the blocks, the same way for new and existing sheets.
bool SheetRun::Generate() {
    if (s_.SheetLength == 0) s_.SheetLength = 600;
    if (s_.SheetHeight == 0) s_.SheetHeight = 400;
    if (s_.SheetRows == 0) s_.SheetRows = 1;
    if (s_.SheetCols == 0) s_.SheetCols = 1;
    // SheetRows counts the sheets along one row and SheetCols the rows. Fractions are cut (2.7
    // gives 2) and negatives give 0; a value that is not finite becomes 1e18, which still fits the
    // 64-bit counters below and trips the limit as soon as the other count is at least 1.
    const double perRow = std::isfinite(s_.SheetRows) ? std::max(0.0, std::floor(double(s_.SheetRows))) : 1e18;
    const double rows = std::isfinite(s_.SheetCols) ? std::max(0.0, std::floor(double(s_.SheetCols))) : 1e18;
    if (perRow * rows > static_cast<double>(kMaxSheets)) {
        EndStopped(ctx_, "Set Sheet: Rows " + GeneralNumber(s_.SheetRows, true) + " x Cols " +
                             GeneralNumber(s_.SheetCols, true) + " would lay out " + GeneralNumber(perRow * rows, false) +
                             " sheets; at most " + std::to_string(kMaxSheets) +
                             " are made. Check the sheet settings of the project.");
        return false;
    }
    const double gridLines = perRow * rows * GridLineCount(s_.SheetLength, s_.SheetHeight, s_.GridSpace);
    // Negated so that a NaN count is refused too. Ten sheets of 600 x 400 at spacing 50 count 10 x
    // (14 + 10) = 240 lines and pass.
    if (!(gridLines <= static_cast<double>(kMaxGridLines))) {
        EndStopped(ctx_, "Set Sheet: Grid Space " + GeneralNumber(s_.GridSpace, true) + " would need " +
                             GeneralNumber(gridLines, false) + " grid lines; at most " + std::to_string(kMaxGridLines) +
                             " are drawn. Nothing was laid out; check the sheet settings of the project.");
        return false;
    }
    cad::Space ms = doc_.ModelSpace();
    const auto nRows = static_cast<std::int64_t>(rows), nPerRow = static_cast<std::int64_t>(perRow);
    for (std::int64_t i = 1; i <= nRows; ++i) {
        const float progress = static_cast<float>(i) / static_cast<float>(nRows) * 100.0f;
        rep_.SetProgress(static_cast<int>(progress));
        rep_.SetPercentText(std::to_string(static_cast<int>(progress)));
        const std::string prefix = SheetRowPrefix(i, s_.SheetRows);
        // Rows go down from the base and sheets go right. With base (1000, 2000) and size 600 x
        // 400, the third sheet of the second row has its corner at (1000 + 2 x 600, 2000 - 400) =
        // (2200, 1600).
        const double y = double(s_.SheetBaseY) - double(i - 1) * s_.SheetHeight;
        for (std::int64_t j = 1; j <= nPerRow; ++j) {
            const double x = double(s_.SheetBaseX) + double(j - 1) * s_.SheetLength;
            cad::BlockReference b;
            try {
                // The block is spelled "sheetblock" here, "sheetBlock" where it is defined and
                // "Sheetblock" in Run's filter, so all three rely on the host matching block names
                // without regard to case.
                b = ms.InsertBlock({x, y, 0}, "sheetblock", 1, 1, 1, 0);
            } catch (const cad::BlockNotDefined& e) {
                // The definition is made now; the next run lays the grid out.
                ctx_.prompter.Message(e.what());
                DefineSheetBlock(doc_);
                rep_.LogMessage("Set Sheet: block \"sheetBlock\" defined; run Set Sheet again to lay out the sheets");
                rep_.ClearProgress();
                return false;
            }
            for (cad::Attribute& a : b.GetAttributes()) {
                const std::string tag = TagOf(a);
                if (tag == "NAME") a.SetTextString(prefix + std::to_string(j));
                else if (tag == "LENGTH=") a.SetTextString(GeneralNumber(s_.SheetLength, true));
                else if (tag == "HEIGHT=") a.SetTextString(GeneralNumber(s_.SheetHeight, true));
            }
        }
    }
    return true;
}

// Draws one sheet's grid on lines counted from the base point, not from the sheet's corner, so
// that neighbouring sheets share the same coordinates and the labels run on from sheet to sheet.
void SheetRun::DrawGrid(double x, double y, double length, double height) {
    const double g = s_.GridSpace, bx = s_.SheetBaseX, by = s_.SheetBaseY;
    if (!(g > 0)) return;
    cad::Space ms = doc_.ModelSpace();
    // Steps counted, not added up, so a long row never drifts past its end.
    const double x0 = bx + std::trunc((x - bx) / g) * g;
    // With base X 1000, corner X 1600, length 600 and spacing 100, x0 is 1600 and nx is 6: seven
    // lines, from 1600 to 2200.
    const auto nx = static_cast<std::int64_t>(std::floor(length / g));
    for (std::int64_t m = 0; m <= nx; ++m) {
        const double X = x0 + double(m) * g;
        // nx steps are at most the length, so only floating-point error can bring the last line
        // past the end; it is dropped then.
        if (X > x0 + length) break;
        Add(ms.AddLine({X, y, 0}, {X, y + height, 0}), kGridLayer);
        // The column's number counted from the base: (1600 - 1000) / 100 = 6. It is rounded, not
        // cut, because the quotient may come out as 5.9999. The label stands in the middle of the
        // column to the right of its line.
        const auto k = static_cast<std::int64_t>(common::RoundHalfEven((X - bx) / g));
        Add(ms.AddText(ColumnLabel(k), {X + g / 2, y - kLabelOffset, 0}, kLabelHeight), kGridLayer);
    }
    const double y0 = by - std::trunc((by - y) / g) * g;
    const auto ny = static_cast<std::int64_t>(std::floor(height / g));
    for (std::int64_t m = 0; m <= ny; ++m) {
        const double Y = y0 + double(m) * g;
        if (Y > y0 + height) break;
        Add(ms.AddLine({x, Y, 0}, {x + length, Y, 0}), kGridLayer);
        // Row numbers grow downwards from the base, and each label stands half a space below its
        // line. With base Y 2000 and spacing 100, the line at 2000 is labelled 1 and the line at
        // 1600 is labelled 5.
        const double r = std::trunc((by - Y) / g) + 1;
        Add(ms.AddText(GeneralNumber(r, false), {x - kLabelOffset, Y - g / 2, 0}, kLabelHeight), kGridLayer);
    }
}

void SheetRun::NameLines(const std::string& name, double x, double y, double length, double height) {
    const cad::Point3 p1{x, y, 0}, p2{x + length, y + height, 0};
    doc_.ZoomWindow(p1, p2);
    doc_.ZoomScaled(0.9, cad::ZoomScaleType::RelativeToView);
    const std::vector<cad::Entity> found = sewer_.Crossing(p1, p2);
    const auto n = static_cast<std::int64_t>(found.size());
    for (std::int64_t k = 0; k < n; ++k) {
        rep_.SetProgress(static_cast<int>(static_cast<float>(k + 1) / static_cast<float>(n) * 100.0f));
        cad::Line l(found[static_cast<std::size_t>(k)]);
        const cad::Point3 s = l.StartPoint();
        // The search also returns lines that merely pass through or end here; only the start point
        // decides. Edges count as inside, so a start on the edge between two sheets matches both,
        // and the sheet handled later leaves its name.
        if (!(s.x >= x && s.x <= x + length && s.y >= y && s.y <= y + height)) continue;
        cad::XDataList dor = l.GetXData(model::kLinkApp);
        if (dor.Empty()) {
            // Without its own link data the line gets none invented.
            doc_.Layers().Add(cad::kEditLayer);
            l.SetLayer(cad::kEditLayer);
            ++linesMoved_;
            rep_.LogMessage("Set Sheet: line " + LineName(l) + " has no link data; moved to layer EDIT");
            continue;
        }
        // Items 1 to 10 stay as they are (lateral name and zone included);
        // items missing up to the sheet name take Edit's empty values.
        while (static_cast<int>(dor.Size()) <= kSheetNameItem) {
            // This k is the item about to be added and hides the loop's line counter. A list of 9
            // entries gets item 9 as real 0, item 10 as text "0" and item 11 as real 0, which is
            // overwritten just below.
            const int k = static_cast<int>(dor.Size());
            const bool text = k == 8 || k == 10;
            dor.codes.push_back(text ? model::kTextCode : model::kRealCode);
            dor.values.emplace_back(text ? cad::XValue("0") : cad::XValue(0.0));
        }
        // The code is set along with the value, since item 11 may have just been padded as a real
        // and the two must agree.
        dor.codes[kSheetNameItem] = model::kTextCode;
        dor.values[kSheetNameItem] = cad::XValue(name);
        cad::Entity(l).SetXData(dor);
        named_.insert(l.record());
    }
}

void SheetRun::WriteIndex() {
    // The run adds no text to the marker's layer and erases none there.
    cad::Entity marker = marker_ && !marker_.Erased() ? marker_ : cad::Entity();
    if (!marker) {
        rep_.LogMessage("Set Sheet: no project marker; the sheet index is kept in memory only (press Project and close its window to write the marker, then Set Sheet again to keep the index)");
        return;
    }
    // The group is read again and only items 1 to 7 are replaced, so entries after them survive.
    cad::XDataList g = marker.GetXData(kSheetIndexApp);
    if (g.Empty()) g = model::XDataGroup(kSheetIndexApp);
    const auto fields = IndexFields(s_);
    for (int k = 1; k <= 7; ++k) {
        // One new entry per pass is enough: the group already holds entry 0 and k rises by one.
        // The length and height written are those of the last sheet drawn, because Run puts each
        // block's size into the settings.
        if (static_cast<int>(g.Size()) <= k) {
            g.codes.push_back(model::kRealCode);
            g.values.emplace_back(0.0);
        }
        g.codes[static_cast<std::size_t>(k)] = model::kRealCode;
        g.values[static_cast<std::size_t>(k)] = cad::XValue(static_cast<double>(*fields[static_cast<std::size_t>(k - 1)]));
    }
    marker.SetXData(g);
}

// The order matters: the settings must be loaded before a base or layout is made from them, and
// all blocks must be read before anything is erased.
CommandOutcome SheetRun::Run() {
    rep_.LogMessage("Setsheet");
    doc_.Layers().Add(kSheetLayer);
    doc_.Layers().Add(kGridLayer);
    const cad::SelectionFilter blocks{{0, "INSERT"}, {2, "Sheetblock"}};
    // The sheets found are those laid out, unless there were none: nothing
    // before Generate adds or moves a block.
    std::vector<cad::Entity> sheets = model::SelectAll(doc_, "TEST_SS1", blocks);
    rep_.LogMessage("sheetlock count = " + std::to_string(sheets.size()));
    ReadIndex();
    const std::vector<cad::Entity> lines = model::NetworkLines(ctx_);
    if (sheets.empty()) {
        Origin(lines);
        if (!Generate()) return CommandOutcome::Stopped;
        sheets = model::SelectAll(doc_, "temp", blocks);
    }

    // Everything is read and counted before the old annotation goes, so a
    // refused run leaves the drawing as it was.
    std::vector<SheetBlockData> data;
    data.reserve(sheets.size());
    double gridLines = 0;
    {
        // Copies of the running size, carried from block to block exactly as the drawing loop
        // below does, so that the count matches what will be drawn while the settings stay
        // untouched.
        double length = s_.SheetLength, height = s_.SheetHeight;
        for (const cad::Entity& e : sheets) {
            data.push_back(ReadSheetBlock(e));
            if (data.back().length) length = *data.back().length;
            if (data.back().height) height = *data.back().height;
            gridLines += GridLineCount(length, height, s_.GridSpace);
        }
    }
    if (sheets.size() > static_cast<std::size_t>(kMaxSheets) || gridLines > static_cast<double>(kMaxGridLines) ||
        !std::isfinite(gridLines))
        return EndStopped(ctx_, "Set Sheet: " + std::to_string(sheets.size()) + " sheets with Grid Space " +
                                    GeneralNumber(s_.GridSpace, true) + " would need " + GeneralNumber(gridLines, false) +
                                    " grid lines; at most " + std::to_string(kMaxSheets) + " sheets and " +
                                    std::to_string(kMaxGridLines) +
                                    " grid lines are drawn. Nothing was changed; check the sheet settings.");

    model::SelectInto(doc_, "temp", [&](cad::SelectionSet& set) {
        set.Select(cad::SelectMode::All, model::TypeOn("POLYLINE", "Sheet-INDEX"));
        // The filters go by type and layer, so lines and texts put on GRID by hand are erased with
        // the old grid.
        set.Select(cad::SelectMode::All, model::TypeOn("LINE", "GRID"));
        set.Select(cad::SelectMode::All, model::TypeOn("TEXT", "GRID"));
        set.Erase();
    });

    cad::Space ms = doc_.ModelSpace();
    // Declared outside the loop on purpose: a block without a "Name" attribute passes on the name
    // of the sheet before it.
    std::string name;
    const auto n = static_cast<std::int64_t>(sheets.size());
    for (std::int64_t c = 0; c < n; ++c) {
        const SheetBlockData& d = data[static_cast<std::size_t>(c)];
        const float progress = static_cast<float>(c + 1) / static_cast<float>(n) * 100.0f;
        rep_.SetProgress(static_cast<int>(progress));
        rep_.SetPercentText(std::to_string(static_cast<int>(progress)));
        if (d.name) name = *d.name;
        if (d.length) s_.SheetLength = common::ToSingle(*d.length);
        if (d.height) s_.SheetHeight = common::ToSingle(*d.height);
        const double x = d.corner.x, y = d.corner.y, length = s_.SheetLength, height = s_.SheetHeight;
        // Five points as x, y, z triples; the last repeats the first to close the rectangle.
        const double outline[] = {x, y, 0, x, y + height, 0, x + length, y + height, 0, x + length, y, 0, x, y, 0};
        Add(ms.AddPolyline(outline), kSheetLayer);
        DrawGrid(x, y, length, height);
        NameLines(name, x, y, length, height);
    }
    WriteIndex();
    rep_.ClearProgress();
    std::int64_t outside = 0;
    // Lines that NameLines moved to EDIT have left the sewer layer by now, so they are reported by
    // their own count and not here as well.
    for (const cad::Entity& e : lines)
        if (common::SameName(e.Layer(), ctx_.sewerLayer) && !named_.count(e.record())) ++outside;
    if (outside > 0)
        rep_.LogMessage("Set Sheet: " + std::to_string(outside) +
                        " network line(s) start outside every sheet and carry no sheet name");
    if (linesMoved_ > 0)
        rep_.LogMessage("Set Sheet: " + std::to_string(linesMoved_) + " line(s) without link data moved to layer EDIT");
    rep_.LogMessage("Setsheet...");
    return CommandOutcome::Done;
}

}  // namespace

// Does nothing when the block exists, so a user's own design of it is kept. Such a block must
// carry the tags that TagOf yields as NAME, LENGTH= and HEIGHT=, or its sheets fall back to the
// running name and size.
void DefineSheetBlock(cad::CadDoc& doc) {
    if (doc.Blocks().Find(kSheetBlock)) return;
    doc.Layers().Add(kSheetLayer);
    cad::BlockDef b = doc.Blocks().Add({0, 0, 0}, kSheetBlock);
    cad::Entity parts[] = {
        b.AddLine({0, 0, 0}, {50, 0, 0}),
        b.AddLine({0, 0, 0}, {0, 50, 0}),
        b.AddAttribute(20, cad::kAttributeNormal, "SheetName", {20, 20, 0}, "Name", "*A"),
        b.AddAttribute(1, cad::kAttributeInvisible, "SheetLength", {0, -1, 0}, "Length= ", "600"),
        b.AddAttribute(1, cad::kAttributeInvisible, "SheetHeight", {0, -1, 0}, "Height= ", "500"),
    };
    for (cad::Entity& e : parts) {
        e.SetLayer(kSheetLayer);
        // Parts coloured by block take the colour given to each insert.
        e.SetColor(cad::kColorByBlock);
    }
}

CommandOutcome SetSheet(ToolContext& ctx) {
    try {
        // The run is built inside the try, so a failure while its members are set up is reported
        // like one during the run.
        return SheetRun(ctx).Run();
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

}  // namespace talvo::plan
