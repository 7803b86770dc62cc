#pragma once
// INSERT (block reference) and its ATTRIB records.

#include <string>
#include <string_view>
#include <vector>

#include "cad/entities/text.h"

namespace talvo::cad {

// One attribute of a block reference.
class Attribute final : public TextBase {
public:
    Attribute() = default;
    explicit Attribute(const Entity& e);   // throws TypeMismatch unless an ATTRIB

    std::string TagString() const;
    void SetTagString(std::string_view tag);
    bool Invisible() const;
};

class BlockReference final : public Entity {
public:
    BlockReference() = default;
    explicit BlockReference(const Entity& e);   // throws TypeMismatch unless an INSERT
    // For a record just made as an INSERT: nothing to check.
    struct MadeInsert {};
    BlockReference(const Entity& e, MadeInsert) : Entity(e) {}

    std::string Name() const;
    Point3 InsertionPoint() const;
    void SetInsertionPoint(const Point3& p);
    double XScaleFactor() const;
    double YScaleFactor() const;
    double ZScaleFactor() const;
    void SetXScaleFactor(double f);
    void SetYScaleFactor(double f);
    void SetZScaleFactor(double f);
    double Rotation() const;              // radians
    void SetRotation(double radians);

    bool HasAttributes() const;
    // The attributes in their order.
    std::vector<Attribute> GetAttributes() const;
    // Maps a point of the block definition into the drawing.
    Point3 Transform(const Point3& blockPoint) const;
};

}  // namespace talvo::cad
