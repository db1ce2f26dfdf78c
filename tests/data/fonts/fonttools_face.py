# What fontTools reads from one face, as JSON on standard output, for the face parser tests:
# names chosen by rank (Windows US English 3, other Windows and Unicode 2, Macintosh Roman 1,
# the first record of the highest rank winning), metrics, the chosen character map in full,
# and every glyph's advance and left side bearing.
import json
import sys

from fontTools.ttLib import TTFont

path, index = sys.argv[1], int(sys.argv[2])
font = TTFont(path, fontNumber=index, lazy=False)


def rank(record):
    if record.platformID == 3:
        return 3 if record.langID == 0x0409 else 2
    if record.platformID == 0:
        return 2
    if record.platformID == 1 and record.platEncID == 0:
        return 1
    return 0


def text(record):
    if record.platformID == 1:
        return "".join(chr(b & 0x7F) for b in record.string)
    return record.string.decode("utf_16_be", errors="surrogatepass")


kept = {}
for record in font["name"].names if "name" in font else []:
    if record.nameID not in (1, 2, 16, 17):
        continue
    r = rank(record)
    value = text(record)
    if r > 0 and value and r > kept.get(record.nameID, ("", 0))[1]:
        kept[record.nameID] = (value, r)
family = kept.get(16, kept.get(1, ("", 0)))[0]
style = kept.get(17, kept.get(2, ("", 0)))[0] or "Regular"

hhea = font["hhea"]
ascender, descender, line_gap = hhea.ascent, hhea.descent, hhea.lineGap
weight, italic = 400, False
if "OS/2" in font and font.reader.tables["OS/2"].length >= 78:
    os2 = font["OS/2"]
    weight = os2.usWeightClass
    italic = bool(os2.fsSelection & 1)
    if os2.fsSelection & 0x80:
        ascender, descender, line_gap = os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap
if descender > 0:
    descender = -descender
monospaced = "post" in font and font["post"].isFixedPitch != 0


def cmap_rank(sub):
    p, e, f = sub.platformID, sub.platEncID, sub.format
    if p == 0 or (p == 3 and e in (1, 10)):
        return {12: 4, 13: 4, 4: 3, 0: 2, 6: 2, 10: 2}.get(f, -1)
    if p == 3 and e == 0:
        return 1
    if p == 1 and f == 0:
        return 0
    return -1


best, best_rank = None, -1
for sub in font["cmap"].tables:
    r = cmap_rank(sub)
    if r > best_rank:
        best, best_rank = sub, r
order = font.getGlyphOrder()
ids = {name: i for i, name in enumerate(order)}
cmap = sorted((cp, ids[name]) for cp, name in best.cmap.items()) if best else []

hmtx = font["hmtx"].metrics
sys.stdout.write(json.dumps({
    "family": family,
    "style": style,
    "unitsPerEm": max(font["head"].unitsPerEm, 16),
    "ascender": ascender,
    "descender": descender,
    "lineGap": line_gap,
    "weight": weight,
    "italic": italic,
    "monospaced": monospaced,
    "numGlyphs": font["maxp"].numGlyphs,
    "cff": "CFF " in font,
    "cmap": cmap,
    "advances": [hmtx[name][0] for name in order],
    "bearings": [hmtx[name][1] for name in order],
}, separators=(",", ":")))
