"""Writes what a drawing's model space holds, entity by entity and sorted,
without handles and without the lines' as-built data, so that two drawings
of the same design compare equal (see panel_workbook_round_trip_test.cpp).

    drawing_content.py DRAWING.dxf OUT.txt
"""
import sys

import ezdxf


def xdata(e):
    groups = []
    if e.xdata:
        for app, tags in sorted(e.xdata.data.items()):
            if app.upper() == "ASBILT":
                continue
            groups.append(app + ":" + "|".join("%d=%s" % (t.code, t.value) for t in tags))
    return ";".join(groups)


def describe(e):
    kind = e.dxftype()
    d = e.dxf
    out = [kind, d.layer, str(d.get("color", 256))]
    if kind == "LINE":
        out += [repr(tuple(d.start)), repr(tuple(d.end))]
    elif kind in ("TEXT", "MTEXT"):
        out += [e.plain_text() if kind == "MTEXT" else d.text, repr(tuple(d.insert))]
    elif kind == "INSERT":
        out += [d.name, repr(tuple(d.insert))]
        out += ["%s=%s" % (a.dxf.tag, a.dxf.text) for a in e.attribs]
    elif kind == "CIRCLE":
        out += [repr(tuple(d.center)), repr(d.radius)]
    out.append(xdata(e))
    return "\t".join(out)


doc = ezdxf.readfile(sys.argv[1])
with open(sys.argv[2], "w", encoding="utf-8") as f:
    for line in sorted(describe(e) for e in doc.modelspace()):
        f.write(line + "\n")
