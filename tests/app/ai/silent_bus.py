#!/usr/bin/python3
"""A session bus that never answers: accepts connections on the Unix socket given and holds
them open without a byte in reply. Prints "ready" once listening."""
import socket, sys, time

server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(16)
print('ready', flush=True)
held = []
while True:
    connection, _ = server.accept()
    held.append(connection)
