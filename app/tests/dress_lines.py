"""Gives every network line (layer "SEWER") of a drawing what an engineer's lines carry beside the
program's own data: line type DASHED at scale 2.5, line weight 0.50 mm, a
thickness, a transparency, another application's data group and the
"SEWER" group of a drawing designed before this program (its chain key in
item 8); with --true-colours, a true colour and a colour-book name too.

    dress_lines.py IN.dxf OUT.dxf [--true-colours]
"""
import sys

import ezdxf

OTHER_APP = "SURVEYCO"

doc = ezdxf.readfile(sys.argv[1])
true_colours = "--true-colours" in sys.argv[3:]
if "DASHED" not in doc.linetypes:
    doc.linetypes.add("DASHED", pattern=[0.75, 0.5, -0.25], description="Dashed __ __ __")
for app in (OTHER_APP, "SEWER"):
    if app not in doc.appids:
        doc.appids.new(app)

for k, line in enumerate(doc.modelspace().query('LINE[layer=="SEWER"]i')):
    line.dxf.linetype = "DASHED"
    line.dxf.ltscale = 2.5
    line.dxf.lineweight = 50
    line.dxf.thickness = 1.25
    line.transparency = 0.2
    if true_colours:
        line.rgb = (200, 120 + k % 100, 30)
        line.dxf.color_name = "RAL$RAL 5015"
    line.set_xdata(OTHER_APP, [(1000, "pipe %d" % k), (1040, 2.5 + k), (1070, k % 7), (1000, "surveyed")])
    line.set_xdata("SEWER", [(1000, "0")] * 7 + [(1000, "01")] + [(1000, "0")] * 7)

doc.saveas(sys.argv[2])
