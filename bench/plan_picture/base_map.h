/*
 * Builds a DXF drawing as text in one string. Tag appends each group as a code line and a value
 * line, and Num turns coordinates into text for it. BaseMap writes the layers, then the block,
 * then the entities that refer to both by name. An entity's index alone picks its kind and its
 * place, so equal n gives equal text.
 */
#pragma once
// The base map the plan picture benchmark draws: lines, bulged polylines,
// circles, texts, two-paragraph notes, solid hatches and manhole blocks with
// attributes, as other programs write them.
#include <cstdio>
#include <string>

namespace talvo::bench {

// The value goes in as it is, so it must hold no line break: one would shift every pair after it.
inline void Tag(std::string& out, int code, const std::string& value) {
    out += std::to_string(code);
    out += '\n';
    out += value;
    out += '\n';
}

inline std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

inline std::string BaseMap(int n) {
    std::string d;
    d.reserve(std::size_t(n) * 160);
    Tag(d, 0, "SECTION"); Tag(d, 2, "TABLES");
    Tag(d, 0, "TABLE"); Tag(d, 2, "LAYER");
    for (const char* name : {"0", "MAP", "SEWER", "TEXT"}) {
        Tag(d, 0, "LAYER"); Tag(d, 2, name); Tag(d, 70, "0"); Tag(d, 62, name[0] == 'S' ? "1" : "7");
    }
    Tag(d, 0, "ENDTAB"); Tag(d, 0, "ENDSEC");
    Tag(d, 0, "SECTION"); Tag(d, 2, "BLOCKS");
    Tag(d, 0, "BLOCK"); Tag(d, 8, "0"); Tag(d, 2, "MH"); Tag(d, 70, "2"); Tag(d, 10, "0"); Tag(d, 20, "0");
    Tag(d, 0, "CIRCLE"); Tag(d, 8, "0"); Tag(d, 10, "0"); Tag(d, 20, "0"); Tag(d, 40, "1");
    // Colour 0 takes the colour of the INSERT, while the circle, on layer 0 with no colour,
    // follows the INSERT's layer.
    Tag(d, 0, "LINE"); Tag(d, 8, "0"); Tag(d, 62, "0"); Tag(d, 10, "-1"); Tag(d, 20, "0"); Tag(d, 11, "1"); Tag(d, 21, "0");
    Tag(d, 0, "ENDBLK"); Tag(d, 8, "0");
    Tag(d, 0, "ENDSEC");
    Tag(d, 0, "SECTION"); Tag(d, 2, "ENTITIES");
    // Each head call uses one handle and a manhole takes three, so eight entities use ten: i = 8
    // gets 10A.
    int handle = 0x100;
    auto head = [&](const char* type, const char* layer) {
        Tag(d, 0, type);
        char h[16];
        std::snprintf(h, sizeof h, "%X", handle++);
        Tag(d, 5, h);
        Tag(d, 8, layer);
    };
    for (int i = 0; i < n; ++i) {
        // Rows of 1000, 10 units apart: i = 2015 gives x = 150, y = 20, and 2015 % 8 = 7 makes it
        // a manhole.
        const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
        switch (i % 8) {
        case 0: case 1:
            head("LINE", "MAP");
            Tag(d, 10, Num(x)); Tag(d, 20, Num(y)); Tag(d, 11, Num(x + 8)); Tag(d, 21, Num(y + 3));
            break;
        case 2:
            head("LWPOLYLINE", "MAP");
            Tag(d, 90, "3"); Tag(d, 70, "0");
            // The bulge must follow its own vertex: it bends the segment to the next, and the
            // second segment stays straight.
            Tag(d, 10, Num(x)); Tag(d, 20, Num(y)); Tag(d, 42, "0.4");
            Tag(d, 10, Num(x + 4)); Tag(d, 20, Num(y + 4));
            Tag(d, 10, Num(x + 8)); Tag(d, 20, Num(y));
            break;
        case 3:
            head("TEXT", "TEXT");
            Tag(d, 10, Num(x)); Tag(d, 20, Num(y)); Tag(d, 40, "1.5"); Tag(d, 1, "IL " + std::to_string(100 + i % 50));
            break;
        case 4:
            head("MTEXT", "TEXT");
            Tag(d, 10, Num(x)); Tag(d, 20, Num(y + 8)); Tag(d, 40, "1"); Tag(d, 71, "1");
            Tag(d, 1, "Catchment " + std::to_string(i % 97) + "\\PC=0.45");
            break;
        case 5:
            head("CIRCLE", "MAP");
            Tag(d, 10, Num(x + 5)); Tag(d, 20, Num(y + 5)); Tag(d, 40, "2");
            break;
        case 6:
            head("HATCH", "MAP");
            Tag(d, 10, "0"); Tag(d, 20, "0"); Tag(d, 30, "0"); Tag(d, 2, "SOLID"); Tag(d, 70, "1"); Tag(d, 71, "0");
            // 93 gives the vertex count, so it must match the four points that follow; the
            // 10/20/30 above is the elevation point, not a vertex.
            Tag(d, 91, "1"); Tag(d, 92, "2"); Tag(d, 72, "0"); Tag(d, 73, "1"); Tag(d, 93, "4");
            Tag(d, 10, Num(x + 1)); Tag(d, 20, Num(y + 1)); Tag(d, 10, Num(x + 4)); Tag(d, 20, Num(y + 1));
            Tag(d, 10, Num(x + 4)); Tag(d, 20, Num(y + 3)); Tag(d, 10, Num(x + 1)); Tag(d, 20, Num(y + 3));
            Tag(d, 97, "0"); Tag(d, 75, "0"); Tag(d, 76, "1"); Tag(d, 98, "0");
            break;
        case 7:
            head("INSERT", "SEWER");
            // 66 = 1 announces attributes, so ATTRIB and then SEQEND must follow.
            Tag(d, 66, "1"); Tag(d, 2, "MH"); Tag(d, 10, Num(x + 7)); Tag(d, 20, Num(y + 7));
            head("ATTRIB", "SEWER");
            Tag(d, 10, Num(x + 8.5)); Tag(d, 20, Num(y + 7)); Tag(d, 40, "1"); Tag(d, 1, "MH-" + std::to_string(i));
            Tag(d, 2, "NAME"); Tag(d, 70, "0");
            head("SEQEND", "SEWER");
            break;
        }
    }
    Tag(d, 0, "ENDSEC");
    Tag(d, 0, "EOF");
    return d;
}

}  // namespace talvo::bench
