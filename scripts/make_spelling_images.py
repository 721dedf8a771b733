#!/usr/bin/env python3
"""Draws the two grounds of the room lobby's top-bar buttons, 98 x 44 each:
assets/images/spelling/spelling_btn_bg_1.png (room actions: a blue pill) and
spelling_btn_bg_2.png (the other actions: a slate-indigo pill). Each is a rounded bar with a
top-to-bottom gradient, a soft light band along its upper half and a thin darker rim, so that
white text reads on it. Pure standard library and deterministic.

Usage: scripts/make_spelling_images.py [output folder]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_common_images import in_round_rect, png  # noqa: E402

W, H, R = 98, 44, 12


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def pill(top, bottom, rim):
    def shade(x, y):
        # A 2 px margin keeps the rounded edge inside the picture.
        if not in_round_rect(x, y, 2, 2, W - 2, H - 2, R):
            return (0, 0, 0, 0.0)
        t = (y - 2) / (H - 4)
        c = mix(top, bottom, t)
        if not in_round_rect(x, y, 3, 3, W - 3, H - 3, R - 1):
            c = rim
        elif y < H / 2 and in_round_rect(x, y, 6, 4, W - 6, H / 2, R - 4):
            # The light band: strongest at the top, gone by the middle.
            k = 0.16 * (1 - (y - 4) / (H / 2 - 4))
            c = mix(c, (255, 255, 255), max(0.0, k))
        return (c[0], c[1], c[2], 1.0)
    return shade


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "images", "spelling")
    os.makedirs(out, exist_ok=True)
    png(os.path.join(out, "spelling_btn_bg_1.png"), W, H, pill((38, 170, 255), (0, 120, 222), (0, 100, 190)))
    png(os.path.join(out, "spelling_btn_bg_2.png"), W, H, pill((102, 116, 196), (66, 78, 156), (54, 64, 134)))


if __name__ == "__main__":
    main()
