# GPOS pair adjustments of every "kern" feature (whatever script refers to it), then the kern
# table, for all pairs of the glyphs given on the command line, as fontTools reads the tables:
# the first pair subtable that covers the left glyph answers; its first value record's
# XAdvance is the kerning. Prints JSON: {"pairs": [[left, right, value], ...], "gpos": bool}.
import json
import sys

from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
glyphs = [int(g) for g in sys.argv[2].split(",")]
order = font.getGlyphOrder()
names = [order[g] for g in glyphs]

subtables = []
if "GPOS" in font:
    table = font["GPOS"].table
    indices = sorted({i for rec in table.FeatureList.FeatureRecord if rec.FeatureTag == "kern"
                      for i in rec.Feature.LookupListIndex})
    for i in indices:
        lookup = table.LookupList.Lookup[i]
        for sub in lookup.SubTable:
            if lookup.LookupType == 9:
                if sub.ExtensionLookupType != 2:
                    continue
                sub = sub.ExtSubTable
            elif lookup.LookupType != 2:
                continue
            subtables.append(sub)

kern = {}
if "kern" in font and font["kern"].version == 0:
    for sub in font["kern"].kernTables:
        if sub.format == 0 and sub.coverage & 1:
            kern.update(sub.kernTable)


covered = [{name: i for i, name in enumerate(sub.Coverage.glyphs)} for sub in subtables]
pair_sets = {}


def gpos_pair(k, left, right):
    sub = subtables[k]
    index = covered[k].get(left)
    if index is None:
        return None
    if not (sub.ValueFormat1 & 4):
        return 0
    if sub.Format == 1:
        if (k, index) not in pair_sets:
            pair_sets[k, index] = {r.SecondGlyph: getattr(r.Value1, "XAdvance", 0) or 0
                                   for r in reversed(sub.PairSet[index].PairValueRecord)}
        return pair_sets[k, index].get(right)
    if sub.Format == 2:
        c1 = sub.ClassDef1.classDefs.get(left, 0)
        c2 = sub.ClassDef2.classDefs.get(right, 0)
        if c1 >= sub.Class1Count or c2 >= sub.Class2Count:
            return None
        return getattr(sub.Class1Record[c1].Class2Record[c2].Value1, "XAdvance", 0) or 0
    return None


pairs = []
for left, ln in zip(glyphs, names):
    for right, rn in zip(glyphs, names):
        value = None
        for k in range(len(subtables)):
            value = gpos_pair(k, ln, rn)
            if value is not None:
                break
        if value is None:
            value = kern.get((ln, rn), 0)
        pairs.append([left, right, value])
sys.stdout.write(json.dumps({"pairs": pairs, "gpos": bool(subtables)}, separators=(",", ":")))
