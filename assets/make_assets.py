#!/usr/bin/env python3
"""Makes the program's pictures: the splash banner, the two button faces and the window icon.

ImageMagick's convert draws them; the icon is quantised to the 16 VGA colours and written here,
because an icon of 4 bits per pixel is what the window's frame shows. The build does not run this:
the files it makes are committed beside it. Run it again after changing a picture:
    python3 assets/make_assets.py
"""

import pathlib
import shutil
import struct
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
BOLD_FONTS = ["DejaVu-Sans-Bold", "Liberation-Sans-Bold", "Nimbus-Sans-Bold", "Helvetica-Bold"]

# The 16 colours of the standard Windows palette, in its order.
VGA_PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]


def convert(*args, capture=False):
    result = subprocess.run(["convert", *map(str, args)], check=True, capture_output=capture)
    return result.stdout if capture else None


def bold_font():
    listed = convert("-list", "font", capture=True).decode()
    for font in BOLD_FONTS:
        if f"Font: {font}\n" in listed:
            return font
    sys.exit("no bold font known to ImageMagick; install fonts-dejavu-core")


def make_banner(path, font):
    # Dark green fading to black, two thin rules, the name large and the author small.
    convert(
        "-size", "300x200", "radial-gradient:#0f4a17-#000000",
        "-fill", "none", "-stroke", "#1c7a2a", "-strokewidth", "1",
        "-draw", "line 20,58 280,58", "-draw", "line 20,150 280,150",
        "-font", font, "-gravity", "center", "-stroke", "none",
        "-pointsize", "40", "-fill", "#021a06", "-annotate", "+2-8", "Cobalt Doru",
        "-fill", "#3dff5c", "-annotate", "+0-10", "Cobalt Doru",
        "-pointsize", "20", "-fill", "#021a06", "-annotate", "+1+38", "by ZeNiK",
        "-fill", "#c8f5cf", "-annotate", "+0+37", "by ZeNiK",
        "-strip", "-quality", "90", f"jpg:{path}",
    )


def make_button_face(path, width, height):
    # A green bar lit from above, dark enough for white caption text.
    convert(
        "-size", f"{width}x{height}", "gradient:#3fb34a-#0b4d12",
        "-fill", "none", "-stroke", "#8fe39a", "-draw", f"line 0,0 {width - 1},0",
        "-stroke", "#05270a", "-draw", f"line 0,{height - 1} {width - 1},{height - 1}",
        "-strip", "-quality", "92", f"jpg:{path}",
    )


def nearest_palette_index(red, green, blue):
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(VGA_PALETTE[i], (red, green, blue))))


def make_icon(path, font):
    size = 32
    rgba = convert(
        "-size", f"{size}x{size}", "xc:none",
        "-fill", "#008000", "-stroke", "#00ff00", "-draw", "roundrectangle 1,1 30,30 7,7",
        "-fill", "#000000", "-stroke", "none", "-draw", "roundrectangle 4,4 27,27 5,5",
        "-font", font, "-pointsize", "15", "-fill", "#00ff00", "-gravity", "center",
        "-annotate", "+0+0", "CD",
        "-depth", "8", "rgba:-", capture=True,
    )
    indices, opaque = [], []
    for offset in range(0, len(rgba), 4):
        red, green, blue, alpha = rgba[offset:offset + 4]
        opaque.append(alpha >= 128)
        indices.append(nearest_palette_index(red, green, blue) if alpha >= 128 else 0)

    # Rows are stored bottom-up: first the colour (XOR) image at 4 bits, then the 1-bit AND mask.
    colour_rows, mask_rows = b"", b""
    for y in reversed(range(size)):
        row = indices[y * size:(y + 1) * size]
        colour_rows += bytes((row[x] << 4) | row[x + 1] for x in range(0, size, 2))
        bits = 0
        for x in range(size):
            bits = (bits << 1) | (0 if opaque[y * size + x] else 1)
        mask_rows += bits.to_bytes(size // 8, "big")
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in VGA_PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(colour_rows) + len(mask_rows), 0, 0, 16, 0)
    image = header + palette + colour_rows + mask_rows
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    path.write_bytes(directory + image)


def main():
    if shutil.which("convert") is None:
        sys.exit("ImageMagick's convert is missing: apt-get install imagemagick")
    font = bold_font()
    make_banner(HERE / "banner.jpg", font)
    make_button_face(HERE / "button_face_72x22.jpg", 72, 22)
    make_button_face(HERE / "button_face_58x22.jpg", 58, 22)
    make_icon(HERE / "cobalt_doru.ico", font)


if __name__ == "__main__":
    main()
