#!/usr/bin/python3
"""A replica of the caption cutter, the oracle of its test.

Reads a JSON list of cases {"characters", "starts", "ends", "max"} from standard input and
prints a JSON list with each case's segments as [start, end, text].
"""
import json, sys

ENDS = ('.', '!', '?', '\u2026')


def points(text):
    return sum(1 for b in text.encode() if b & 0xC0 != 0x80)


def cut(chars, starts, ends, limit):
    out = []
    n = min(len(chars), len(starts), len(ends))
    cur = {}

    def reset():
        cur.update(started=False, start=0.0, end=0.0, text='', count=0, space=0, space_end=0.0)

    def close():
        text = cur['text'].rstrip(' \n')
        if text:
            out.append([cur['start'], cur['end'], text])
        reset()

    reset()
    for i in range(n):
        c = chars[i]
        if not cur['started']:
            if c in (' ', '\n'):
                continue
            cur['started'] = True
            cur['start'] = starts[i]
        if c == '\n':
            close()
            continue
        cur['text'] += c
        cur['end'] = ends[i]
        cur['count'] += 1
        if c == ' ':
            cur['space'] = len(cur['text'].encode()) - 1
            cur['space_end'] = ends[i]
        if c in ENDS and (i == n - 1 or chars[i + 1] in (' ', '\n')):
            close()
            continue
        if cur['count'] >= limit and cur['space'] > 0:
            raw = cur['text'].encode()
            rest = raw[cur['space'] + 1:].decode()
            out.append([cur['start'], cur['space_end'], raw[:cur['space']].decode()])
            cur.update(start=cur['space_end'], end=ends[i], text=rest, count=points(rest), space=0)
    close()
    return out


cases = json.load(sys.stdin)
print(json.dumps([cut(c['characters'], c['starts'], c['ends'], c['max']) for c in cases]))
