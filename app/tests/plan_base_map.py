"""Writes a base map as another program would: one of each entity kind the
plan window draws, at known places (see gui_plan_picture_test.cpp)."""
import sys

import ezdxf

doc = ezdxf.new("R2018", setup=True)
doc.layers.add("MAP", color=7)
doc.layers.add("FROZEN", color=1).freeze()
doc.layers.add("OFFL", color=2).off()
doc.layers.add("TC", color=7, true_color=ezdxf.rgb2int((0, 200, 255)))
msp = doc.modelspace()

# Hatches: a solid red square, a pattern in green, a solid one on a frozen layer.
h = msp.add_hatch(color=1)
h.paths.add_polyline_path([(10, 10), (30, 10), (30, 30), (10, 30)], is_closed=True)
h = msp.add_hatch(color=3)
h.set_pattern_fill("ANSI31", color=3, scale=1.0)
h.paths.add_polyline_path([(40, 10), (60, 10), (60, 30), (40, 30)], is_closed=True)
h = msp.add_hatch(color=1, dxfattribs={"layer": "FROZEN"})
h.paths.add_polyline_path([(140, 10), (160, 10), (160, 30), (140, 30)], is_closed=True)
msp.add_line((140, 40), (160, 40), dxfattribs={"layer": "OFFL"})
# A hatch bounded by edges: a half disc of an arc and a line.
h = msp.add_hatch(color=5)
ep = h.paths.add_edge_path()
ep.add_line((170, 10), (190, 10))
ep.add_arc((180, 10), radius=10, start_angle=0, end_angle=180)

# A bulged edge (a half circle below the chord) and a wide polyline.
msp.add_lwpolyline([(70, 20, 0, 0, 1), (90, 20, 0, 0, 0)], format="xyseb", dxfattribs={"color": 2})
msp.add_lwpolyline([(100, 10), (130, 10)], dxfattribs={"color": 4, "const_width": 4})
pl = msp.add_polyline2d([(100, 20), (110, 25), (120, 20)], dxfattribs={"color": 4})
pl.vertices[0].dxf.bulge = 0.5

# Formatted note, two paragraphs; a plain text that reaches far right.
msp.add_mtext(r"Catchment A\PC={\H0.7x;0.45}", dxfattribs={"char_height": 5, "insert": (10, 140), "attachment_point": 1})
msp.add_mtext(r"\A1;1\S1/2; in \LPipe\l", dxfattribs={"char_height": 3, "insert": (80, 140), "attachment_point": 5})
msp.add_text("TOWN PROJECT", dxfattribs={"height": 5}).set_placement((170, 60))
msp.add_text("%%c300", dxfattribs={"height": 3, "rotation": 30}).set_placement((120, 60))

# A linear dimension, through its block.
dim = msp.add_linear_dim(base=(10, 70), p1=(10, 55), p2=(60, 55), dimstyle="EZDXF",
                         override={"dimtxt": 4, "dimasz": 2, "dimlfac": 1})
dim.render()

# True colours: on the entity and through the layer.
msp.add_line((10, 100), (60, 100), dxfattribs={"true_color": ezdxf.rgb2int((255, 128, 0))})
msp.add_line((10, 105), (60, 105), dxfattribs={"layer": "TC"})

# Curves and the rest.
msp.add_circle((80, 100), 8, dxfattribs={"color": 6})
msp.add_arc((100, 100), 8, 0, 180, dxfattribs={"color": 6})
msp.add_ellipse((120, 100), major_axis=(10, 0), ratio=0.5, dxfattribs={"color": 6})
msp.add_spline([(135, 95), (140, 105), (145, 95), (150, 105)], dxfattribs={"color": 2})
msp.add_open_spline([(135, 80), (140, 90), (145, 80), (150, 90)], degree=3, dxfattribs={"color": 3})
msp.add_point((160, 100), dxfattribs={"color": 7})
msp.add_solid([(165, 95), (175, 95), (165, 105), (175, 105)], dxfattribs={"color": 4})
msp.add_trace([(180, 95), (190, 95), (180, 100), (190, 100)], dxfattribs={"color": 4})
msp.add_3dface([(165, 80), (175, 80), (175, 90), (165, 90)], dxfattribs={"color": 5})
msp.add_leader([(10, 120), (30, 125), (40, 125)], dxfattribs={"color": 3})

# A manhole block with an attribute, and an array of it.
blk = doc.blocks.new("MH", base_point=(0, 0))
blk.add_circle((0, 0), 2)
blk.add_line((-2, 0), (2, 0), dxfattribs={"color": 0})
blk.add_attdef("NAME", (2.5, 0), dxfattribs={"height": 2})
ins = msp.add_blockref("MH", (100, 60), dxfattribs={"color": 1})
ins.add_auto_attribs({"NAME": "MH-7"})
arr = msp.add_blockref("MH", (150, 112), dxfattribs={"color": 2})
arr.grid(size=(2, 4), spacing=(6, 8))

# An arc seen from below (extrusion down): its object x runs to the west, so
# this one lies in the upper-left quarter round (30, 80).
msp.add_arc((-30, 80), 8, 0, 90, dxfattribs={"color": 6, "extrusion": (0, 0, -1)})

# Something the window does not draw.
msp.add_mline([(150, 130), (190, 130)])

doc.saveas(sys.argv[1])
