#!/usr/bin/python3
"""Checks schemas reduced for Gemini's function declarations against the subset it takes.

usage: check_gemini_schema.py < PAIRS   (a JSON list of [name, original schema, reduced schema])
Prints one line per problem, nothing when every schema passes.
"""
import json, sys

KEYS = {'type', 'description', 'properties', 'required', 'items', 'enum', 'minimum', 'maximum'}
TYPES = {'string', 'number', 'integer', 'boolean', 'array', 'object'}


def problems(where, original, reduced):
    found = []
    if not isinstance(reduced, dict):
        return [where + ': not an object']
    extra = set(reduced) - KEYS
    if extra:
        found.append('%s: keys %s' % (where, sorted(extra)))
    kind = reduced.get('type')
    if not isinstance(kind, str) or kind not in TYPES:
        found.append('%s: type %r' % (where, kind))
    if isinstance(original, dict) and 'description' in original and reduced.get('description') != original['description']:
        found.append(where + ': description lost')
    if 'enum' in reduced and (kind != 'string' or not all(isinstance(v, str) for v in reduced['enum'])):
        found.append(where + ': enum on ' + str(kind))
    if kind == 'object':
        wanted = list((original or {}).get('properties', {}))
        got = reduced.get('properties', {})
        if list(got) != wanted:
            found.append('%s: properties %s, not %s' % (where, list(got), wanted))
        for name in reduced.get('required', []):
            if name not in got:
                found.append('%s: required %s is no property' % (where, name))
        for name in got:
            found += problems(where + '.' + name, original['properties'][name], got[name])
    if kind == 'array':
        if 'items' not in reduced:
            found.append(where + ': array without items')
        else:
            found += problems(where + '[]', (original or {}).get('items'), reduced['items'])
    return found


for name, original, reduced in json.load(sys.stdin, object_pairs_hook=dict):
    for line in problems(name, original, reduced):
        print(line)
