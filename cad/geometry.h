#pragma once
// Plan geometry of entity records: extents, the outline that selection
// tests against, and intersections. Records are read as stored; nothing
// here changes a drawing.
//
// Boost.Geometry does the straight work (segment intersection, point in
// polygon, linework against boxes and polygons). Circular arcs have no
// Boost.Geometry model: their intersections are solved here directly, and
// for selection they are taken as fine polygons (64 sides to a full turn).

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cad/cad_types.h"
#include "cad/dxf/drawing.h"
#include "cad/shapes.h"

namespace talvo::cad {

// One straight or circular piece of an entity's outline in plan.
struct Piece {
    bool arc = false;
    Point3 a, b;                   // segment ends
    Point3 center;                 // arc centre
    double radius = 0;
    double start = 0, sweep = 0;   // arc: start angle and counter-clockwise sweep (radians)
};

// The plan outline of an entity for selection: polylines of points, or an
// area (texts, block references, solids, viewports: their box or corners),
// or a single point.
struct Outline {
    enum class Kind { None, Lines, Area, Point } kind = Kind::None;
    std::vector<std::vector<Point3>> paths;   // Lines: open or closed paths; Area: one ring
};
// The plan ring round a box (z 0), as the outline of an entity shown by its box.
std::vector<Point3> RingOfBox(const Box3& b);

// Content boxes of block definitions, by name (without regard to case), and
// the width factors of text styles; filled lazily.
class BlockBoxCache {
public:
    explicit BlockBoxCache(const Drawing& d) : d_(d) {}
    // Extents of the block's entities in block coordinates; nullopt for an
    // unknown or empty block. Nesting deeper than 16 levels is cut off.
    std::optional<Box3> Get(std::string_view blockName, int depth = 0);
    // The block's base point (group 10 of its BLOCK record); origin when unknown.
    Point3 Base(std::string_view blockName);
    // Width factor of a text style (1 when the drawing has no such style).
    double StyleWidth(std::string_view style);
    const Drawing& drawing() const { return d_; }

    // Names compare as SameName does, so that a look-up makes no upper-cased copy.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }
    };
    using NameSet = std::unordered_set<std::string, NameHash, NameEqual>;
    // Blocks and text styles asked for that the drawing lacks, since the
    // cache was made or last forgot them, those asked for while a box kept
    // here was first made included: the boxes given since change when one
    // of them is added.
    const NameSet& UnfoundBlocks() const { return unfoundBlocks_; }
    const NameSet& UnfoundStyles() const { return unfoundStyles_; }
    void ForgetUnfound() {
        unfoundBlocks_.clear();
        unfoundStyles_.clear();
    }
    // Every block and text style asked for, found or not, as (a block?, name):
    // the boxes given so far change only when one of these is added or changed.
    template <class F>
    void ForEachNameAsked(F&& f) const {
        for (const auto& [name, entry] : blocks_)
            if (entry.boxRead || entry.base) f(true, name);
        for (const std::string& name : unfoundBlocks_) f(true, std::string_view(name));
        for (const auto& entry : styleWidths_) f(false, std::string_view(entry.first));
    }

private:
    struct Entry {
        const Block* block = nullptr;
        bool boxRead = false;
        std::optional<Box3> box;
        std::optional<Point3> base;
        std::vector<std::pair<bool, std::string>> unfound;   // (a block?, name) asked for in its box
    };
    Entry* Find(std::string_view name);
    void NoteUnfound(bool block, std::string_view name);

    const Drawing& d_;
    std::unordered_map<std::string_view, Entry, NameHash, NameEqual> blocks_;   // by the drawing's names
    std::unordered_map<std::string, std::pair<double, bool>, NameHash, NameEqual> styleWidths_;   // width, found
    std::string lastStyle_;                                   // the style asked for last, as spelt
    const std::pair<double, bool>* lastStyleEntry_ = nullptr;   // and its entry
    NameSet unfoundBlocks_, unfoundStyles_;
    // The unfound names of the boxes being made, innermost last.
    std::vector<std::vector<std::pair<bool, std::string>>*> making_;
    bool indexed_ = false;
};

// How a block reference places its block: scaled about the block's base
// point, turned by the rotation (radians), moved to the insertion point.
class InsertPlacement {
public:
    InsertPlacement() = default;
    InsertPlacement(const Point3& base, const Point3& at, double sx, double sy, double sz, double rotation);
    Point3 ToDrawing(const Point3& blockPoint) const;
    // A zero scale factor maps its axis to the base point.
    Point3 ToBlock(const Point3& drawingPoint) const;
    double rotation() const { return rot_; }
    double yScale() const { return sy_; }
    double Cos() const { return c_; }
    double Sin() const { return s_; }

private:
    Point3 base_, at_;
    double sx_ = 1, sy_ = 1, sz_ = 1, rot_ = 0, c_ = 1, s_ = 0;
};

// Adds the box of a block reference's block (each copy of an array), or its
// insertion point when the block is unknown or empty; attributes aside.
void AddInsertBox(Box3& box, const Fields& r, BlockBoxCache& blocks, int depth = 0);
// The same for a block whose contents span `inner` (block coordinates),
// placed by `placement`; dc and dr: the array's spans along its columns
// and rows (0 for a single copy).
void AddPlacedBox(Box3& box, const Box3& inner, const InsertPlacement& placement, double dc, double dr);
// Adds the box of a TEXT, ATTRIB or ATTDEF.
void AddTextBox(Box3& box, const Fields& r, BlockBoxCache& blocks);
// A rotation in degrees as a box turns by it.
struct Turn {
    double c = 1, s = 0;
};
Turn TurnOfDegrees(double degrees);
// Group 50 (degrees) as the boxes turn by it, in radians.
double BoxRadians(double degrees);
// What a text's box is made from, as its record reads back: a record's
// values give the same box whether read from it or known as it is built.
struct TextBoxValues {
    Point3 at;                  // group 10
    Point3 alignment;           // group 11; group 10 when it has none
    double height = 1;          // group 40
    double widthFactor = 1;     // its own (group 41), else its style's
    std::size_t length = 0;     // VisibleLength of its text
    Turn turn;                  // of group 50
    int horizontal = 0, vertical = 0;   // groups 72 and 73 (74 of an attribute)
};
void AddTextBox(Box3& box, const TextBoxValues& t);
std::array<Point3, 4> TextBoxCorners(const TextBoxValues& t);
// Characters of a text as its box counts them (%%c, %%d, %%p as one).
std::size_t VisibleLength(std::string_view text);
// Extents of one entity record (an INSERT with its attributes).
std::optional<Box3> RecordBox(const Record& r, BlockBoxCache& blocks, int depth = 0);
std::optional<Box3> RecordBox(const Fields& r, BlockBoxCache& blocks, int depth = 0);
// Adds the extents of a polyline's straight and bulged segments (widths
// aside), as RecordBox bounds them.
void AddPathBox(Box3& box, const std::vector<Point3>& pts, const std::vector<double>& bulges, bool closed);
// Straight and arc pieces of LINE, ARC, CIRCLE, POLYLINE, LWPOLYLINE.
std::vector<Piece> RecordPieces(const Record& r);
std::vector<Piece> RecordPieces(const Fields& r);
Outline RecordOutline(const Record& r, BlockBoxCache& blocks);
// The box as RecordBox gives it, with the outline where that comes at no
// cost (a text's box is its corners' box, read once); for any other entity
// the outline is left to RecordOutline, for a caller that may never need it.
struct BoxAndOutline {
    std::optional<Box3> box;
    std::optional<Outline> outline;
};
BoxAndOutline RecordBoxAndOutline(const Record& r, BlockBoxCache& blocks);
// Whether the entity is drawn from a block's contents (a reference, a
// dimension, a table), and the block it names, as its box looks it up.
bool ShowsABlock(const Record& r);
std::string_view ShownBlock(const Record& r);
// Corners of a text's approximate box (TEXT, ATTRIB, ATTDEF), in order round.
std::vector<Point3> TextCorners(const Record& r, const Drawing& d);
// Intersections of two piece lists, duplicates removed.
std::vector<Point3> IntersectPieces(const std::vector<Piece>& a, const std::vector<Piece>& b);

// Selection predicates in plan; the polygon closes itself.
bool OutlineCrossesBox(const Outline& o, const Box3& box);           // inside or crossing
bool OutlineInsidePolygon(const Outline& o, const std::vector<Point3>& polygon);
bool OutlineCrossesPolygon(const Outline& o, const std::vector<Point3>& polygon);
bool OutlineCrossesFence(const Outline& o, const std::vector<Point3>& fence);

}  // namespace talvo::cad
