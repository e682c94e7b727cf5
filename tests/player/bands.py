#!/usr/bin/env python3
"""Pictures of diagonal bands for the player's real-window tests.

    bands.py fli NAME FRAMES SPEED   an animation of FRAMES pictures and its ring frame
    bands.py gif NAME                one picture, without any extension block

Eight colours whose components are 0 or 63, so that every way of widening
6-bit values gives the same 8-bit ones; picture k is shifted k bands on.
"""
import struct
import sys

COLOURS = b''.join(bytes([63 * (c & 1), 63 * (c >> 1 & 1), 63 * (c >> 2 & 1)]) for c in range(8))


def picture(k):
    return bytes(((x // 20 + y // 20 + k) % 8) for y in range(200) for x in range(320))


def chunk(kind, data):
    return struct.pack('<IH', 6 + len(data), kind) + data


def frame(chunks):
    body = b''.join(chunks)
    return struct.pack('<IHH8x', 16 + len(body), 0xF1FA, len(chunks)) + body


def fli(name, count, speed):
    frames = [frame([chunk(11, bytes([1, 0, 0, 8]) + COLOURS), chunk(16, picture(0))])]
    frames += [frame([chunk(16, picture(k))]) for k in range(1, count)]
    frames += [frame([chunk(16, picture(0))])]
    body = b''.join(frames)
    header = struct.pack('<IHHHHHHH', 128 + len(body), 0xAF11, count, 320, 200, 8, 3, speed)
    open(name, 'wb').write(header.ljust(128, b'\0') + body)


# The LZW data is every pixel as a literal code of 9 bits, with a clear code
# before the table would need a tenth bit.
def gif(name):
    codes, since_clear = [], 0
    for p in picture(3):
        if since_clear % 250 == 0:
            codes.append(256)
            since_clear = 0
        codes.append(p)
        since_clear += 1
    codes.append(257)
    bits = nbits = 0
    data = bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += 9
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    blocks = b''.join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    palette = bytes(4 * v for v in COLOURS).ljust(768, b'\0')
    open(name, 'wb').write(b'GIF87a' + struct.pack('<HHBBB', 320, 200, 0xF7, 0, 0) + palette + b',' +
                           struct.pack('<HHHHB', 0, 0, 320, 200, 0) + b'\x08' + blocks + b'\x00;')


if __name__ == '__main__':
    if sys.argv[1] == 'fli':
        fli(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        gif(sys.argv[2])
