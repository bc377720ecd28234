#!/usr/bin/env python3
"""Draws the program's pictures: the logo, the four button faces, the white
panel and the icon. Standard library only; writes BMP and ICO bytes directly.

Run from anywhere:  python3 res/draw_images.py
The output is committed, so the build does not need to run this script. The
drawing is deterministic: running it again gives the same bytes.
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# Small raster helpers. An image is a list of rows of [r, g, b] floats 0..255.


def new_image(w, h, colour):
    return [[list(colour) for _ in range(w)] for _ in range(h)]


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c1, c2, t):
    return [lerp(c1[i], c2[i], t) for i in range(3)]


def clamp_byte(v):
    return max(0, min(255, int(round(v))))


def blend_pixel(img, x, y, colour, alpha):
    if alpha <= 0.0:
        return
    if 0 <= y < len(img) and 0 <= x < len(img[0]):
        img[y][x] = mix(img[y][x], colour, min(1.0, alpha))


def coverage(inside, x, y, samples=4):
    """Fraction of pixel (x, y) for which inside(px, py) holds."""
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def stadium(left, top, right, bottom):
    """Inside test of a pill: a rectangle with fully rounded short ends."""
    r = (bottom - top) / 2.0
    cy = top + r

    def inside(px, py):
        if py < top or py > bottom:
            return False
        if left + r <= px <= right - r:
            return True
        cx = left + r if px < left + r else right - r
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r

    return inside


def rounded_rect(left, top, right, bottom, r):
    def inside(px, py):
        if px < left or px > right or py < top or py > bottom:
            return False
        cx = min(max(px, left + r), right - r)
        cy = min(max(py, top + r), bottom - r)
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r

    return inside


def seg_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    qx, qy = ax + t * dx, ay + t * dy
    return math.hypot(px - qx, py - qy)


# ---------------------------------------------------------------------------
# A small stroke font: each glyph is a list of polylines in a box 0..1 wide
# (advance given separately) and 0..1 high, with y = 0 at the cap height and
# y = 1 on the baseline; x-height is at y = 0.42, descenders reach 1.3.


def arc(cx, cy, rx, ry, a0, a1, steps=20):
    pts = []
    for i in range(steps + 1):
        a = math.radians(lerp(a0, a1, i / steps))
        pts.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
    return pts


X = 0.42  # x-height line
MID = (X + 1.0) / 2.0
RX = 0.27
RY = (1.0 - X) / 2.0

GLYPHS = {
    "T": (0.62, [[(0.0, 0.0), (0.62, 0.0)], [(0.31, 0.0), (0.31, 1.0)]]),
    "C": (0.66, [arc(0.36, 0.5, 0.33, 0.5, 45, 315, 32)]),
    "a": (0.58, [arc(0.27, MID, RX, RY, 0, 360, 28), [(0.54, X), (0.54, 1.0)]]),
    "c": (0.54, [arc(0.28, MID, RX, RY, 50, 310, 24)]),
    "e": (0.58, [[(0.02, MID), (0.55, MID)] + arc(0.28, MID, RX, RY, 0, 310, 26)[1:]]),
    "i": (0.16, [[(0.08, X), (0.08, 1.0)], [(0.08, 0.2), (0.08, 0.21)]]),
    "l": (0.16, [[(0.08, 0.0), (0.08, 1.0)]]),
    "n": (0.56, [[(0.02, X), (0.02, 1.0)], [(0.02, 0.62)] + arc(0.27, 0.66, 0.25, 0.22, 170, 0, 12)[1:] + [(0.52, 1.0)]]),
    "o": (0.58, [arc(0.29, MID, RX + 0.01, RY, 0, 360, 32)]),
    "r": (0.36, [[(0.02, X), (0.02, 1.0)], [(0.02, 0.66)] + arc(0.26, 0.68, 0.24, 0.24, 170, 60, 8)[1:]]),
    "s": (0.5, [[(0.46, X + 0.08), (0.36, X + 0.01), (0.14, X + 0.01), (0.04, X + 0.12), (0.08, 0.66),
                 (0.42, 0.76), (0.47, 0.88), (0.38, 0.99), (0.12, 0.99), (0.02, 0.92)]]),
    "t": (0.34, [[(0.12, 0.12), (0.12, 0.9), (0.2, 1.0), (0.32, 1.0)], [(0.0, X), (0.3, X)]]),
    "v": (0.56, [[(0.0, X), (0.28, 1.0), (0.56, X)]]),
    "y": (0.56, [[(0.0, X), (0.28, 1.0)], [(0.56, X), (0.22, 1.3), (0.08, 1.3)]]),
    " ": (0.3, []),
}


def text_segments(text, x0, y0, size, spacing=0.13):
    """Line segments of text at pixel position (x0, y0) = top of the cap
    height, cap height `size` pixels. Returns (segments, width)."""
    segs = []
    x = x0
    for ch in text:
        advance, strokes = GLYPHS[ch]
        for line in strokes:
            for (ax, ay), (bx, by) in zip(line, line[1:]):
                segs.append((x + ax * size, y0 + ay * size, x + bx * size, y0 + by * size))
        x += (advance + spacing) * size
    return segs, x - x0 - spacing * size


def text_width(text, size, spacing=0.13):
    return text_segments(text, 0, 0, size, spacing)[1]


def draw_strokes(img, segs, width, colour_at, samples=4):
    """Antialiased strokes of the given pen width; colour_at(x, y) gives the
    ink colour, so text can carry a gradient."""
    if not segs:
        return
    half = width / 2.0
    x_lo = int(min(min(s[0], s[2]) for s in segs) - half - 1)
    x_hi = int(max(max(s[0], s[2]) for s in segs) + half + 2)
    y_lo = int(min(min(s[1], s[3]) for s in segs) - half - 1)
    y_hi = int(max(max(s[1], s[3]) for s in segs) + half + 2)
    for y in range(max(0, y_lo), min(len(img), y_hi)):
        near = [s for s in segs if min(s[1], s[3]) - half - 1 <= y <= max(s[1], s[3]) + half + 1]
        if not near:
            continue
        for x in range(max(0, x_lo), min(len(img[0]), x_hi)):
            row_near = [s for s in near if min(s[0], s[2]) - half - 1 <= x <= max(s[0], s[2]) + half + 1]
            if not row_near:
                continue

            def inside(px, py):
                return any(seg_distance(px, py, *s) <= half for s in row_near)

            a = coverage(inside, x, y, samples)
            blend_pixel(img, x, y, colour_at(x, y), a)


def fill_shape(img, inside, colour_at, box=None, samples=4):
    h, w = len(img), len(img[0])
    x0, y0, x1, y1 = box if box else (0, 0, w, h)
    for y in range(max(0, y0), min(h, y1)):
        for x in range(max(0, x0), min(w, x1)):
            a = coverage(inside, x, y, samples)
            blend_pixel(img, x, y, colour_at(x, y), a)


# ---------------------------------------------------------------------------
# File writers.


def bmp24_bytes(img):
    h, w = len(img), len(img[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(img):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((clamp_byte(b), clamp_byte(g), clamp_byte(r)))
        line += b"\0" * (stride - len(line))
        pixels += line
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
    return file_header + header + bytes(pixels)


def quantise(pixels, count):
    """Popularity palette: the `count` most frequent colours after rounding
    to 5 bits per channel, then every pixel mapped to its nearest entry."""
    freq = {}
    for p in pixels:
        key = tuple(clamp_byte(c) & 0xF8 for c in p)
        freq[key] = freq.get(key, 0) + 1
    palette = [k for k, _ in sorted(freq.items(), key=lambda kv: (-kv[1], kv[0]))[:count]]
    # Refine each entry to the mean of the exact colours it stands for.
    sums = {k: [0, 0, 0, 0] for k in palette}
    cache = {}

    def nearest(c):
        key = tuple(clamp_byte(v) for v in c)
        if key not in cache:
            cache[key] = min(range(len(palette)),
                             key=lambda i: sum((key[j] - palette[i][j]) ** 2 for j in range(3)))
        return cache[key]

    for p in pixels:
        i = nearest(p)
        s = sums[palette[i]]
        for j in range(3):
            s[j] += clamp_byte(p[j])
        s[3] += 1
    palette = [tuple(s[j] // s[3] for j in range(3)) if s[3] else k for k, s in ((k, sums[k]) for k in palette)]
    cache.clear()
    indices = [nearest(p) for p in pixels]
    while len(palette) < count:
        palette.append((0, 0, 0))
    return palette, indices


def ico_image(img, alpha_mask, bits):
    """One icon image: BITMAPINFOHEADER (height doubled), palette, XOR
    bitmap, AND mask. alpha_mask[y][x] is True where the icon is opaque."""
    h, w = len(img), len(img[0])
    colours = 1 << bits
    flat = [img[y][x] for y in range(h) for x in range(w)]
    # Transparent pixels take black in the XOR bitmap; exclude them from the palette choice.
    opaque = [img[y][x] for y in range(h) for x in range(w) if alpha_mask[y][x]]
    palette, _ = quantise(opaque + [[0, 0, 0]], colours)
    if (0, 0, 0) not in palette:
        palette[-1] = (0, 0, 0)

    def nearest(c):
        key = tuple(clamp_byte(v) for v in c)
        return min(range(len(palette)), key=lambda i: sum((key[j] - palette[i][j]) ** 2 for j in range(3)))

    black = palette.index((0, 0, 0))
    idx = [nearest(flat[i]) if alpha_mask[i // w][i % w] else black for i in range(w * h)]
    xor = bytearray()
    xor_stride = ((w * bits + 31) // 32) * 4
    for y in reversed(range(h)):
        row = bytearray()
        if bits == 8:
            row += bytes(idx[y * w:(y + 1) * w])
        else:
            for x in range(0, w, 2):
                row.append((idx[y * w + x] << 4) | idx[y * w + x + 1])
        row += b"\0" * (xor_stride - len(row))
        xor += row
    andm = bytearray()
    and_stride = ((w + 31) // 32) * 4
    for y in reversed(range(h)):
        row = bytearray((w + 7) // 8)
        for x in range(w):
            if not alpha_mask[y][x]:
                row[x // 8] |= 0x80 >> (x % 8)
        row += b"\0" * (and_stride - len(row))
        andm += row
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, bits, 0, len(xor) + len(andm), 0, 0, colours, 0)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return header + pal + bytes(xor) + bytes(andm), colours


def ico_bytes(images):
    """images: list of (img, mask, bits)."""
    entries = []
    blobs = []
    offset = 6 + 16 * len(images)
    for img, mask, bits in images:
        blob, colours = ico_image(img, mask, bits)
        w, h = len(img[0]), len(img)
        entries.append(struct.pack("<BBBBHHII", w % 256, h % 256, colours % 256, 0, 1, bits, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
    print(f"wrote res/{name} ({len(data)} bytes)")


# ---------------------------------------------------------------------------
# The pictures.

# Brand colours.
BLUE_LIGHT = (86, 160, 236)
BLUE = (33, 103, 196)
BLUE_DARK = (16, 58, 128)
INK = (24, 44, 78)


def draw_face(top, bottom, rim, shine, pressed=False):
    """A 93 x 31 pill. Outside the pill every pixel is exactly RGB(0, 0, 0),
    the transparent colour; inside no pixel is pure black: the antialiased
    rim blends toward `rim`, a dark colour that is never (0, 0, 0)."""
    w, h = 93, 31
    img = new_image(w, h, (0, 0, 0))
    outer = stadium(0.5, 0.5, w - 0.5, h - 0.5)
    inner = stadium(1.5, 1.5, w - 1.5, h - 1.5)
    for y in range(h):
        for x in range(w):
            a_out = coverage(outer, x, y, 6)
            if a_out <= 0.0:
                continue  # stays exact black: transparent
            t = (y + 0.5) / h
            body = mix(top, bottom, t)
            # Glassy upper half: a soft highlight band that fades downwards.
            if not pressed and t < 0.5:
                body = mix(body, shine, 0.55 * (1 - t / 0.5) ** 1.5)
            if pressed and t > 0.55:
                body = mix(body, shine, 0.25 * ((t - 0.55) / 0.45))
            a_in = coverage(inner, x, y, 6)
            colour = mix(rim, body, a_in)  # one-pixel rim in the dark tone
            colour = mix(rim, colour, a_out)  # antialias toward the rim, not toward black
            img[y][x] = [max(1.0, c) if i == 2 else c for i, c in enumerate(colour)]
            if all(clamp_byte(c) == 0 for c in img[y][x]):
                img[y][x] = [0, 0, 1]
    return img


def draw_faces():
    faces = {
        "face_normal.bmp": ((70, 142, 226), (22, 86, 176), (12, 40, 92), (200, 228, 255), False),
        "face_hover.bmp": ((108, 178, 248), (44, 124, 214), (18, 58, 120), (225, 242, 255), False),
        "face_pressed.bmp": ((14, 56, 122), (30, 86, 164), (8, 26, 64), (80, 130, 200), True),
        "face_disabled.bmp": ((178, 182, 188), (128, 132, 140), (70, 72, 78), (230, 232, 236), False),
    }
    for name, (top, bottom, rim, shine, pressed) in faces.items():
        write(name, bmp24_bytes(draw_face(top, bottom, rim, shine, pressed)))


def draw_signal_mark(img, cx, cy, scale, ink, accent, radii=(0.5, 0.82, 1.14), pen=0.17):
    """The Talvora mark: a dot sending three widening arcs, inside a
    rounded square; stands for one call reaching through the network."""
    half = 1.0 * scale
    fill_shape(img, rounded_rect(cx - half, cy - half, cx + half, cy + half, 0.34 * scale),
               lambda x, y: mix(accent, ink, min(1.0, max(0.0, (y - (cy - half)) / (2 * half)))),
               box=(int(cx - half) - 1, int(cy - half) - 1, int(cx + half) + 2, int(cy + half) + 2))
    ox, oy = cx - 0.48 * scale, cy + 0.48 * scale  # the source dot, lower left
    white = (255, 255, 255)
    fill_shape(img, lambda px, py: (px - ox) ** 2 + (py - oy) ** 2 <= (0.16 * scale) ** 2,
               lambda x, y: white, box=(int(ox - scale * 0.2), int(oy - scale * 0.2),
                                         int(ox + scale * 0.2) + 2, int(oy + scale * 0.2) + 2))
    for r in radii:
        pts = arc(ox, oy, r * scale, r * scale, 0, 90, 16)
        segs = [(a[0], a[1], b[0], b[1]) for a, b in zip(pts, pts[1:])]
        draw_strokes(img, segs, pen * scale, lambda x, y: white)


def draw_logo():
    w, h = 173, 83
    img = new_image(w, h, (255, 255, 255))
    # A soft banner: white at the top fading into a pale blue, a thin rule below.
    for y in range(h):
        for x in range(w):
            t = y / (h - 1)
            img[y][x] = mix((255, 255, 255), (226, 238, 252), t ** 1.6)
    fill_shape(img, lambda px, py: py >= h - 3.0, lambda x, y: mix(BLUE_LIGHT, BLUE_DARK, x / w))
    draw_signal_mark(img, 29, 35, 20, BLUE_DARK, BLUE_LIGHT)
    # Wordmark, with a top-to-bottom gradient in the ink.
    size = 24
    segs, _ = text_segments("Talvora", 57, 19, size, spacing=0.16)
    draw_strokes(img, segs, 3.6, lambda x, y: mix(BLUE, BLUE_DARK, max(0.0, min(1.0, (y - 19) / size))))
    tag = "Connectivity Test"
    tsize = 8.5
    tw = text_width(tag, tsize, spacing=0.2)
    segs, _ = text_segments(tag, w - 8 - tw, 57, tsize, spacing=0.2)
    draw_strokes(img, segs, 1.25, lambda x, y: INK, samples=6)
    write("logo.bmp", bmp24_bytes(img))


def draw_white():
    write("white.bmp", bmp24_bytes(new_image(150, 60, (255, 255, 255))))


def draw_icon_image(size, radii, pen):
    # The tile's own gradient under it, so its antialiased rim blends into
    # blue rather than into the black that the mask cuts away.
    img = [[mix(BLUE_LIGHT, BLUE_DARK, (y + 0.5) / size) for _ in range(size)] for y in range(size)]
    s = size / 32.0
    half = 15.5 * s
    c = size / 2.0
    shape = rounded_rect(c - half, c - half, c + half, c + half, 6.0 * s)
    mask = [[coverage(shape, x, y) >= 0.5 for x in range(size)] for y in range(size)]
    draw_signal_mark(img, c, c, half, BLUE_DARK, BLUE_LIGHT, radii, pen)
    return img, mask


def draw_icon():
    big, big_mask = draw_icon_image(32, (0.5, 0.82, 1.14), 0.17)
    # Two bolder arcs read better at 16 pixels.
    small, small_mask = draw_icon_image(16, (0.62, 1.1), 0.26)
    write("ConnTest.ico", ico_bytes([(big, big_mask, 8), (small, small_mask, 4)]))


if __name__ == "__main__":
    draw_faces()
    draw_white()
    draw_logo()
    draw_icon()
