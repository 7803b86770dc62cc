#pragma once
// The drawing's block definitions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad_types.h"
#include "cad/space.h"
#include "cad/xdata.h"

namespace talvo::cad {

// A block definition; its entities are added with the Space members.
class BlockDef final : public Space {
public:
    BlockDef() = default;
    BlockDef(CadDoc* doc, cad::Block* block) : Space(doc, Kind::Block, block) {}

    Point3 Origin() const;
    bool IsLayout() const;          // *Model_Space, *Paper_Space...
    bool HasAttributes() const;
    // The record that stands for the definition: its BLOCK_RECORD entry,
    // or its BLOCK record in a drawing without them (R12).
    const Record& DefinitionRecord() const;
    // Replaces or appends an XData group on that record (see WriteXData).
    void SetXData(const XDataList& data);
    // Removes the definition (its BLOCK_RECORD too). Throws InvalidInput for
    // a layout block and for a block that an entity still shows (a
    // reference, a dimension or a table, in either space or in another
    // block), naming that entity.
    void Delete();
};

class BlockTable {
public:
    explicit BlockTable(CadDoc* doc) : doc_(doc) {}
    // Throws KeyNotFound (0x80200014).
    BlockDef Item(std::string_view name) const;
    std::optional<BlockDef> Find(std::string_view name) const;
    // The existing definition of that name, or a new empty one at the base
    // point (in R2000 and later with its BLOCK_RECORD).
    BlockDef Add(const Point3& origin, std::string_view name);
    std::vector<BlockDef> All() const;
    std::size_t Count() const;

private:
    CadDoc* doc_;
};

}  // namespace talvo::cad
