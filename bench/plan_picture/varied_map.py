"""Writes a drawing of many entity kinds in many placements, to compare two
builds of the plan picture (see compare_reference.sh): texts in every
alignment and style, notes in every attachment, nested, turned, mirrored
and stretched blocks with attributes, arrays, hatches with patterns, wide
and bulged polylines, entities seen from below, hidden layers and paper
space with viewports. Random but fixed by its seed."""
import math
import random
import sys

import ezdxf

rnd = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 7)
doc = ezdxf.new("R2018", setup=True)
doc.layers.add("MAP", color=7)
doc.layers.add("red", color=1)
doc.layers.add("FROZEN", color=1).freeze()
doc.layers.add("OFFL", color=2).off()
doc.layers.add("TC", color=7, true_color=ezdxf.rgb2int((0, 200, 255)))
doc.styles.new("NARROW", dxfattribs={"font": "arial.ttf", "width": 0.6})
doc.styles.new("WIDE", dxfattribs={"font": "arial.ttf", "width": 1.8})
layers = ["0", "MAP", "red", "Red ", "FROZEN", "OFFL", "TC", "NOSUCH"]
styles = ["Standard", "NARROW", "WIDE", "missing"]
msp = doc.modelspace()


def attribs():
    a = {"layer": rnd.choice(layers)}
    c = rnd.random()
    if c < 0.3:
        a["color"] = rnd.choice([0, 1, 2, 3, 5, 7, 30, 250, 256])
    elif c < 0.4:
        a["true_color"] = ezdxf.rgb2int((rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    return a


def pt():
    return (rnd.uniform(0, 500), rnd.uniform(0, 400))


def fill(space, n):
    for _ in range(n):
        k = rnd.randrange(16)
        a = attribs()
        if rnd.random() < 0.05 and k in (0, 1, 3, 4, 7, 9, 11, 13, 14):
            a["extrusion"] = (0, 0, -1)
        if k == 0:
            space.add_line(pt(), pt(), dxfattribs=a)
        elif k == 1:
            pts = [(x, y, rnd.choice([0, 0, 1, 2]), rnd.choice([0, 0, 1]), rnd.choice([0, 0, 0.5, -1, 2]))
                   for x, y in (pt() for _ in range(rnd.randrange(2, 6)))]
            p = space.add_lwpolyline(pts, format="xyseb", dxfattribs=a)
            p.closed = rnd.random() < 0.3
            if rnd.random() < 0.2:
                p.dxf.const_width = 1.5
        elif k == 2:
            p = space.add_polyline2d([pt() for _ in range(rnd.randrange(2, 5))], dxfattribs=a)
            p.vertices[0].dxf.bulge = rnd.choice([0, 0.3, -0.7])
        elif k == 3:
            space.add_circle(pt(), rnd.uniform(0.5, 20), dxfattribs=a)
        elif k == 4:
            space.add_arc(pt(), rnd.uniform(0.5, 20), rnd.uniform(0, 360), rnd.uniform(0, 360), dxfattribs=a)
        elif k == 5:
            space.add_ellipse(pt(), major_axis=(rnd.uniform(1, 20), rnd.uniform(-5, 5)), ratio=rnd.uniform(0.2, 1),
                              start_param=rnd.uniform(0, 3), end_param=rnd.uniform(3, 6.28), dxfattribs=a)
        elif k == 6:
            space.add_spline([pt() for _ in range(rnd.randrange(3, 7))], dxfattribs=a)
        elif k == 7:
            t = space.add_text(rnd.choice(["IL 101.25", "%%c300", "MH-%d" % rnd.randrange(999), "a%%dB %%p1", "ÄÖ é"]),
                               dxfattribs=dict(a, height=rnd.uniform(0.5, 6), rotation=rnd.uniform(0, 360),
                                               style=rnd.choice(styles)))
            if rnd.random() < 0.3:
                t.dxf.width = rnd.uniform(0.5, 2)
            align = rnd.choice(["LEFT", "CENTER", "RIGHT", "ALIGNED", "MIDDLE", "FIT", "TOP_LEFT", "TOP_CENTER",
                                "MIDDLE_RIGHT", "BOTTOM_CENTER", "BOTTOM_LEFT"])
            p = pt()
            if align in ("ALIGNED", "FIT"):
                t.set_placement(p, (p[0] + rnd.uniform(1, 30), p[1] + rnd.uniform(-5, 5)), align=getattr(
                    ezdxf.enums.TextEntityAlignment, align))
            else:
                t.set_placement(p, align=getattr(ezdxf.enums.TextEntityAlignment, align))
        elif k == 8:
            text = rnd.choice([r"Catchment A\PC={\H0.7x;0.45}", r"\A1;1\S1/2; in \LPipe\l", "one two three four five six",
                               r"{\fArial|b1;Bold} plain\Pline^Jthree", r"\U+00D8 250\~mm"])
            m = space.add_mtext(text, dxfattribs=dict(a, char_height=rnd.uniform(0.5, 5), insert=pt(),
                                                      attachment_point=rnd.randrange(1, 10)))
            if rnd.random() < 0.4:
                m.dxf.rotation = rnd.uniform(0, 360)
            if rnd.random() < 0.3:
                m.dxf.width = rnd.uniform(5, 40)
            if rnd.random() < 0.2:
                m.dxf.line_spacing_factor = rnd.uniform(0.5, 2)
        elif k == 9:
            h = space.add_hatch(dxfattribs=a)
            x, y = pt()
            w, hh = rnd.uniform(2, 30), rnd.uniform(2, 30)
            if rnd.random() < 0.5:
                h.set_pattern_fill(rnd.choice(["ANSI31", "ANSI37", "DOTS", "BRICK"]), scale=rnd.uniform(0.5, 3),
                                   angle=rnd.uniform(0, 90))
            h.paths.add_polyline_path([(x, y), (x + w, y), (x + w, y + hh), (x, y + hh)], is_closed=True)
            if rnd.random() < 0.3:
                h.paths.add_polyline_path([(x + w / 4, y + hh / 4), (x + w / 2, y + hh / 4), (x + w / 2, y + hh / 2)],
                                          is_closed=True)
            if rnd.random() < 0.3:
                ep = h.paths.add_edge_path()
                ep.add_line((x, y - 1), (x + w, y - 1))
                ep.add_arc((x + w / 2, y - 1), radius=w / 2, start_angle=180, end_angle=360)
        elif k == 10:
            space.add_point(pt(), dxfattribs=a)
        elif k == 11:
            x, y = pt()
            f = rnd.choice([space.add_solid, space.add_trace, space.add_3dface])
            if f == space.add_3dface:
                a.pop("extrusion", None)
            e = f([(x, y), (x + 5, y), (x, y + 4), (x + 6, y + 5)], dxfattribs=a)
            if f == space.add_3dface and rnd.random() < 0.5:
                e.dxf.invisible = rnd.randrange(16)
        elif k == 12:
            space.add_leader([pt(), pt(), pt()], dxfattribs=a)
        elif k in (13, 14):
            name = rnd.choice(["MH", "NEST", "WEIRD", "mh", "NOBLOCK"])
            r = space.add_blockref(name, pt(), dxfattribs=dict(
                a, rotation=rnd.uniform(0, 360), xscale=rnd.choice([1, 1, 2, -1, 0.5]),
                yscale=rnd.choice([1, 1, 3, -1])))
            if name.upper() == "MH" and rnd.random() < 0.7:
                r.add_auto_attribs({"NAME": "MH-%d" % rnd.randrange(999), "DEPTH": "%.2f" % rnd.uniform(1, 4)})
            if rnd.random() < 0.1:
                r.grid(size=(rnd.randrange(1, 4), rnd.randrange(1, 4)), spacing=(6, 8))
        else:
            d = space.add_linear_dim(base=(pt()[0], pt()[1]), p1=pt(), p2=pt(), dimstyle="EZDXF",
                                     override={"dimtxt": rnd.uniform(1, 4), "dimasz": 2})
            d.render()


blk = doc.blocks.new("MH", base_point=(1, 1))
blk.add_circle((0, 0), 2)
blk.add_arc((0, 0), 3, 10, 120, dxfattribs={"color": 0})
blk.add_line((-2, 0), (2, 0), dxfattribs={"color": 0})
blk.add_attdef("NAME", (2.5, 0), dxfattribs={"height": 2})
blk.add_attdef("DEPTH", (2.5, -2.5), dxfattribs={"height": 1.5, "style": "NARROW"})
blk.add_text("mh", dxfattribs={"height": 1, "layer": "red", "color": 0}).set_placement((0, -4))
nest = doc.blocks.new("NEST", base_point=(0, 0))
nest.add_blockref("MH", (5, 5), dxfattribs={"rotation": 30, "color": 3})
nest.add_blockref("MH", (-5, 5), dxfattribs={"xscale": -1, "layer": "0"})
nest.add_lwpolyline([(0, 0, 0, 0, 0.4), (10, 0), (10, 10)], format="xyb", dxfattribs={"color": 0})
nest.add_mtext(r"nested\Pnote", dxfattribs={"char_height": 1, "insert": (0, -2), "attachment_point": 7})
nest.add_hatch(color=0).paths.add_polyline_path([(0, 0), (2, 0), (2, 2)], is_closed=True)
weird = doc.blocks.new("WEIRD", base_point=(0, 0))
weird.add_blockref("NEST", (0, 0), dxfattribs={"xscale": 2, "yscale": 0.5, "rotation": 45})
weird.add_ellipse((0, 0), major_axis=(4, 1), ratio=0.5)
weird.add_text("W", dxfattribs={"height": 2}).set_placement((1, 1), align=ezdxf.enums.TextEntityAlignment.MIDDLE)

fill(msp, int(sys.argv[3]) if len(sys.argv) > 3 else 3000)
msp.add_mline([(150, 130), (190, 130)])

layout = doc.layouts.get("Layout1")
fill(layout, 200)
layout.add_viewport(center=(100, 100), size=(150, 100), view_center_point=(250, 200), view_height=300)
vp = layout.add_viewport(center=(250, 100), size=(80, 80), view_center_point=(100, 100), view_height=60)
vp.dxf.view_twist_angle = 30
doc.layouts.set_active_layout("Layout1")
doc.saveas(sys.argv[1])
