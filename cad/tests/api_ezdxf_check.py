"""Loads a DXF file in ezdxf and reports what the drawing-host tests check.

Output lines: "AUDIT <errors> <fixes>", one "ERROR ..." per audit error,
"DUPLICATE <handle>" per handle used twice, "APPID <name>" per application,
"ENTITY <type> <handle> <layer>" per model space entity,
"XDATA <handle> <app> <code>=<value>;..." per XData group,
"ATTRIB <insert handle> <tag>=<text>" per attribute, "PAPER <type>" per
paper space entity.
"""
import sys

import ezdxf
from ezdxf.lldxf.tagger import ascii_tags_loader


def main(path):
    with open(path, encoding="cp1252", errors="replace") as f:
        text = f.read()
    seen = set()
    section = None
    tags = list(ascii_tags_loader(__import__("io").StringIO(text)))
    for i, t in enumerate(tags):
        if t.code == 2 and i > 0 and tags[i - 1] == (0, "SECTION"):
            section = t.value
        if t.code in (5, 105) and section not in ("HEADER",):
            if t.value in seen:
                print("DUPLICATE", t.value)
            seen.add(t.value)
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    print("AUDIT", len(auditor.errors), len(auditor.fixes))
    for e in auditor.errors:
        print("ERROR", e.code, e.message)
    for f in auditor.fixes:
        print("FIX", f.code, f.message)
    for app in doc.appids:
        print("APPID", app.dxf.name)
    for e in doc.modelspace():
        print("ENTITY", e.dxftype(), e.dxf.handle, e.dxf.layer)
        if e.xdata:
            for app, xtags in e.xdata.data.items():
                print("XDATA", e.dxf.handle, app, ";".join(f"{t.code}={t.value}" for t in xtags))
        if e.dxftype() == "INSERT":
            for a in e.attribs:
                print("ATTRIB", e.dxf.handle, f"{a.dxf.tag}={a.dxf.text}")
    for e in doc.layouts.active_layout():
        print("PAPER", e.dxftype())


if __name__ == "__main__":
    main(sys.argv[1])
