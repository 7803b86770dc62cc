// The empty drawing every new file starts from, kept as DXF text: one group
// per line, "<code> <value>". Lines marked '~' are for R2004 and later only.
// Handles are fixed here; $HANDSEED is set above them when read.

#include <string>

#include "cad/dxf/dxf_io.h"

namespace talvo::cad {

namespace {

// Handles run from 1 to 20 (hex) without a gap, counting the two layouts spliced in as 1B and 1C,
// and other groups refer to them by number: block record 12 names layout 1B with group 340, and
// that layout names 12 back. Renumbering one object means changing each such reference too.
// $EXTMIN is larger than $EXTMAX, the usual sign of extents with nothing in them. The viewport is
// centred at 210, 148.5, the middle of the 420 by 297 limits, and is 297 high.
constexpr const char* kNewDrawing = R"(0 SECTION
2 HEADER
9 $ACADVER
1 {ACADVER}
9 $DWGCODEPAGE
3 ANSI_1252
9 $INSBASE
10 0.0
20 0.0
30 0.0
9 $EXTMIN
10 1e+20
20 1e+20
30 1e+20
9 $EXTMAX
10 -1e+20
20 -1e+20
30 -1e+20
9 $LIMMIN
10 0.0
20 0.0
9 $LIMMAX
10 420.0
20 297.0
9 $LTSCALE
40 1.0
9 $TEXTSIZE
40 2.5
9 $CLAYER
8 0
9 $CELTYPE
6 ByLayer
9 $CECOLOR
62 256
9 $TEXTSTYLE
7 Standard
9 $DIMSTYLE
2 Standard
9 $LUNITS
70 2
9 $LUPREC
70 4
9 $AUNITS
70 0
9 $AUPREC
70 2
9 $HANDSEED
5 1
9 $MEASUREMENT
70 1
9 $INSUNITS
70 6
9 $PSLTSCALE
70 1
9 $TILEMODE
70 1
0 ENDSEC
0 SECTION
2 CLASSES
0 CLASS
1 ACDBDICTIONARYWDFLT
2 AcDbDictionaryWithDefault
3 ObjectDBX Classes
90 0
~91 1
280 0
281 0
0 CLASS
1 ACDBPLACEHOLDER
2 AcDbPlaceHolder
3 ObjectDBX Classes
90 0
~91 1
280 0
281 0
0 CLASS
1 LAYOUT
2 AcDbLayout
3 ObjectDBX Classes
90 0
~91 2
280 0
281 0
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 VPORT
5 1
330 0
100 AcDbSymbolTable
70 1
0 VPORT
5 2
330 1
100 AcDbSymbolTableRecord
100 AcDbViewportTableRecord
2 *Active
70 0
10 0.0
20 0.0
11 1.0
21 1.0
12 210.0
22 148.5
13 0.0
23 0.0
14 10.0
24 10.0
15 10.0
25 10.0
16 0.0
26 0.0
36 1.0
17 0.0
27 0.0
37 0.0
40 297.0
41 1.92
42 50.0
43 0.0
44 0.0
50 0.0
51 0.0
71 0
72 1000
73 1
74 3
75 0
76 0
77 0
78 0
281 0
65 1
110 0.0
120 0.0
130 0.0
111 1.0
121 0.0
131 0.0
112 0.0
122 1.0
132 0.0
79 0
146 0.0
0 ENDTAB
0 TABLE
2 LTYPE
5 3
330 0
100 AcDbSymbolTable
70 3
0 LTYPE
5 4
330 3
100 AcDbSymbolTableRecord
100 AcDbLinetypeTableRecord
2 ByBlock
70 0
3 
72 65
73 0
40 0.0
0 LTYPE
5 5
330 3
100 AcDbSymbolTableRecord
100 AcDbLinetypeTableRecord
2 ByLayer
70 0
3 
72 65
73 0
40 0.0
0 LTYPE
5 6
330 3
100 AcDbSymbolTableRecord
100 AcDbLinetypeTableRecord
2 Continuous
70 0
3 Solid line
72 65
73 0
40 0.0
0 ENDTAB
0 TABLE
2 LAYER
5 7
330 0
100 AcDbSymbolTable
70 1
0 LAYER
5 8
330 7
100 AcDbSymbolTableRecord
100 AcDbLayerTableRecord
2 0
70 0
62 7
6 Continuous
370 -3
390 1E
0 ENDTAB
0 TABLE
2 STYLE
5 9
330 0
100 AcDbSymbolTable
70 1
0 STYLE
5 A
330 9
100 AcDbSymbolTableRecord
100 AcDbTextStyleTableRecord
2 Standard
70 0
40 0.0
41 1.0
50 0.0
71 0
42 2.5
3 txt
4 
0 ENDTAB
0 TABLE
2 VIEW
5 B
330 0
100 AcDbSymbolTable
70 0
0 ENDTAB
0 TABLE
2 UCS
5 C
330 0
100 AcDbSymbolTable
70 0
0 ENDTAB
0 TABLE
2 APPID
5 D
330 0
100 AcDbSymbolTable
70 1
0 APPID
5 E
330 D
100 AcDbSymbolTableRecord
100 AcDbRegAppTableRecord
2 ACAD
70 0
0 ENDTAB
0 TABLE
2 DIMSTYLE
5 F
330 0
100 AcDbSymbolTable
70 1
100 AcDbDimStyleTable
71 1
340 10
0 DIMSTYLE
105 10
330 F
100 AcDbSymbolTableRecord
100 AcDbDimStyleTableRecord
2 Standard
70 0
40 1.0
41 2.5
42 0.625
43 3.75
44 1.25
140 2.5
141 2.5
147 0.625
340 A
0 ENDTAB
0 TABLE
2 BLOCK_RECORD
5 11
330 0
100 AcDbSymbolTable
70 2
0 BLOCK_RECORD
5 12
330 11
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *Model_Space
340 1B
70 0
280 1
281 0
0 BLOCK_RECORD
5 13
330 11
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *Paper_Space
340 1C
70 0
280 1
281 0
0 ENDTAB
0 ENDSEC
0 SECTION
2 BLOCKS
0 BLOCK
5 14
330 12
100 AcDbEntity
8 0
100 AcDbBlockBegin
2 *Model_Space
70 0
10 0.0
20 0.0
30 0.0
3 *Model_Space
1 
0 ENDBLK
5 15
330 12
100 AcDbEntity
8 0
100 AcDbBlockEnd
0 BLOCK
5 16
330 13
100 AcDbEntity
67 1
8 0
100 AcDbBlockBegin
2 *Paper_Space
70 0
10 0.0
20 0.0
30 0.0
3 *Paper_Space
1 
0 ENDBLK
5 17
330 13
100 AcDbEntity
67 1
8 0
100 AcDbBlockEnd
0 ENDSEC
0 SECTION
2 ENTITIES
0 ENDSEC
0 SECTION
2 OBJECTS
0 DICTIONARY
5 18
330 0
100 AcDbDictionary
281 1
3 ACAD_GROUP
350 19
3 ACAD_LAYOUT
350 1A
3 ACAD_MLINESTYLE
350 1F
3 ACAD_PLOTSTYLENAME
350 1D
0 DICTIONARY
5 19
102 {ACAD_REACTORS
330 18
102 }
330 18
100 AcDbDictionary
281 1
0 DICTIONARY
5 1A
102 {ACAD_REACTORS
330 18
102 }
330 18
100 AcDbDictionary
281 1
3 Layout1
350 1C
3 Model
350 1B
0 ACDBDICTIONARYWDFLT
5 1D
102 {ACAD_REACTORS
330 18
102 }
330 18
100 AcDbDictionary
281 1
3 Normal
350 1E
100 AcDbDictionaryWithDefault
340 1E
0 ACDBPLACEHOLDER
5 1E
102 {ACAD_REACTORS
330 1D
102 }
330 1D
0 DICTIONARY
5 1F
102 {ACAD_REACTORS
330 18
102 }
330 18
100 AcDbDictionary
281 1
3 Standard
350 20
0 MLINESTYLE
5 20
102 {ACAD_REACTORS
330 1F
102 }
330 1F
100 AcDbMlineStyle
2 Standard
70 0
3 
62 256
51 90.0
52 90.0
71 2
49 0.5
62 256
6 BYLAYER
49 -0.5
62 256
6 BYLAYER
{LAYOUT 1B 12 Model 1 0}
{LAYOUT 1C 13 Layout1 0 1}
0 ENDSEC
0 EOF
)";

// Plot settings and layout of one LAYOUT object; the parameters are
// handle, block record, name, flags and tab order.
constexpr const char* kLayout = R"(0 LAYOUT
5 $H
102 {ACAD_REACTORS
330 1A
102 }
330 1A
100 AcDbPlotSettings
1 
2 none_device
4 
6 
40 0.0
41 0.0
42 0.0
43 0.0
44 0.0
45 0.0
46 0.0
47 0.0
48 0.0
49 0.0
140 0.0
141 0.0
142 1.0
143 1.0
70 1712
72 0
73 0
74 0
7 
75 0
~147 1.0
~76 0
~77 2
~78 300
~148 0.0
~149 0.0
100 AcDbLayout
1 $N
70 $F
71 $T
10 0.0
20 0.0
11 420.0
21 297.0
12 0.0
22 0.0
32 0.0
14 1e+20
24 1e+20
34 1e+20
15 -1e+20
25 -1e+20
35 -1e+20
146 0.0
13 0.0
23 0.0
33 0.0
16 1.0
26 0.0
36 0.0
17 0.0
27 1.0
37 0.0
76 0
330 $B
)";

// R12 has a text of its own because its structure differs: no CLASSES or OBJECTS section, no
// subclass markers (group 100), no owner handles (330), and block names that start with '$'
// instead of '*'. It holds no '~' lines and no braces to fill in, so it goes straight to
// AppendGroups. Its handles run from 1 to 8.
constexpr const char* kNewDrawingR12 = R"(0 SECTION
2 HEADER
9 $ACADVER
1 AC1009
9 $INSBASE
10 0.0
20 0.0
30 0.0
9 $EXTMIN
10 1e+20
20 1e+20
30 1e+20
9 $EXTMAX
10 -1e+20
20 -1e+20
30 -1e+20
9 $LIMMIN
10 0.0
20 0.0
9 $LIMMAX
10 420.0
20 297.0
9 $CLAYER
8 0
9 $TEXTSTYLE
7 STANDARD
9 $HANDLING
70 1
9 $HANDSEED
5 1
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 LTYPE
70 1
0 LTYPE
5 1
2 CONTINUOUS
70 0
3 Solid line
72 65
73 0
40 0.0
0 ENDTAB
0 TABLE
2 LAYER
70 1
0 LAYER
5 2
2 0
70 0
62 7
6 CONTINUOUS
0 ENDTAB
0 TABLE
2 STYLE
70 1
0 STYLE
5 3
2 STANDARD
70 0
40 0.0
41 1.0
50 0.0
71 0
42 2.5
3 txt
4 
0 ENDTAB
0 TABLE
2 APPID
70 1
0 APPID
5 4
2 ACAD
70 0
0 ENDTAB
0 ENDSEC
0 SECTION
2 BLOCKS
0 BLOCK
5 5
8 0
2 $MODEL_SPACE
70 0
10 0.0
20 0.0
30 0.0
3 $MODEL_SPACE
1 
0 ENDBLK
5 6
8 0
0 BLOCK
5 7
67 1
8 0
2 $PAPER_SPACE
70 0
10 0.0
20 0.0
30 0.0
3 $PAPER_SPACE
1 
0 ENDBLK
5 8
67 1
8 0
0 ENDSEC
0 SECTION
2 ENTITIES
0 ENDSEC
0 EOF
)";

// Replaces each occurrence in place. The pattern must not be empty, as an empty one matches at
// every position and the loop would not end.
void Replace(std::string& s, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not expanded again.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Turns "<code> <value>" lines into DXF text, dropping '~' lines unless wanted.
void AppendGroups(std::string& out, std::string_view lines, bool late) {
    while (!lines.empty()) {
        const std::size_t nl = lines.find('\n');
        std::string_view line = lines.substr(0, nl);
        // A last line without a line feed leaves nothing to read; adding 1 to npos would wrap to 0
        // and read the same text again.
        lines = nl == std::string_view::npos ? std::string_view{} : lines.substr(nl + 1);
        if (line.empty()) continue;
        if (line[0] == '~') {
            if (!late) continue;
            line.remove_prefix(1);
        }
        // Only the first space separates, so "3 Solid line" gives code 3 and the value "Solid
        // line". "1 " gives code 1 with an empty value line, which keeps codes and values paired.
        const std::size_t sp = line.find(' ');
        out.append(line.substr(0, sp));
        out += '\n';
        if (sp != std::string_view::npos) out.append(line.substr(sp + 1));
        out += '\n';
    }
}

// Fills in kLayout and returns lines still in the "<code> <value>" form, '~' marks included, so
// the result has to pass through AppendGroups like the text around it. The owner is fixed in the
// template as 1A, the dictionary that lists both layouts.
std::string Layout(std::string_view handle, std::string_view block, std::string_view name,
                   std::string_view flags, std::string_view tab) {
    std::string s = kLayout;
    Replace(s, "$H", handle);
    Replace(s, "$B", block);
    Replace(s, "$N", name);
    Replace(s, "$F", flags);
    Replace(s, "$T", tab);
    return s;
}

}  // namespace

// Builds the text for the version and has it parsed by ReadDxfText, so a new drawing takes its
// form from the reader and not from separate set-up code.
Drawing MakeNewDrawing(DxfVersion version) {
    std::string text;
    if (version == DxfVersion::R12) {
        AppendGroups(text, kNewDrawingR12, false);
    } else {
        std::string lines = kNewDrawing;
        Replace(lines, "{ACADVER}", AcadVerText(version));
        // The words in the braces are not parsed: the whole line is matched as text, and the
        // arguments beside it supply the values, so a change to one needs the same change in the
        // other. This must come before AppendGroups, which would otherwise split the brace line at
        // its first space and miss the '~' lines of the layout.
        Replace(lines, "{LAYOUT 1B 12 Model 1 0}\n", Layout("1B", "12", "Model", "1", "0"));
        Replace(lines, "{LAYOUT 1C 13 Layout1 0 1}\n", Layout("1C", "13", "Layout1", "0", "1"));
        // The comparison relies on DxfVersion listing its versions from oldest to newest.
        AppendGroups(text, lines, version >= DxfVersion::R2004);
    }
    Drawing d = ReadDxfText(std::move(text), "new drawing");
    // Both templates give $HANDSEED as 1 although that handle and those after it are taken, so the
    // seed has to be brought in line before the drawing is handed out.
    d.SyncHandleSeed();
    return d;
}

}  // namespace talvo::cad
