# The colour and key rules transcribed in numpy from their written definitions, to judge the
# C++ rules. Usage: colour_rules.py RULE JSON WIDTH HEIGHT < B,G,R,A bytes > B,G,R,A bytes
import json
import math
import sys

import numpy as np

f32 = np.float32
rule, params, w, h = sys.argv[1], json.loads(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
img = np.frombuffer(sys.stdin.buffer.read(), np.uint8).reshape(h, w, 4).copy()
alpha = img[..., 3].astype(f32)
rgb = img[..., [2, 1, 0]].astype(f32)
visible = img[..., 3] > 0
with np.errstate(divide="ignore", invalid="ignore"):
    unpremul = np.where(alpha > 0, f32(255) / alpha, f32(0)).astype(f32)
straight = rgb * unpremul[..., None]
premul = alpha / f32(255)


def rnd(x):
    x = np.clip(np.nan_to_num(np.asarray(x, np.float64), nan=0.0), 0, 255)
    t = np.floor(x)
    return (t + (x - t >= 0.5)).astype(np.uint8)


def unit(x):
    return np.clip(np.nan_to_num(x, nan=0.0), 0, 1)


def luma(r, g, b):
    return f32(0.2126) * r + f32(0.7152) * g + f32(0.0722) * b


def finish(out_rgb, out_alpha=None):
    out = img.copy()
    res = rnd(out_rgb * premul[..., None]) if out_alpha is None else out_rgb
    for i, c in enumerate((2, 1, 0)):
        out[..., c] = np.where(visible, res[..., i], img[..., c])
    if out_alpha is not None:
        out[..., 3] = np.where(visible, out_alpha, img[..., 3])
    sys.stdout.buffer.write(out.tobytes())


def colour_bytes(argb):
    argb = int(argb) if 0 <= argb <= 4294967295 else 0
    return np.array([(argb >> 16) & 255, (argb >> 8) & 255, argb & 255], f32)


def apply_luts(tables, saturation=1.0, vibrance=0.0):
    opaque = img[..., 3] == 255
    idx = np.where(opaque[..., None], img[..., [2, 1, 0]].astype(np.int64), rnd(straight).astype(np.int64))
    v = np.stack([tables[c][idx[..., c]] for c in range(3)], -1).astype(f32)
    if max(abs(saturation - 1), abs(vibrance)) > 0.001:
        s = np.full(v.shape[:2], f32(saturation), f32)
        if vibrance != 0:
            mx, mn = v.max(-1), v.min(-1)
            with np.errstate(divide="ignore", invalid="ignore"):
                cur = np.where(mx > 0, (mx - mn) / mx, f32(0))
            s = s * (f32(1) + f32(vibrance) * (f32(1) - cur))
        l = luma(v[..., 0], v[..., 1], v[..., 2])
        v = l[..., None] + (v - l[..., None]) * s[..., None]
    return v


def tone(x, v):
    x = 0.5 + (x - 0.5) * (1 + v["contrast"])
    if v["shadows"] != 0:
        wgt = min(max(1 - 2 * x, 0), 1)
        x += v["shadows"] * 0.35 * wgt * wgt
    if v["highlights"] != 0:
        wgt = min(max(2 * x - 1, 0), 1)
        x += v["highlights"] * 0.35 * wgt * wgt
    x = min(max(x, 0), 1)
    if v["whites"] != 0:
        x += v["whites"] * 0.25 * x * x * (1 - 0.5 * x)
    if v["blacks"] != 0:
        x += v["blacks"] * 0.2 * (1 - x) ** 3
    if v["faded"] > 0:
        x = v["faded"] * 0.14 + x * (1 - v["faded"] * 0.24)
    return min(max(x, 0), 1)


def hue_direction(deg):
    hh = deg * math.pi / 180
    return np.array([2 / 3 * math.cos(hh), 2 / 3 * math.cos(hh - 2 * math.pi / 3),
                     2 / 3 * math.cos(hh - 4 * math.pi / 3)], f32)


def colour_stage(v, r, g, b):
    st, ht = v["shadowTint"], v["highlightTint"]
    if np.any(st != 0) or np.any(ht != 0):
        l = unit(luma(r, g, b))
        r = r + st[0] * (1 - l) ** 2 + ht[0] * l * l
        g = g + st[1] * (1 - l) ** 2 + ht[1] * l * l
        b = b + st[2] * (1 - l) ** 2 + ht[2] * l * l
    if not (v["hslRange"] > 0 and (v["hslHueShift"] or v["hslSaturation"] or v["hslLuminance"])):
        return r, g, b
    r, g, b = unit(r), unit(g), unit(b)
    mx = np.maximum(r, np.maximum(g, b))
    mn = np.minimum(r, np.minimum(g, b))
    c = mx - mn
    with np.errstate(divide="ignore", invalid="ignore"):
        s = np.where(mx > 1e-6, c / mx, 0)
        hr = 60 * np.fmod((g - b) / c + 6, 6)
        hg = 60 * ((b - r) / c + 2)
        hb = 60 * ((r - g) / c + 4)
    hue = np.where(c < 1e-6, 0, np.where(r == mx, hr, np.where(g == mx, hg, hb)))
    d = np.abs(hue - v["hslHue"])
    d = np.minimum(d, 360 - d)
    if v["hslSoftness"] > 0:
        soft = unit(1 - (d - v["hslRange"]) / v["hslSoftness"])
    else:
        soft = np.zeros_like(d)
    wgt = np.where(d <= v["hslRange"], 1, soft) * unit((s - 0.04) / 0.12)
    h2 = np.fmod(np.fmod(hue + v["hslHueShift"] * wgt, 360) + 360, 360)
    v2 = unit(mx * (1 + v["hslLuminance"] * 0.6 * wgt))
    s2 = unit(s * (1 + v["hslSaturation"] * wgt))
    c2 = s2 * v2
    hh = h2 / 60
    x = c2 * (1 - np.abs(np.fmod(hh, 2) - 1))
    m = v2 - c2
    sector = np.clip(np.floor(hh), 0, 5).astype(int)
    z = np.zeros_like(c2)
    rr = np.choose(sector, [c2, x, z, z, x, c2]) + m
    gg = np.choose(sector, [x, c2, c2, x, z, z]) + m
    bb = np.choose(sector, [z, z, x, c2, c2, x]) + m
    keep = wgt <= 0
    return np.where(keep, r, rr), np.where(keep, g, gg), np.where(keep, b, bb)


def vovarav(p):
    d = [0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 210, 0, 40, 0, 30, 0, 20, 0, 0, 0]
    p = list(p) + d[len(p):]
    v = dict(exposure=p[0], contrast=p[1] / 100, highlights=p[2] / 100, shadows=p[3] / 100,
             temperature=p[4] / 100, tint=p[5] / 100, saturation=p[6] / 100, vibrance=p[7] / 100,
             whites=p[8] / 100, blacks=p[9] / 100, faded=p[10] / 100, hslHue=p[15], hslRange=p[16],
             hslSoftness=p[17], hslHueShift=p[18], hslSaturation=p[19] / 100, hslLuminance=p[20] / 100)
    v["shadowTint"] = f32(p[12] / 100) * f32(0.3) * hue_direction(p[11]) if p[12] > 0 else np.zeros(3, f32)
    v["highlightTint"] = f32(p[14] / 100) * f32(0.3) * hue_direction(p[13]) if p[14] > 0 else np.zeros(3, f32)
    t, n = v["temperature"], v["tint"]
    v["gain"] = [1 + 0.25 * t + 0.05 * n, 1 - 0.2 * n, 1 - 0.25 * t + 0.05 * n]
    return v


def eval_curve(pts, x):
    n = len(pts)
    if n == 0:
        return x
    if x <= pts[0][0]:
        return pts[0][1]
    if x >= pts[-1][0]:
        return pts[-1][1]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    dl = [(ys[k + 1] - ys[k]) / max(xs[k + 1] - xs[k], 1e-6) for k in range(n - 1)]
    m = [0.0] * n
    m[0], m[-1] = dl[0], dl[-1]
    for k in range(1, n - 1):
        m[k] = 0 if dl[k - 1] * dl[k] <= 0 else (dl[k - 1] + dl[k]) / 2
    for k in range(n - 1):
        if abs(dl[k]) < 1e-9:
            m[k] = m[k + 1] = 0
            continue
        a, b = m[k] / dl[k], m[k + 1] / dl[k]
        if a * a + b * b > 9:
            t = 3 / math.sqrt(a * a + b * b)
            m[k], m[k + 1] = t * a * dl[k], t * b * dl[k]
    k = next(i for i in range(n - 1) if x <= xs[i + 1])
    hh = max(xs[k + 1] - xs[k], 1e-6)
    t = (x - xs[k]) / hh
    y = ((2 * t ** 3 - 3 * t ** 2 + 1) * ys[k] + (t ** 3 - 2 * t ** 2 + t) * hh * m[k]
         + (-2 * t ** 3 + 3 * t ** 2) * ys[k + 1] + (t ** 3 - t ** 2) * hh * m[k + 1])
    return min(max(y, 0), 1)


def read_cube(path):
    size, data, lo, hi = 0, [], [0, 0, 0], [1, 1, 1]
    for line in open(path).read().split("\n"):
        words = line.strip().split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "LUT_3D_SIZE":
            size = int(words[1])
        elif words[0] == "DOMAIN_MIN":
            lo = [float(x) for x in words[1:4]]
        elif words[0] == "DOMAIN_MAX":
            hi = [float(x) for x in words[1:4]]
        elif words[0][0] in "0123456789-.":
            data.append([float(x) for x in words[:3]])
    return size, np.array(data, np.float64).reshape(size, size, size, 3), lo, hi


def trilinear(lut, lo, hi, v):
    n = lut.shape[0]
    cells = []
    for c in range(3):
        t = np.clip((v[..., c] - lo[c]) / max(hi[c] - lo[c], 1e-6), 0, 1) * (n - 1)
        i0 = np.minimum(np.floor(t).astype(int), n - 2)
        cells.append((i0, t - i0))
    (ir, fr), (ig, fg), (ib, fb) = cells
    fr, fg, fb = fr[..., None], fg[..., None], fb[..., None]

    def at(dr, dg, db):  # lattice index order: blue, green, red
        return lut[ib + db, ig + dg, ir + dr]
    lerp = lambda a, b, f: a + (b - a) * f
    c0 = lerp(lerp(at(0, 0, 0), at(1, 0, 0), fr), lerp(at(0, 1, 0), at(1, 1, 0), fr), fg)
    c1 = lerp(lerp(at(0, 0, 1), at(1, 0, 1), fr), lerp(at(0, 1, 1), at(1, 1, 1), fr), fg)
    return lerp(c0, c1, fb)


R, G, B = straight[..., 0], straight[..., 1], straight[..., 2]
if rule == "blackAndWhite":
    y = luma(R, G, B)
    finish(np.stack([y, y, y], -1))
elif rule == "invert":
    m = f32(min(max(params[0] / 100, 0), 1))
    finish(straight + (f32(255) - f32(2) * straight) * m)
elif rule == "vignette":
    a = f32(params[0] / 100)
    mid = f32(min(max(params[1] / 100, 0.05), 1))
    inner = mid * f32(0.75)
    span = max(f32(1) - inner, f32(0.05))
    cx, cy = f32(w) * f32(0.5), f32(h) * f32(0.5)
    ys, xs = np.mgrid[0:h, 0:w].astype(f32)
    d = np.sqrt(((xs - cx) / cx) ** 2 + ((ys - cy) / cy) ** 2) / f32(1.4142)
    t = unit((d - inner) / span)
    f = f32(1) - t * t * a
    finish(straight * f[..., None])
elif rule == "brightnessContrast":
    b, c = params[0] / 100, params[1] / 100
    k = 1 + 2 * c if c >= 0 else 1 + c
    table = np.array([min(max(255 * (0.5 + (i / 255 + 0.5 * b - 0.5) * k), 0), 255) for i in range(256)], f32)
    finish(apply_luts([table] * 3))
elif rule == "dadaduzOzare":
    v = vovarav(params)
    tables = [np.array([255 * tone(i / 255 * 2 ** v["exposure"] * float(f32(v["gain"][c])), v)
                        for i in range(256)], f32) for c in range(3)]
    out = rnd(apply_luts(tables, v["saturation"], v["vibrance"]) * premul[..., None]).astype(f32)
    active = (np.any(v["shadowTint"] != 0) or np.any(v["highlightTint"] != 0) or
              (v["hslRange"] > 0 and (v["hslHueShift"] or v["hslSaturation"] or v["hslLuminance"])))
    if active:
        s = out * unpremul[..., None] / f32(255)
        r, g, b = colour_stage(v, s[..., 0], s[..., 1], s[..., 2])
        out = rnd(np.stack([unit(r), unit(g), unit(b)], -1) * f32(255) * premul[..., None])
    finish(out.astype(np.uint8), img[..., 3])
elif rule == "rgbCurves":
    curves = params  # [master, red, green, blue] as point lists
    tables = [np.array([255 * eval_curve(curves[0], eval_curve(curves[c], i / 255)) for i in range(256)], f32)
              for c in (1, 2, 3)]
    finish(apply_luts(tables))
elif rule == "colorWheels":
    o = []
    for wheel in range(3):
        hue, amount, level = params[3 * wheel: 3 * wheel + 3]
        o.append(level / 100 * 0.25 + amount / 100 * 0.25 * hue_direction(hue).astype(np.float64))
    s = straight / f32(255)
    l = unit(luma(s[..., 0], s[..., 1], s[..., 2]))[..., None]
    out = s + (1 - l) ** 2 * o[0] + 2 * l * (1 - l) * o[1] + l * l * o[2]
    finish(out * 255)
elif rule == "lut":
    size, lut, lo, hi = read_cube(params["file"])
    k = min(max(params["intensity"] / 100, 0), 1)
    looked = trilinear(lut, lo, hi, straight.astype(np.float64) / 255)
    finish(straight + (255 * looked - straight) * k)
elif rule == "chromaKey":
    kc = colour_bytes(params[0]) / f32(255)
    key = 1 if kc[1] >= kc[0] and kc[1] >= kc[2] else 2 if kc[2] >= kc[0] else 0
    cbf = lambda r, g, b: f32(-0.1146) * r - f32(0.3854) * g + f32(0.5) * b
    crf = lambda r, g, b: f32(0.5) * r - f32(0.4542) * g - f32(0.0458) * b
    tol = f32(params[1] / 100) * f32(0.6)
    soft = max(f32(params[2] / 100) * f32(0.6), f32(0.001))
    spill = f32(params[3] / 100)
    a = alpha / f32(255)
    with np.errstate(divide="ignore", invalid="ignore"):
        c = rgb / f32(255) / a[..., None]
    dist = np.sqrt((cbf(c[..., 0], c[..., 1], c[..., 2]) - cbf(*kc)) ** 2 + (crf(c[..., 0], c[..., 1], c[..., 2]) - crf(*kc)) ** 2)
    t = unit((dist - tol) / soft)
    m = np.maximum(c[..., (key + 1) % 3], c[..., (key + 2) % 3])
    kv = c[..., key]
    c[..., key] = np.where(kv > m, kv + (m - kv) * spill, kv)
    na = a * t * t * (3 - 2 * t)
    finish(rnd(na[..., None] * c * 255), rnd(na * 255))
elif rule == "posterize":
    n = min(max(int(math.floor(params[0] + 0.5)), 2), 32)
    q = f32(n - 1)
    x = straight / f32(255) * q
    finish(np.floor(x + f32(0.5)) / q * f32(255))
elif rule == "tint":
    black, white = colour_bytes(params[0]), colour_bytes(params[1])
    k = f32(min(max(params[2] / 100, 0), 1))
    l = (luma(R, G, B) / f32(255))[..., None]
    target = black + (white - black) * l
    finish(straight + (target - straight) * k)
else:
    sys.exit("unknown rule " + rule)
