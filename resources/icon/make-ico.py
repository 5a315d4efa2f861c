#!/usr/bin/env python3
"""Writes a Windows icon file from square PNG renders of one picture.

    make-ico.py OUT.ico --bmp 16.png 24.png --png 32.png 48.png 64.png 256.png

Frames given after --bmp are stored as 32-bit BGRA device-independent bitmaps with their
AND mask, which every version of Windows reads and which the shell's small icons use; frames
after --png are stored as the PNG files themselves, byte for byte, which Windows reads from
Vista on and which costs a fraction of the bitmap. The pixels of a bitmap frame come from
ImageMagick (convert ... RGBA:-). The output depends only on the inputs, so the same renders
always give the same file.
"""
import struct
import subprocess
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit("make-ico: not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    return width, height


def bmp_frame(path):
    with open(path, "rb") as f:
        width, height = png_size(f.read())
    rgba = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "RGBA:-"],
                          check=True, stdout=subprocess.PIPE).stdout
    if len(rgba) != width * height * 4:
        sys.exit("make-ico: unexpected pixel data from " + path)
    rows = []
    mask_rows = []
    mask_stride = ((width + 31) // 32) * 4
    # A bitmap frame is stored bottom row first; its height counts the colour and mask halves.
    for y in range(height - 1, -1, -1):
        row = bytearray()
        mask = bytearray(mask_stride)
        for x in range(width):
            r, g, b, a = rgba[(y * width + x) * 4:(y * width + x) * 4 + 4]
            row += bytes((b, g, r, a))
            if a == 0:
                mask[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
        mask_rows.append(bytes(mask))
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         width * height * 4 + mask_stride * height, 0, 0, 0, 0)
    return width, height, header + b"".join(rows) + b"".join(mask_rows)


def png_frame(path):
    with open(path, "rb") as f:
        data = f.read()
    width, height = png_size(data)
    return width, height, data


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    out = argv[1]
    frames = []
    kind = None
    for arg in argv[2:]:
        if arg in ("--bmp", "--png"):
            kind = arg
        elif kind == "--bmp":
            frames.append(bmp_frame(arg))
        elif kind == "--png":
            frames.append(png_frame(arg))
        else:
            sys.exit("make-ico: say --bmp or --png before the frames")
    directory = struct.pack("<HHH", 0, 1, len(frames))
    offset = 6 + 16 * len(frames)
    data = b""
    for width, height, frame in frames:
        if width > 256 or height > 256:
            sys.exit("make-ico: frames are at most 256 px")
        # 256 is written as 0 in the directory's one-byte fields.
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(frame), offset)
        offset += len(frame)
        data += frame
    with open(out, "wb") as f:
        f.write(directory + data)


if __name__ == "__main__":
    main(sys.argv)
