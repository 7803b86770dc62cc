/*
 * Fills a drawing's block table with the blocks the program inserts. DefineStandardBlocks walks a
 * table of names and fill functions, adds each missing definition at the origin and hands it to
 * its function, which draws in block coordinates. Only the sheet block also needs the document,
 * for its layer. DefineStandardBlocksIfMissing runs the same pass and reports whether the table
 * grew.
 */
#include "cad/procedures/standard_blocks.h"

#include "cad/entities/attribute_definition.h"

namespace talvo::cad {
namespace {

constexpr Point3 kOrigin{0, 0, 0};
constexpr std::string_view kSheetLayer = "SHEET-index";

Point3 P(double x, double y) { return {x, y, 0}; }

void DefineSheetBlock(BlockDef b, CadDoc& doc) {
    // Start adds the layer before the blocks; make sure of it for a caller
    // that defines the blocks on their own.
    doc.Layers().Add(kSheetLayer);
    // Collected as Entity so that one loop can give lines and attributes the same layer and the
    // by-block colour, with which they take the colour of the block reference.
    Entity parts[] = {
        b.AddLine(P(0, 0), P(50, 0)),
        b.AddLine(P(0, 0), P(0, 50)),
        b.AddAttribute(20, kAttributeNormal, "SheetName", P(20, 20), "Name ", "*A"),
        b.AddAttribute(1, kAttributeInvisible, "SheetLength", P(0, -1), "Length= ", "600"),
        b.AddAttribute(1, kAttributeInvisible, "SheetHeight", P(0, -1), "Height= ", "500"),
    };
    for (Entity& e : parts) {
        e.SetLayer(kSheetLayer);
        e.SetColor(kColorByBlock);
    }
}

void DefineEndblock(BlockDef b) {
    b.AddAttribute(1, kAttributeNormal, "End Point", P(0, 0), "Mh Name ", "End");
    b.AddCircle(P(0, 0), 0.5);
    b.AddCircle(P(0, 0), 1);
}

void DefineSwd(BlockDef b) {
    // The three lines close a triangle with corners (0, 1), (1, 0) and (0, -1), its point towards
    // positive x.
    b.AddLine(P(0, 1), P(1, 0));
    b.AddLine(P(0, -1), P(1, 0));
    b.AddLine(P(0, 1), P(0, -1));
}

void DefineMhb(BlockDef b) {
    b.AddCircle(P(0, 0), 0.5);
    b.AddAttribute(1, kAttributeNormal, "Station", P(0, 1), "Station", "");
    b.AddAttribute(1, kAttributeNormal, "INV", P(0, -1.5), "INV", "");
    b.AddAttribute(1, kAttributeNormal, "Depth", P(0, -3), "Depth", "");
}

void DefineSw(BlockDef b) {
    b.AddAttribute(1, kAttributeNormal, "Diameter", P(0, 1), "DIA", "");
    b.AddAttribute(1, kAttributeNormal, "Slope", P(0, -1), "SLOPE", "");
    b.AddAttribute(1, kAttributeNormal, "Length", P(0, -2), "Length", "");
    b.AddLine(P(0, 1), P(0, -1));
    b.AddAttribute(1, kAttributeNormal, "Slope", P(0, -2), "Slope", "");
    b.AddAttribute(1, kAttributeNormal, "Dia", P(0, 2), "Dia", "");
}

void DefineInOut(BlockDef b) {
    b.AddCircle(P(0, 0), 0.5);
    // Rows are added in array order, each at its own height on the y axis.
    struct Att { const char* prompt; const char* tag; double y; };
    static constexpr Att kAtts[] = {
        {"Diameter", "DIA", 2}, {"Slope", "Slope", 1}, {"INV.EL", "INV", -1}, {"AREA1", "Area1", -2},
        {"AREA2", "Area2", -3}, {"Pop1", "P1", -4},    {"Pop2", "P2", -5},
    };
    for (const Att& a : kAtts) b.AddAttribute(1, kAttributeNormal, a.prompt, P(0, a.y), a.tag, "");
    b.AddLine(P(0, 1), P(1, 0));
}

}  // namespace

void DefineStandardBlocks(CadDoc& doc) {
    struct Def { std::string_view name; void (*fill)(BlockDef, CadDoc&); };
    static constexpr Def kDefs[] = {
        {"sheetBlock", [](BlockDef b, CadDoc& d) { DefineSheetBlock(b, d); }},
        {kOutletBlock, [](BlockDef b, CadDoc&) { DefineEndblock(b); }},
        {"swd", [](BlockDef b, CadDoc&) { DefineSwd(b); }},
        {"MHB", [](BlockDef b, CadDoc&) { DefineMhb(b); }},
        {"SW", [](BlockDef b, CadDoc&) { DefineSw(b); }},
        {"IN-OUT", [](BlockDef b, CadDoc&) { DefineInOut(b); }},
    };
    BlockTable blocks = doc.Blocks();
    for (const Def& def : kDefs) {
        // Only the name is tested, so a block with other contents under it is kept.
        if (blocks.Find(def.name)) continue;
        def.fill(blocks.Add(kOrigin, def.name), doc);
    }
}

bool DefineStandardBlocksIfMissing(CadDoc& doc) {
    // The pass only adds blocks, so a changed count means at least one was defined; with all six
    // present it stays equal and the result is false.
    const std::size_t before = doc.Blocks().Count();
    DefineStandardBlocks(doc);
    return doc.Blocks().Count() != before;
}

}  // namespace talvo::cad
