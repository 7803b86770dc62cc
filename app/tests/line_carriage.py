"""Writes what each network line of a drawing carries, one line per network
line (a LINE with "DOR" data), sorted by its end points: its properties as
ezdxf reads them, and each of its data groups but "DOR" and "talvo" as the
file holds them, tag for tag and byte for byte.

    line_carriage.py DRAWING.dxf OUT.txt

Each output line: "x1 y1 x2 y2<TAB>properties<TAB>colour<TAB>data groups".
"""
import sys

import ezdxf

REWRITTEN = {"DOR", "TALVO"}


def raw_xdata(path):
    """The XData tags of every entity by handle, as the file spells them."""
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        lines = f.read().split("\n")
    pairs = [(lines[i].strip(), lines[i + 1].rstrip("\r")) for i in range(0, len(lines) - 1, 2)]
    out = {}
    handle = None
    for code, value in pairs:
        if code == "0":
            handle = None
        elif code == "5" and handle is None:
            handle = value.strip().upper()
            out[handle] = []
        elif handle is not None and code.isdigit() and int(code) >= 1000:
            out[handle].append((int(code), value))
    return out


def groups(tags):
    found, current = [], None
    for code, value in tags:
        if code == 1001:
            current = [value]
            found.append(current)
        elif current is not None:
            current.append("%d=%s" % (code, value))
    kept = [g for g in found if g[0].upper() not in REWRITTEN]
    return ";".join(g[0] + ":" + "|".join(g[1:]) for g in sorted(kept, key=lambda g: g[0].upper()))


def main():
    path = sys.argv[1]
    raw = raw_xdata(path)
    doc = ezdxf.readfile(path)
    rows = []
    for e in doc.modelspace().query("LINE"):
        if not e.has_xdata("DOR"):
            continue
        d = e.dxf
        key = "%.6f %.6f %.6f %.6f" % (d.start.x, d.start.y, d.end.x, d.end.y)
        look = "linetype=%s ltscale=%s lineweight=%s thickness=%s transparency=%s" % (
            d.get("linetype", "BYLAYER"), d.get("ltscale", 1.0), d.get("lineweight", -1),
            d.get("thickness", 0.0), d.get("transparency", "none"))
        colour = "color=%s true_color=%s color_name=%s" % (
            d.get("color", 256), d.get("true_color", "none"), d.get("color_name", "none"))
        rows.append("\t".join([key, look, colour, groups(raw.get(d.handle.upper(), []))]))
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        for row in sorted(rows):
            f.write(row + "\n")


main()
