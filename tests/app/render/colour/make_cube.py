# Writes a ".cube" file: make_cube.py PATH SIZE KIND [crlf] [data-first]
# KIND: identity, smooth (a random smooth look), domain2 (a smooth look over inputs 0 .. 2).
import sys

import numpy as np

path, size, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
flags = sys.argv[4:]
rng = np.random.default_rng(size * 31 + len(kind))
g = np.linspace(0, 1, size)
b, gg, r = np.meshgrid(g, g, g, indexing="ij")  # red varies fastest in the flattened order
if kind == "identity":
    out = np.stack([r, gg, b], -1)
else:
    a = rng.uniform(0.1, 0.4, (3, 3))
    ph = rng.uniform(0, 6.28, (3, 3))
    chans = [np.clip(0.5 * (r, gg, b)[c] + 0.25 + sum(a[c, k] * 0.3 * np.sin(3 * (r, gg, b)[k] + ph[c, k])
                                                      for k in range(3)), 0, 1) for c in range(3)]
    out = np.stack(chans, -1)
header = ['TITLE "%s %d"' % (kind, size), "# made for the tests"]
domain = ["DOMAIN_MIN 0 0 0", "DOMAIN_MAX 2 2 2"] if kind == "domain2" else []
data = ["%.7f %.7f %.7f" % tuple(t) for t in out.reshape(-1, 3)]
size_line = ["LUT_3D_SIZE %d" % size]
# ffmpeg reads the domain only after the size line.
lines = header + (domain + data + size_line if "data-first" in flags else size_line + domain + data)
eol = "\r\n" if "crlf" in flags else "\n"
with open(path, "w", newline="") as f:
    f.write(eol.join(lines) + eol)
