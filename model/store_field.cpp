/*
 * Writes the edited text of one grid cell into the project data and, for a line loaded from a
 * drawing, into that drawing. StoreField looks the code up in a table of line fields or takes 60
 * to 74 as table rows, and turns exceptions from the helpers into a message and false. For a line,
 * SetLineField updates the record while LineEntity finds the matching drawing line, whose data or
 * end point is then rewritten. The order of those two decides what is left behind when one fails.
 */
#include "model/store_field.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "cad/cad_errors.h"
#include "cad/entities/line.h"
#include "cad/record_fields.h"
#include "common/leading_number.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/imported_lines.h"
#include "model/xdata_formats.h"

namespace talvo::model {

namespace {

enum class Rule { Text, Number };
// None keeps the value in the record alone, Item also puts it into the line's extended data, and
// StartZ and EndZ set the height of one end point.
enum class Target { None, Item, StartZ, EndZ };

struct FieldStore {
    int code;
    Rule rule;
    Target target;
    int item;            // XData item for Target::Item
    bool textToDrawing;  // fields 31, 32, 41 hand the value text itself to the drawing
};

// One row per line field: code 3 is read as a number and goes into AreaSub and into item 4 of the
// line's data. A code listed here needs its case in SetLineField too, or the drawing would change
// while the record did not.
constexpr FieldStore kLineFields[] = {
    {1, Rule::Text, Target::Item, 1, true},
    {2, Rule::Text, Target::Item, 2, true},
    {3, Rule::Number, Target::Item, 4, false},
    {5, Rule::Number, Target::Item, 5, false},
    {6, Rule::Number, Target::Item, 6, false},
    {7, Rule::Number, Target::Item, 7, false},
    {8, Rule::Number, Target::Item, 13, false},
    {9, Rule::Text, Target::Item, 16, true},
    {31, Rule::Number, Target::Item, 9, true},
    {32, Rule::Number, Target::Item, 10, true},
    {37, Rule::Number, Target::StartZ, 0, false},
    {38, Rule::Number, Target::EndZ, 0, false},
    {40, Rule::Number, Target::None, 0, false},
    {41, Rule::Number, Target::Item, 14, true},
    {52, Rule::Text, Target::None, 0, false},
    {54, Rule::Text, Target::Item, 15, true},
    {55, Rule::Number, Target::Item, 3, false},
    {57, Rule::Number, Target::None, 0, false},
};

const FieldStore* FindLineField(int code) {
    for (const FieldStore& f : kLineFields)
        if (f.code == code) return &f;
    return nullptr;
}

void SetLineField(SewerLine& s, int code, std::string_view text, double number) {
    // Converted before the switch, so a conversion that fails leaves the record as it was.
    const float v = common::ToSingle(number);
    switch (code) {
    case 1: s.St1 = text; break;
    case 2: s.St2 = text; break;
    case 3: s.AreaSub = v; break;
    case 5: s.C = v; break;
    case 6: s.Drop = v; break;
    case 7: s.InletTime = v; break;
    case 8: s.Period = v; break;
    case 9: s.Conduit = text; break;
    case 31: s.Dia = v; break;
    // A typed slope or upstream invert gives the line the downstream invert
    // a load of the drawing (which keeps none) would: the same inputs give
    // the same design before and after Set Data and a load.
    case 32:
        // The slope must be in the record before the call, which works from that record; the same
        // holds for InvUp under code 41.
        s.Slope = v;
        s.InvDown = InvDownAlongSlope(s);
        break;
    case 37: s.GrUp = v; break;
    case 38: s.GrDown = v; break;
    case 40: s.Len = v; break;
    case 41:
        s.InvUp = v;
        s.InvDown = InvDownAlongSlope(s);
        s.LevelsPlaced = false;
        break;
    case 52: s.LatName = text; break;
    case 54: s.Status = text; break;
    case 55: s.QaddSub = v; break;
    case 57: s.Mindep = v; break;
    default: break;
    }
}

// The value as the drawing stores it under the item's own group code: a
// real item takes the text converted as a number (a text that is no number
// fails), a text item takes the number's plain form.
cad::XValue UnderCode(int code, const cad::XValue& value) {
    if (code == kRealCode && value.IsText()) {
        const std::string_view t = common::Trim(value.AsText());
        const std::optional<double> n = cad::ParseReal(t);
        // A blank is refused too, not stored as 0. By now SetLineField has changed the record,
        // which keeps its new value.
        if (t.empty() || !n) throw cad::TypeMismatch("\"" + value.AsText() + "\" is not a number");
        return *n;
    }
    if (code == kTextCode && !value.IsText()) return ItemText(value);
    return value;
}

// The entity the loader gave line `index`, when it is still that line.
cad::Line LineEntity(const ProjectData& data, cad::CadDoc* doc, std::int32_t index) {
    if (!doc)
        throw std::runtime_error("Line " + std::to_string(index) +
                                 ": no drawing takes the change (the drawing the lines were loaded from is closed, or "
                                 "none is bound); the drawing does not get the new value");
    // StoreLineField has already refused a negative index. A handle of 0 marks a line without an
    // entity.
    if (index > data.LineCount || static_cast<std::size_t>(index) >= data.LineEntities.size() ||
        data.LineEntities[static_cast<std::size_t>(index)] == 0)
        throw std::runtime_error("Line " + std::to_string(index) + " has no line in the drawing");
    const cad::Entity e = doc->HandleToObject(data.LineEntities[static_cast<std::size_t>(index)]);
    if (!e || e.Erased() || e.Type() != "LINE")
        throw std::runtime_error("The drawing line of line " + std::to_string(index) + " no longer exists");
    const cad::Line line(e);
    const SewerLine& s = data.SewerLines[static_cast<std::size_t>(index)];
    const cad::Point3 p = line.StartPoint(), q = line.EndPoint();
    // Rounded as the loader stores them: whole numbers in single precision.
    auto stored = [](double v) { return common::ToSingle(common::RoundHalfEven(v)); };
    // Only the plan position is compared, so heights changed through fields 37 and 38 do not block
    // later edits. A shift lost in the rounding passes: 20.3 still reads as 20.
    if (stored(p.x) != s.X1 || stored(p.y) != s.Y1 || stored(q.x) != s.X2 || stored(q.y) != s.Y2)
        throw std::runtime_error("The drawing line of line " + std::to_string(index) +
                                 " has moved or been renumbered since the last Get Data; load the drawing again");
    return line;
}

void StoreLineField(ProjectData& data, cad::CadDoc* doc, const FieldStore& f, std::int32_t index,
                    const std::string& text) {
    if (index < 0 || static_cast<std::size_t>(index) >= data.SewerLines.size())
        throw std::out_of_range("Line " + std::to_string(index) + " does not exist");
    SewerLine& s = data.SewerLines[static_cast<std::size_t>(index)];
    const double number = common::ReadLeadingNumber(text);

    // Imported lines have no drawing line: their record is all there is.
    if (LinesAreImported(data)) {
        SetLineField(s, f.code, text, number);
        return;
    }
    if (f.target == Target::StartZ || f.target == Target::EndZ) {
        cad::Line line = LineEntity(data, doc, index);   // read first: a failure changes nothing
        cad::Point3 p = f.target == Target::StartZ ? line.StartPoint() : line.EndPoint();
        // The record goes first: a number too large for it fails here, before the end point is
        // moved.
        SetLineField(s, f.code, text, number);
        // The drawing gets the full double, the record its single-precision value.
        p.z = number;
        if (f.target == Target::StartZ) line.SetStartPoint(p);
        else line.SetEndPoint(p);
        return;
    }

    // Unlike the heights above, the record is written before the entity is looked up, so a missing
    // drawing line leaves the new value in the record and only the drawing behind.
    SetLineField(s, f.code, text, number);
    if (f.target == Target::None) return;

    cad::Line line = LineEntity(data, doc, index);
    cad::XDataList g = line.GetXData(kLineApp);
    if (g.Empty()) throw std::runtime_error("The drawing line of line " + std::to_string(index) + " carries no talvo data");
    Item(g, f.item, "Line data (talvo)");
    const std::size_t pos = static_cast<std::size_t>(f.item);
    // Fields 31, 32 and 41 are numbers in the record but go on as typed, so UnderCode judges their
    // whole text; the other number fields pass on the number already read.
    const cad::XValue value = (f.rule == Rule::Text || f.textToDrawing) ? cad::XValue(text) : cad::XValue(number);
    g.values[pos] = UnderCode(g.codes[pos], value);
    // A typed level is no longer the one the design placed.
    if (f.code == 41) WritePlacedLevel(g, s);
    // g is a copy, so the drawing sees the change only here; a value refused above leaves its data
    // as it was.
    line.SetXData(g);
}

void StoreRowField(ProjectData& data, int code, std::int32_t index, const std::string& text) {
    if (index < 0 || index > kMaxTableRows)
        throw std::out_of_range("Table row " + std::to_string(index) + " does not exist");
    const float v = common::ToSingle(common::ReadLeadingNumber(text));
    // Both tables are indexed by the same row number; the code picks the one written, 60 to 67 the
    // diameter row and 68 to 74 the canal row.
    DiaRow& d = data.DiaTable[static_cast<std::size_t>(index)];
    CanalRow& c = data.CanalTable[static_cast<std::size_t>(index)];
    switch (code) {
    case 60: d.Dia = v; break;
    case 61: d.MinSlope = v; break;
    case 62: d.MaxVel = v; break;
    case 63: d.MaxHD = v; break;
    case 64: d.N = v; break;
    case 65: d.PipePrice = v; break;
    case 66: d.PipeCons = v; break;
    case 67: d.MhCons = v; break;
    case 68: c.BedWidth = v; break;
    case 69: c.MinSlope = v; break;
    case 70: c.MaxVel = v; break;
    case 71: c.MaxHB = v; break;
    case 72: c.N = v; break;
    case 73: c.MinDepth = v; break;
    case 74: c.FreeBoard = v; break;
    default: break;
    }
}

}  // namespace

std::string ColumnCaption(const ColumnRecord& cell) {
    std::string name(common::Trim(cell.Head1.View()));
    // An empty second header line adds no trailing blank.
    if (const std::string_view unit = common::Trim(cell.Head2.View()); !unit.empty()) name += " " + std::string(unit);
    return name;
}

bool StoresField(int code) { return (code >= 60 && code <= 74) || FindLineField(code); }

bool StoresNumber(int code) {
    // Row fields have no entry in kLineFields, so they are answered before the lookup.
    if (code >= 60 && code <= 74) return true;
    const FieldStore* line = FindLineField(code);
    return line && line->rule == Rule::Number;
}

bool StoreField(ProjectData& data, cad::CadDoc* doc, int code, std::int32_t index, const ColumnCells& cells,
                cad::Prompter& prompter) {
    const FieldStore* line = FindLineField(code);
    const bool row = code >= 60 && code <= 74;
    // A code that is stored nowhere is no failure: the result is true, without a message.
    if (!line && !row) return true;
    try {
        // A code without a cell ends in the general handler, so the overflow handler can index
        // cells without testing again.
        if (code < 0 || static_cast<std::size_t>(code) >= cells.size())
            throw std::out_of_range("Field cell " + std::to_string(code) + " does not exist");
        const std::string text = cells[static_cast<std::size_t>(code)].Value.Str();
        if (line) StoreLineField(data, doc, *line, index, text);
        else StoreRowField(data, code, index, text);
        return true;
    } catch (const common::OverflowError&) {
        // The number is read before anything is written: the record and the
        // drawing keep what they held. Said with the field and the value.
        const ColumnRecord& cell = cells[static_cast<std::size_t>(code)];
        prompter.Message("\"" + ColumnCaption(cell) + "\" of " + (line ? "line " : "table row ") + std::to_string(index) + ": \"" +
                         std::string(common::Trim(cell.Value.View())) +
                         "\" is too large a number for it, so nothing was changed");
        return false;
    } catch (const std::exception& e) {
        prompter.Message(e.what());
        return false;
    }
}

}  // namespace talvo::model
