# Every glyph outline of one face as fontTools records it with a pen, as JSON: one list per
# glyph of [operator, [[x, y], ...]] with the operators moveTo, lineTo, qCurveTo (None ends an
# all-off-curve contour), curveTo and closePath. TrueType glyphs are drawn from the glyf data
# itself (composites flattened by fontTools), without the shift that fontTools' glyph set
# applies to make the outline's left edge agree with the hmtx side bearing.
import json
import sys

from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph

font = TTFont(sys.argv[1], fontNumber=int(sys.argv[2]))
glyph_set = font.getGlyphSet()
glyf = font["glyf"] if "glyf" in font else None


def record(name):
    pen = RecordingPen()
    if glyf is None:
        glyph_set[name].draw(pen)
        return pen.value
    glyph = glyf[name]
    if glyph.numberOfContours == 0:
        return []
    coordinates, ends, flags = glyph.getCoordinates(glyf)
    flat = Glyph()
    flat.numberOfContours = len(ends)
    flat.coordinates, flat.endPtsOfContours, flat.flags = coordinates, ends, flags
    flat.draw(pen, glyf, 0)
    return pen.value


def number(v):
    return int(v) if v == int(v) else round(v, 4)


out = []
for name in font.getGlyphOrder():
    out.append([[op, [None if p is None else [number(p[0]), number(p[1])] for p in args]]
                for op, args in record(name)])
sys.stdout.write(json.dumps(out, separators=(",", ":")))
