#!/usr/bin/env python3
"""Draws assets/images/theme/book_editor_background_1.png .. _8.png, the editor's built-in pages.

Each is a quiet paper texture: soft low-frequency clouding and a few long fibres, tinted with the
image's tint colour (the one the side panels are mixed from), so text stays readable on it.
Pure standard library and fully deterministic: running it again gives the same bytes.

Usage: scripts/make_editor_backgrounds.py [output folder]
"""
import math
import os
import random
import struct
import sys
import zlib

W, H = 480, 320
TINTS = [0xf3f3f3, 0xecece3, 0xb0d2f9, 0xe3fae8, 0xf7e5e4, 0xeddbcd, 0xdec392, 0xd9c7a4]


def value_noise(rng, cells_x, cells_y):
    grid = [[rng.random() for _ in range(cells_x + 1)] for _ in range(cells_y + 1)]

    def at(x, y):
        gx, gy = x / W * cells_x, y / H * cells_y
        ix, iy = int(gx), int(gy)
        fx, fy = gx - ix, gy - iy
        sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        a = grid[iy][ix] + (grid[iy][ix + 1] - grid[iy][ix]) * sx
        b = grid[iy + 1][ix] + (grid[iy + 1][ix + 1] - grid[iy + 1][ix]) * sx
        return a + (b - a) * sy

    return at


def fibres(rng, count):
    lines = []
    for _ in range(count):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        angle = rng.uniform(0, math.pi)
        length = rng.uniform(20, 70)
        lines.append((x, y, math.cos(angle), math.sin(angle), length, rng.uniform(0.02, 0.05)))
    shade = [[0.0] * W for _ in range(H)]
    for x, y, dx, dy, length, depth in lines:
        steps = int(length)
        for s in range(steps):
            px, py = int(x + dx * s) % W, int(y + dy * s) % H
            shade[py][px] += depth * math.sin(math.pi * s / steps)
    return shade


def png(path, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def draw(index, tint):
    rng = random.Random(1000 + index)
    coarse, fine = value_noise(rng, 4, 3), value_noise(rng, 24, 16)
    shade = fibres(rng, 60)
    base = ((tint >> 16) & 255, (tint >> 8) & 255, tint & 255)
    rows = []
    for y in range(H):
        row = bytearray()
        for x in range(W):
            # Darken by at most a few percent: clouds, grain and fibres.
            d = 0.035 * coarse(x, y) + 0.015 * fine(x, y) + shade[y][x]
            for c in base:
                row.append(max(0, min(255, round(c * (1 - d)))))
        rows.append(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "assets", "images", "theme")
    os.makedirs(out, exist_ok=True)
    for i, tint in enumerate(TINTS):
        png(os.path.join(out, f"book_editor_background_{i + 1}.png"), draw(i, tint))


if __name__ == "__main__":
    main()
