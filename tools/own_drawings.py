#!/usr/bin/python3
"""Writes drawings of our own in several DXF versions, with reference pictures from ezdxf's
drawing add-on, as a second corpus for tools/fidelity.py.

    tools/own_drawings.py OUTDIR        (then: tools/fidelity.py --corpus OUTDIR ...)

Needs Debian's python3-ezdxf and python3-matplotlib. Every drawing holds lines, circles, arcs,
ellipses, polylines with bulges, splines, a solid hatch with a hole, a hatch of a line pattern, a
wipeout between lines drawn before and after it, texts and a block inserted twice (one of them
mirrored and turned), on layers with colours.
"""
import math
import os
import sys

import ezdxf
from ezdxf.addons.drawing import matplotlib as draw_matplotlib

VERSIONS = ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]


def build(version: str):
    doc = ezdxf.new(version)
    doc.layers.add("WALLS", color=5)
    doc.layers.add("RED", color=1)
    msp = doc.modelspace()
    block = doc.blocks.new("Door")
    block.add_line((0, 0), (10, 0))
    block.add_arc((0, 0), 10, 0, 90)
    block.add_circle((5, 5), 1)
    for i in range(5):
        msp.add_line((0, i * 4), (40, i * 4 + 6), dxfattribs={"layer": "WALLS"})
    msp.add_circle((60, 10), 8, dxfattribs={"layer": "RED"})
    msp.add_arc((60, 10), 12, 30, 250)
    msp.add_blockref("Door", (80, 0))
    msp.add_blockref("Door", (110, 20), dxfattribs={"xscale": -1, "rotation": 30})
    if version != "R12":
        msp.add_ellipse((30, 40), major_axis=(10, 4), ratio=0.4, start_param=0.3, end_param=4.5)
        msp.add_lwpolyline([(0, 30, 0), (10, 30, 0.5), (20, 40, 0), (0, 50, -1)], format="xyb", close=True)
        msp.add_spline([(50, 30), (60, 45), (70, 30), (85, 48)])
        hatch = msp.add_hatch(color=3)
        hatch.paths.add_polyline_path([(90, 30), (120, 30), (120, 50), (90, 50)], is_closed=True)
        hatch.paths.add_polyline_path([(100, 35), (110, 35), (110, 45), (100, 45)], is_closed=True)
        msp.add_mtext("Multiline text", dxfattribs={"char_height": 3, "insert": (0, 60)})
        # A hatch drawn with the lines of its pattern definition.
        pattern = msp.add_hatch(color=6)
        pattern.set_pattern_fill("ANSI31", scale=0.5, angle=0)
        pattern.paths.add_polyline_path([(130, 0), (160, 0), (160, 25), (130, 25)], is_closed=True)
        # A wipeout over lines drawn before it, and a line drawn after it.
        for i in range(6):
            msp.add_line((130, 30 + i * 5), (160, 30 + i * 5), dxfattribs={"layer": "WALLS"})
        msp.add_wipeout([(135, 37), (155, 37), (155, 48), (135, 48)])
        msp.add_line((130, 40), (160, 52), dxfattribs={"layer": "RED"})
    else:
        msp.add_polyline2d([(0, 30), (10, 30), (20, 40), (0, 50)], close=True)
    msp.add_text("Plan 1:100", dxfattribs={"height": 4, "insert": (60, 60)})
    return doc


def main() -> int:
    out = sys.argv[1] if len(sys.argv) > 1 else "own"
    os.makedirs(os.path.join(out, "ref"), exist_ok=True)
    for version in VERSIONS:
        doc = build(version)
        name = f"own-{version}"
        doc.saveas(os.path.join(out, name + ".dxf"))
        draw_matplotlib.qsave(doc.modelspace(), os.path.join(out, "ref", name + ".png"), bg="#FFFFFF", dpi=200)
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
