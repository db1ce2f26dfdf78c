# The autosave name's hash: 64-bit FNV-1a of stdin's bytes from the start value 0x14650fb0739d0383.
import sys
h = 0x14650FB0739D0383
for byte in sys.stdin.buffer.read():
    h = ((h ^ byte) * 0x100000001B3) % 2**64
print(f"{h:016x}")
