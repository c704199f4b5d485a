#!/usr/bin/env python3
"""Draws the program's pictures and writes them as .ico / .bmp / .png files beside this script.

The build embeds the committed outputs and never runs this script; run it again after changing
a drawing and commit the results together:

    python3 resources/generate.py

Every picture uses the standard 16-colour palette (4 bits per pixel) so that it looks the same
on a 16-colour display as on a true-colour one, and every pixel is placed by hand or by a simple
geometric rule: no antialiasing, so nothing smears at 16 px.
"""

import math
import os
import struct
import zlib

# The standard 16-colour palette, in the index order the system uses.
PALETTE = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x80, 0x00, 0x00),  # 1 maroon
    (0x00, 0x80, 0x00),  # 2 green (dark green)
    (0x80, 0x80, 0x00),  # 3 olive
    (0x00, 0x00, 0x80),  # 4 navy
    (0x80, 0x00, 0x80),  # 5 purple
    (0x00, 0x80, 0x80),  # 6 teal
    (0xC0, 0xC0, 0xC0),  # 7 silver
    (0x80, 0x80, 0x80),  # 8 grey
    (0xFF, 0x00, 0x00),  # 9 red
    (0x00, 0xFF, 0x00),  # 10 lime
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 fuchsia
    (0x00, 0xFF, 0xFF),  # 14 aqua
    (0xFF, 0xFF, 0xFF),  # 15 white
]
BLACK, GREEN, OLIVE, GREY, RED, LIME, YELLOW, BLUE, AQUA, WHITE = 0, 2, 3, 8, 9, 10, 11, 12, 14, 15
CLEAR = None  # outside the shape: masked out in an icon

# Hand-drawn letters, '#' = ink. The 32 px set uses 2-pixel strokes so the letters keep their
# weight next to a 2-pixel rim; the 16 px set is the smallest legible form, 3 x 5.
LETTERS_32 = {
    "H": [
        "##..##",
        "##..##",
        "##..##",
        "##..##",
        "######",
        "######",
        "##..##",
        "##..##",
        "##..##",
        "##..##",
    ],
    "D": [
        "#####.",
        "######",
        "##..##",
        "##..##",
        "##..##",
        "##..##",
        "##..##",
        "##..##",
        "######",
        "#####.",
    ],
}
LETTERS_16 = {
    "H": [
        "#.#",
        "#.#",
        "###",
        "#.#",
        "#.#",
    ],
    "D": [
        "##.",
        "#.#",
        "#.#",
        "#.#",
        "##.",
    ],
}


def blank(width, height, fill):
    return [[fill] * width for _ in range(height)]


def in_disc(x, y, cx, cy, r):
    """Whether the centre of pixel (x, y) lies inside the circle."""
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def draw_badge(size, disc, letters, letter_top, letter_left, gap, shift, scale=1):
    """The disc with its lit rim and the letters HDD, each letter pixel drawn as a scale x scale
    block.

    The highlight is the crescent of the disc that a copy moved `shift` pixels towards the lower
    right does not cover, and the shade is its mirror: thick at the lit and the dark side and
    vanishing at the other two, the way a lit ball looks, with no stray pixels at the sides.
    """
    c = size / 2.0
    r = size / 2.0
    img = blank(size, size, CLEAR)
    for y in range(size):
        for x in range(size):
            if not in_disc(x, y, c, c, r):
                continue
            if not in_disc(x, y, c + shift, c + shift, r):
                img[y][x] = YELLOW
            elif not in_disc(x, y, c - shift, c - shift, r):
                img[y][x] = GREEN
            else:
                img[y][x] = disc
    # Where a crescent thins out to nothing the pixel grid leaves lone tips, a single pixel of
    # rim colour cut off from its crescent; at 16 px they read as noise, so they take the disc.
    lone = []
    for y in range(size):
        for x in range(size):
            if img[y][x] in (YELLOW, GREEN) and all(
                not (0 <= x + dx < size and 0 <= y + dy < size) or img[y + dy][x + dx] != img[y][x]
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
            ):
                lone.append((x, y))
    for x, y in lone:
        img[y][x] = disc
    left = letter_left
    for ch in "HDD":
        rows = letters[ch]
        for dy, row in enumerate(rows):
            for dx, cell in enumerate(row):
                if cell == "#":
                    for by in range(scale):
                        for bx in range(scale):
                            img[letter_top + dy * scale + by][left + dx * scale + bx] = BLUE
        left += len(rows[0]) * scale + gap
    return img


def main_icon():
    # Letters 6 x 10 with 2-pixel gaps: 22 px wide, centred (5 px either side), rows 11..20.
    return draw_badge(32, LIME, LETTERS_32, letter_top=11, letter_left=5, gap=2, shift=2.0)


def tray_icon(disc):
    # Letters 3 x 5 with 1-pixel gaps: 11 px wide in columns 3..13, rows 5..9. Neither fits the
    # 16 px cell's centre exactly; the D's open corners make the word look lighter on the right
    # and at the bottom, so it sits half a pixel right of and above the centre.
    return draw_badge(16, disc, LETTERS_16, letter_top=5, letter_left=3, gap=1, shift=1.0)


# The application icon for desktop icon themes, at the sizes they look for: the same badge drawn
# anew at each size rather than scaled, so the disc stays round and its rim one step wide. Per size
# the letter set, its integer scale and the gap between letters: 16 and 32 px are exactly the tray
# and the Windows icon; the others keep the word about two thirds as wide as the disc where a
# whole-pixel scale allows it.
APP_ICON_LETTERS = {
    16: (LETTERS_16, 1, 1),
    22: (LETTERS_16, 1, 1),
    24: (LETTERS_16, 1, 1),
    32: (LETTERS_32, 1, 2),
    48: (LETTERS_16, 3, 3),
    64: (LETTERS_32, 2, 4),
    128: (LETTERS_32, 4, 8),
    256: (LETTERS_32, 8, 16),
}


def app_icon(size):
    letters, scale, gap = APP_ICON_LETTERS[size]
    width = sum(len(letters[ch][0]) for ch in "HDD") * scale + 2 * gap
    height = len(letters["H"]) * scale
    # Where the word cannot be centred exactly it sits half a pixel right of and above the centre,
    # as on the tray icon.
    left = (size - width + 1) // 2
    top = (size - height) // 2
    return draw_badge(size, LIME, letters, top, left, gap, size / 16.0, scale)


# The down arrow, '#' = inside its outline. 16 x 16, symmetric about the middle of columns 7/8.
ARROW = [
    "................",
    "................",
    ".....######.....",
    ".....######.....",
    ".....######.....",
    ".....######.....",
    ".....######.....",
    ".....######.....",
    ".##############.",
    "..############..",
    "...##########...",
    "....########....",
    ".....######.....",
    "......####......",
    ".......##.......",
    "................",
]


def arrow_shape():
    return {(x, y) for y, row in enumerate(ARROW) for x, c in enumerate(row) if c == "#"}


def arrow_outline(shape):
    """The shape's own border: inside pixels with a side neighbour outside. Side neighbours
    (not diagonal ones) keep the slanted edges one pixel thin."""
    return {
        (x, y)
        for (x, y) in shape
        if any((x + dx, y + dy) not in shape for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
    }


def hide_glyph():
    """Two 16 x 16 frames side by side: the normal look and the disabled look. The olive
    background is the transparent colour by the glyph convention (read from the bottom-left
    pixel), so it must never be used inside the arrow."""
    img = blank(32, 16, OLIVE)
    shape = arrow_shape()
    outline = arrow_outline(shape)
    for x, y in shape:
        img[y][x] = BLACK if (x, y) in outline else RED
    # Disabled: the outline engraved into the face, a white copy one pixel down-right under a
    # grey one, as disabled pictures are drawn on a button face.
    for x, y in outline:
        if x + 1 < 16 and y + 1 < 16:
            img[y + 1][16 + x + 1] = WHITE
    for x, y in outline:
        img[y][16 + x] = GREY
    return img


def pack_4bpp_rows(img):
    """XOR bitmap rows, bottom row first, each row padded to a multiple of 4 bytes."""
    width = len(img[0])
    stride = ((width * 4 + 31) // 32) * 4
    out = bytearray()
    for row in reversed(img):
        line = bytearray()
        for x in range(0, width, 2):
            hi = row[x] if row[x] is not CLEAR else BLACK
            lo = row[x + 1] if row[x + 1] is not CLEAR else BLACK
            line.append((hi << 4) | lo)
        line.extend(b"\0" * (stride - len(line)))
        out += line
    return bytes(out)


def pack_mask_rows(img):
    """AND mask rows, bottom row first: bit set = transparent, rows padded to 4 bytes."""
    width = len(img[0])
    stride = ((width + 31) // 32) * 4
    out = bytearray()
    for row in reversed(img):
        line = bytearray(stride)
        for x, cell in enumerate(row):
            if cell is CLEAR:
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def palette_bytes():
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)


def info_header(width, height, image_bytes):
    # BITMAPINFOHEADER: size, width, height, planes, bpp, BI_RGB, image size, 96 dpi, 16 colours.
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, image_bytes, 3780, 3780, 16, 16)


def ico_bytes(img):
    size = len(img)
    xor = pack_4bpp_rows(img)
    mask = pack_mask_rows(img)
    # An icon's header describes the XOR bitmap and the mask stacked: twice the height.
    image = info_header(size, size * 2, len(xor) + len(mask)) + palette_bytes() + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def bmp_bytes(img):
    width, height = len(img[0]), len(img)
    pixels = pack_4bpp_rows(img)
    header = info_header(width, height, len(pixels)) + palette_bytes()
    offset = 14 + len(header)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return file_header + header + pixels


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_bytes(img):
    """An 8-bit indexed PNG: the 16-colour palette plus one fully transparent entry for CLEAR."""
    width, height = len(img[0]), len(img)
    clear = len(PALETTE)
    raw = bytearray()
    for row in img:
        raw.append(0)  # filter: none
        raw.extend(clear if cell is CLEAR else cell for cell in row)
    header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
    palette = b"".join(struct.pack("BBB", *rgb) for rgb in PALETTE) + b"\0\0\0"
    alpha = b"\xff" * len(PALETTE) + b"\0"
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", header)
        + png_chunk(b"PLTE", palette)
        + png_chunk(b"tRNS", alpha)
        + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + png_chunk(b"IEND", b"")
    )


def write(name, data):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    write("mainicon.ico", ico_bytes(main_icon()))
    write("tray_aqua.ico", ico_bytes(tray_icon(AQUA)))
    write("tray_lime.ico", ico_bytes(tray_icon(LIME)))
    write("tray_red.ico", ico_bytes(tray_icon(RED)))
    write("hide_glyph.bmp", bmp_bytes(hide_glyph()))
    # The desktop's icon is the program's own icon: identical where the sizes meet.
    assert app_icon(32) == main_icon() and app_icon(16) == tray_icon(LIME)
    for size in APP_ICON_LETTERS:
        write(os.path.join("icons", "app_%d.png" % size), png_bytes(app_icon(size)))


if __name__ == "__main__":
    main()
