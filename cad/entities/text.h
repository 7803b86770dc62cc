#pragma once
// TEXT, and the text fields that attributes and attribute definitions share.

#include <string>
#include <string_view>

#include "cad/entities/entity.h"

namespace talvo::cad {

// The automation interface's text alignments (group codes 72 and 73/74).
enum class TextAlignment {
    Left = 0, Center = 1, Right = 2, Aligned = 3, Middle = 4, Fit = 5,
    TopLeft = 6, TopCenter = 7, TopRight = 8,
    MiddleLeft = 9, MiddleCenter = 10, MiddleRight = 11,
    BottomLeft = 12, BottomCenter = 13, BottomRight = 14,
};

// Fields common to TEXT, ATTRIB and ATTDEF.
class TextBase : public Entity {
public:
    std::string TextString() const;
    void SetTextString(std::string_view text);
    double Height() const;
    void SetHeight(double h);
    // Radians (the file holds degrees).
    double Rotation() const;
    void SetRotation(double radians);
    std::string StyleName() const;      // "Standard" when absent
    void SetStyleName(std::string_view style);
    double ScaleFactor() const;         // width factor, 1 when absent
    void SetScaleFactor(double f);

    // The first alignment point (group 10).
    Point3 InsertionPoint() const;
    void SetInsertionPoint(const Point3& p);
    TextAlignment Alignment() const;
    // Setting an alignment other than Left keeps the text where it is: the
    // alignment point becomes the insertion point when none is set yet.
    void SetAlignment(TextAlignment a);
    // The second alignment point (group 11); the insertion point when absent.
    Point3 TextAlignmentPoint() const;
    void SetTextAlignmentPoint(const Point3& p);

private:
    // Made only as one of the three kinds below, all final.
    friend class Text;
    friend class Attribute;
    friend class AttributeDefinition;
    TextBase() = default;
    explicit TextBase(const Entity& e) : Entity(e) {}
    int VerticalCode() const;           // 73 for TEXT, 74 for ATTRIB and ATTDEF
};

class Text final : public TextBase {
public:
    Text() = default;
    explicit Text(const Entity& e);     // throws TypeMismatch unless a TEXT
};

// Approximate extents of a text: the characters are taken as
// 1.0 x height wide (times the width factor) on a baseline height tall box,
// placed by the alignment and turned by the rotation. Exact glyph metrics
// would need the font files, which the host does not load.
Box3 ApproximateTextBox(const TextBase& text);

}  // namespace talvo::cad
