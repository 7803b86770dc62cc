/*
 * Builds the block definitions that the annotation commands insert, each from a small function
 * that draws into a new, empty definition. The public functions pass a name and such a function to
 * DefineMissing, which runs it only if the drawing lacks the block, so calling them repeatedly is
 * harmless to existing definitions. Coordinates are relative to the block's origin.
 */
#include "plan/annotation/annotation_blocks.h"

#include <functional>

#include "cad/entities/attribute_definition.h"

namespace talvo::annotation {
namespace {

constexpr cad::Point3 kOrigin{0, 0, 0};

cad::Point3 P(double x, double y) { return {x, y, 0}; }

// Runs `fill` on a new definition of that name; nothing when it exists.
void DefineMissing(cad::CadDoc& doc, std::string_view name, const std::function<void(cad::BlockDef&)>& fill) {
    // This return protects an existing definition: filling it again would double its lines and
    // attributes.
    if (doc.Blocks().Find(name)) return;
    cad::BlockDef def = doc.Blocks().Add(kOrigin, name);
    fill(def);
}

// Prompt and tag are both plain strings, so swapping them compiles unnoticed. FillAttributes finds
// an attribute by its upper-cased tag: "Slope" is looked up as "SLOPE".
struct AttDef {
    const char* prompt;
    const char* tag;
    double x, y;
};

void AddAttributes(cad::BlockDef& def, std::initializer_list<AttDef> defs) {
    for (const AttDef& a : defs) def.AddAttribute(1, cad::kAttributeNormal, a.prompt, P(a.x, a.y), a.tag, "");
}

void StationBlock(cad::BlockDef& def) { AddAttributes(def, {{"STATION", "Station", 0, 1}}); }

}  // namespace

void DefineSetDataBlocks(cad::CadDoc& doc) {
    DefineMissing(doc, kOutfallBlock, [](cad::BlockDef& def) {
        def.AddCircle(kOrigin, 0.5);
        AddAttributes(def, {{"Diameter", "DIA", 0, 2},
                            {"Slope", "Slope", 0, 1},
                            {"INV.EL", "INV", 0, -1},
                            {"AREA1", "Area1", 0, -2},
                            {"AREA2", "Area2", 0, -3},
                            {"Pop1", "P1", 0, -4},
                            {"Pop2", "P2", 0, -5}});
        def.AddLine(P(0, 1), P(1, 0));
    });
    DefineMissing(doc, kCanalStationBlock, StationBlock);
    DefineMissing(doc, kStationBlock, StationBlock);
}

void DefineDirectBlocks(cad::CadDoc& doc) {
    DefineMissing(doc, kArrowBlock, [](cad::BlockDef& def) {
        def.AddLine(P(0, 1), P(1, 0));
        def.AddLine(P(0, -1), P(1, 0));
        def.AddLine(P(0, 1), P(0, -1));
    });
    // The definition stays empty, yet it must exist for an insertion by this name to succeed.
    DefineMissing(doc, kManholeBlock, [](cad::BlockDef&) {});
}

void DefineLatblock(cad::CadDoc& doc) {
    DefineMissing(doc, kLateralBlock, [](cad::BlockDef& def) {
        // Added directly because AddAttributes passes an empty last argument, and this attribute
        // takes "0".
        def.AddAttribute(1, cad::kAttributeNormal, "Latname", kOrigin, "LatralName", "0");
        def.AddCircle(kOrigin, 2.5);
        def.AddCircle(kOrigin, 2.25);
    });
}

void DefineResultLabelBlocks(cad::CadDoc& doc) {
    DefineMissing(doc, kPipeLabelBlock, [](cad::BlockDef& def) {
        AddAttributes(def, {{"Qdsign", "QD", -1.5, 2.0},
                            {"Diameter", "DIA", -1.5, 1.0},
                            {"Len", "LEN", -1.5, -1.0},
                            {"SLope", "Slope", -1.5, -2.0},
                            {"LATERAL", "Lateral", -1.5, -3.0},
                            {"PRF", "Prf", -1.5, -4.0},
                            {"AREA2", "Area2", -1.5, -5.0},
                            {"Pop2", "P2", -1.5, -6.0}});
        // Four lines frame the label from x -1.6 to 4.0 and y 3.2 to -6.2. The attribute points, y
        // 2 down to -6, lie inside, so another row needs a lower bottom edge.
        def.AddLine(P(-1.6, 3.2), P(-1.6, -6.2));
        def.AddLine(P(-1.6, 3.2), P(4.0, 3.2));
        def.AddLine(P(4.0, 3.2), P(4.0, -6.2));
        def.AddLine(P(-1.6, -6.2), P(4.0, -6.2));
    });
    DefineMissing(doc, kManholeLabelBlock, [](cad::BlockDef& def) {
        AddAttributes(def, {{"Manhol", "MANHOLE", 0.2, -1.5},
                            {"Gr", "Gr", 0.2, -2.5},
                            {"INV", "INV", 0.2, -3.5},
                            {"Depth", "Depth", 0.2, -4.5}});
        def.AddLine(P(0, 0), P(0, -4.2));
    });
}

}  // namespace talvo::annotation
