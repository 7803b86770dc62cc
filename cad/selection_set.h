#pragma once
// Named selection sets of a document. A set lives in the document (not in
// the file) until it is deleted; a second Select adds to it without
// duplicates; its entities are kept in drawing order. Selections cover
// model space unless the filter asks for paper space with (67, "1").
// Results never depend on the view.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_types.h"
#include "cad/entities/entity.h"

namespace talvo::cad {

class CadDoc;

// Storage of one named selection set, held by the document.
struct SelectionSetData {
    std::string name;
    std::vector<std::uint32_t> ordinals;      // positions in the entity list, ascending
    bool deleted = false;
    // Members still alive, rebuilt when entities were erased.
    std::vector<std::uint32_t> live;
    std::uint64_t liveGeneration = ~std::uint64_t{0};
};

// Modes as the automation interface numbers them.
enum class SelectMode {
    Window = 0,            // entities wholly inside the rectangle
    Crossing = 1,          // entities inside or crossing the rectangle
    Fence = 2,             // entities crossed by the open point list
    All = 5,               // every entity, points ignored
    WindowPolygon = 6,     // wholly inside the polygon
    CrossingPolygon = 7,   // inside or crossing the polygon
};

// One filter pair. Codes 0 (entity type), 8 (layer) and 2 (block name)
// compare without regard to case, with "*" and "?" wildcards and
// comma-separated alternatives ("LINE,CIRCLE"); 67 chooses the space; any
// other code compares the record's value (numbers as numbers). Every pair
// must match.
struct FilterItem {
    int code = 0;
    std::string value;
};
using SelectionFilter = std::vector<FilterItem>;

// Whether a selection with this filter lets the record through, its space
// included (erased records never pass): for code that keeps entities of its
// own and must tell, after a change, which still answer the filter.
bool PassesFilter(const Record& record, const SelectionFilter& filter);

// The same test with the filter read once, for code that asks it of
// entity after entity.
class FilterTest {
public:
    explicit FilterTest(SelectionFilter filter);
    ~FilterTest();
    FilterTest(const FilterTest&) = delete;
    FilterTest& operator=(const FilterTest&) = delete;
    bool Passes(const Record& record) const;
    const SelectionFilter& filter() const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

class SelectionSet {
public:
    SelectionSet() = default;
    SelectionSet(CadDoc* doc, std::shared_ptr<SelectionSetData> data) : doc_(doc), data_(std::move(data)) {}
    explicit operator bool() const { return data_ != nullptr; }

    std::string Name() const;
    // Modes All, Window and Crossing (corners in any order; a window shrunk
    // to a point selects what passes through that point). Throws
    // InvalidInput for a polygon or fence mode, and when the set is deleted.
    void Select(SelectMode mode, const Point3& corner1, const Point3& corner2,
                const SelectionFilter& filter = {});
    void Select(SelectMode mode, const SelectionFilter& filter = {});   // mode All
    // Modes Fence (two or more points), WindowPolygon and CrossingPolygon
    // (three or more; the polygon closes itself).
    void SelectByPolygon(SelectMode mode, const std::vector<Point3>& points,
                         const SelectionFilter& filter = {});
    // Adds or removes given entities (kept in drawing order).
    void AddItems(const std::vector<Entity>& entities);
    void RemoveItems(const std::vector<Entity>& entities);

    // Live members: entities erased since selection drop out.
    std::size_t Count() const;
    Entity Item(std::size_t index) const;      // throws InvalidInput out of range
    std::vector<Entity> Entities() const;
    void Clear();
    // Erases every entity of the set from the drawing and empties the set.
    void Erase();
    // Removes the set from the document; the handle is unusable afterwards.
    void Delete();
    bool Deleted() const;

private:
    CadDoc* doc_ = nullptr;
    std::shared_ptr<SelectionSetData> data_;
};

class SelectionSetTable {
public:
    explicit SelectionSetTable(CadDoc* doc) : doc_(doc) {}
    // Throws SelectionSetNameTaken (0x8021006D) when the name exists.
    SelectionSet Add(std::string_view name);
    SelectionSet Item(std::string_view name) const;      // throws KeyNotFound
    std::optional<SelectionSet> Find(std::string_view name) const;
    std::size_t Count() const;

private:
    CadDoc* doc_;
};

}  // namespace talvo::cad
