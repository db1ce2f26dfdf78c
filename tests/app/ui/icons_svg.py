#!/usr/bin/env python3
"""The geometric icons of the theme written as SVG and drawn by rsvg-convert.

Usage: icons_svg.py OUTDIR SIZE
Writes OUTDIR/<number>.svg and OUTDIR/<number>.png (SIZE x SIZE, white on opaque black) for
every icon made only of lines, rectangles, ellipses, polygons and quadratic curves; the icons
with text, arcs, the sparkles and the colour wheel are left to goldens. Prints the numbers done.

Every coordinate is a fraction (a, b) of the square's side S; widths are pixels unless scaled.
Line: a stroke with butt caps. Rectangle outline: the border lies inside the rectangle (an
even-odd ring). Ellipse and rounded-rectangle outlines: strokes centred on the outline. Polygon
strokes: mitre joins, butt caps, mitre limit 4.
"""
import subprocess
import sys


class Icon:
    def __init__(self, size):
        self.s = float(size)
        self.parts = []

    def p(self, a, b):
        return a * self.s, b * self.s

    def line(self, a, b, c, d, t):
        x1, y1 = self.p(a, b)
        x2, y2 = self.p(c, d)
        self.parts.append(f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="white" '
                          f'stroke-width="{t}" stroke-linecap="butt"/>')

    def tri(self, p1, p2, p3):
        self.poly([p1, p2, p3], closed=True)

    def rect(self, a, b, w, h):
        x, y = self.p(a, b)
        self.parts.append(f'<rect x="{x}" y="{y}" width="{w * self.s}" height="{h * self.s}" fill="white"/>')

    def rect_outline(self, a, b, w, h, t):
        x, y = self.p(a, b)
        W, H = w * self.s, h * self.s
        iw, ih = max(W - 2 * t, 0), max(H - 2 * t, 0)
        ix, iy = x + (W - iw) / 2, y + (H - ih) / 2
        self.parts.append(f'<path fill="white" fill-rule="evenodd" d="M{x} {y}h{W}v{H}h{-W}Z'
                          f'M{ix} {iy}h{iw}v{ih}h{-iw}Z"/>')

    def ellipse(self, a, b, w, h, t=None):
        x, y = self.p(a, b)
        rx, ry = w * self.s / 2, h * self.s / 2
        paint = 'fill="white"' if t is None else f'fill="none" stroke="white" stroke-width="{t}"'
        self.parts.append(f'<ellipse cx="{x + rx}" cy="{y + ry}" rx="{rx}" ry="{ry}" {paint}/>')

    def rounded(self, a, b, w, h, corner, t=None):
        x, y = self.p(a, b)
        paint = 'fill="white"' if t is None else f'fill="none" stroke="white" stroke-width="{t}"'
        self.parts.append(f'<rect x="{x}" y="{y}" width="{w * self.s}" height="{h * self.s}" rx="{corner}" '
                          f'ry="{corner}" {paint}/>')

    def path(self, commands, closed, stroke=None):
        """commands: ('M', p) | ('L', p) | ('Q', control, p), points as fractions."""
        d = []
        for command in commands:
            points = [self.p(*q) for q in command[1:]]
            d.append(command[0] + ' '.join(f'{x} {y}' for x, y in points))
        if closed:
            d.append('Z')
        paint = ('fill="white"' if stroke is None else
                 f'fill="none" stroke="white" stroke-width="{stroke}" stroke-linejoin="miter" '
                 f'stroke-linecap="butt" stroke-miterlimit="4"')
        self.parts.append(f'<path d="{"".join(d)}" {paint}/>')

    def poly(self, points, closed, stroke=None):
        self.path([('M', points[0])] + [('L', q) for q in points[1:]], closed, stroke)

    def svg(self):
        n = int(self.s)
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{n}" height="{n}" viewBox="0 0 {n} {n}">'
                f'<rect width="{n}" height="{n}" fill="black"/>' + ''.join(self.parts) + '</svg>\n')


def speaker_body(i):
    i.poly([(0.15, 0.38), (0.32, 0.38), (0.52, 0.2), (0.52, 0.8), (0.32, 0.62), (0.15, 0.62)], True)


def lock(i, closed):
    i.rounded(0.25, 0.45, 0.5, 0.38, 1.5)
    commands = [('M', (0.34, 0.45)), ('L', (0.34, 0.3)), ('Q', (0.5, 0.08), (0.66, 0.3))]
    if closed:
        commands.append(('L', (0.66, 0.45)))
    i.path(commands, False, 1.3)


def eye(i):
    i.path([('M', (0.1, 0.5)), ('Q', (0.5, 0.12), (0.9, 0.5)), ('Q', (0.5, 0.88), (0.1, 0.5))], True, 1.2)
    i.ellipse(0.4, 0.4, 0.2, 0.2)


def lift(i):
    i.rect_outline(0.15, 0.5, 0.7, 0.3, 1.3)
    i.tri((0.5, 0.1), (0.35, 0.35), (0.65, 0.35))


def tee(i):
    i.line(0.22, 0.22, 0.78, 0.22, 2)
    i.line(0.5, 0.22, 0.5, 0.82, 2)


def screen(i):
    i.rounded(0.1, 0.18, 0.8, 0.54, 0.06 * i.s, 1.3)
    i.line(0.36, 0.86, 0.64, 0.86, 1.3)
    i.line(0.5, 0.72, 0.5, 0.86, 1.3)


def frame_with_arrow(i):
    i.rect_outline(0.15, 0.3, 0.7, 0.4, 1.3)
    i.tri((0.38, 0.08), (0.62, 0.08), (0.5, 0.3))


def draw(i, n):
    s = i.s
    if n == 0:
        i.poly([(0.3, 0.12), (0.3, 0.82), (0.46, 0.66), (0.58, 0.9), (0.68, 0.85), (0.56, 0.62), (0.78, 0.62)], True)
    elif n == 1:
        i.line(0.5, 0.15, 0.5, 0.85, 1.6)
        i.tri((0.15, 0.5), (0.42, 0.3), (0.42, 0.7))
        i.line(0.58, 0.3, 0.85, 0.3, 1.3)
        i.line(0.58, 0.7, 0.85, 0.7, 1.3)
        i.line(0.85, 0.3, 0.85, 0.7, 1.3)
    elif n == 2:
        i.line(0.5, 0.15, 0.5, 0.85, 1.6)
        i.tri((0.1, 0.5), (0.36, 0.32), (0.36, 0.68))
        i.tri((0.9, 0.5), (0.64, 0.32), (0.64, 0.68))
    elif n == 3:
        i.line(0.15, 0.2, 0.15, 0.8, 1.5)
        i.line(0.85, 0.2, 0.85, 0.8, 1.5)
        i.line(0.25, 0.5, 0.75, 0.5, 1.3)
        i.tri((0.22, 0.5), (0.36, 0.38), (0.36, 0.62))
        i.tri((0.78, 0.5), (0.64, 0.38), (0.64, 0.62))
        for x in (0.38, 0.48, 0.58):
            i.rect(x, 0.24, 0.04, 0.12)
    elif n == 4:
        i.rect_outline(0.32, 0.3, 0.36, 0.4, 1.3)
        i.line(0.1, 0.5, 0.3, 0.5, 1.3)
        i.line(0.7, 0.5, 0.9, 0.5, 1.3)
        i.tri((0.06, 0.5), (0.16, 0.42), (0.16, 0.58))
        i.tri((0.94, 0.5), (0.84, 0.42), (0.84, 0.58))
    elif n == 5:
        i.poly([(0.2, 0.8), (0.62, 0.18), (0.82, 0.3), (0.36, 0.86)], True, 1.4)
        i.line(0.5, 0.5, 0.62, 0.58, 1.3)
    elif n == 6:
        i.line(0.25, 0.2, 0.25, 0.8, 1.3)
        i.line(0.75, 0.2, 0.75, 0.8, 1.3)
        i.tri((0.08, 0.5), (0.2, 0.4), (0.2, 0.6))
        i.tri((0.92, 0.5), (0.8, 0.4), (0.8, 0.6))
        i.line(0.32, 0.5, 0.68, 0.5, 1.3)
    elif n == 7:
        for a, b in ((0.3, 0.28), (0.42, 0.18), (0.54, 0.18), (0.66, 0.28)):
            i.rounded(a, b, 0.09, 0.4, 0.045 * s)
        i.rounded(0.28, 0.45, 0.46, 0.38, 0.12 * s)
    elif n in (8, 39):
        tee(i)
    elif n == 9:
        i.rect_outline(0.2, 0.28, 0.6, 0.44, 1.6)
    elif n == 10:
        i.ellipse(0.2, 0.26, 0.6, 0.48, 1.6)
    elif n == 11:
        i.tri((0.3, 0.2), (0.82, 0.5), (0.3, 0.8))
    elif n == 12:
        i.rect(0.28, 0.22, 0.14, 0.56)
        i.rect(0.58, 0.22, 0.14, 0.56)
    elif n == 13:
        i.tri((0.66, 0.25), (0.3, 0.5), (0.66, 0.75))
        i.rect(0.22, 0.25, 0.08, 0.5)
    elif n == 14:
        i.tri((0.34, 0.25), (0.7, 0.5), (0.34, 0.75))
        i.rect(0.7, 0.25, 0.08, 0.5)
    elif n == 15:
        i.tri((0.78, 0.25), (0.42, 0.5), (0.78, 0.75))
        i.line(0.3, 0.25, 0.3, 0.75, 1.5)
        i.line(0.2, 0.25, 0.3, 0.25, 1.5)
        i.line(0.2, 0.75, 0.3, 0.75, 1.5)
    elif n == 16:
        i.tri((0.22, 0.25), (0.58, 0.5), (0.22, 0.75))
        i.line(0.7, 0.25, 0.7, 0.75, 1.5)
        i.line(0.7, 0.25, 0.8, 0.25, 1.5)
        i.line(0.7, 0.75, 0.8, 0.75, 1.5)
    elif n == 17:
        i.line(0.38, 0.2, 0.38, 0.8, 1.8)
        i.line(0.38, 0.2, 0.62, 0.2, 1.8)
        i.line(0.38, 0.8, 0.62, 0.8, 1.8)
    elif n == 18:
        i.line(0.62, 0.2, 0.62, 0.8, 1.8)
        i.line(0.38, 0.2, 0.62, 0.2, 1.8)
        i.line(0.38, 0.8, 0.62, 0.8, 1.8)
    elif n == 19:
        i.poly([(0.3, 0.2), (0.7, 0.2), (0.7, 0.62), (0.5, 0.82), (0.3, 0.62)], True)
    elif n == 20:
        frame_with_arrow(i)
        i.line(0.5, 0.3, 0.5, 0.7, 1.3)
    elif n == 21:
        frame_with_arrow(i)
        i.rect(0.36, 0.36, 0.28, 0.28)
    elif n == 22:
        lift(i)
    elif n == 23:
        lift(i)
        i.line(0.5, 0.5, 0.5, 0.8, 1.3)
    elif n == 24:
        i.rounded(0.15, 0.32, 0.7, 0.46, 2, 1.3)
        i.ellipse(0.38, 0.4, 0.24, 0.24, 1.3)
        i.rect(0.36, 0.24, 0.2, 0.08)
    elif n == 25:
        eye(i)
    elif n == 26:
        eye(i)
        i.line(0.15, 0.85, 0.85, 0.15, 1.5)
    elif n == 27:
        lock(i, True)
    elif n == 28:
        lock(i, False)
    elif n == 29:
        speaker_body(i)
        i.path([('M', (0.64, 0.32)), ('Q', (0.78, 0.5), (0.64, 0.68))], False, 1.3)
    elif n == 30:
        speaker_body(i)
        i.line(0.62, 0.36, 0.86, 0.64, 1.4)
        i.line(0.86, 0.36, 0.62, 0.64, 1.4)
    elif n == 32:
        i.path([('M', (0.25, 0.2)), ('L', (0.25, 0.55)), ('Q', (0.5, 0.95), (0.75, 0.55)), ('L', (0.75, 0.2))],
               False, 0.13 * s)
    elif n == 33:
        i.rounded(0.12, 0.36, 0.42, 0.28, 0.14 * s, 1.4)
        i.rounded(0.46, 0.36, 0.42, 0.28, 0.14 * s, 1.4)
    elif n == 34:
        i.line(0.25, 0.75, 0.6, 0.4, 2.2)
        i.ellipse(0.52, 0.18, 0.3, 0.3, 1.6)
    elif n == 35:
        i.poly([(0.1, 0.25), (0.4, 0.25), (0.48, 0.33), (0.9, 0.33), (0.9, 0.78), (0.1, 0.78)], True)
    elif n == 36:
        i.rect_outline(0.18, 0.2, 0.64, 0.6, 1.3)
        for y in (0.25, 0.39, 0.53, 0.67):
            i.rect(0.22, y, 0.06, 0.06)
            i.rect(0.72, y, 0.06, 0.06)
    elif n == 37:
        for left, half in ((0.2, 0.15), (0.33, 0.39), (0.46, 0.63), (0.59, 0.27), (0.72, 0.51)):
            i.rect(left, 0.5 - half, 0.07, 2 * half)
    elif n == 38:
        i.rect_outline(0.15, 0.2, 0.7, 0.6, 1.3)
        i.tri((0.2, 0.75), (0.42, 0.45), (0.62, 0.75))
        i.ellipse(0.6, 0.3, 0.12, 0.12)
    elif n == 40:
        i.line(0.5, 0.22, 0.5, 0.78, 1.6)
        i.line(0.22, 0.5, 0.78, 0.5, 1.6)
    elif n == 41:
        i.rect_outline(0.28, 0.32, 0.44, 0.5, 1.3)
        i.line(0.2, 0.28, 0.8, 0.28, 1.4)
        i.line(0.42, 0.18, 0.58, 0.18, 1.4)
    elif n == 42:
        for y in (0.26, 0.46, 0.66):
            i.rect(0.2, y, 0.6, 0.08)
    elif n == 43:
        for a, b in ((0.2, 0.2), (0.2, 0.52), (0.52, 0.2), (0.52, 0.52)):
            i.rect(a, b, 0.26, 0.26)
    elif n == 44:
        i.ellipse(0.2, 0.25, 0.6, 0.6, 1.3)
        i.line(0.5, 0.55, 0.5, 0.36, 1.3)
        i.rect(0.44, 0.12, 0.12, 0.08)
    elif n == 47:
        i.rect_outline(0.2, 0.15, 0.5, 0.65, 1.3)
        i.line(0.72, 0.6, 0.72, 0.9, 1.4)
        i.line(0.57, 0.75, 0.87, 0.75, 1.4)
    elif n == 48:
        i.ellipse(0.18, 0.18, 0.45, 0.45, 1.4)
        i.line(0.55, 0.55, 0.82, 0.82, 1.8)
    elif n == 49:
        i.rounded(0.15, 0.3, 0.7, 0.4, 0.2 * s, 1.3)
        i.tri((0.6, 0.2), (0.72, 0.3), (0.6, 0.4))
    elif n == 50:
        i.tri((0.25, 0.38), (0.75, 0.38), (0.5, 0.66))
    elif n == 51:
        i.tri((0.38, 0.25), (0.66, 0.5), (0.38, 0.75))
    elif n == 52:
        i.poly([(0.5, 0.18), (0.82, 0.5), (0.5, 0.82), (0.18, 0.5)], True)
    elif n == 53:
        i.tri((0.65, 0.25), (0.3, 0.5), (0.65, 0.75))
    elif n == 54:
        i.tri((0.35, 0.25), (0.7, 0.5), (0.35, 0.75))
    elif n == 56:
        i.rect_outline(0.1, 0.2, 0.8, 0.6, 1.2)
        i.rect_outline(0.24, 0.32, 0.52, 0.36, 1)
    elif n == 57:
        for a, b in ((0.16, 0.16), (0.84, 0.16), (0.16, 0.84), (0.84, 0.84)):
            da = 0.22 if a < 0.5 else -0.22
            db = 0.22 if b < 0.5 else -0.22
            i.line(a, b, a + da, b, 1.4)
            i.line(a, b, a, b + db, 1.4)
    elif n == 58:
        screen(i)
        for x in (0.24, 0.44, 0.64):
            i.rect(x, 0.38, 0.12, 0.14)
    elif n == 59:
        screen(i)
        i.tri((0.42, 0.31), (0.62, 0.45), (0.42, 0.59))
    elif n == 60:
        for y, x in ((0.26, 0.62), (0.5, 0.34), (0.74, 0.52)):
            i.line(0.12, y, 0.88, y, 1.2)
            i.ellipse(x - 0.08, y - 0.08, 0.16, 0.16)
    elif n == 61:
        i.rect_outline(0.1, 0.16, 0.8, 0.68, 1.2)
        i.poly([(0.16, 0.68), (0.32, 0.4), (0.48, 0.58), (0.64, 0.28), (0.84, 0.5)], False, 1.3)
    elif n == 62:
        for x, y in ((0.26, 0.36), (0.5, 0.62), (0.74, 0.46)):
            i.line(x, 0.12, x, 0.88, 1.2)
            i.rect(x - 0.09, y - 0.05, 0.18, 0.1)
    elif n == 64:
        i.poly([(0.3, 0.42), (0.16, 0.42), (0.16, 0.86), (0.84, 0.86), (0.84, 0.42), (0.7, 0.42)], False, 1.3)
        i.line(0.5, 0.66, 0.5, 0.2, 1.4)
        i.tri((0.34, 0.3), (0.5, 0.1), (0.66, 0.3))
    elif n == 68:
        i.rounded(0.1, 0.28, 0.46, 0.16, 0.03 * s)
        i.rounded(0.34, 0.56, 0.56, 0.16, 0.03 * s)
        i.line(0.62, 0.12, 0.62, 0.88, 1.2)
    elif n == 69:
        i.poly([(0.5, 0.14), (0.78, 0.5), (0.62, 0.86), (0.38, 0.86), (0.22, 0.5)], True, 1.5)
        i.line(0.5, 0.14, 0.5, 0.5, 1.2)
        i.ellipse(0.44, 0.52, 0.12, 0.12)
    elif n == 70:
        i.line(0.12, 0.28, 0.3, 0.28, 1.3)
        i.line(0.12, 0.72, 0.3, 0.72, 1.3)
        i.line(0.12, 0.28, 0.12, 0.72, 1.3)
        i.line(0.4, 0.28, 0.52, 0.28, 1.3)
        i.line(0.4, 0.72, 0.52, 0.72, 1.3)
        i.line(0.3, 0.5, 0.68, 0.5, 1.6)
        i.tri((0.92, 0.5), (0.64, 0.3), (0.64, 0.7))
    else:
        return False
    return True


def main():
    out, size = sys.argv[1], int(sys.argv[2])
    done = []
    for n in range(71):
        icon = Icon(size)
        if not draw(icon, n):
            continue
        svg = f'{out}/{n}.svg'
        with open(svg, 'w') as f:
            f.write(icon.svg())
        subprocess.run(['rsvg-convert', '-w', str(size), '-h', str(size), '-o', f'{out}/{n}.png', svg], check=True)
        done.append(n)
    print(' '.join(map(str, done)))


if __name__ == '__main__':
    main()
