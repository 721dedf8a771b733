#!/usr/bin/env python3
"""Draws assets/images/book/book_bg_selector_add.png, the add cell of the background picker.

A 150 x 100 rounded dashed frame with a plus in the middle, black on transparent: the program tints
every drawn pixel in the accent colour. Pure standard library and deterministic.

Usage: scripts/make_bg_selector_add.py [output folder]
"""
import math
import os
import struct
import sys
import zlib

W, H = 150, 100
SS = 3  # supersampling factor for smooth edges
RADIUS = 10
STROKE = 2.0
DASH, GAP = 7.0, 5.0


def rounded_rect_distance(x, y):
    """Signed distance to the outline of the frame (inset by half a stroke)."""
    inset = STROKE / 2 + 2
    hw, hh = W / 2 - inset, H / 2 - inset
    px, py = abs(x - W / 2) - (hw - RADIUS), abs(y - H / 2) - (hh - RADIUS)
    outside = math.hypot(max(px, 0), max(py, 0))
    return outside + min(max(px, py), 0) - RADIUS


def along_outline(x, y):
    """A position along a straight side, used to cut it into dashes; None on the round corners."""
    inset = STROKE / 2 + 2
    straight_x = abs(x - W / 2) <= W / 2 - inset - RADIUS
    straight_y = abs(y - H / 2) <= H / 2 - inset - RADIUS
    if straight_x:
        return x - W / 2 + DASH / 2
    if straight_y:
        return y - H / 2 + DASH / 2
    return None


def coverage(x, y):
    d = abs(rounded_rect_distance(x, y))
    if d <= STROKE / 2:
        pos = along_outline(x, y)
        if pos is None or pos % (DASH + GAP) < DASH:
            return 1.0
    cx, cy, arm, half = W / 2, H / 2, 14, 1.6
    if (abs(x - cx) <= arm and abs(y - cy) <= half) or (abs(y - cy) <= arm and abs(x - cx) <= half):
        return 1.0
    return 0.0


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "images", "book")
    rows = []
    for py in range(H):
        row = bytearray([0])
        for px in range(W):
            acc = 0.0
            for j in range(SS):
                for i in range(SS):
                    acc += coverage(px + (i + 0.5) / SS, py + (j + 0.5) / SS)
            row += bytes([0, 0, 0, round(acc / (SS * SS) * 255)])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(out_dir, "book_bg_selector_add.png"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
