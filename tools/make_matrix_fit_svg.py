#!/usr/bin/env python3
"""Writes docs/matrix-fit.svg: where the editor's matrix points land in a
full-size render. Every point and photo placement is computed by the fit
rule the renderer uses (crop or pad, pixel edges), so the drawing keeps the
true proportions.

    python3 tools/make_matrix_fit_svg.py > docs/matrix-fit.svg
"""

EDITOR_W, EDITOR_H = 320, 200

# Photo 1: a 4:3 landscape face; photo 2: a 3:4 portrait dragonfly.
PHOTO1 = (4000, 3000)
PHOTO2 = (3000, 4000)

# 3 by 3 matrices as laid in the editor (rows of (x, y) editor pixels).
# Photo 1 (crop): the centre on the nose.
MATRIX1 = [
    [(0, 0), (150, 0), (319, 0)],
    [(0, 95), (167, 103), (319, 110)],
    [(0, 199), (176, 199), (319, 199)],
]
# Photo 2 (pad): the centre where the wings meet the body.
MATRIX2 = [
    [(0, 0), (150, 0), (319, 0)],
    [(0, 80), (159, 74), (319, 70)],
    [(0, 199), (170, 199), (319, 199)],
]

INK = "#222222"
MESH = "#1f5fbf"
POINT = "#d03030"
FRAME = "#555555"


def plan(fit, pw, ph, t, s):
    """The fit of a pw x ph picture to t x s: (scale x, scale y, offset x,
    offset y) such that target = offset + photo * scale, and the picture's
    rectangle in the target."""
    if fit == "crop":
        k = max(t / pw, s / ph)
        w, h = t / k, s / k
        x0, y0 = (pw - w) / 2, (ph - h) / 2
        sx, sy = t / w, s / h
        return (sx, sy, -x0 * sx, -y0 * sy), (0, 0, t, s)
    k = min(t / pw, s / ph)
    out_w = min(max(round(pw * k), 1), t)
    out_h = min(max(round(ph * k), 1), s)
    left, top = (t - out_w) // 2, (s - out_h) // 2
    return (out_w / pw, out_h / ph, left, top), (left, top, out_w, out_h)


def to_photo(m, x, y):
    sx, sy, ox, oy = m
    return (x - ox) / sx, (y - oy) / sy


def to_target(m, u, v):
    sx, sy, ox, oy = m
    return ox + u * sx, oy + v * sy


def carry(matrix, photo, editor_fit, fit, t, s):
    """Each editor point's pixel centre, back through the editor's fit to the
    photo and on through the output's fit: edge coordinates in the frame."""
    pw, ph = photo
    em, _ = plan(editor_fit, pw, ph, EDITOR_W, EDITOR_H)
    om, _ = plan(fit, pw, ph, t, s)
    return [[to_target(om, *to_photo(em, x + 0.5, y + 0.5)) for x, y in row] for row in matrix]


def monotone_path(points):
    """A smooth curve through points ordered along one axis that never
    bulges past them (monotone cubic Hermite), as SVG cubic Beziers."""
    vertical = abs(points[-1][1] - points[0][1]) > abs(points[-1][0] - points[0][0])
    pts = [(p[1], p[0]) if vertical else p for p in points]
    n = len(pts)
    d = [(pts[i + 1][1] - pts[i][1]) / (pts[i + 1][0] - pts[i][0]) for i in range(n - 1)]
    m = [d[0]] + [0.0] * (n - 2) + [d[-1]]
    for i in range(1, n - 1):
        if d[i - 1] * d[i] > 0:
            m[i] = 2 / (1 / d[i - 1] + 1 / d[i])
    out = []
    for i in range(n - 1):
        (a0, b0), (a1, b1) = pts[i], pts[i + 1]
        h = (a1 - a0) / 3
        seg = [(a0 + h, b0 + m[i] * h), (a1 - h, b1 - m[i + 1] * h), (a1, b1)]
        if vertical:
            seg = [(b, a) for a, b in seg]
        out.append("C" + " ".join(f"{x:.1f},{y:.1f}" for x, y in seg))
    x, y = points[0]
    return f"M{x:.1f},{y:.1f} " + " ".join(out)


class Panel:
    """A target of t x s pixels drawn at (x, y), w drawing units wide."""

    def __init__(self, x, y, w, t, s):
        self.x, self.y, self.k, self.t, self.s = x, y, w / t, t, s
        self.w, self.h = w, s * w / t

    def at(self, p):
        return self.x + p[0] * self.k, self.y + p[1] * self.k

    def photo_transform(self, m):
        sx, sy, ox, oy = m
        return (f"translate({self.x + ox * self.k:.2f},{self.y + oy * self.k:.2f}) "
                f"scale({sx * self.k:.5f},{sy * self.k:.5f})")


svg = []
clips = []


def emit(line):
    svg.append(line)


def clip_rect(name, x, y, w, h):
    clips.append(f'<clipPath id="{name}"><rect x="{x:.2f}" y="{y:.2f}" width="{w:.2f}" height="{h:.2f}"/></clipPath>')
    return f'clip-path="url(#{name})"'


def text(x, y, lines, size=13, anchor="start", weight="normal"):
    for i, line in enumerate(lines):
        emit(f'<text x="{x:.1f}" y="{y + i * (size + 3):.1f}" font-size="{size}" text-anchor="{anchor}" '
             f'font-weight="{weight}">{line}</text>')


def label(x, y, title, note, anchor="start"):
    text(x, y, [title], size=13, anchor=anchor, weight="bold")
    text(x, y + 17, [note], size=12, anchor=anchor)


def frame(p, fill="none"):
    emit(f'<rect x="{p.x:.2f}" y="{p.y:.2f}" width="{p.w:.2f}" height="{p.h:.2f}" fill="{fill}" '
         f'stroke="{FRAME}" stroke-width="1"/>')


def mesh(p, pts, clip=""):
    rows = [[p.at(q) for q in row] for row in pts]
    cols = [list(c) for c in zip(*rows)]
    g = f'<g fill="none" stroke="{MESH}" stroke-width="1.6" {clip}>'
    emit(g)
    for line in rows + cols:
        emit(f'<path d="{monotone_path(line)}"/>')
    emit("</g>")
    return rows


def dots(points, inside=lambda q: True):
    for q in points:
        if inside(q):
            emit(f'<circle cx="{q[0]:.1f}" cy="{q[1]:.1f}" r="3.2" fill="{POINT}" stroke="white" stroke-width="0.8"/>')


def arrow(x0, y0, x1, y1, label):
    emit(f'<line x1="{x0}" y1="{y0}" x2="{x1}" y2="{y1}" stroke="{INK}" stroke-width="1.4" marker-end="url(#head)"/>')
    text((x0 + x1) / 2, y0 - 18, label, size=11, anchor="middle")


def photo_face():
    """Photo 1 drawn in its own pixels: a face with a hat and a collar near
    the top and bottom edges, which the editor's 16:10 crop cuts."""
    return f"""<g id="face" stroke="{INK}" stroke-width="40">
<rect width="4000" height="3000" fill="#dbe7f1" stroke="none"/>
<path d="M1000,3000 C1100,2450 2900,2450 3000,3000 Z" fill="#8fb98b"/>
<ellipse cx="2100" cy="1550" rx="800" ry="950" fill="#f2cda6"/>
<path d="M1200,900 L3000,900 L2700,120 L1500,120 Z" fill="#7a5c99"/>
<circle cx="1800" cy="1350" r="110" fill="{INK}"/>
<circle cx="2400" cy="1350" r="110" fill="{INK}"/>
<path d="M2100,1450 L1980,1800 L2140,1800" fill="none"/>
<path d="M1750,2100 Q2100,2350 2450,2100" fill="none"/>
</g>"""


def photo_dragonfly():
    """Photo 2 drawn in its own pixels: a dragonfly, body upright."""
    return f"""<g id="dragonfly" stroke="{INK}" stroke-width="40">
<rect width="3000" height="4000" fill="#e2efd8" stroke="none"/>
<ellipse cx="900" cy="1300" rx="650" ry="190" fill="#cfe6f5" transform="rotate(-12 1450 1450)"/>
<ellipse cx="2100" cy="1300" rx="650" ry="190" fill="#cfe6f5" transform="rotate(12 1550 1450)"/>
<ellipse cx="950" cy="1750" rx="600" ry="170" fill="#cfe6f5" transform="rotate(10 1450 1600)"/>
<ellipse cx="2050" cy="1750" rx="600" ry="170" fill="#cfe6f5" transform="rotate(-10 1550 1600)"/>
<rect x="1420" y="1700" width="160" height="1900" rx="80" fill="#3f8f6a"/>
<ellipse cx="1500" cy="1450" rx="190" ry="330" fill="#3f8f6a"/>
<circle cx="1500" cy="950" r="210" fill="#2f6f52"/>
</g>"""


W, H = 800, 440

# Row 1: (a) the editor's view, photo 1, (b) the 4:3 output.
ea = Panel(16, 90, 176, EDITOR_W, EDITOR_H)
p1 = Panel(304, 86, 144, *PHOTO1)
pb = Panel(560, 56, 224, 1440, 1080)
# Row 2: photo 2, (c) the padded 16:9 output.
p2 = Panel(328, 296, 96, *PHOTO2)
pc = Panel(560, 290, 224, 1920, 1080)

emit(f'<rect width="{W}" height="{H}" fill="white"/>')

# (a) The editor, crop: the parts the crop cuts shown faintly outside it.
m1e, _ = plan("crop", *PHOTO1, EDITOR_W, EDITOR_H)
emit(f'<use xlink:href="#face" transform="{ea.photo_transform(m1e)}" opacity="0.22"/>')
emit(f'<g {clip_rect("ca", ea.x, ea.y, ea.w, ea.h)}><use xlink:href="#face" transform="{ea.photo_transform(m1e)}"/></g>')
frame(ea)
editor_pts = [[(x + 0.5, y + 0.5) for x, y in row] for row in MATRIX1]
rows = mesh(ea, editor_pts)
dots([q for r in rows for q in r])
label(ea.x, 22, "(a) The editor, 320x200", "--fit crop: top and bottom cut off")

# Photo 1 with the editor's window dashed.
m1p, _ = plan("crop", *PHOTO1, *PHOTO1)
emit(f'<use xlink:href="#face" transform="{p1.photo_transform(m1p)}"/>')
frame(p1)
u0, v0 = to_photo(m1e, 0, 0)
u1, v1 = to_photo(m1e, EDITOR_W, EDITOR_H)
a0, a1 = p1.at((u0, v0)), p1.at((u1, v1))
emit(f'<rect x="{a0[0]:.2f}" y="{a0[1]:.2f}" width="{a1[0] - a0[0]:.2f}" height="{a1[1] - a0[1]:.2f}" '
     f'fill="none" stroke="{MESH}" stroke-width="1.6" stroke-dasharray="5,3"/>')
label(p1.x + p1.w / 2, 22, "Photo 1, 4:3", "dashed: what the editor shows", anchor="middle")

# (b) 1440x1080, crop: all the photo; the matrix in the editor's band, the
# outer ring running on to the frame's edge.
m1b, _ = plan("crop", *PHOTO1, pb.t, pb.s)
emit(f'<g {clip_rect("cb", pb.x, pb.y, pb.w, pb.h)}><use xlink:href="#face" transform="{pb.photo_transform(m1b)}"/></g>')
frame(pb)
pts_b = carry(MATRIX1, PHOTO1, "crop", "crop", pb.t, pb.s)
rows = mesh(pb, pts_b)
ring = f'stroke="{MESH}" stroke-width="1.4" stroke-dasharray="5,3"'
for (x, y) in rows[0]:
    emit(f'<line x1="{x:.1f}" y1="{y:.1f}" x2="{x:.1f}" y2="{pb.y:.1f}" {ring}/>')
for (x, y) in rows[-1]:
    emit(f'<line x1="{x:.1f}" y1="{y:.1f}" x2="{x:.1f}" y2="{pb.y + pb.h:.1f}" {ring}/>')
for yy in (pb.y, pb.y + pb.h):
    emit(f'<line x1="{pb.x:.1f}" y1="{yy:.1f}" x2="{pb.x + pb.w:.1f}" y2="{yy:.1f}" {ring}/>')
dots([q for r in rows for q in r])
label(pb.x, 22, "(b) --size 1440x1080, crop", "all the photo: the mesh runs on")

arrow(ea.x + ea.w + 12, ea.y + ea.h / 2, p1.x - 12, ea.y + ea.h / 2, ["back through", "the editor's fit"])
arrow(p1.x + p1.w + 12, ea.y + ea.h / 2, pb.x - 12, ea.y + ea.h / 2, ["on through", "the output's fit"])

# Photo 2, portrait.
m2p, _ = plan("crop", *PHOTO2, *PHOTO2)
emit(f'<use xlink:href="#dragonfly" transform="{p2.photo_transform(m2p)}"/>')
frame(p2)
label(p2.x + p2.w / 2, 258, "Photo 2, 3:4", "a portrait", anchor="middle")

# (c) 1920x1080, pad: black bars, the matrix (laid in the editor on the
# padded view) warps the picture's rectangle only.
m2c, (left, top, ow, oh) = plan("pad", *PHOTO2, pc.t, pc.s)
frame(pc, fill="black")
emit(f'<use xlink:href="#dragonfly" transform="{pc.photo_transform(m2c)}"/>')
r0, r1 = pc.at((left, top)), pc.at((left + ow, top + oh))
inside = clip_rect("cc", r0[0], r0[1], r1[0] - r0[0], r1[1] - r0[1])
pts_c = carry(MATRIX2, PHOTO2, "pad", "pad", pc.t, pc.s)
rows = mesh(pc, pts_c, clip=inside)
emit(f'<rect x="{r0[0]:.2f}" y="{r0[1]:.2f}" width="{r1[0] - r0[0]:.2f}" height="{r1[1] - r0[1]:.2f}" '
     f'fill="none" stroke="{MESH}" stroke-width="1.6"/>')
dots([q for r in rows for q in r], inside=lambda q: r0[0] - 1 <= q[0] <= r1[0] + 1 and r0[1] - 1 <= q[1] <= r1[1] + 1)
label(pc.x, 258, "(c) --size 1920x1080 --fit pad", "bars black; only the picture warps")
arrow(p2.x + p2.w + 12, pc.y + pc.h / 2, pc.x - 12, pc.y + pc.h / 2, ["its own", "fits"])

# Legend.
lx, ly = 16, 300
emit(f'<circle cx="{lx + 12}" cy="{ly}" r="3.2" fill="{POINT}"/>')
text(lx + 32, ly + 4, ["matrix point"], size=12)
emit(f'<line x1="{lx}" y1="{ly + 24}" x2="{lx + 24}" y2="{ly + 24}" stroke="{MESH}" stroke-width="1.6"/>')
text(lx + 32, ly + 28, ["mesh line"], size=12)
emit(f'<line x1="{lx}" y1="{ly + 48}" x2="{lx + 24}" y2="{ly + 48}" stroke="{MESH}" stroke-width="1.4" '
     f'stroke-dasharray="5,3"/>')
text(lx + 32, ly + 52, ["outer ring, beyond the", "editor's border"], size=12)
text(lx, ly + 100, ["Each point lands on the feature", "it was laid on, at any size."], size=12)

print(f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
      f'width="{W}" height="{H}" viewBox="0 0 {W} {H}" font-family="DejaVu Sans, Arial, sans-serif" fill="{INK}">')
print("<defs>")
print(f'<marker id="head" markerWidth="8" markerHeight="8" refX="7" refY="4" orient="auto">'
      f'<path d="M0,0 L8,4 L0,8 Z" fill="{INK}"/></marker>')
print(photo_face())
print(photo_dragonfly())
for c in clips:
    print(c)
print("</defs>")
for line in svg:
    print(line)
print("</svg>")
