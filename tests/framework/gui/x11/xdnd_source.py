#!/usr/bin/python3
# An XDND version 5 drag source of its own (python3-xlib): it offers the given types over a
# target window, hands over the bytes of a file as text/uri-list (unless silent), moves twice,
# then drops or leaves, and prints what the target answered as JSON.
#   xdnd_source.py TARGET_ID ROOT_X ROOT_Y drop|leave|silent TYPES LIST_FILE
import json
import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event


def main():
    target_id, x, y, mode, types_arg, list_file = sys.argv[1:7]
    x, y = int(x), int(y)
    d = display.Display()
    root = d.screen().root
    src = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOnly, X.CopyFromParent,
                             event_mask=X.PropertyChangeMask)
    target = d.create_resource_object('window', int(target_id, 0))
    atom = d.intern_atom
    types = [atom(t) for t in types_arg.split(',')]
    data = open(list_file, 'rb').read()
    selection = atom('XdndSelection')
    src.set_selection_owner(selection, X.CurrentTime)
    if len(types) > 3:
        src.change_property(atom('XdndTypeList'), Xatom.ATOM, 32, types)

    def send(name, values):
        values = (values + [0] * 5)[:5]
        target.send_event(event.ClientMessage(window=target, client_type=atom(name), data=(32, values)))
        d.flush()

    padded = (types + [0, 0, 0])[:3]
    send('XdndEnter', [src.id, (5 << 24) | (1 if len(types) > 3 else 0)] + padded)
    positions = [(x, y), (x + 10, y + 5)]
    send('XdndPosition', [src.id, 0, (positions[0][0] << 16) | positions[0][1], X.CurrentTime,
                          atom('XdndActionCopy')])
    started = time.monotonic()
    report = {'statuses': [], 'finished': None, 'requests': 0}
    deadline = started + 60  # a guard only: the target answers when it answers
    while time.monotonic() < deadline and report['finished'] is None:
        if d.pending_events() == 0:
            time.sleep(0.005)
            continue
        e = d.next_event()
        if e.type == X.SelectionRequest:
            report['requests'] += 1
            if mode == 'silent':
                continue
            # In pieces a request can carry; a large list grows by appending.
            piece = 60000
            e.requestor.change_property(e.property, e.target, 8, data[:piece])
            for start in range(piece, len(data), piece):
                e.requestor.change_property(e.property, e.target, 8, data[start:start + piece], X.PropModeAppend)
            e.requestor.send_event(event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                                         target=e.target, property=e.property))
            d.flush()
        elif e.type == X.ClientMessage and e.client_type == atom('XdndStatus'):
            values = e.data[1]
            report['statuses'].append({'accept': values[1] & 1,
                                       'action': d.get_atom_name(values[4]) if values[4] else None,
                                       'after': round(time.monotonic() - started, 3)})
            if len(report['statuses']) == 1:
                px, py = positions[1]
                send('XdndPosition', [src.id, 0, (px << 16) | py, X.CurrentTime, atom('XdndActionCopy')])
            elif len(report['statuses']) == 2:
                if mode == 'leave':
                    send('XdndLeave', [src.id])
                    report['finished'] = 'left'
                else:
                    send('XdndDrop', [src.id, 0, X.CurrentTime])
        elif e.type == X.ClientMessage and e.client_type == atom('XdndFinished'):
            values = e.data[1]
            report['finished'] = {'accepted': values[1] & 1,
                                  'action': d.get_atom_name(values[2]) if values[2] else None}
    # A round trip before leaving: the server closes a client that hung up without reading its
    # last requests, and the leave would be lost with them.
    d.sync()
    print(json.dumps(report))


main()
