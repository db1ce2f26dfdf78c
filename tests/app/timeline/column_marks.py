# Judges a zoomed-out lane in a picture of the timeline: every pixel column that a clip covers
# (even by a sliver) shows a clip's colour in the given row, and every other column the lane's
# own background, which the column BACKGROUND shows.
#   column_marks.py PICTURE.ppm ROW FIRST LAST BACKGROUND X0 ZOOM START PERIOD LENGTH COUNT
# Columns FIRST..LAST are judged; clip i spans frames START + i * PERIOD for LENGTH frames, and
# frame f lies at x = X0 + f * ZOOM. Prints the columns judged and those that failed; exits 1
# when one failed.
import math
import sys

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from band_line import read_ppm  # noqa: E402


def main():
    path = sys.argv[1]
    row, first, last, background = map(int, sys.argv[2:6])
    x0, zoom = float(sys.argv[6]), float(sys.argv[7])
    start, period, length, count = map(int, sys.argv[8:12])
    width, height, pixels = read_ppm(path)

    def rgb(x):
        i = 3 * (row * width + x)
        return pixels[i], pixels[i + 1], pixels[i + 2]

    covered = set()
    for i in range(count):
        a = x0 + (start + i * period) * zoom
        b = x0 + (start + i * period + length) * zoom
        if b < first or a > last + 1:
            continue
        covered.update(range(math.floor(a), max(math.ceil(b), math.floor(a) + 1)))

    lane = rgb(background)
    failed, judged = [], 0
    for x in range(first, last + 1):
        p = rgb(x)
        distance = sum(abs(p[c] - lane[c]) for c in range(3))
        judged += 1
        # A clip's colour stands well apart from the lane's near-black.
        if x in covered and distance < 90:
            failed.append(f"{x}: covered, but {p} is near the lane's {lane}")
        elif x not in covered and distance != 0:
            failed.append(f"{x}: uncovered, but {p} is not the lane's {lane}")
    print(f"{judged} columns judged, {len(covered & set(range(first, last + 1)))} covered")
    for f in failed[:20]:
        print(f)
    if len(failed) > 20:
        print(f"... {len(failed)} in all")
    sys.exit(1 if failed or judged == 0 else 0)


if __name__ == "__main__":
    main()
