# Judges a rubber band's line in a picture of the timeline: every pixel column of the band
# holds a line of about one pixel in the band's yellow (0xe8cf4a) where the straight segments
# between the given points say, and no other.
#   band_line.py PICTURE.ppm X0 X1 TOP BOTTOM X,Y[,dot] ...
# X0..X1 are the columns to judge, TOP..BOTTOM the band's rows; the points are where the line
# passes (keyframes marked "dot", whose discs are left out of the judgement). Prints the number of
# columns judged and those that failed; exits 1 when one failed or none was judged.
import sys

LINE = (0xE8, 0xCF, 0x4A)


def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit("not an 8-bit P6 picture")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def expected_y(points, x):
    if x <= points[0][0]:
        return points[0][1]
    for (xa, ya), (xb, yb) in zip(points, points[1:]):
        if x <= xb:
            return ya + (yb - ya) * (x - xa) / max(xb - xa, 1e-9)
    return points[-1][1]


def main():
    path, x0, x1, top, bottom = sys.argv[1], *map(int, sys.argv[2:6])
    points, dots = [], []
    for arg in sys.argv[6:]:
        parts = arg.split(",")
        points.append((float(parts[0]), float(parts[1])))
        if len(parts) > 2:
            dots.append(float(parts[0]))
    width, height, pixels = read_ppm(path)

    def rgb(x, y):
        i = 3 * (y * width + x)
        return pixels[i], pixels[i + 1], pixels[i + 2]

    judged, failed = 0, []
    for x in range(x0, x1):
        if any(abs(x - d) < 5 for d in dots):
            continue
        y = expected_y(points, x)
        # A line at the band's top or bottom value lies half outside the band's rows.
        near = range(int(y) - 3, int(y) + 4)
        # The body under the line: the middle colour of the band's other rows in this column.
        others = sorted((rgb(x, r) for r in range(top, bottom) if r not in near), key=sum)
        if not others:
            continue
        body = others[len(others) // 2]
        amount = weighted = 0.0
        for r in near:
            p = rgb(x, r)
            # How far each pixel lies from the body towards the line's colour.
            a = sum((p[c] - body[c]) * (LINE[c] - body[c]) for c in range(3)) / max(
                sum((LINE[c] - body[c]) ** 2 for c in range(3)), 1)
            a = min(max(a, 0.0), 1.0)
            amount += a
            weighted += a * (r + 0.5)
        judged += 1
        centre = weighted / amount if amount > 0 else -1
        if not (0.6 < amount < 1.8 and abs(centre - y) < 1.2):
            failed.append(f"{x}: {amount:.2f} at {centre:.1f}, expected {y:.1f}")
    print(f"{judged} columns judged")
    for f in failed[:20]:
        print(f)
    sys.exit(1 if failed or judged == 0 else 0)


if __name__ == "__main__":
    main()
