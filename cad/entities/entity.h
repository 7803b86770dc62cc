#pragma once
// A view of one entity record of a document: the properties every entity
// has (layer, colour, handle, XData, ...). Views are small values holding
// the document and the record; the record stays owned by the drawing.
// The typed views (Line, Circle, Text, ...) add the fields of their type
// and are made from an Entity, throwing TypeMismatch for another type.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_types.h"
#include "cad/dxf/record.h"
#include "cad/xdata.h"

namespace talvo::cad {

class CadDoc;
class TextBase;
class Text;
class Attribute;
class AttributeDefinition;
class BlockReference;
class Circle;
class Line;
class LWPolyline;
class PointEntity;
class Polyline;
class Solid;
class Viewport;
#ifdef TALVO_TEST_DOORS
namespace test {
class UnnotedEdit;
}
#endif

// Colour numbers of the AutoCAD Colour Index.
inline constexpr int kColorByBlock = 0;
inline constexpr int kColorByLayer = 256;

// IntersectWith's extension option; only "extend neither" is built.
enum class ExtendOption { None = 0 };

class Entity {
public:
    Entity() = default;
    Entity(CadDoc* doc, Record* record) : doc_(doc), rec_(record) {}

    explicit operator bool() const { return rec_ != nullptr; }
    CadDoc* Document() const { return doc_; }
    const Record* record() const { return rec_; }
    friend bool operator==(const Entity& a, const Entity& b) { return a.rec_ == b.rec_; }

    // DXF type of the record: "LINE", "CIRCLE", "INSERT", ...
    std::string_view Type() const;
    // The automation class name: "AcDbLine", "AcDbCircle", "AcDbBlockReference",
    // "AcDb2dPolyline", "AcDbPolyline" (LWPOLYLINE), "AcDbText", ...
    std::string ObjectName() const;
    std::string EntityName() const { return ObjectName(); }

    std::uint64_t Handle() const;
    std::string HandleText() const;

    // Layer name as stored ("0" when absent). Setting it to a layer the
    // drawing does not have throws LayerNotFound.
    std::string Layer() const;
    void SetLayer(std::string_view layer);
    // ACI colour; 256 (by layer) when the record carries none.
    int Color() const;
    // An index is the whole colour: a true colour (420) or colour-book
    // name (430) left beside it would win over it in every viewer, so
    // both go.
    void SetColor(int aci);
    // Whether the record carries a true colour or a colour-book name.
    bool HasTrueColor() const;
    std::string Linetype() const;          // "BYLAYER" when absent

    bool InPaperSpace() const;
    bool Erased() const;
    // Flags the record; it is no longer selected, iterated or written.
    void Erase();

    // XData: the group of one application, or empty lists.
    XDataList GetXData(std::string_view application) const;
    // Replaces the application's whole group (element 0 = (1001, name)).
    // A group that holds these values already is left alone: the drawing
    // stays as it was, its revision with it.
    void SetXData(const std::vector<int>& codes, const std::vector<XValue>& values);
    void SetXData(const XDataList& data);
    // The same through a group that registers the application once for
    // all the entities one command writes on (see XDataGroup::Write).
    void SetXData(XDataGroup& group, const XDataList& data);
    // Writes a group made ready (see XDataGroup::WriteTo).
    void SetXData(const XDataGroup& group);
    // Removes the application's group; false when there was none.
    bool RemoveXData(std::string_view application);
    // Appends every XData group of `from`, an entity of the same drawing,
    // tag for tag: each value comes over exactly as stored.
    void CopyXDataFrom(const Entity& from);
    // Makes an entity drawn anew in place of `from` (of the same drawing)
    // carry what `from` carries beside its geometry and identity: layer,
    // colour (index, true colour, colour-book name), line type and its
    // scale, line weight, thickness, transparency, visibility, material,
    // plot style, shadow mode, extrusion, each as `from` stores it or
    // absent as there, and every XData group of `from` tag for tag in
    // place of its own. Handle, owner, reactors and extension dictionary
    // stay this entity's.
    void CopyPropertiesAndXDataFrom(const Entity& from);
    // Splits the record, and those it holds, into tags of their own, for a
    // reader that reads it over and over: a packed record makes its tags
    // anew at each read. Nothing in it changes.
    void KeepSplit();
    // Puts back what the record held when `kept` was copied from it (an
    // undo of everything done to it since, its erasure included).
    void Restore(const Record& kept);

    // Extents in drawing units; nullopt for entities without modelled
    // geometry (unknown types) and for empty ones.
    std::optional<Box3> BoundingBox() const;
    // Points where this entity meets the other, neither extended. Lines,
    // polylines of both kinds (straight and arc segments) and circles;
    // other types give no points.
    std::vector<Point3> IntersectWith(const Entity& other, ExtendOption option = ExtendOption::None) const;

private:
    // The doors to the record are the typed views' alone, all of them the
    // host's and final (TextBase is made only as one of them): a class
    // derived from Entity elsewhere reaches no record through them.
    friend class TextBase;
    friend class Text;
    friend class Attribute;
    friend class AttributeDefinition;
    friend class BlockReference;
    friend class Circle;
    friend class Line;
    friend class LWPolyline;
    friend class PointEntity;
    friend class Polyline;
    friend class Solid;
    friend class Viewport;
#ifdef TALVO_TEST_DOORS
    // Fixtures' edits that the host is not to hear of (see its header).
    friend class test::UnnotedEdit;
#endif
    // Throws TypeMismatch unless the record's type is one of the given.
    void Expect(std::initializer_list<std::string_view> types) const;
    Drawing& drawing() const;
    // Notes the edit of the record with its document (see CadDoc::Change).
    void Touched(Change what) const;

    CadDoc* doc_ = nullptr;
    Record* rec_ = nullptr;
};

}  // namespace talvo::cad
