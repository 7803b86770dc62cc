#!/usr/bin/python3
"""Writes samples/town-network.dxf: a small town sewer network as an engineer
hands it over before any TALVO command has run.

Run with /usr/bin/python3 (ezdxf 0.18.1). The output is deterministic: a fixed
seed, fixed DXF metadata and a fixed hash seed (the script restarts itself
with PYTHONHASHSEED=0), so re-running gives the same bytes. The drawing is
checked before it is written; a drawing that breaks a rule is not written.

    make_sample.py [OUT.dxf]          build, check and write (default: beside this script)
    make_sample.py --check FILE.dxf   only check an existing drawing against the rules below

The drawing holds:
- LINEs on "SEWER", one per reach, manhole to manhole, mostly drawn downstream,
  a few against the flow; Z = 0 everywhere (no ground levels set yet) and no
  entity data of our own.
- "Endblock" inserts at the two outlets (attribute "Mh Name ").
- spot-height TEXTs on "ELEVATION" (ground falls towards the outlets).
- catchment outlines (closed LWPOLYLINEs on "Area-pline") with "Areablock"
  inserts, the same cells as boundary LINEs on "area" / "AREA-DENSITY" and
  "C=" / "D2=" texts on "Density" for the region-based alternative.
- noise: street names, building outlines and a river bank.
"""

import math
import os
import random
import sys

import ezdxf
from ezdxf.math import Vec2

SEED = 20261214
# Local grid x 1000..2000, y 1000..2000: small coordinates keep full
# precision in the single-precision line records.
BOX = (1040.0, 1000.0, 1960.0, 1900.0)  # xmin, ymin, xmax, ymax for manholes
REACH_MIN, REACH_MAX = 32.0, 72.0       # drawn reach lengths stay within 20..80
CLEARANCE = 22.0                         # min distance between unrelated reaches
SEARCH_RADIUS = 20.0                     # the Elv-set default search radius
TARGET_LINES = 64

SEWER = "SEWER"
ELEVATION = "ELEVATION"
AREA_PLINE = "Area-pline"


# ---------------------------------------------------------------- ground ---

def ground(x, y):
    """Ground level: a slope falling south to the river, a shallow valley
    along the main trunk and a gentle swell; metres."""
    z = 96.0 + 0.020 * (y - 1000.0)
    z += 0.012 * abs(x - (1380.0 + 60.0 * math.sin((y - 1000.0) / 260.0)))
    z += 0.9 * math.sin(x / 97.0) * math.cos(y / 131.0)
    return z


# --------------------------------------------------------------- network ---

def seg_dist(p, q, a, b):
    """Plan distance between segments p-q and a-b; 0 when they cross."""
    if segments_cross(p, q, a, b):
        return 0.0
    return min(point_seg_dist(p, a, b), point_seg_dist(q, a, b),
               point_seg_dist(a, p, q), point_seg_dist(b, p, q))


def point_seg_dist(p, a, b):
    ab = b - a
    t = 0.0 if ab.magnitude == 0 else max(0.0, min(1.0, (p - a).dot(ab) / ab.dot(ab)))
    return (p - (a + ab * t)).magnitude


def segments_cross(p, q, a, b):
    def orient(u, v, w):
        return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x)
    d1, d2 = orient(a, b, p), orient(a, b, q)
    d3, d4 = orient(p, q, a), orient(p, q, b)
    return (d1 * d2 < 0) and (d3 * d4 < 0)


class Network:
    """A tree grown upstream from the outlets. Node 0.. are manholes; each
    reach runs from an upstream node to its downstream node."""

    def __init__(self, rng):
        self.rng = rng
        self.nodes = []        # Vec2
        self.down = []         # downstream node index, -1 at an outlet
        self.ups = []          # upstream node indices
        self.reaches = []      # (up node, down node)
        self.outlets = []      # node indices

    def add_node(self, p, down):
        self.nodes.append(p)
        self.down.append(down)
        self.ups.append([])
        k = len(self.nodes) - 1
        if down >= 0:
            self.ups[down].append(k)
            self.reaches.append((k, down))
        return k

    def fits(self, base, p):
        xmin, ymin, xmax, ymax = BOX
        if not (xmin <= p.x <= xmax and ymin <= p.y <= ymax):
            return False
        length = (p - self.nodes[base]).magnitude
        if not (REACH_MIN <= length <= REACH_MAX):
            return False
        # Ground must fall towards the junction it drains to (at least 0.3 %).
        if ground(p.x, p.y) - ground(self.nodes[base].x, self.nodes[base].y) < 0.003 * length:
            return False
        b = self.nodes[base]
        for k, q in enumerate(self.nodes):
            if k != base and (q - p).magnitude < 30.0:
                return False
        for (u, d) in self.reaches:
            a, c = self.nodes[u], self.nodes[d]
            if base in (u, d):
                # Reaches meeting at the junction keep a clear angle apart.
                other = a if d == base else c
                ang = math.degrees((p - b).angle_between(other - b))
                if ang < 55.0:
                    return False
                continue
            if seg_dist(b, p, a, c) < CLEARANCE:
                return False
        return True

    def grow(self, outlet_points, target):
        frontier = []
        for p, heading in outlet_points:
            k = self.add_node(p, -1)
            self.outlets.append(k)
            frontier.append((k, heading, 0))
        guard = 0
        while frontier and len(self.reaches) < target and guard < 20000:
            guard += 1
            i = 0 if self.rng.random() < 0.6 else self.rng.randrange(len(frontier))
            node, heading, level = frontier[i]
            # A junction takes at most three incoming reaches.
            if len(self.ups[node]) >= (3 if level <= 1 else 2):
                frontier.pop(i)
                continue
            if len(self.ups[node]) == 0:
                turn = self.rng.uniform(-22.0, 22.0)
            else:
                turn = self.rng.choice((-1, 1)) * self.rng.uniform(70.0, 105.0)
            h = heading + turn
            length = self.rng.uniform(REACH_MIN + 3.0, REACH_MAX - 3.0)
            p = self.nodes[node] + Vec2.from_deg_angle(h, length)
            p = Vec2(round(p.x, 2), round(p.y, 2))
            if not self.fits(node, p):
                # Give up on this node after a number of tries.
                if self.rng.random() < 0.08:
                    frontier.pop(i)
                continue
            k = self.add_node(p, node)
            # Side reaches start branches; branches get fewer sub-branches.
            new_level = level if len(self.ups[node]) == 1 else level + 1
            if new_level <= 2:
                frontier.append((k, h, new_level))
        self.add_third_entry()
        return self

    def add_third_entry(self):
        """One manhole where three reaches enter, the most a junction may take."""
        if any(len(u) == 3 for u in self.ups):
            return
        candidates = [k for k, u in enumerate(self.ups) if len(u) == 2]
        for _ in range(3000):
            node = self.rng.choice(candidates)
            h = self.rng.uniform(0.0, 360.0)
            length = self.rng.uniform(REACH_MIN + 3.0, REACH_MAX - 3.0)
            p = self.nodes[node] + Vec2.from_deg_angle(h, length)
            p = Vec2(round(p.x, 2), round(p.y, 2))
            if self.fits(node, p):
                self.add_node(p, node)
                return


# ------------------------------------------------------------- catchments ---

def build_grid(net, rng, cell=140.0):
    """Jittered grid over the network; returns node grid and included cells."""
    xs = [p.x for p in net.nodes]
    ys = [p.y for p in net.nodes]
    x0, y0 = min(xs) - 35.0, min(ys) - 25.0
    x1, y1 = max(xs) + 35.0, max(ys) + 35.0
    nx = max(1, math.ceil((x1 - x0) / cell))
    ny = max(1, math.ceil((y1 - y0) / cell))
    dx, dy = (x1 - x0) / nx, (y1 - y0) / ny
    mids = [(net.nodes[u] + net.nodes[d]) * 0.5 for (u, d) in net.reaches]
    def jitter(i, j):
        return Vec2(round(x0 + i * dx + (rng.uniform(-0.18, 0.18) * dx if 0 < i < nx else 0.0), 2),
                    round(y0 + j * dy + (rng.uniform(-0.18, 0.18) * dy if 0 < j < ny else 0.0), 2))

    grid = [[jitter(i, j) for j in range(ny + 1)] for i in range(nx + 1)]
    # No boundary may run through (or near) a reach's midpoint label: move an
    # inner end of each offending edge until all are clear.
    for _ in range(2000):
        bad = [(e, m) for e in grid_edge_ids(nx, ny) for m in mids
               if point_seg_dist(m, grid[e[0]][e[1]], grid[e[2]][e[3]]) < 4.0]
        if not bad:
            break
        (i0, j0, i1, j1), _ = bad[0]
        inner = [(i, j) for (i, j) in ((i0, j0), (i1, j1)) if 0 < i < nx or 0 < j < ny]
        i, j = rng.choice(inner)
        grid[i][j] = jitter(i, j)
    else:
        raise SystemExit("no catchment grid clear of the pipe labels")
    cells = {}
    for i in range(nx):
        for j in range(ny):
            poly = cell_polygon(grid, i, j)
            inside = [m for m in mids if point_in_polygon(m, poly)]
            if inside:
                cells[(i, j)] = poly
    fill_holes(cells, grid, nx, ny)
    return grid, cells


def grid_edge_ids(nx, ny):
    out = []
    for i in range(nx + 1):
        for j in range(ny + 1):
            if i < nx:
                out.append((i, j, i + 1, j))
            if j < ny:
                out.append((i, j, i, j + 1))
    return out


def cell_polygon(grid, i, j):
    return [grid[i][j], grid[i + 1][j], grid[i + 1][j + 1], grid[i][j + 1]]


def fill_holes(cells, grid, nx, ny):
    """Cells enclosed by catchments join them, so the boundary lines close no empty hole."""
    outside = set()
    stack = [(i, j) for i in range(-1, nx + 1) for j in (-1, ny)] + \
            [(i, j) for i in (-1, nx) for j in range(ny)]
    while stack:
        c = stack.pop()
        if c in outside or c in cells:
            continue
        i, j = c
        if not (-1 <= i <= nx and -1 <= j <= ny):
            continue
        outside.add(c)
        stack.extend([(i + 1, j), (i - 1, j), (i, j + 1), (i, j - 1)])
    for i in range(nx):
        for j in range(ny):
            if (i, j) not in cells and (i, j) not in outside:
                cells[(i, j)] = cell_polygon(grid, i, j)


def point_in_polygon(p, poly):
    inside = False
    n = len(poly)
    for k in range(n):
        a, b = poly[k], poly[(k + 1) % n]
        if (a.y > p.y) != (b.y > p.y):
            x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)
            if x > p.x:
                inside = not inside
    return inside


def polygon_area(poly):
    s = 0.0
    for k in range(len(poly)):
        a, b = poly[k], poly[(k + 1) % len(poly)]
        s += a.x * b.y - b.x * a.y
    return abs(s) / 2.0


# ---------------------------------------------------------------- blocks ---

def define_standard_blocks(doc):
    """The six blocks that Start adds to a drawing without "Endblock"."""
    def attdef(blk, height, mode, prompt, at, tag, default, **extra):
        a = blk.add_attdef(tag, at, text=default,
                           dxfattribs=dict(height=height, prompt=prompt, flags=mode, **extra))
        return a

    b = doc.blocks.new("sheetBlock", base_point=(0, 0, 0))
    on_sheet = dict(layer="sheet-index", color=0)
    b.add_line((0, 0), (50, 0), dxfattribs=on_sheet)
    b.add_line((0, 0), (0, 50), dxfattribs=on_sheet)
    attdef(b, 20, 0, "SheetName", (20, 20), "Name ", "*A", **on_sheet)
    attdef(b, 1, 1, "SheetLength", (0, -1), "Length= ", "600", **on_sheet)
    attdef(b, 1, 1, "SheetHeight", (0, -1), "Height= ", "500", **on_sheet)

    b = doc.blocks.new("Endblock", base_point=(0, 0, 0))
    attdef(b, 1, 0, "End Point", (0, 0), "Mh Name ", "End")
    b.add_circle((0, 0), 0.5)
    b.add_circle((0, 0), 1)

    b = doc.blocks.new("swd", base_point=(0, 0, 0))
    b.add_line((0, 1), (1, 0))
    b.add_line((0, -1), (1, 0))
    b.add_line((0, 1), (0, -1))

    b = doc.blocks.new("MHB", base_point=(0, 0, 0))
    b.add_circle((0, 0), 0.5)
    for prompt, tag, at in (("Station", "Station", (0, 1)), ("INV", "INV", (0, -1.5)),
                            ("Depth", "Depth", (0, -3))):
        attdef(b, 1, 0, prompt, at, tag, "")

    b = doc.blocks.new("SW", base_point=(0, 0, 0))
    attdef(b, 1, 0, "Diameter", (0, 1), "DIA", "")
    attdef(b, 1, 0, "Slope", (0, -1), "SLOPE", "")
    attdef(b, 1, 0, "Length", (0, -2), "Length", "")
    b.add_line((0, 1), (0, -1))
    attdef(b, 1, 0, "Slope", (0, -2), "Slope", "")
    attdef(b, 1, 0, "Dia", (0, 2), "Dia", "")

    b = doc.blocks.new("IN-OUT", base_point=(0, 0, 0))
    b.add_circle((0, 0), 0.5)
    for prompt, tag, y in (("Diameter", "DIA", 2), ("Slope", "Slope", 1), ("INV.EL", "INV", -1),
                           ("AREA1", "Area1", -2), ("AREA2", "Area2", -3), ("Pop1", "P1", -4),
                           ("Pop2", "P2", -5)):
        attdef(b, 1, 0, prompt, (0, y), tag, "")
    b.add_line((0, 1), (1, 0))


AREABLOCK_TAGS = (("Zone", "Zone#"), ("Area1", "Area1"), ("Area2", "Area2"),
                  ("cval1S", "Cval1-sub"), ("Den2S", "Den2-sub"), ("Cval1", "Cval1"),
                  ("Den2", "Den2"))
CAREABLOCK_TAGS = (("Zone", "Zone#"), ("Area", "Area"), ("TArea", "TArea"),
                   ("CVALUE", "Cvalue"), ("CMEAN", "Cmean"), ("CAREA", "C*AREA"),
                   ("CZONE", "CZONE#"))


def define_catchment_blocks(doc):
    b = doc.blocks.new("Areablock", base_point=(0.1, 0, 0))
    b.add_circle((0.1, 0, 0), 0.3, dxfattribs=dict(layer="Area-block", color=0))
    b.add_line((0.1, 0.15, 0), (1, 0, 0), dxfattribs=dict(layer="Area-block"))
    b.add_line((0.1, -0.15, 0), (1, 0, 0), dxfattribs=dict(layer="Area-block"))
    for k, (tag, prompt) in enumerate(AREABLOCK_TAGS):
        b.add_attdef(tag, (0, 0.3 - 0.1 * k, 0), text="",
                     dxfattribs=dict(height=0.1, prompt=prompt, flags=0, color=0))

    # The region command's own block; its entities sit on "AREA-BLOCK".
    b = doc.blocks.new("CAreablock", base_point=(0.1, 0, 0))
    b.add_circle((0.1, 0, 0), 0.3, dxfattribs=dict(layer="AREA-BLOCK", color=0))
    for k, (tag, prompt) in enumerate(CAREABLOCK_TAGS):
        b.add_attdef(tag, (0, 0.3 - 0.1 * k, 0), text="",
                     dxfattribs=dict(height=0.1, prompt=prompt, flags=0, color=0,
                                     layer="AREA-BLOCK"))


# ------------------------------------------------------------- the drawing ---

STREET_NAMES = ["MAIN STREET", "RIVER ROAD", "OAK AVENUE", "MILL LANE", "CHURCH STREET",
                "STATION ROAD", "ELM STREET", "HILL ROAD", "SCHOOL LANE", "MARKET STREET",
                "NORTH AVENUE", "PARK LANE"]

# Density zones: run-off coefficient and persons per hectare.
ZONES = [(0.45, 120.0), (0.60, 180.0), (0.40, 90.0)]


def build(rng):
    net = Network(rng).grow([(Vec2(1330.0, 1030.0), 90.0), (Vec2(1760.0, 1045.0), 95.0)],
                            TARGET_LINES)
    grid, cells = build_grid(net, rng)
    return net, grid, cells


def make_doc(net, grid, cells, rng):
    doc = ezdxf.new("R2013", setup=False)
    doc.header["$INSUNITS"] = 6  # metres
    doc.header["$MEASUREMENT"] = 1
    for name, color in ((SEWER, 1), (ELEVATION, 8), (AREA_PLINE, 60), ("area", 3),
                        ("AREA-DENSITY", 6), ("Density", 5), ("AREA-DATA", 4),
                        ("AREA-BLOCK", 4), ("sheet-index", 7), ("STREET-NAMES", 7),
                        ("BUILDINGS", 9), ("RIVER", 150)):
        doc.layers.add(name, color=color)
    define_standard_blocks(doc)
    define_catchment_blocks(doc)
    msp = doc.modelspace()

    # Reaches: drawn downstream, except a handful drawn against the flow.
    reversed_ = set(rng.sample(range(len(net.reaches)), 6))
    for k, (u, d) in enumerate(net.reaches):
        a, b = net.nodes[u], net.nodes[d]
        if k in reversed_:
            a, b = b, a
        msp.add_line((a.x, a.y, 0.0), (b.x, b.y, 0.0), dxfattribs=dict(layer=SEWER))

    for n, k in enumerate(net.outlets, start=1):
        p = net.nodes[k]
        ref = msp.add_blockref("Endblock", (p.x, p.y, 0.0), dxfattribs=dict(layer=SEWER))
        # Outlets carry a base number, from which manholes up the network are numbered.
        ref.add_attrib("Mh Name ", "%d" % (1000 * n), (p.x, p.y, 0.0),
                       dxfattribs=dict(height=1.0, layer=SEWER))

    add_spot_heights(msp, net, rng)
    add_catchments(msp, grid, cells, net, rng)
    add_noise(msp, net, cells, rng)
    return doc


def add_spot_heights(msp, net, rng):
    """Levels surveyed around every manhole plus a loose field along the streets.
    Spots stay 4 m or more from a manhole (so none is taken alone as its level)
    and apart from each other so their texts do not overlap."""
    spots = []

    def free(s, gap):
        return (all((s - q).magnitude >= gap for q in spots)
                and all((s - p).magnitude >= 4.0 for p in net.nodes))

    for p in net.nodes:
        # One spot per quadrant, within the default search radius.
        for q in range(4):
            for _ in range(50):
                ang = math.radians(90.0 * q + rng.uniform(12.0, 78.0))
                s = p + Vec2(math.cos(ang), math.sin(ang)) * rng.uniform(4.0, 16.0)
                if free(s, 6.0):
                    spots.append(s)
                    break
    segs = [(net.nodes[u], net.nodes[d]) for (u, d) in net.reaches]
    xmin, ymin, xmax, ymax = BOX
    y = ymin - 20.0
    while y <= ymax + 40.0:
        x = xmin - 40.0
        while x <= xmax + 40.0:
            s = Vec2(x + rng.uniform(-12, 12), y + rng.uniform(-12, 12))
            if min(point_seg_dist(s, a, b) for (a, b) in segs) < 70.0 and free(s, 8.0):
                spots.append(s)
            x += 60.0
        y += 60.0
    for s in spots:
        z = ground(s.x, s.y) + rng.uniform(-0.08, 0.08)
        msp.add_text("%.2f" % z, dxfattribs=dict(layer=ELEVATION, height=1.2,
                                                 insert=(round(s.x, 2), round(s.y, 2), 0.0)))


def zone_of(cell_key, nx):
    """Density zone of a catchment cell: the eastern network is one zone; the
    western splits into the older centre by the river and the newer north."""
    i, j = cell_key
    if 2 * i >= nx:
        return 2
    return 1 if j < 2 else 0


def add_catchments(msp, grid, cells, net, rng):
    nx = len(grid) - 1
    keys = sorted(cells)
    # Outlines for the Set Area command, each with its data block(s) inside.
    two_block_cells = set(rng.sample(keys, 2))
    for n, key in enumerate(keys, start=1):
        poly = cells[key]
        msp.add_lwpolyline([(p.x, p.y) for p in poly], close=True,
                           dxfattribs=dict(layer=AREA_PLINE))
        area = round(polygon_area(poly))
        c, dens = ZONES[zone_of(key, nx)]
        c = round(c + rng.choice((-0.05, 0.0, 0.0, 0.05)), 2)
        centre = sum(poly, Vec2()) / 4.0
        parts = [area] if key not in two_block_cells else [round(area * 0.6), area - round(area * 0.6)]
        for m, part in enumerate(parts):
            at = centre + Vec2(-14.0 + 12.0 * m, 9.0)
            ref = msp.add_blockref("Areablock", (at.x, at.y, 0.0),
                                   dxfattribs=dict(layer="AREA-DATA"))
            values = {"Zone": str(n), "Area1": str(part), "Area2": str(part),
                      "cval1S": "%.2f" % c, "Den2S": "%.0f" % dens, "Cval1": "", "Den2": ""}
            for k, (tag, _) in enumerate(AREABLOCK_TAGS):
                ref.add_attrib(tag, values[tag], (at.x - 0.1, at.y + 0.3 - 0.1 * k, 0.0),
                               dxfattribs=dict(height=0.1, layer="AREA-DATA"))

    # The same cells as boundary lines for the Region command: an edge between
    # two density zones, or on the outside, bounds both kinds of region.
    owner = {}
    for key in keys:
        poly = cells[key]
        for k in range(4):
            a, b = poly[k], poly[(k + 1) % 4]
            e = (min(a, b), max(a, b))
            owner.setdefault(e, []).append(zone_of(key, nx))
    for (a, b), zs in sorted(owner.items()):
        layer = "area" if len(zs) == 2 and zs[0] == zs[1] else "AREA-DENSITY"
        msp.add_line((a.x, a.y, 0.0), (b.x, b.y, 0.0), dxfattribs=dict(layer=layer))

    # One coefficient and density text per density zone, inside one of its cells.
    for z, (c, dens) in enumerate(ZONES):
        mine = [k for k in keys if zone_of(k, nx) == z]
        if not mine:
            continue
        poly = cells[mine[len(mine) // 2]]
        centre = sum(poly, Vec2()) / 4.0
        for dy, text in ((-12.0, "C= %.2f" % c), (-16.0, "D2= %.0f" % dens)):
            msp.add_text(text, dxfattribs=dict(layer="Density", height=2.0,
                                               insert=(centre.x - 10.0, centre.y + dy, 0.0)))


def add_noise(msp, net, cells, rng):
    """Street names along some reaches, buildings clear of the sewers, the river bank."""
    segs = [(net.nodes[u], net.nodes[d]) for (u, d) in net.reaches]
    picks = rng.sample(range(len(segs)), len(STREET_NAMES))
    for name, k in zip(STREET_NAMES, picks):
        a, b = segs[k]
        v = (a - b).normalize()
        if v.x < 0:
            v = -v
        mid = (a + b) * 0.5 + v.orthogonal() * 5.0
        msp.add_text(name, dxfattribs=dict(layer="STREET-NAMES", height=2.5,
                                           rotation=math.degrees(math.atan2(v.y, v.x)),
                                           insert=(round(mid.x - v.x * 10, 2),
                                                   round(mid.y - v.y * 10, 2), 0.0)))
    xmin, ymin, xmax, ymax = BOX
    placed = []
    tries = 0
    while len(placed) < 80 and tries < 20000:
        tries += 1
        c = Vec2(rng.uniform(xmin, xmax), rng.uniform(ymin + 40.0, ymax))
        w, h = rng.uniform(9, 22), rng.uniform(8, 16)
        if any(point_seg_dist(c, a, b) < 18.0 for (a, b) in segs):
            continue
        if min(point_seg_dist(c, a, b) for (a, b) in segs) > 45.0:
            continue
        if any((c - q).magnitude < 26.0 for q in placed):
            continue
        placed.append(c)
        ang = math.radians(rng.uniform(0, 90))
        ux, uy = Vec2(math.cos(ang), math.sin(ang)), Vec2(-math.sin(ang), math.cos(ang))
        pts = [c + ux * (sx * w / 2) + uy * (sy * h / 2)
               for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
        msp.add_lwpolyline([(round(p.x, 2), round(p.y, 2)) for p in pts], close=True,
                           dxfattribs=dict(layer="BUILDINGS"))
    bank = [(x, 1008.0 - 6.0 * math.sin(x / 70.0)) for x in range(1000, 2001, 50)]
    msp.add_lwpolyline([(x, round(y, 2)) for x, y in bank], dxfattribs=dict(layer="RIVER"))


# ------------------------------------------------------------------ checks ---

def check(path):
    """Checks a drawing against what the capture commands need; returns a list of faults."""
    doc = ezdxf.readfile(path)
    faults = []
    aud = doc.audit()
    if aud.has_errors:
        faults.append("audit reports %d error(s)" % len(aud.errors))
    msp = doc.modelspace()
    lines = [e for e in msp.query("LINE") if e.dxf.layer.upper() == SEWER]
    if not 40 <= len(lines) <= 80:
        faults.append("%d sewer lines, expected 40..80" % len(lines))
    segs = []
    for e in lines:
        a, b = Vec2(e.dxf.start), Vec2(e.dxf.end)
        if e.dxf.start.z != 0 or e.dxf.end.z != 0:
            faults.append("sewer line %s already has ground levels" % e.dxf.handle)
        if e.xdata is not None and len(e.xdata.data):
            faults.append("sewer line %s carries entity data" % e.dxf.handle)
        if not 20.0 <= (b - a).magnitude <= 80.0:
            faults.append("sewer line %s is %.1f m long" % (e.dxf.handle, (b - a).magnitude))
        segs.append((a, b))

    def key(p):
        return (round(p.x, 1), round(p.y, 1))

    # Two reaches meet only at common end points.
    for i in range(len(segs)):
        for j in range(i + 1, len(segs)):
            (a, b), (c, d) = segs[i], segs[j]
            shared = {key(a), key(b)} & {key(c), key(d)}
            if shared:
                if len(shared) == 2:
                    faults.append("duplicate sewer line")
                continue
            if seg_dist(a, b, c, d) < 1.0:
                faults.append("sewer lines cross or touch away from a manhole")

    outlets = [Vec2(r.dxf.insert) for r in msp.query("INSERT")
               if r.dxf.name.lower() == "endblock"]
    if not 1 <= len(outlets) <= 2:
        faults.append("%d outlet blocks, expected 1 or 2" % len(outlets))
    for r in msp.query("INSERT"):
        if r.dxf.name.lower() == "endblock" and not any(
                a.get_dxf_attrib("tag") == "Mh Name " for a in r.attribs):
            faults.append("outlet block without its \"Mh Name \" attribute")

    # Walk upstream from the outlets: every reach reached once, at most three
    # reaches entering a junction, ground falling towards the outlets.
    spots = [(Vec2(t.dxf.insert), float(t.dxf.text)) for t in msp.query("TEXT")
             if t.dxf.layer.upper() == ELEVATION]
    at = {}
    for k, (a, b) in enumerate(segs):
        at.setdefault(key(a), []).append(k)
        at.setdefault(key(b), []).append(k)
    seen, queue = set(), [key(p) for p in outlets]
    done_nodes = set(queue)
    flow = []  # (upstream node, downstream node) of every reached reach
    while queue:
        node = queue.pop()
        entering = [k for k in at.get(node, []) if k not in seen]
        if len(entering) > 3:
            faults.append("junction %s has %d entering lines" % (node, len(entering)))
        for k in entering:
            seen.add(k)
            a, b = segs[k]
            far = b if key(a) == node else a
            if key(far) in done_nodes:
                faults.append("loop in the network")
                continue
            done_nodes.add(key(far))
            queue.append(key(far))
            flow.append((key(far), node))
    if len(seen) != len(segs):
        faults.append("%d sewer lines not connected to an outlet" % (len(segs) - len(seen)))

    # Every manhole has spot heights within the default search radius, none
    # so close that it would be taken alone, in at least two quadrants.
    for node in done_nodes:
        p = Vec2(node)
        near = [(s - p) for s, _ in spots if (s - p).magnitude < SEARCH_RADIUS]
        quads = {(v.x >= 0, v.y >= 0) for v in near}
        if len(quads) < 2:
            faults.append("manhole %s has spot heights in fewer than two quadrants" % (node,))

    def level(node):
        p = Vec2(node)
        w = sv = 0.0
        for s, z in spots:
            d = (s - p).magnitude
            if 0 < d < SEARCH_RADIUS:
                w += 1 / d ** 2
                sv += z / d ** 2
        return sv / w if w else 0.0
    adverse = sum(1 for u, d in flow if level(u) < level(d) - 0.05)
    if adverse > 3:
        faults.append("%d reaches with ground rising towards the outlet" % adverse)

    # Every reach label (midpoint) lies inside exactly one outline with a block.
    outlines = [[Vec2(p[:2]) for p in pl.get_points()] for pl in msp.query("LWPOLYLINE")
                if pl.dxf.layer.upper() == AREA_PLINE.upper()]
    blocks = [Vec2(r.dxf.insert) for r in msp.query("INSERT") if r.dxf.name.lower() == "areablock"]
    for a, b in segs:
        m = (a + b) * 0.5
        n = sum(1 for poly in outlines if point_in_polygon(m, poly))
        if n != 1:
            faults.append("reach midpoint %s lies in %d outlines" % (key(m), n))
    for poly in outlines:
        if not any(point_in_polygon(p, poly) for p in blocks):
            faults.append("outline without an Areablock")
        for p, q in zip(poly, poly[1:] + poly[:1]):
            for a, b in segs:
                if point_seg_dist((a + b) * 0.5, p, q) < 1.0:
                    faults.append("outline runs through a reach label")
    return faults


def main(argv):
    # ezdxf orders some objects through Python's hashed sets; a fixed hash
    # seed keeps the written bytes the same from run to run.
    if os.environ.get("PYTHONHASHSEED") != "0":
        env = dict(os.environ, PYTHONHASHSEED="0")
        os.execve(sys.executable, [sys.executable, os.path.abspath(__file__)] + argv, env)
    if len(argv) >= 2 and argv[0] == "--check":
        faults = check(argv[1])
        for f in faults:
            print("FAULT:", f)
        print("%s: %s" % (argv[1], "ok" if not faults else "%d fault(s)" % len(faults)))
        return 1 if faults else 0
    out = argv[0] if argv else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                            "town-network.dxf")
    # Fixed dates and GUIDs, set before the document is made: same bytes on every run.
    ezdxf.options.write_fixed_meta_data_for_testing = True
    rng = random.Random(SEED)
    net, grid, cells = build(rng)
    doc = make_doc(net, grid, cells, rng)
    tmp = out + ".tmp"
    doc.saveas(tmp)
    faults = check(tmp)
    if faults:
        for f in faults:
            print("FAULT:", f)
        os.remove(tmp)
        print("not written: the generated drawing breaks the rules above")
        return 1
    os.replace(tmp, out)
    print("%s: %d reaches, %d manholes, %d outlets, %d catchments" % (
        out, len(net.reaches), len(net.nodes), len(net.outlets), len(cells)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
