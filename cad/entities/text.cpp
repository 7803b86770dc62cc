// TEXT, ATTRIB and ATTDEF views.

#include "cad/entities/text.h"

#include <cmath>

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/entities/attribute_definition.h"
#include "cad/entities/block_reference.h"
#include "cad/geometry.h"
#include "cad/record_fields.h"

namespace talvo::cad {

namespace {

// One row of kAlign: h goes to group 72, v to the group VerticalCode names. Alignment searches the
// rows and SetAlignment indexes them, so their order has to follow the enum's.
struct AlignCodes {
    int h, v;
};
// Index: TextAlignment value.
constexpr AlignCodes kAlign[] = {
    {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},   // Left .. Fit
    {0, 3}, {1, 3}, {2, 3},                           // Top
    {0, 2}, {1, 2}, {2, 2},                           // Middle
    {0, 1}, {1, 1}, {2, 1},                           // Bottom
};

void CheckText(std::string_view s) {
    // A value takes one line in a DXF file, so a break inside it would end the value early and put
    // the group codes after it out of step.
    if (s.find_first_of("\r\n") != std::string_view::npos)
        throw InvalidInput("a text with a line break cannot be stored in a TEXT");
}

void CheckTag(std::string_view tag) {
    CheckText(tag);
    // A tag of blanks alone counts as empty. The tag is stored as given, blanks at its ends
    // included.
    if (TrimBlanks(tag).empty()) throw InvalidInput("an attribute needs a tag");
}

}  // namespace

// In an attribute or its definition 73 holds the field length, so the vertical alignment moves to
// 74.
int TextBase::VerticalCode() const { return rec_->Type() == "TEXT" ? 73 : 74; }

std::string TextBase::TextString() const { return std::string(FieldText(*rec_, 1).value_or("")); }
void TextBase::SetTextString(std::string_view text) {
    CheckText(text);
    SetFieldText(drawing(), *rec_, 1, text);
    Touched(Change::Geometry);
}
double TextBase::Height() const { return FieldReal(*rec_, 40, 0.0); }
void TextBase::SetHeight(double h) {
    if (!(h > 0)) throw InvalidInput("a text height must be above 0");
    SetFieldReal(drawing(), *rec_, 40, h);
    Touched(Change::Geometry);
}
// A stored 90 reads as about 1.5708. SetRotation multiplies by the same factor, so the two are
// inverse but for rounding.
double TextBase::Rotation() const { return FieldReal(*rec_, 50, 0.0) / kDegPerRad; }
void TextBase::SetRotation(double radians) {
    SetFieldReal(drawing(), *rec_, 50, radians * kDegPerRad);
    Touched(Change::Geometry);
}
std::string TextBase::StyleName() const {
    auto v = FieldText(*rec_, 7);
    return v ? std::string(TrimBlanks(*v)) : std::string("Standard");
}
void TextBase::SetStyleName(std::string_view style) {
    std::string name(style);
    // With a STYLE table the style has to be in it, and the table's spelling is stored; an unknown
    // one throws before the record changes. Without the table the name is stored as given.
    if (doc_->drawing().FindTable("STYLE")) {
        auto found = doc_->TextStyles().Find(style);
        if (!found) throw KeyNotFound(std::string(style));
        name = found->Name();
    }
    SetFieldText(drawing(), *rec_, 7, name);
    Touched(Change::Geometry);
}
double TextBase::ScaleFactor() const { return FieldReal(*rec_, 41, 1.0); }
void TextBase::SetScaleFactor(double f) {
    if (!(f > 0)) throw InvalidInput("a width factor must be above 0");
    SetFieldReal(drawing(), *rec_, 41, f);
    Touched(Change::Geometry);
}
Point3 TextBase::InsertionPoint() const { return FieldPoint(*rec_, 10).value_or(Point3{}); }
void TextBase::SetInsertionPoint(const Point3& p) {
    SetFieldPoint(drawing(), *rec_, 10, p);
    Touched(Change::Geometry);
}

TextAlignment TextBase::Alignment() const {
    // Both codes have to match one row: 72=1 with a vertical code of 2 is row 10, MiddleCenter.
    // Missing codes read 0, and a pair that has no row, such as 3 with 1, counts as Left.
    const long long h = FieldInt(*rec_, 72, 0), v = FieldInt(*rec_, VerticalCode(), 0);
    for (int i = 0; i < int(std::size(kAlign)); ++i)
        if (kAlign[i].h == h && kAlign[i].v == v) return TextAlignment(i);
    return TextAlignment::Left;
}

void TextBase::SetAlignment(TextAlignment a) {
    const int i = int(a);
    if (i < 0 || i >= int(std::size(kAlign))) throw InvalidInput("unknown text alignment " + std::to_string(i));
    const AlignCodes c = kAlign[i];
    Drawing& d = drawing();
    // A code of 0 is written only over one already there, since a missing code reads 0. Left on a
    // plain text adds no tag, while Left after TopRight writes 0 over both the 2 and the 3.
    if (c.h != 0 || rec_->Find(72)) SetFieldInt(d, *rec_, 72, c.h);
    if (c.v != 0 || rec_->Find(VerticalCode())) SetFieldInt(d, *rec_, VerticalCode(), c.v);
    // Has to see whether an 11 is there, as a point set earlier is kept. Going back to Left leaves
    // the 11 in place.
    if (a != TextAlignment::Left && !rec_->Find(11)) SetFieldPoint(d, *rec_, 11, InsertionPoint());
    Touched(Change::Geometry);
}

Point3 TextBase::TextAlignmentPoint() const {
    auto p = FieldPoint(*rec_, 11);
    return p ? *p : InsertionPoint();
}
void TextBase::SetTextAlignmentPoint(const Point3& p) {
    SetFieldPoint(drawing(), *rec_, 11, p);
    Touched(Change::Geometry);
}

Text::Text(const Entity& e) : TextBase(e) { Expect({"TEXT"}); }

Box3 ApproximateTextBox(const TextBase& text) {
    Box3 box;
    // The corners are those of the turned text, so a slanted text gets the upright box around it,
    // larger than the text itself.
    for (const Point3& p : TextCorners(*text.record(), text.Document()->drawing())) box.Add(p);
    return box;
}

AttributeDefinition::AttributeDefinition(const Entity& e) : TextBase(e) { Expect({"ATTDEF"}); }
std::string AttributeDefinition::TagString() const { return std::string(FieldText(*rec_, 2).value_or("")); }
void AttributeDefinition::SetTagString(std::string_view tag) {
    CheckTag(tag);
    SetFieldText(drawing(), *rec_, 2, tag);
    Touched(Change::Look);
}
std::string AttributeDefinition::PromptString() const { return std::string(FieldText(*rec_, 3).value_or("")); }
void AttributeDefinition::SetPromptString(std::string_view prompt) {
    CheckText(prompt);
    SetFieldText(drawing(), *rec_, 3, prompt);
    Touched(Change::Look);
}
int AttributeDefinition::Mode() const { return int(FieldInt(*rec_, 70, 0)); }
void AttributeDefinition::SetMode(int mode) {
    // The mode is four bits, 1, 2, 4 and 8, so 15 is all of them together. EntityBatch reads two:
    // a definition with 2 gives a reference no attribute, and one with 1 gives an attribute left
    // out of the reference's box.
    if (mode < 0 || mode > 15) throw InvalidInput("attribute mode " + std::to_string(mode) + " is not 0 to 15");
    SetFieldInt(drawing(), *rec_, 70, mode);
    Touched(Change::Look);
}

Attribute::Attribute(const Entity& e) : TextBase(e) { Expect({"ATTRIB"}); }
std::string Attribute::TagString() const { return std::string(FieldText(*rec_, 2).value_or("")); }
void Attribute::SetTagString(std::string_view tag) {
    CheckTag(tag);
    SetFieldText(drawing(), *rec_, 2, tag);
    Touched(Change::Look);
}
bool Attribute::Invisible() const { return (FieldInt(*rec_, 70, 0) & 1) != 0; }

}  // namespace talvo::cad
