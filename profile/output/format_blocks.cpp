/*
 * Prepares a drawing for profile sheets: layers and text styles from the configuration's rows,
 * then the format blocks the drawing does not have yet. CfgPlot runs the whole job and gives each
 * absent block's name to BlockMaker, which draws it from the row fields and fixed measures. The
 * small row functions turn a stored field into a layer name, a height on the sheet or a tag, so
 * every block places a row alike. A refused value is thrown from deep inside a block and ends up
 * in CfgPlot's result. PrepareSheetLayers does the layer part alone.
 */
#include "profile/output/format_blocks.h"

#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>

#include "cad/cad_errors.h"
#include "cad/entities/line.h"
#include "cad/record_fields.h"
#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/text.h"
#include "profile/output/output_marks.h"

namespace talvo::profile::output {

namespace {

// Degrees to radians with pi to five decimals, so 90 degrees becomes 1.570795.
constexpr double kRad = 3.14159 / 180.0;
using cad::Point3;

// A row's text field without the NULs of a field never written, trimmed.
std::string_view Field(std::string_view v) {
    while (!v.empty() && (v.back() == '\0' || v.back() == ' ')) v.remove_suffix(1);
    return common::Trim(v);
}

bool Visible(const model::ProfileRow& r) { return r.Visible.View() == "Y"; }

// A text the CAD takes as a height: a plain number above 0.
std::optional<double> HeightOf(const model::ProfileRow& r) {
    auto v = cad::ParseReal(Field(r.TextHeight.View()));
    // Written as "not above 0" so that a NaN is refused too, as well as zero and negative numbers.
    if (!v || !(*v > 0)) return std::nullopt;
    return v;
}

// Names a drawing table cannot hold.
bool ValidTableName(std::string_view name) {
    // The length is counted in bytes, so a name of 255 bytes passes and one of 256 does not.
    if (name.empty() || name.size() > 255) return false;
    for (char c : name)
        if (std::string_view("<>/\\\":;?*|=`").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 32)
            return false;
    return true;
}

// A refused step: rule 3 of the failure handling.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Draws one block at a time into block_. Each block's method calls Begin first, and the Line and
// Att calls after it add to the block begun last. It keeps references to the document and the
// project data, so both must outlive it.
class BlockMaker {
public:
    BlockMaker(cad::CadDoc& doc, const model::ProjectData& data) : doc_(doc), data_(data), rows_(data.ProfileRows) {
        // The layers of rows 23 and 2 are made here whether or not those rows are shown, since
        // nearly all the blocks draw on one of them.
        tableLayer_ = Layer(23);
        groundLayer_ = Layer(2);
    }

    // Names are compared exactly, case included, and one not listed here draws nothing. A new
    // entry in kFormatBlocks therefore needs its branch here. The two coordinates matter to the
    // key plan alone.
    void Define(std::string_view name, double minX, double minY) {
        if (name == "table") Table();
        else if (name == "title") Title();
        else if (name == "Text1") Text1();
        else if (name == "Text2") Text2();
        else if (name == "From") From();
        else if (name == "Next-Last") NextLast();
        else if (name == "Kadr") Kadr();
        else if (name == "Rl") Rl();
        else if (name == "North") North();
        else if (name == "Keyplan") Keyplan(minX, minY);
        else if (name == "DIABLOCK") DiaBlock();
        else if (name == "Bedblock") BedBlock();
    }

private:
    // Rows are counted from 1 in this code and index the array directly, so element 0 is not used.
    const model::ProfileRow& Row(int r) const { return rows_[static_cast<std::size_t>(r)]; }
    // The row's layer, made when missing so that no entity points nowhere.
    std::string Layer(int r) { return doc_.Layers().Add(RowLayerName(Row(r))).Name(); }
    // The height of a row's text: with RowY "4" and VSpace 0.2 the row's line is at 12 and its
    // text at 12.2.
    double T(int r) const { return RowLineY(Row(r)) + Row(r).VSpace; }
    // Throws instead of choosing a height of its own; the message names the row, so the user can
    // find the field to correct.
    double Height(int r) const {
        auto h = HeightOf(Row(r));
        if (!h) throw Refused("Invalid text height \"" + std::string(Field(Row(r).TextHeight.View())) +
                              "\" in profile row " + std::to_string(r) + " (" + RowTag(Row(r)) + ")");
        return *h;
    }

    // The block has to exist before anything is added to it, and it is marked as made here before
    // its first entity.
    cad::BlockDef Begin(std::string_view name, const Point3& base = {}) {
        block_ = doc_.Blocks().Add(base, name);
        MarkBlockMade(doc_, name);
        return block_;
    }
    cad::Line Line(const Point3& a, const Point3& b, const std::string& layer, std::optional<int> colour) {
        cad::Line l = block_.AddLine(a, b);
        l.SetLayer(layer);
        // Without a colour the line keeps the one AddLine gave it, which is not the same as asking
        // for ByLayer.
        if (colour) l.SetColor(*colour);
        return l;
    }
    cad::AttributeDefinition Att(double height, std::string_view prompt, const Point3& at, std::string_view tag,
                                 std::string_view def) {
        return block_.AddAttribute(height, cad::kAttributeNormal, prompt, at, tag, def);
    }
    // Gives an attribute its row's turn, height, layer and colour. The height set here replaces
    // the 20 that Text1 and Text2 pass when they add the attribute.
    void RowLook(cad::AttributeDefinition& a, int r) {
        a.SetRotation(Row(r).Rotation * kRad);
        a.SetHeight(Height(r));
        a.SetLayer(Layer(r));
        a.SetColor(cad::kColorByLayer);
    }

    void Table() {
        Begin("table");
        // The base line at y 0 is where a RowY of 16 would fall; rows with smaller numbers lie
        // above it.
        Line({0, 0, 0}, {1, 0, 0}, tableLayer_, std::nullopt);
        for (int r = 1; r <= 16; ++r)
            if (Visible(Row(r))) {
                const double y = RowLineY(Row(r));
                Line({0, y, 0}, {1, y, 0}, tableLayer_, cad::kColorByLayer);
            }
    }
    void Title() {
        Begin("title");
        // Runs to the left of the base point, while the table's lines run to the right from
        // theirs: inserted at the same point, the two meet without overlapping.
        Line({0, 0, 0}, {-5, 0, 0}, tableLayer_, std::nullopt);
        for (int r = 1; r <= 16; ++r) {
            if (!Visible(Row(r))) continue;
            const double y = RowLineY(Row(r));
            Line({0, y, 0}, {-5, y, 0}, tableLayer_, cad::kColorByLayer);
            // The stored name, trailing blanks kept (a NUL never goes into a drawing).
            cad::Text t = block_.AddText(Row(r).Name.Blanked(), {-5, T(r), 0}, 0.5);
            t.SetLayer(Layer(r));
            t.SetColor(cad::kColorByLayer);
        }
    }
    void Text1() {
        Begin("Text1");
        for (int r = 1; r <= 16; ++r) {
            const model::ProfileRow& row = Row(r);
            if (!Visible(row)) continue;
            const double y = RowLineY(row);
            // The divider stands on the row's line and rises by DivideLen. It is drawn before the
            // test for an M, so rows whose text goes into Text2 get theirs here as well.
            Line({0, y + row.DivideLen, 0}, {0, y, 0}, tableLayer_, cad::kColorByLayer);
            if (RowHasM(row)) continue;
            // The text stands 0.1 to the left of the number in HSpace: "0.5" gives x 0.4.
            const double x = common::ReadLeadingNumber(Field(row.HSpace.View())) - 0.1;
            const std::string tag = RowTag(row);
            cad::AttributeDefinition a = Att(20, tag, {x, T(r), 0}, tag, "");
            if (row.Middle == 1) {
                a.SetAlignment(cad::TextAlignment::Middle);
                // A text that is not left aligned is placed by its alignment point, not its
                // insertion point. The point is set after the alignment, and to the same place.
                a.SetTextAlignmentPoint({x, T(r), 0});
            }
            RowLook(a, r);
            // These four rows take a second value, 0.5 to the right of the first, under the same
            // tag with a 1 added. It stays left aligned even when the row asks for middle.
            if (r == 3 || r == 9 || r == 10 || r == 11) {
                cad::AttributeDefinition b = Att(20, tag + "1", {x + 0.5, T(r), 0}, tag + "1", " ");
                RowLook(b, r);
            }
        }
    }
    void Text2() {
        Begin("Text2");
        // When no visible row has an M, this line of no length is all the block holds.
        Line({0, 0, 0}, {0, 0, 0}, tableLayer_, std::nullopt);
        for (int r = 1; r <= 16; ++r) {
            const model::ProfileRow& row = Row(r);
            if (!Visible(row) || !RowHasM(row)) continue;
            const std::string_view hs = Field(row.HSpace.View());
            const std::size_t m = hs.find('M');
            // The number after the M is the position: "M0.5" gives x 0.5, and the 0.1 that Text1
            // takes off does not apply.
            const double x = common::ReadLeadingNumber(m == std::string_view::npos ? hs : hs.substr(m + 1));
            const std::string tag = RowTag(row);
            cad::AttributeDefinition a = Att(20, tag, {x, T(r), 0}, tag, " ");
            a.SetAlignment(cad::TextAlignment::Middle);
            a.SetTextAlignmentPoint({x, T(r), 0});
            RowLook(a, r);
        }
    }
    void From() {
        Begin("From");
        Line({0, 0, 0}, {0, 0, 0}, tableLayer_, std::nullopt);
        struct A { const char* tag; const char* prompt; double x, y; };
        // The tag comes first and the prompt second, and they can differ: the attribute MH asks
        // for "From". All four are turned upright by 90 degrees.
        for (const A& a : {A{"INV", "INV", -0.1, -0.9}, A{"DWG", "DWG#", 0.3, -0.3}, A{"MH", "From", -0.1, -2.8},
                           A{"DIAS", "DIA-Slope", 0.3, -2.8}}) {
            cad::AttributeDefinition d = Att(0.18, a.prompt, {a.x, a.y, 0}, a.tag, " ");
            d.SetRotation(90 * kRad);
            d.SetLayer(groundLayer_);
            d.SetColor(cad::kColorByLayer);
        }
    }
    void NextLast() {
        Begin("Next-Last");
        Line({0, 0, 0}, {0, 0, 0}, tableLayer_, std::nullopt);
        struct A { const char* tag; const char* prompt; double x, y; };
        for (const A& a : {A{"MH", "Manhole", 1, 1.3}, A{"Dia", "Dia", 1, 0.8}, A{"Slope", "Slope", 1, -0.8},
                           A{"DWG", "DWG#", 1, -1.4}}) {
            cad::AttributeDefinition d = Att(0.2, a.prompt, {a.x, a.y, 0}, a.tag, " ");
            d.SetLayer(groundLayer_);
            d.SetColor(cad::kColorByLayer);
        }
    }
    void Kadr() {
        Begin("Kadr");
        Line({0, 0, 0}, {84, 0, 0}, tableLayer_, std::nullopt);
        struct A { const char* tag; const char* prompt; double x, y; const char* def; bool layer; bool colour; };
        // Three columns at x 2, 4 and 6 with three lines each, below the frame's edge. The two
        // flags say whether the layer and the colour are set; where one is false, the attribute
        // keeps what it was added with.
        const A atts[] = {
            {"DWG", "DWG#", 0, 0, " ", true, false},   {"mh1", "MH1", 2, -1, "0", true, true},
            {"mh2", "MH2", 2, -1.5, "0", true, true},  {"mh3", "MH3", 2, -2, "0", true, true},
            {"Dia1", "DIA1", 4, -1, "0", true, true},  {"Dia2", "DIA2", 4, -1.5, "0", true, true},
            {"Dia3", "DIA3", 4, -2, "0", true, true},  {"len1", "Len1", 6, -1, "0", true, true},
            {"len2", "Len2", 6, -1.5, "0", true, true}, {"len3", "Len3", 6, -2, "0", false, false},
        };
        for (const A& a : atts) {
            cad::AttributeDefinition d = Att(0.2, a.prompt, {a.x, a.y, 0}, a.tag, a.def);
            if (a.layer) d.SetLayer(tableLayer_);
            if (a.colour) d.SetColor(cad::kColorByBlock);
        }
    }
    void Rl() {
        Begin("Rl");
        Line({0.1, 0, 0}, {0.1, 2, 0}, tableLayer_, cad::kColorByLayer);
        Line({0, 0, 0}, {0, 2, 0}, tableLayer_, cad::kColorByLayer);
        // Two points as x, y, z in a row: (0.05, 0, 0) and (0.05, 1, 0). With a width of 0.1 the
        // polyline covers x 0 to 0.1, which fills the lower half of the space between the two
        // lines.
        const double xyz[] = {0.05, 0, 0, 0.05, 1, 0};
        cad::Polyline p = block_.AddPolyline(xyz);
        p.SetLayer(tableLayer_);
        p.SetColor(1);
        p.SetWidth(0, 0.1, 0.1);
    }
    void North() {
        Begin("North");
        const std::string pview = doc_.Layers().Add("Pview").Name();
        auto l = [&](const Point3& a, const Point3& b) { Line(a, b, pview, cad::kColorByBlock); };
        l({0, 0, 0}, {0, 2, 0});
        cad::Text n = block_.AddText("N", {0.1, 0, 0}, 1);
        n.SetLayer(pview);
        n.SetColor(cad::kColorByBlock);
        l({-0.2, 1.2, 0}, {0.5, 1.2, 0});
        l({0, 2, 0}, {0.5, 1.2, 0});
    }
    void Keyplan(double minX, double minY) {
        // The base point is the plan's lower left corner, so the copied lines keep their plan
        // coordinates and the corner lands where the block is inserted.
        Begin("Keyplan", {minX, minY, 0});
        const std::string pview = doc_.Layers().Add("Pview").Name();
        // Entities are read from index 1, so the last usable index is one below the size: a
        // LineCount of 5 with 4 elements gives 3. An empty list gives -1 and the loop does not
        // run.
        const std::int32_t n = std::min<std::int32_t>(data_.LineCount,
                                                      static_cast<std::int32_t>(data_.LineEntities.size()) - 1);
        // One line per sewer line: built whole, as Line would leave them.
        cad::EntityBatch batch(block_);
        const std::string_view layer = batch.Layer(pview);
        for (std::int32_t i = 1; i <= n; ++i) {
            cad::Entity e = doc_.HandleToObject(data_.LineEntities[static_cast<std::size_t>(i)]);
            // A line without its entity is passed over, as an object that is not there.
            if (!e || e.Erased() || e.Type() != "LINE") continue;
            const cad::Line src(e);
            // Only the end points are copied; the layer is Pview and the colour follows the
            // block's insertion, whatever the sewer line itself has.
            batch.AddLine(src.StartPoint(), src.EndPoint(), layer, cad::kColorByBlock);
        }
    }
    void DiaBlock() {
        Begin("DIABLOCK");
        cad::Circle c = block_.AddCircle({0, 0, 0}, 0.6);
        c.SetLayer(tableLayer_);
        // Each tag goes 0.5 below the one before, from "Dia" at 0 down to "FR" at -2.
        double y = 0;
        for (const char* tag : {"Dia", "Q", "V", "H/D", "FR"}) {
            Att(0.25, tag, {0, y, 0}, tag, " ");
            y -= 0.5;
        }
    }
    void BedBlock() {
        Begin("Bedblock");
        Line({0, 0, 0}, {1, 0, 0}, tableLayer_, std::nullopt);
        Line({0, 0, 0}, {0, 0.8, 0}, tableLayer_, std::nullopt);
        Line({1, 0, 0}, {1, 0.8, 0}, tableLayer_, std::nullopt);
        Att(0.25, "BED", {0, 0.5, 0}, "BED", " ");
        // "BED" stands inside the open box above the line; the seven others hang below it, from
        // -0.5 to -3.5.
        double y = -0.5;
        for (const char* tag : {"Q", "V", "H", "FR", "DROP", "DROPLEN1", "DROPLEN"}) {
            Att(0.25, tag, {0, y, 0}, tag, " ");
            y -= 0.5;
        }
    }

    cad::CadDoc& doc_;
    const model::ProjectData& data_;
    const model::ProfileRows& rows_;
    std::string tableLayer_;
    std::string groundLayer_;
    cad::BlockDef block_;
};

void SetLayerColour(cad::LayerEntry layer, double colour) {
    // Rounded to the nearest whole number before the range test, so 0.4 becomes 0 and sets no
    // colour, while 0.6 becomes 1.
    const long c = std::lround(colour);
    // A layer takes a colour 1..255; other numbers name the layer only.
    if (c >= 1 && c <= 255) layer.SetColor(static_cast<int>(c));
}

}  // namespace

// The layer is named by the row's colour number, so rows of the same colour share one layer.
std::string RowLayerName(const model::ProfileRow& row) {
    return common::PlainForm(row.Colour, common::Precision::Single);
}

// RowY counts downwards from 16 and the drawing's y upwards: "4" gives 12.
double RowLineY(const model::ProfileRow& row) { return 16 - common::ReadLeadingNumber(Field(row.RowY.View())); }

// Decides which block holds the row's text: Text2 with an M in HSpace, Text1 without. Both ask
// here, so a row's main text is never in both.
bool RowHasM(const model::ProfileRow& row) {
    return common::ToUpper(Field(row.HSpace.View())).find('M') != std::string::npos;
}

std::string RowTag(const model::ProfileRow& row) { return common::ToUpper(Field(row.Name.View())); }

std::string StyleFontName(std::string_view style) {
    std::string_view s = Field(style);
    const std::size_t slash = s.find_last_of("/\\");
    // Only the part after the last slash of either kind is kept: "fonts/romans.shx" gives
    // "romans.shx".
    if (slash != std::string_view::npos) s = s.substr(slash + 1);
    std::string font;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 32 && c != ':') font.push_back(c);
    // Reached by an empty style, by one that ends in a slash, and by one whose last part is a dot
    // or two, which would name a folder.
    if (font.empty() || font == "." || font == "..") return "ROMANS";
    return font;
}

void PrepareSheetLayers(cad::CadDoc& doc, const model::ProfileRows& rows) {
    for (int r = 1; r <= 25; ++r) {
        const model::ProfileRow& row = rows[static_cast<std::size_t>(r)];
        // Rows 1 to 20 have a Visible field that decides; for rows 21 to 25 a negative colour
        // means no layer. CfgPlot applies the same two tests, so a change here belongs there too.
        const bool wanted = r <= 20 ? Visible(row) : row.Colour >= 0;
        if (wanted) SetLayerColour(doc.Layers().Add(RowLayerName(row)), row.Colour);
    }
}

CfgPlotResult CfgPlot(cad::CadDoc& doc, const model::ProjectData& data, double planMinX, double planMinY,
                      cad::Prompter& prompter) {
    CfgPlotResult result;
    try {
        SetLayerColour(doc.Layers().Add("9"), 9);
        for (int r = 1; r <= 20; ++r) {
            const model::ProfileRow& row = data.ProfileRows[static_cast<std::size_t>(r)];
            if (Visible(row)) SetLayerColour(doc.Layers().Add(RowLayerName(row)), row.Colour);
            const std::string_view style = Field(row.Style.View());
            if (style.empty()) continue;
            // The configuration names the style; its font is recorded by name
            // only, so a row can never point the drawing at a file elsewhere.
            if (!ValidTableName(style)) {
                // A style such as "fonts/romans" cannot be a table name because of its slash, so
                // the style is entered under its font's name, "romans".
                cad::TextStyleEntry st = doc.TextStyles().Add(StyleFontName(style));
                st.SetFontFile(StyleFontName(style));
                continue;
            }
            doc.TextStyles().Add(style).SetFontFile(StyleFontName(style));
        }
        for (int r = 21; r <= 25; ++r) {
            const model::ProfileRow& row = data.ProfileRows[static_cast<std::size_t>(r)];
            if (row.Colour >= 0) SetLayerColour(doc.Layers().Add(RowLayerName(row)), row.Colour);
        }
        // All the names are looked up before the first block is made. A block the drawing already
        // has stays as it is, even if the configuration has changed since.
        std::array<bool, kFormatBlocks.size()> present{};
        for (const cad::BlockDef& b : doc.Blocks().All())
            for (std::size_t k = 0; k < kFormatBlocks.size(); ++k)
                if (common::SameName(b.Name(), kFormatBlocks[k])) present[k] = true;
        // Comes after the loops above because the maker adds layers without setting their colour.
        BlockMaker maker(doc, data);
        for (std::size_t k = 0; k < kFormatBlocks.size(); ++k) {
            if (present[k]) continue;
            maker.Define(kFormatBlocks[k], planMinX, planMinY);
            // Counted once Define has returned, so a block that was refused halfway is not in the
            // number.
            ++result.blocksDefined;
        }
    } catch (const std::exception& e) {
        // The first failure ends the run: later blocks are not tried, and what was already added
        // is not taken back here. The caller learns of it from the result, not from an exception.
        result.completed = false;
        result.failure = e.what();
        prompter.Message(e.what(), cad::Buttons::Ok);
    }
    return result;
}

}  // namespace talvo::profile::output
