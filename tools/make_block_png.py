#!/usr/bin/env python3
"""Writes the demonstration's block image "kelvara block.png".

A 30 x 30 picture, 8-bit RGB without alpha, not interlaced: white with black corners (black
is the drawing layer's mask colour, so the corners are transparent and the block looks
rounded), and the caption "KEL" / "VARA" in purple in a small hand-made pixel font.

Usage: python3 tools/make_block_png.py [OUTPUT]   (default: main/assets/kelvara block.png)
Only the standard library is used, so the file can be rebuilt anywhere.
"""
import os
import struct
import sys
import zlib

SIZE = 30
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
PURPLE = (111, 49, 152)  # the caption's colour
SOFT = (170, 128, 199)   # lighter purple that softens diagonal steps

# Black pixels at each end of a row, rows 0 to 29: a rounded square.
CORNERS = [7, 5, 4, 3, 2, 1, 1] + [0] * 16 + [1, 1, 2, 3, 4, 5, 7]

# Glyphs 5 wide and 6 high: '#' caption colour, '+' soft edge, '.' background.
GLYPHS = {
    "K": ["#...#", "#..#+", "###..", "#.#..", "#..#+", "#...#"],
    "E": ["#####", "#....", "####.", "#....", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#####"],
    "V": ["#...#", "#...#", "#...#", "+#.#+", ".#.#.", "..#.."],
    "A": ["+###+", "#...#", "#...#", "#####", "#...#", "#...#"],
    "R": ["####+", "#...#", "#...#", "####+", "#..#.", "#...#"],
}
CAPTION = [("KEL", 8), ("VARA", 17)]  # text and its top row


def build_pixels():
    pixels = [[WHITE] * SIZE for _ in range(SIZE)]
    for y, n in enumerate(CORNERS):
        for x in range(n):
            pixels[y][x] = BLACK
            pixels[y][SIZE - 1 - x] = BLACK
    for text, top in CAPTION:
        width = len(text) * 6 - 1
        left = (SIZE - width) // 2
        for i, ch in enumerate(text):
            for dy, row in enumerate(GLYPHS[ch]):
                for dx, cell in enumerate(row):
                    if cell != ".":
                        pixels[top + dy][left + i * 6 + dx] = PURPLE if cell == "#" else SOFT
    return pixels


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)  # filter 0 per row
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)  # 8-bit RGB, not interlaced
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "..", "main", "assets", "kelvara block.png"))
    data = encode_png(build_pixels())
    with open(out, "wb") as f:
        f.write(data)
    print(f"{out}: {len(data)} bytes")


if __name__ == "__main__":
    main()
