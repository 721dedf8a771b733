#!/usr/bin/env python3
"""Draws assets/images/common/logo.png and assets/images/common/empty_placeholder.png.

The logo: a rounded square in the accent blue holding three pale bamboo slips tied by a cord.
The empty-list picture: an open, empty paper tray in soft greys on a transparent ground.
Pure standard library and deterministic: running it again gives the same bytes.

Usage: scripts/make_common_images.py [output folder]
"""
import os
import struct
import sys
import zlib

SS = 3  # supersampling factor for smooth edges


def png(path, w, h, shade):
    rows = []
    for py in range(h):
        row = bytearray([0])
        for px in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for j in range(SS):
                for i in range(SS):
                    r, g, b, a = shade(px + (i + 0.5) / SS, py + (j + 0.5) / SS)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if alpha > 0:
                rgb = [min(255, round(c / acc[3])) for c in acc[:3]]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [min(255, round(alpha * 255))])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def in_round_rect(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def logo(x, y):
    if not in_round_rect(x, y, 0, 0, 128, 128, 26):
        return (0, 0, 0, 0.0)
    c = (0, 153, 255, 1.0)
    for sx in (34, 56, 78):
        if in_round_rect(x, y, sx, 28, sx + 16, 100, 4):
            c = (236, 246, 255, 1.0)
    if 50 <= y <= 54 and 26 <= x <= 102 or 74 <= y <= 78 and 26 <= x <= 102:
        c = (0, 110, 190, 1.0)
    return c


def empty_placeholder(x, y):
    # A tray: a flat rounded base with a shallow back wall and a slight shadow below.
    if (x - 150) ** 2 / 120 ** 2 + (y - 176) ** 2 / 12 ** 2 <= 1:
        shadow = (120, 130, 140, 0.18)
    else:
        shadow = None
    if in_round_rect(x, y, 60, 110, 240, 168, 10):
        edge = min(x - 60, 240 - x, y - 110, 168 - y)
        return (214, 220, 228, 1.0) if edge > 3 else (188, 196, 206, 1.0)
    # The open back: a trapezoid above the base.
    if 70 <= y <= 110:
        t = (y - 70) / 40
        left, right = 84 - 24 * t, 216 + 24 * t
        if left <= x <= right:
            edge = min(x - left, right - x, y - 70)
            return (236, 240, 245, 1.0) if edge > 3 else (200, 207, 216, 1.0)
    # Two loose lines drifting above it.
    for lx, ly in ((118, 44), (160, 30)):
        if in_round_rect(x, y, lx, ly, lx + 28, ly + 5, 2.5):
            return (200, 207, 216, 1.0)
    return shadow if shadow else (0, 0, 0, 0.0)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "images", "common")
    os.makedirs(out, exist_ok=True)
    png(os.path.join(out, "logo.png"), 128, 128, logo)
    png(os.path.join(out, "empty_placeholder.png"), 300, 200, empty_placeholder)


if __name__ == "__main__":
    main()
