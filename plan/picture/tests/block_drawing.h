/*
 * Assembles a complete DXF text in memory, so tests can read it with the ordinary reader and need
 * no file on disk. Small helpers turn group code and value pairs into text, and the drawing
 * function appends them in section order: layers, block definitions, then entities. Nothing is
 * drawn by the definitions alone; the references at the end bring them into model or paper space.
 * There is no shared state, and equal arguments give equal text, so two readings can be compared.
 */
#pragma once
// A drawing whose large blocks are shared by their references: a block of
// many lines with circles, arcs, texts, notes, a wide bulged polyline, a
// solid, entities seen from below, a "by block" line on layer 0 and nested
// references (a small block and another large one), referenced plainly,
// turned and scaled, mirrored, stretched, seen from below, as an array, on
// layer 0 and on a coloured layer; a large block that holds itself, one
// that holds itself three times (beyond what one entity may expand to; asked
// for, it is slow to compare), a small block, and in paper space a reference and a viewport onto model space.

#include <cstdio>
#include <string>

namespace talvo::picture::testing {

// Writes each pair as two lines, so {8, "0"} becomes "8\n0\n". Order is kept and matters: code 0
// starts a new entity, and a repeated 10 in a polyline starts a new vertex.
inline std::string Tags(std::initializer_list<std::pair<int, std::string>> tags) {
    std::string out;
    for (const auto& [code, value] : tags) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

inline std::string Lines(int count, double step) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += Tags({{0, "LINE"}, {8, i % 3 ? "0" : "SEWER"}, {10, std::to_string(i * step)}, {20, "0"},
                     {11, std::to_string(i * step + 0.5)}, {21, std::to_string(1 + i % 7)}});
    return out;
}

inline std::string BlockDrawing(bool holdsItselfThrice = false) {
    std::string dxf = Tags({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"},
                            {0, "LAYER"}, {2, "0"}, {70, "0"}, {62, "7"},
                            {0, "LAYER"}, {2, "SEWER"}, {70, "0"}, {62, "1"},
                            {0, "LAYER"}, {2, "GREEN"}, {70, "0"}, {62, "3"},
                            {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}});
    dxf += Tags({{0, "BLOCK"}, {8, "0"}, {2, "SMALL"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
                 {0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"},
                 {0, "LINE"}, {8, "0"}, {62, "0"}, {10, "0"}, {20, "0"}, {11, "2"}, {21, "1"},
                 {0, "ENDBLK"}, {8, "0"}});
    // The base point (1, 2) is not the origin, so a reference must subtract it before scaling and
    // turning.
    dxf += Tags({{0, "BLOCK"}, {8, "0"}, {2, "INNER"}, {70, "0"}, {10, "1"}, {20, "2"}, {30, "0"}}) + Lines(70, 0.7) +
           Tags({{0, "TEXT"}, {8, "0"}, {10, "2"}, {20, "9"}, {40, "0.8"}, {1, "inner"}, {50, "-20"},
                 {0, "ENDBLK"}, {8, "0"}});
    // Colour 0 means "by block": the line, and SMALL's own line through its nested reference, take
    // the colour of the outer reference, 5 for the first one below.
    dxf += Tags({{0, "BLOCK"}, {8, "0"}, {2, "BIG"}, {70, "0"}, {10, "5"}, {20, "5"}, {30, "0"}}) + Lines(80, 1.3) +
           Tags({{0, "LINE"}, {8, "0"}, {62, "0"}, {10, "0"}, {20, "12"}, {11, "30"}, {21, "12"},
                 {0, "CIRCLE"}, {8, "SEWER"}, {10, "3"}, {20, "3"}, {40, "2"},
                 {0, "ARC"}, {8, "0"}, {10, "10"}, {20, "10"}, {40, "3"}, {50, "10"}, {51, "200"},
                 {0, "ARC"}, {8, "0"}, {10, "12"}, {20, "4"}, {40, "1.5"}, {50, "30"}, {51, "120"}, {230, "-1"},
                 {0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "2"}, {50, "15"}, {1, "KEY"},
                 {0, "TEXT"}, {8, "GREEN"}, {10, "20"}, {20, "14"}, {11, "28"}, {21, "16"}, {40, "1"}, {72, "5"},
                 {1, "FIT"},
                 {0, "TEXT"}, {8, "0"}, {10, "6"}, {20, "16"}, {11, "6"}, {21, "16"}, {40, "1.5"}, {72, "1"},
                 {230, "-1"}, {1, "DOWN"},
                 {0, "MTEXT"}, {8, "0"}, {10, "4"}, {20, "20"}, {40, "1"}, {71, "5"}, {50, "25"},
                 {1, "note\\Pline two"},
                 {0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "0"}, {43, "0.4"}, {10, "0"}, {20, "25"}, {42, "0.6"},
                 {10, "8"}, {20, "27"}, {10, "14"}, {20, "22"},
                 {0, "SOLID"}, {8, "GREEN"}, {10, "30"}, {20, "30"}, {11, "33"}, {21, "30"}, {12, "30"}, {22, "33"},
                 {13, "33"}, {23, "33"},
                 {0, "INSERT"}, {8, "0"}, {62, "0"}, {2, "SMALL"}, {10, "20"}, {20, "20"}, {50, "45"},
                 {0, "INSERT"}, {8, "GREEN"}, {2, "INNER"}, {10, "40"}, {20, "0"}, {41, "0.5"}, {42, "0.5"},
                 {230, "-1"},
                 {0, "ENDBLK"}, {8, "0"}});
    dxf += Tags({{0, "BLOCK"}, {8, "0"}, {2, "SELF"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}}) + Lines(70, 0.1) +
           Tags({{0, "INSERT"}, {8, "0"}, {2, "SELF"}, {10, "9"}, {20, "1"}, {41, "0.9"}, {42, "0.9"},
                 {0, "ENDBLK"}, {8, "0"}});
    // Each level triples the references: 1, 3, 9, 27 and so on. The block has just one line, so
    // its growth comes from the nesting.
    dxf += Tags({{0, "BLOCK"}, {8, "0"}, {2, "THRICE"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}}) + Lines(1, 0.1) +
           Tags({{0, "INSERT"}, {8, "0"}, {2, "THRICE"}, {10, "9"}, {20, "1"}, {41, "0.5"}, {42, "0.5"},
                 {0, "INSERT"}, {8, "0"}, {2, "THRICE"}, {10, "1"}, {20, "9"}, {41, "0.5"}, {42, "0.5"},
                 {0, "INSERT"}, {8, "0"}, {2, "THRICE"}, {10, "5"}, {20, "5"}, {41, "0.5"}, {42, "0.5"},
                 {0, "ENDBLK"}, {8, "0"}});
    dxf += Tags({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    int handle = 0x100;
    // Numbers the references in hexadecimal from 100 in call order. An optional reference placed
    // before another shifts the later handle: the paper-space one is 108, or 109 with THRICE.
    auto insert = [&](std::initializer_list<std::pair<int, std::string>> fields) {
        char h[16];
        std::snprintf(h, sizeof h, "%X", handle++);
        dxf += Tags({{0, "INSERT"}, {5, h}}) + Tags(fields);
    };
    // Keep this reference and the turned one first: a test recolours entity 0 and follows entity 1
    // by position.
    insert({{8, "SEWER"}, {62, "5"}, {2, "BIG"}, {10, "100"}, {20, "100"}});
    insert({{8, "0"}, {2, "BIG"}, {10, "200"}, {20, "100"}, {41, "2"}, {42, "2"}, {50, "30"}});
    insert({{8, "GREEN"}, {62, "4"}, {2, "BIG"}, {10, "300"}, {20, "100"}, {41, "-1"}});
    insert({{8, "0"}, {2, "BIG"}, {10, "400"}, {20, "100"}, {41, "2"}, {42, "0.5"}, {50, "10"}});
    // With the extrusion pointing down, DXF mirrors the x axis, so the insertion point lies at x =
    // -500 in world coordinates.
    insert({{8, "0"}, {2, "BIG"}, {10, "500"}, {20, "100"}, {230, "-1"}});
    // Two columns 60 apart and three rows 70 apart give six copies, and the grid turns with the 20
    // degrees.
    insert({{8, "SEWER"}, {2, "BIG"}, {10, "100"}, {20, "300"}, {50, "20"}, {70, "2"}, {71, "3"}, {44, "60"},
            {45, "70"}});
    insert({{8, "0"}, {2, "SMALL"}, {10, "600"}, {20, "100"}});
    insert({{8, "0"}, {2, "SELF"}, {10, "600"}, {20, "300"}});
    if (holdsItselfThrice) insert({{8, "0"}, {2, "THRICE"}, {10, "700"}, {20, "300"}});
    insert({{8, "0"}, {67, "1"}, {2, "BIG"}, {10, "10"}, {20, "10"}, {41, "0.1"}, {42, "0.1"}, {50, "90"}});
    // The view is 120 high in a frame 20 high, a scale of 1/6. The frame is 30 wide, so it shows
    // model x 90 to 270 and y 70 to 190, around the first two references' insertion points.
    dxf += Tags({{0, "VIEWPORT"}, {5, "90"}, {8, "0"}, {67, "1"}, {10, "40"}, {20, "40"}, {40, "30"}, {41, "20"},
                 {68, "1"}, {69, "2"}, {12, "180"}, {22, "130"}, {45, "120"}});
    return dxf + Tags({{0, "ENDSEC"}, {0, "EOF"}});
}

}  // namespace talvo::picture::testing
