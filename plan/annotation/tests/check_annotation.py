#!/usr/bin/python3
"""Reads an annotated drawing with ezdxf and checks its labels against the records.

    check_annotation.py DRAWING.dxf RECORDS.tsv DS-COLOUR

RECORDS.tsv holds one row per line record (written by the test that made the
drawing). The label rules are worked out here again from the records, apart
from the program's code: the texts, places, angles and attributes of Set Data,
Direct, DS Block and SetDataBlock. The audit must find nothing. Exit status 0
when everything holds, 1 otherwise; every difference is printed.
"""

import collections
import csv
import math
import struct
import sys

import ezdxf

PI5 = 3.14159
problems = []


def fail(text):
    problems.append(text)


def single(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def plain_single(x):
    return "%.7g" % x


def plain_double(x):
    return "%.15g" % x


def fixed(x, d):
    """The fixed-decimal form: rounded half to even, a blank before a non-negative value."""
    r = round(x * 10 ** d) / 10 ** d
    text = "%.*f" % (d, abs(r))
    return ("-" if x < 0 else " ") + text


def station(metres):
    return fixed(metres / 100, 2).replace(".", "+")


def segment_degrees(x1, y1, x2, y2):
    """Direction in degrees and radians, pi taken as 3.14159."""
    dx, dy = x2 - x1, y2 - y1
    if dx == 0:
        return (270.0, 9.42477 / 2) if dy < 0 else (90.0, 1.570795)
    r = math.atan(dy / dx)
    if dx < 0:
        r += PI5
    return r * 180 / PI5, r


def reading(deg):
    if 90 < deg < 360:
        deg -= 180
    if -90 < deg < -85:
        deg -= 180
    return deg


def made_by(e):
    try:
        tags = e.get_xdata("TALVOMADE")
    except ezdxf.DXFValueError:
        return None
    values = [t.value for t in tags if t.code != 1001]
    return values[0] if values else None


def attribs(insert):
    return {a.dxf.tag.strip().upper(): a.dxf.text for a in insert.attribs}


def near(p, q, tol=1e-3):
    return abs(p[0] - q[0]) < tol and abs(p[1] - q[1]) < tol


def main(path, records_path, ds_colour):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    for entry in auditor.errors:
        fail("audit error: %s" % entry.message)
    for entry in auditor.fixes:
        fail("audit fix: %s" % entry.message)
    msp = doc.modelspace()

    with open(records_path, newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))

    texts = collections.defaultdict(list)       # layer -> Set Data texts
    inserts = collections.defaultdict(list)     # (command, block) -> inserts
    for e in msp:
        who = made_by(e)
        if e.dxftype() == "TEXT" and who == "Set Data":
            texts[e.dxf.layer.upper()].append(e)
        elif e.dxftype() == "INSERT" and who:
            inserts[(who, e.dxf.name.upper())].append(e)

    def find_text(layer, at, text, rotation=None, what=""):
        for t in texts[layer]:
            if near(t.dxf.insert, at) and t.dxf.text == text:
                if rotation is not None and abs(((t.dxf.rotation - rotation) + 180) % 360 - 180) > 1e-3:
                    fail("%s: %r turned %g, expected %g" % (what, text, t.dxf.rotation, rotation))
                return True
        fail("%s: no %r on %s at %.3f,%.3f" % (what, text, layer, at[0], at[1]))
        return False

    def find_insert(command, block, at, what, count=1):
        found = [b for b in inserts[(command, block)] if near(b.dxf.insert, at)]
        if len(found) != count:
            fail("%s: %d %s blocks at %.3f,%.3f, expected %d" % (what, len(found), block, at[0], at[1], count))
            return None
        return found[0]

    # Two outlet lines may end in one manhole: each gets its own outfall block there.
    outlet_ends = collections.Counter()
    for r in rows:
        line = doc.entitydb.get(r["handle"])
        if line is not None and int(r["down"]) == 0:
            outlet_ends[(round(line.dxf.end.x, 3), round(line.dxf.end.y, 3))] += 1

    outlets = 0
    coloured = 0
    for r in rows:
        i = int(r["i"])
        line = doc.entitydb.get(r["handle"])
        what = "line %d (%s - %s)" % (i, r["st1"].strip(), r["st2"].strip())
        if line is None or line.dxftype() != "LINE":
            fail("%s: its LINE %s is missing" % (what, r["handle"]))
            continue
        data = [t.value for t in line.get_xdata("talvo") if t.code != 1001]
        if data[0] != r["st1"] or abs(data[8] - float(r["dia"])) > 1e-6 * max(1, float(r["dia"])):
            fail("%s: line data %r / %r" % (what, data[0], data[8]))
        s, e = line.dxf.start, line.dxf.end
        deg, rad = segment_degrees(s.x, s.y, e.x, e.y)
        a = rad + 3.14 if (0 < rad <= 1.571) or (-1.48 < rad < 0) else rad
        n = (-math.sin(a), math.cos(a))
        m = ((s.x + e.x) / 2, (s.y + e.y) / 2)
        at = lambda k: (m[0] + k * n[0], m[1] + k * n[1])
        read = reading(deg)
        length, dia, slope = float(r["len"]), float(r["dia"]), float(r["slope"])

        # Set Data's labels.
        find_text("LATRAL", at(5), r["latname"], read, what)
        find_text("OUT-LEN", at(4.4), "L=" + plain_double(round(length * 100) / 100), read, what)
        find_text("OUT-SLOPE", at(2.4), "S=" + plain_double(round(single(slope) * 10000) / 10), read, what)
        size = ("U" + fixed(dia, 2)) if r["conduit"].rstrip().upper() == "R" else "%%C" + plain_single(dia)
        find_text("OUT-DIA", at(-3) if length >= 5 else at(-1), size, read, what)
        find_text("MH-TEXT", (s.x, s.y), r["st1"], None, what)
        find_text("CORDINATE", (s.x + 4, s.y + 4), "X=" + fixed(s.x, 2), None, what)
        find_text("CORDINATE", (s.x + 4, s.y + 2), "Y=" + fixed(s.y, 2), None, what)
        st = find_insert("Set Data", "ST", (s.x, s.y), what)
        if st is not None and attribs(st).get("STATION") != r["st1"].strip():
            fail("%s: station block %r" % (what, attribs(st)))
        if int(r["down"]) == 0:
            outlets += 1
            here = outlet_ends[(round(e.x, 3), round(e.y, 3))]
            if find_insert("Set Data", "IN-OUT", (e.x, e.y), what, here) is not None:
                values = [attribs(b) for b in inserts[("Set Data", "IN-OUT")] if near(b.dxf.insert, (e.x, e.y))]
                if not any(v.get("DIA") == plain_single(dia) and v.get("SLOPE") == plain_single(slope) for v in values):
                    fail("%s: outfall blocks %r" % (what, values))

        # Direct.
        arrow = find_insert("Direct", "SWD", m, what)
        if arrow is not None and abs(((arrow.dxf.rotation - math.degrees(math.atan2(e.y - s.y, e.x - s.x))) + 180) % 360 - 180) > 1e-6:
            fail("%s: arrow turned %g" % (what, arrow.dxf.rotation))
        find_insert("Direct", "MHB", (s.x, s.y), what)

        # DS Block on the lines of the chosen colour.
        if line.dxf.get("color", 256) == ds_colour:
            coloured += 1
            label = find_insert("DS Block", "SW", m, what)
            if label is not None:
                v = attribs(label)
                if v.get("DIA") != "%%C" + plain_single(dia) or v.get("SLOPE") != "S=" + plain_double(round(single(slope) * 10000) / 10):
                    fail("%s: design label %r" % (what, v))
                if abs(label.dxf.rotation - read * PI5 / 180 * 180 / math.pi) > 1e-6:
                    fail("%s: design label turned %g" % (what, label.dxf.rotation))

        # SetDataBlock.
        pipe = find_insert("SetDataBlock", "SW-OUT", m, what)
        if pipe is not None:
            v = attribs(pipe)
            canal = r["conduit"].rstrip().upper() == "R"
            want = {
                "QD": "QD=" + fixed(float(r["qd"]), 2),
                "DIA": ("B=" if canal else "D=") + plain_single(dia) + ("m" if canal else "mm"),
                "LEN": "L=" + fixed(length, 1).strip() + "m",
                "SLOPE": "S=" + fixed(single(single(slope) * 1000), 1).strip() + "0/00",
                "LATERAL": r["latname"],
                "PRF": "PRF=" + r["sheetno"],
                "AREA2": "A=" + fixed(float(r["areasub"]), 2).strip(),
            }
            for tag, text in want.items():
                if v.get(tag) != text:
                    fail("%s: pipe label %s = %r, expected %r" % (what, tag, v.get(tag), text))
            if pipe.dxf.layer.upper() != "OUT-TEXT":
                fail("%s: pipe label on %s" % (what, pipe.dxf.layer))
        ends = [(s, r["st1"], float(r["grup"]), float(r["invup"]))]
        if int(r["down"]) == 0:
            ends.append((e, r["st2"], float(r["grdown"]), float(r["invdown"])))
        for k, (p, name, gr, inv) in enumerate(ends):
            here = outlet_ends[(round(p.x, 3), round(p.y, 3))] if k == 1 else 1
            if find_insert("SetDataBlock", "MH-OUT", (p.x + 0.5, p.y - 0.5), what, here) is None:
                continue
            want = {
                "MANHOLE": "M=" + name,
                "GR": "G=" + plain_double(round(gr * 100) / 100),
                "INV": "I=" + plain_double(round(inv * 100) / 100),
                "DEPTH": "H=" + plain_double(round(single(gr - inv) * 100) / 100),
            }
            values = [attribs(b) for b in inserts[("SetDataBlock", "MH-OUT")] if near(b.dxf.insert, (p.x + 0.5, p.y - 0.5))]
            if not any(all(v.get(tag) == text for tag, text in want.items()) for v in values):
                fail("%s: manhole labels %r, expected %r" % (what, values, want))

    counts = {
        ("Set Data", "ST"): None,
        ("Set Data", "IN-OUT"): outlets,
        ("Direct", "SWD"): len(rows),
        ("Direct", "MHB"): len(rows),
        ("DS Block", "SW"): coloured,
        ("SetDataBlock", "SW-OUT"): len(rows),
        ("SetDataBlock", "MH-OUT"): len(rows) + outlets,
    }
    for key, want in counts.items():
        if want is not None and len(inserts[key]) != want:
            fail("%s %s: %d blocks, expected %d" % (key[0], key[1], len(inserts[key]), want))
    for layer in ("LATRAL", "OUT-LEN", "OUT-SLOPE", "OUT-DIA", "MH-TEXT"):
        if len(texts[layer]) != len(rows):
            fail("%s: %d texts for %d lines" % (layer, len(texts[layer]), len(rows)))
    if coloured == 0:
        fail("no line of colour %d" % ds_colour)

    print("%s: %d lines, %d outlets, %d design labels, %d Set Data texts" %
          (path, len(rows), outlets, coloured, sum(len(v) for v in texts.values())))
    for p in problems:
        print(p)
    print("result: %s" % ("OK" if not problems else "FAILED (%d)" % len(problems)))
    return 0 if not problems else 1


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3])))
