#!/usr/bin/env python3
"""Draws assets/images/book/book_default_cover.png, the cover of a book without one.

A pale celadon page of faint bamboo slips tied by two cords, with a thin frame and a small
seal. Titles are painted over it in dark ink, so everything stays light and quiet.
Pure standard library and fully deterministic: running it again gives the same bytes.

Usage: scripts/make_default_cover.py [output.png]
"""
import os
import struct
import sys
import zlib

W, H = 300, 400
SS = 3  # supersampling factor for smooth edges


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c1, c2, t):
    return tuple(lerp(x, y, t) for x, y in zip(c1, c2))


def over(dst, src, alpha):
    return mix(dst, src, alpha)


def pixel(x, y):
    """Colour of the point (x, y) in cover coordinates (floats), RGB in 0..255."""
    top, bottom = (236, 243, 236), (214, 228, 219)
    c = mix(top, bottom, y / H)

    # Bamboo slips: vertical strips with a darker seam between them and a soft highlight.
    slip = 25.0
    u = (x - 12.5) % slip
    if u < 1.2:
        c = over(c, (170, 190, 176), 0.55)
    else:
        shade = abs(u - slip / 2) / (slip / 2)
        c = over(c, (250, 252, 248), 0.18 * (1 - shade))

    # Two binding cords.
    for cy in (92.0, 308.0):
        d = abs(y - cy)
        if d < 2.2:
            c = over(c, (122, 104, 84), 0.75)
        elif d < 3.4:
            c = over(c, (122, 104, 84), 0.2)

    # Frame: a thin dark-green line inset from the edge.
    inset, thick = 14.0, 1.6
    dx = min(abs(x - inset), abs(x - (W - inset)))
    dy = min(abs(y - inset), abs(y - (H - inset)))
    inside = inset - thick <= x <= W - inset + thick and inset - thick <= y <= H - inset + thick
    if inside and (dx < thick and inset <= y <= H - inset or dy < thick and inset <= x <= W - inset):
        c = over(c, (74, 110, 92), 0.8)

    # Seal: a small vermilion square near the bottom left with a hollow centre.
    sx, sy, size = 30.0, 340.0, 26.0
    if sx <= x <= sx + size and sy <= y <= sy + size:
        rim = min(x - sx, sx + size - x, y - sy, sy + size - y)
        if rim < 3.0 or (sx + 9 <= x <= sx + 17 and sy + 6 <= y <= sy + 20):
            c = over(c, (178, 52, 40), 0.85)
    return c


def render():
    rows = []
    for py in range(H):
        row = bytearray([0])  # filter type: none
        for px in range(W):
            acc = [0.0, 0.0, 0.0]
            for j in range(SS):
                for i in range(SS):
                    r, g, b = pixel(px + (i + 0.5) / SS, py + (j + 0.5) / SS)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
            n = SS * SS
            row += bytes(max(0, min(255, int(round(v / n)))) for v in acc)
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(raw):
    header = struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        root, "assets", "images", "book", "book_default_cover.png")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "wb") as f:
        f.write(png(render()))


if __name__ == "__main__":
    main()
