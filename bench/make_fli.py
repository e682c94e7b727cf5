#!/usr/bin/env python3
"""Writes a 320x200 FLI animation whose frames use every chunk type: whole
pictures copied and run-length coded, line deltas, word runs, byte deltas,
colour changes and black. The last frame brings back the first picture.
    bench/make_fli.py OUT.FLI [frames]   (frames counts the ring frame too)
"""
import random
import struct
import sys

W, H = 320, 200


def chunk(kind, data):
    return struct.pack('<IH', 6 + len(data), kind) + data


def frame(chunks):
    body = b''.join(chunks)
    return struct.pack('<IHH8x', 16 + len(body), 0xF1FA, len(chunks)) + body


def picture(k):
    # Stretches of 4 + k pixels, and every ninth line noise, so that runs
    # and copies both occur.
    rng = random.Random(k)
    rows = []
    for y in range(H):
        if y % 9 == 0:
            rows.append(bytes(rng.randrange(256) for _ in range(W)))
        else:
            rows.append(bytes(((x // (4 + k)) * 7 + (y // 3) * 11 + k * 31) & 255 for x in range(W)))
    return b''.join(rows)


def byte_run(pic):
    out = bytearray()
    for y in range(H):
        line = pic[y * W:(y + 1) * W]
        packets, count, x = bytearray(), 0, 0
        while x < W:
            r = 1
            while x + r < W and r < 127 and line[x + r] == line[x]:
                r += 1
            if r >= 3:
                packets += bytes([r, line[x]])
            else:
                def run_starts(i):
                    return i + 2 < W and line[i] == line[i + 1] == line[i + 2]
                r = 0
                while x + r < W and r < 127 and not run_starts(x + r):
                    r += 1
                packets += bytes([256 - r]) + line[x:x + r]
            x += r
            count += 1
        out += bytes([count]) + packets
    return chunk(15, bytes(out))


def line_delta(old, new):
    changed = [y for y in range(H) if old[y * W:(y + 1) * W] != new[y * W:(y + 1) * W]]
    if not changed:
        return chunk(12, struct.pack('<HH', 0, 0))
    first, last = changed[0], changed[-1]
    out = bytearray(struct.pack('<HH', first, last - first + 1))
    for y in range(first, last + 1):
        a, b = old[y * W:(y + 1) * W], new[y * W:(y + 1) * W]
        packets, count, x = bytearray(), 0, 0
        while True:
            nxt = x
            while nxt < W and a[nxt] == b[nxt]:
                nxt += 1
            if nxt == W:
                break
            n = 0
            while nxt + n < W and n < 127 and a[nxt + n] != b[nxt + n]:
                n += 1
            packets += bytes([nxt - x, n]) + b[nxt:nxt + n]
            count += 1
            x = nxt + n
        out += bytes([count]) + packets
    return chunk(12, bytes(out))


def word_run(seed):
    out = bytearray(struct.pack('<H', 800))
    for i in range(400):
        out += struct.pack('<hH', 40, (seed * 257 + i) & 0xFFFF)
        out += struct.pack('<h', -40) + bytes((seed + i + k) & 255 for k in range(80))
    return chunk(1, bytes(out))


def byte_delta(seed):
    out = bytearray(struct.pack('<HH', seed % 50, 290))
    for i in range(290):
        if i % 2:
            out += bytes([200, 256 - 20, (seed + i) & 255])
        else:
            out += bytes([200, 20]) + bytes((seed * 3 + i + k) & 255 for k in range(20))
    return chunk(10, bytes(out))


def colour(seed):
    data = bytearray(struct.pack('<H', 3))
    for skip in (10, 20, 30):
        data += bytes([skip, 20]) + bytes((seed + i) % 64 for i in range(60))
    return chunk(11, bytes(data))


def full_palette():
    return chunk(11, struct.pack('<HBB', 1, 0, 0) + bytes((i * 5 + i // 3) % 64 for i in range(768)))


def main():
    out = sys.argv[1]
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    pics = [picture(k) for k in range(4)]
    runs = [byte_run(p) for p in pics]
    # A line delta changes the middle lines to those of the next picture;
    # whole, it would not fit in a frame.
    def middle(a, b):
        return pics[a][:40 * W] + pics[b][40 * W:160 * W] + pics[a][160 * W:]
    deltas = {a: line_delta(pics[a], middle(a, (a + 1) % 4)) for a in range(4)}
    frames = [frame([full_palette(), chunk(16, pics[0])])]
    shown = 0  # the picture the deltas are taken from; they need not match what is shown
    for i in range(1, total - 1):
        kind = i % 7
        if kind == 0:
            shown = (shown + 1) % 4
            frames.append(frame([runs[shown]]))
        elif kind == 1:
            frames.append(frame([deltas[shown]]))
        elif kind == 2:
            frames.append(frame([word_run(i)]))
        elif kind == 3:
            frames.append(frame([byte_delta(i)]))
        elif kind == 4:
            frames.append(frame([colour(i)]))
        elif kind == 5:
            frames.append(frame([chunk(13, b''), runs[shown]]))
        else:
            shown = (shown + 2) % 4
            frames.append(frame([chunk(16, pics[shown])]))
    frames.append(frame([full_palette(), chunk(16, pics[0])]))
    body = b''.join(frames)
    header = struct.pack('<IHHHHHHH', 128 + len(body), 0xAF11, len(frames) - 1, W, H, 8, 3, 3) + bytes(110)
    with open(out, 'wb') as f:
        f.write(header + body)


if __name__ == '__main__':
    main()
