/*
 * Builds the two catchment block definitions and inserts references to them, making a definition
 * only when an insertion finds it missing. InsertCatchmentBlock tries the insertion first, calls
 * DefineRegionBlock or DefineAreaBlock if the block is undefined, then inserts again. Both
 * definitions begin with StartDefinition, which sets the layer and draws the circle, and end with
 * AddAttributes, which adds seven attributes from a table. SetAttribute then fills a placed
 * reference by tag.
 */
#include "attributes/catchment_blocks.h"

#include "attributes/drawing_ops.h"
#include "cad/cad_errors.h"
#include "common/text.h"

namespace talvo::attributes {
namespace {

struct AttDef {
    const char* tag;
    const char* prompt;
    double y;
};

// The array reference fixes the table at seven rows, so a table of another size does not compile.
void AddAttributes(cad::BlockDef& def, const AttDef (&defs)[7]) {
    for (const AttDef& a : defs) {
        cad::AttributeDefinition d = def.AddAttribute(0.1, cad::kAttributeNormal, a.prompt, {0, a.y, 0}, a.tag, "");
        d.SetColor(cad::kColorByBlock);
    }
}

cad::BlockDef StartDefinition(cad::CadDoc& doc, std::string_view name) {
    EnsureLayer(doc, kAreaBlockLayer);
    doc.SetActiveLayer(kAreaBlockLayer);
    cad::BlockDef def = doc.Blocks().Add({0.1, 0, 0}, name);
    cad::Circle c = def.AddCircle({0.1, 0, 0}, 0.3);
    c.SetColor(cad::kColorByBlock);
    return def;
}

}  // namespace

void DefineRegionBlock(cad::CadDoc& doc) {
    cad::BlockDef def = StartDefinition(doc, kRegionBlock);
    static const AttDef defs[7] = {{"Zone", "Zone#", 0.3},     {"Area", "Area", 0.2},      {"TArea", "TArea", 0.1},
                                   {"CVALUE", "Cvalue", 0},    {"CMEAN", "Cmean", -0.1},   {"CAREA", "C*AREA", -0.2},
                                   {"CZONE", "CZONE#", -0.3}};
    AddAttributes(def, defs);
}

void DefineAreaBlock(cad::CadDoc& doc) {
    cad::BlockDef def = StartDefinition(doc, kAreaBlock);
    EnsureLayer(doc, "Area-block");
    // Runs before the two lines and the attributes are added, so it moves only the circle from
    // StartDefinition; the lines get their layer one by one below.
    for (cad::Entity e : def.Entities()) e.SetLayer("Area-block");
    cad::Line l1 = def.AddLine({0.1, 0.15, 0}, {1, 0, 0});
    cad::Line l2 = def.AddLine({0.1, -0.15, 0}, {1, 0, 0});
    l1.SetLayer("Area-block");
    l2.SetLayer("Area-block");
    static const AttDef defs[7] = {{"Zone", "Zone#", 0.3},        {"Area1", "Area1", 0.2}, {"Area2", "Area2", 0.1},
                                   {"cval1S", "Cval1-sub", 0},    {"Den2S", "Den2-sub", -0.1},
                                   {"Cval1", "Cval1", -0.2},      {"Den2", "Den2", -0.3}};
    AddAttributes(def, defs);
}

cad::BlockReference InsertCatchmentBlock(cad::CadDoc& doc, std::string_view block, const cad::Point3& at,
                                         double scale) {
    const std::string name = common::ToUpper(block);
    try {
        return doc.ModelSpace().InsertBlock(at, name, scale, scale, scale, 0);
    } catch (const cad::BlockNotDefined&) {
        // A name other than the region block's gets the Areablock definition, so an unknown third
        // name would still fail at the second insertion.
        if (common::SameName(block, kRegionBlock)) DefineRegionBlock(doc);
        else DefineAreaBlock(doc);
    }
    // Once defined, a second failure is a real one and goes to the caller.
    return doc.ModelSpace().InsertBlock(at, name, scale, scale, scale, 0);
}

bool SetAttribute(const cad::BlockReference& b, std::string_view tag, std::string_view value) {
    cad::Attribute a = FindAttribute(b, tag);
    if (!a) return false;
    a.SetTextString(value);
    return true;
}

}  // namespace talvo::attributes
