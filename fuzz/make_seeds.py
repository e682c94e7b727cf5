#!/usr/bin/env python3
"""Writes the hand-made seed files of fuzz/corpus: a few small files per
reader that reach each of its paths. The test fixtures in samples/ are added
to the seeds by fuzz/run.sh. Run again only to change the seeds."""
import io
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))


def put(kind, name, data):
    path = os.path.join(here, "corpus", kind, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


# ---- TGA: 320 x 200, 24 bits, uncompressed; every row order, cut files.
def tga_header(descriptor=0x20, id_len=0, kind=2, width=320, height=200, depth=24):
    return bytes([id_len, 0, kind] + [0] * 9) + struct.pack("<HHBB", width, height, depth, descriptor)


pixels = bytes((i * 7) & 0xFF for i in range(320 * 3)) * 200
put("tga", "bottom_up_right_to_left.tga", tga_header(0x10) + pixels)
put("tga", "with_id.tga", tga_header(0x20, 5) + b"hello" + pixels)
put("tga", "header_only.tga", tga_header())
put("tga", "cut_in_id.tga", tga_header(0x20, 200) + b"x" * 20)
put("tga", "colour_mapped.tga", tga_header(0x20, 0, 1) + b"\0" * 64)
put("tga", "wrong_size.tga", tga_header(0x20, 0, 2, 16, 16) + b"\0" * 768)

# ---- Matrix files: start, end, total, columns, rows, then the points.
def matrix(start=1, end=25, total=25, cols=2, rows=2, fill=None, extra=""):
    nums = [start, end, total, cols, rows]
    for m in (1, 2):
        for c in range(1, 33):
            for r in range(1, 33):
                x = (c - 1) * 319 // max(cols - 1, 1) + (320 if m == 2 else 0) if c <= cols else 0
                y = (r - 1) * 199 // max(rows - 1, 1) if r <= rows else 0
                nums += [x if fill is None else fill, y if fill is None else fill]
    return " ".join(str(n) for n in nums) + extra


put("matrix", "two_by_two.mtx", matrix())
put("matrix", "four_by_three.mtx", matrix(2, 9, 10, 4, 3))
put("matrix", "frames_out_of_order.mtx", matrix(9, 2, 10))
put("matrix", "too_many_columns.mtx", matrix(cols=33))
put("matrix", "a_word.mtx", matrix().replace(" 319 ", " abc ", 1))
put("matrix", "cut_short.mtx", matrix()[:300])
put("matrix", "negative.mtx", matrix(fill=-5))
put("matrix", "trailing_text.mtx", matrix(extra="\n  \n1 2 3"))


# ---- FLI: the header, frames of chunks.
def chunk(kind, data):
    return struct.pack("<IH", 6 + len(data), kind) + data


def frame(*chunks):
    body = b"".join(chunks)
    return struct.pack("<IHH", 16 + len(body), 0xF1FA, len(chunks)) + b"\0" * 8 + body


def fli(frames, speed=5):
    body = b"".join(frames)
    head = struct.pack("<IHHHHHHI", 128 + len(body), 0xAF11, len(frames) - 1, 320, 200, 8, 0, speed)
    return head + b"\0" * (128 - len(head)) + body


colours = chunk(11, struct.pack("<H", 2) + bytes([0, 4]) + bytes(range(12)) + bytes([10, 0]) + bytes(768))
brun = chunk(15, b"".join(bytes([3, 0x7F]) + bytes(range(127)) + bytes([0xF0, 9, 0x70, 1]) for _ in range(200)))
lc = chunk(12, struct.pack("<HH", 10, 3) + bytes([2, 5, 3, 1, 2, 3, 0, 0xFE, 7]) + bytes([1, 0, 2, 8, 9]) + bytes([0]))
black = chunk(13, b"")
copy = chunk(16, bytes(i & 0xFF for i in range(64000)))
word_run = chunk(1, b"".join(bytes([2, 1]) + b"ab" + bytes([0xFF]) + b"cd" for _ in range(4)))
byte_delta = chunk(10, bytes([5, 3]) + b"xyz" + bytes([0x80, 2]) + b"q")
unknown = chunk(7, b"flc words")
put("fli", "every_chunk.fli", fli([frame(colours, brun), frame(lc, black), frame(copy), frame(word_run, byte_delta, unknown),
                                  frame(colours, brun)]))
put("fli", "small.fli", fli([frame(colours, black), frame(lc), frame(black)]))
put("fli", "frame_too_long.fli", fli([frame(colours)])[:128] + struct.pack("<IHH", 70000, 0xF1FA, 1) + b"\0" * 8)
put("fli", "chunk_past_frame.fli", fli([frame(struct.pack("<IH", 500, 12) + b"\0" * 10)]))
put("fli", "bad_frame_magic.fli", fli([frame()])[:128] + struct.pack("<IHH", 16, 0x1234, 0) + b"\0" * 8)
put("fli", "one_frame.bin", frame(colours, lc, black, word_run, byte_delta, unknown))


# ---- GIF: made with Pillow when it is there, and by hand.
def lzw_pixels_uncompressed(indices, code_size):
    # A clear code before every code, so every code has code_size + 1 bits.
    bits, nbits, out = 0, 0, bytearray()
    width = code_size + 1
    clear, end = 1 << code_size, (1 << code_size) + 1
    codes = []
    for i in indices:
        codes += [clear, i]
    codes.append(end)
    for c in codes:
        bits |= c << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + out[i:i + 255] for i in range(0, len(out), 255))
    return bytes([code_size]) + blocks + b"\0"


def gif(width, height, indices, interlace=False, local=False, extensions=b""):
    palette = bytes(i * 60 % 256 for i in range(12))
    screen = struct.pack("<6sHHBBB", b"GIF89a", 320, 200, 0x81, 0, 0) + palette
    flags = (0x40 if interlace else 0) | (0x81 if local else 0)
    image = b"," + struct.pack("<HHHHB", 0, 0, width, height, flags) + (palette if local else b"")
    return screen + extensions + image + lzw_pixels_uncompressed(indices, 2) + b";"


gce = b"!\xF9\x04\x05\x0A\x00\x03\x00"
comment = b"!\xFE\x05hello\x00"
netscape = b"!\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
put("gif", "tiny.gif", gif(8, 4, [i % 4 for i in range(32)]))
put("gif", "interlaced.gif", gif(4, 9, [i % 3 for i in range(36)], interlace=True))
put("gif", "extensions_local_table.gif", gif(6, 2, [1] * 12, local=True, extensions=gce + comment + netscape))
put("gif", "wider_than_screen.gif", gif(330, 1, [2] * 330))
put("gif", "cut.gif", gif(8, 4, [3] * 32)[:40])
try:
    from PIL import Image
    img = Image.new("P", (320, 200))
    img.putpalette([v for i in range(16) for v in (i * 16, 255 - i * 16, i * 8)])
    img.putdata([((x // 20) + (y // 25)) % 16 for y in range(200) for x in range(320)])
    for name, opts in (("pillow.gif", {}), ("pillow_interlaced.gif", {"interlace": True, "comment": b"made"})):
        out = io.BytesIO()
        img.save(out, "GIF", **opts)
        put("gif", name, out.getvalue())
except ImportError:
    print("Pillow missing: its GIF seeds were not made", file=sys.stderr)

# ---- Scripts: every statement, option and transition.
put("script", "all_words.txt", "; a comment\nA.FLI -S 3 -P 2 -L 4 -T FADEIN FADEOUT\nB.GIF -P 1 -T CUT\n"
    "C.TGA\nLOOP 2\nEXITTOPLAYER\nEXITTODOS\n")
put("script", "link.txt", "A.FLI\nLINK L.TXT\n")
put("script", "link_self.txt", "B.GIF -T FADEIN\nLINK S.TXT\n")
put("script", "loop_forever.txt", "A.FLI -L 2\nLOOP 999\n")
put("script", "empty_loop.txt", "LOOP 999\n")
put("script", "errors.txt", "-S\nMISSING.FLI\n-T FADEIN FADEIN\nA.FLI -L x\n")
put("script", "ctrl_z.txt", "A.FLI\r\n\x1aB.GIF\r\n")
put("script", "long_word.txt", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.FLI\n")

# ---- Photos: small PNGs of every colour type and depth, JPEGs of every kind
# the import takes, and one with an EXIF orientation.
try:
    from PIL import Image

    rgb = Image.new("RGB", (24, 16))
    rgb.putdata([(x * 10, y * 15, (x + y) * 6) for y in range(16) for x in range(24)])
    for name, img, opts in (
        ("rgb.png", rgb, {}),
        ("grey.png", rgb.convert("L"), {}),
        ("palette.png", rgb.convert("P"), {}),
        ("alpha.png", rgb.convert("RGBA"), {}),
        ("grey16.png", rgb.convert("L").convert("I"), {}),
        ("rgb.jpg", rgb, {"quality": 80}),
        ("progressive.jpg", rgb, {"progressive": True}),
        ("grey.jpg", rgb.convert("L"), {}),
    ):
        out = io.BytesIO()
        img.save(out, "PNG" if name.endswith(".png") else "JPEG", **opts)
        put("photo", name, out.getvalue())
    exif = Image.Exif()
    exif[0x0112] = 6  # turned a quarter
    out = io.BytesIO()
    rgb.save(out, "JPEG", exif=exif.tobytes())
    put("photo", "exif_6.jpg", out.getvalue())
except ImportError:
    print("Pillow missing: the photo seeds were not made", file=sys.stderr)
