#pragma once
// A container of entities: model space, paper space or a block definition.
// New entities take the document's current layer, colour by layer, and
// fresh handles; in R2000 and later they carry their owner and subclass
// markers.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_types.h"
#include "cad/entities/attribute_definition.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/circle.h"
#include "cad/entities/entity.h"
#include "cad/entities/line.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/point.h"
#include "cad/entities/polyline.h"
#include "cad/entities/solid.h"
#include "cad/entities/text.h"
#include "cad/entities/viewport.h"
#include "cad/record_factory.h"
#include "cad/xdata.h"

namespace talvo::cad {

struct Block;
class BlockDef;

class Space {
public:
    enum class Kind { Model, Paper, Block };

    Space() = default;
    Space(CadDoc* doc, Kind kind, cad::Block* block = nullptr) : doc_(doc), kind_(kind), block_(block) {}
    explicit operator bool() const { return doc_ != nullptr; }
    CadDoc* Document() const { return doc_; }
    Kind kind() const { return kind_; }
    const cad::Block* block() const { return block_; }

    // "*Model_Space", "*Paper_Space" or the block's name.
    std::string Name() const;

    Line AddLine(const Point3& start, const Point3& end);
    Circle AddCircle(const Point3& center, double radius);
    // Left aligned, rotation 0, the current text style.
    Text AddText(std::string_view text, const Point3& insertion, double height);
    PointEntity AddPoint(const Point3& p);
    Solid AddSolid(const Point3& p1, const Point3& p2, const Point3& p3, const Point3& p4);
    // A 2D POLYLINE through the vertices; xyz holds three numbers per vertex
    // (throws InvalidInput otherwise, or for fewer than two vertices).
    Polyline AddPolyline(std::span<const double> xyz);
    Polyline AddPolyline(const std::vector<Point3>& vertices);
    Polyline Add3DPoly(const std::vector<Point3>& vertices);
    // xy holds two numbers per vertex.
    LWPolyline AddLightWeightPolyline(std::span<const double> xy);
    // An ATTDEF. mode: kAttributeNormal, kAttributeInvisible, ...
    AttributeDefinition AddAttribute(double height, int mode, std::string_view prompt,
                                     const Point3& insertion, std::string_view tag,
                                     std::string_view defaultValue);
    // A block reference with one ATTRIB per non-constant ATTDEF of the block,
    // holding the definition's default. Rotation in radians. Throws
    // BlockNotDefined when the drawing lacks the block, so the caller can
    // define it and insert again.
    BlockReference InsertBlock(const Point3& insertion, std::string_view name, double xScale,
                               double yScale, double zScale, double rotation);
    // A paper space viewport (throws InvalidInput in another space and
    // NotSupportedByRelease in an R12 drawing).
    Viewport AddPViewport(const Point3& center, double width, double height);
    // The same, showing the model-space point viewCenter in its middle
    // (the first form shows the middle of the model extents).
    Viewport AddPViewport(const Point3& center, double width, double height, const Point3& viewCenter);

    // The live entities in drawing order.
    std::size_t Count() const;
    Entity Item(std::size_t index) const;       // throws InvalidInput out of range
    std::vector<Entity> Entities() const;

    // Makes the records of the entities added, and places them (known to
    // space.cpp alone).
    struct Builder;

private:
    // The definition, to change: for the host's own calls, which note it.
    // BlockDef, final, is the one view derived from Space.
    friend class BlockDef;
    friend class EntityBatch;
    cad::Block* writableBlock() const { return block_; }

    CadDoc* doc_ = nullptr;
    Kind kind_ = Kind::Model;
    cad::Block* block_ = nullptr;
};

}  // namespace talvo::cad
