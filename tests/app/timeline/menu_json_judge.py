#!/usr/bin/python3
# Compares a menu dumped as JSON with its golden file (transcribed from the menu tables): the
# same items in the same order, each with the same label, shortcut, enabled and ticked state,
# separator and sub-menu. Prints the differing lines and exits 1 when they differ.
#   menu_json_judge.py GOLDEN OURS
import difflib
import json
import sys


def normal(items):
    out = []
    for i in items:
        if i.get('separator'):
            out.append({'separator': True})
            continue
        out.append({'label': i['label'], 'shortcut': i.get('shortcut', ''), 'enabled': i.get('enabled', True),
                    'ticked': i.get('ticked', False), 'subMenu': normal(i['subMenu']) if 'subMenu' in i else None})
    return out


def main():
    golden, ours = (normal(json.load(open(p, encoding='utf-8'))) for p in sys.argv[1:3])
    if golden == ours:
        return 0
    a = json.dumps(golden, indent=1, ensure_ascii=False).splitlines()
    b = json.dumps(ours, indent=1, ensure_ascii=False).splitlines()
    print('\n'.join(difflib.unified_diff(a, b, 'golden', 'ours', lineterm='')))
    return 1


sys.exit(main())
