#!/usr/bin/python3
"""Holds many connections to the server the way a cheap attack would, and tries a new client
against it; prints one line per finding.

    slow_clients.py PORT idle COUNT      COUNT keep-alive connections served once each, then
                                         silent; then a new client. Prints "new STATUS-LINE"
                                         and "closed N" (how many silent ones the server ended).
    slow_clients.py PORT trickle COUNT   COUNT bodies sent at 600 B/s; a new client while they
                                         run (a second after they began, which gives the server
                                         time to read their heads) and one once the server has
                                         ended them (tried until it is served). Prints "during
                                         STATUS-LINE", "ended N SECONDS" (the 408s and the
                                         longest time) and "after STATUS-LINE".
    slow_clients.py PORT budget SIZE     one body of SIZE bytes half sent, a second one of the
                                         same size, then the rest of the first; then a third.
                                         Prints "second", "first" and "third" STATUS-LINEs.
"""
import select, socket, sys, time

port, mode, count = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])

def connect():
    s = socket.create_connection(('127.0.0.1', port))
    s.settimeout(60)
    return s

def status_line(s):
    data = b''
    try:
        while b'\r\n' not in data:
            chunk = s.recv(4096)
            if not chunk: break
            data += chunk
    except (socket.timeout, ConnectionResetError):
        pass
    return data.split(b'\r\n')[0].decode('latin-1') or '-'

def answer_head(s):
    data = b''
    while b'\r\n\r\n' not in data:
        data += s.recv(4096)

def new_client():
    s = connect()
    s.sendall(b'GET /echo HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n')
    line = status_line(s)
    s.close()
    return line

if mode == 'idle':
    held = []
    for _ in range(count):
        s = connect()
        s.sendall(b'GET /echo HTTP/1.1\r\nHost: h\r\n\r\n')
        answer_head(s)
        held.append(s)
        time.sleep(0.01)  # so that their idle times are ordered
    print('new', new_client())
    # An evicted connection ends at its next poll slice: wait for the first to end, then count.
    deadline = time.monotonic() + 60
    while not select.select(held, [], [], 0.05)[0] and time.monotonic() < deadline:
        pass
    closed = 0
    for s in held:
        if select.select([s], [], [], 0)[0] and s.recv(1) == b'':
            closed += 1
    print('closed', closed)
elif mode == 'trickle':
    start = time.monotonic()
    live = {}
    for _ in range(count):
        s = connect()
        s.sendall(b'POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 1000000\r\n\r\n')
        live[s] = b''
    tried, ended, longest = False, 0, 0.0
    while live and time.monotonic() - start < 60:  # a guard only
        for s in list(live):
            if select.select([s], [], [], 0)[0]:
                try:
                    chunk = s.recv(4096)
                except ConnectionResetError:
                    chunk = b''
                live[s] += chunk
                if not chunk:
                    ended += live[s].startswith(b'HTTP/1.1 408 ')
                    longest = max(longest, time.monotonic() - start)
                    del live[s]
                    s.close()
                continue
            try:
                s.sendall(b'b' * 60)
            except (BrokenPipeError, ConnectionResetError):
                pass
        if not tried and time.monotonic() - start > 1.0:
            print('during', new_client())
            tried = True
        time.sleep(0.1)
    print('ended', ended, '%.1f' % longest)
    # The slots come free as the server finishes closing them.
    deadline, after = time.monotonic() + 60, ''
    while not after.startswith('HTTP/1.1 200') and time.monotonic() < deadline:
        after = new_client()
        if not after.startswith('HTTP/1.1 200'):
            time.sleep(0.05)
    print('after', after)
elif mode == 'budget':
    head = b'POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: %d\r\n\r\n' % count
    first = connect()
    first.sendall(head + b'a' * (count // 2))
    time.sleep(0.3)
    second = connect()
    second.sendall(head)
    print('second', status_line(second))
    first.sendall(b'a' * (count - count // 2))
    print('first', status_line(first))
    first.close()
    time.sleep(0.3)
    third = connect()
    third.sendall(head + b'c' * count)
    print('third', status_line(third))
