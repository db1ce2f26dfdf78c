# Every glyph outline of one face as fontTools' pen records it, as JSON: one list per glyph
# of [operator, [[x, y], ...]] with the operators moveTo, lineTo, qCurveTo (None ends an
# all-off-curve contour), curveTo and closePath.
import json
import sys

from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1], fontNumber=int(sys.argv[2]))
glyphs = font.getGlyphSet()
out = []
for name in font.getGlyphOrder():
    pen = RecordingPen()
    glyphs[name].draw(pen)
    out.append([[op, [None if p is None else [round(p[0], 4), round(p[1], 4)] for p in args]]
                for op, args in pen.value])
json.dump(out, sys.stdout)
