# A rectangle, rounded rectangle or ellipse filled and stroked by cairo, to judge the title and
# shape renderer. The surface is cairo's premultiplied ARGB32: B, G, R, A bytes on this machine.
# Usage: cairo_shapes.py WIDTH HEIGHT TYPE X Y W H RADIUS FILL_ARGB STROKE_WIDTH STROKE_ARGB > bytes
# (a colour of 0 draws nothing; types 0 rectangle, 1 rounded rectangle, 2 ellipse)
import math
import sys

import cairo

width, height, kind = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
x, y, w, h, radius = map(float, sys.argv[4:9])
fill, stroke_width, stroke = int(sys.argv[9], 0), float(sys.argv[10]), int(sys.argv[11], 0)

surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
cr = cairo.Context(surface)


def outline():
    cr.new_path()
    if kind == 2:
        cr.save()
        cr.translate(x + w / 2, y + h / 2)
        cr.scale(w / 2, h / 2)
        cr.arc(0, 0, 1, 0, 2 * math.pi)
        cr.restore()
    elif kind == 1:
        r = radius
        cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
        cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
        cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
        cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
        cr.close_path()
    else:
        cr.rectangle(x, y, w, h)


def source(argb):
    cr.set_source_rgba(((argb >> 16) & 255) / 255, ((argb >> 8) & 255) / 255, (argb & 255) / 255,
                       (argb >> 24) / 255)


if fill:
    outline()
    source(fill)
    cr.fill()
if stroke and stroke_width > 0:
    outline()
    source(stroke)
    cr.set_line_width(stroke_width)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.set_line_cap(cairo.LINE_CAP_BUTT)
    cr.stroke()
surface.flush()
data = bytes(surface.get_data())
stride = surface.get_stride()
sys.stdout.buffer.write(b"".join(data[row * stride: row * stride + width * 4] for row in range(height)))
