"""Wraps a PNG picture as a one-image .ico file (Windows reads PNG icon images of any size)."""
import struct
import sys

png_path, ico_path = sys.argv[1], sys.argv[2]
with open(png_path, "rb") as f:
    png = f.read()
if png[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit(f"{png_path}: not a PNG file")
width, height = struct.unpack(">II", png[16:24])
# The directory holds 0 for 256 pixels and more.
w, h = (0 if width >= 256 else width), (0 if height >= 256 else height)
header = struct.pack("<HHH", 0, 1, 1)
entry = struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(png), 6 + 16)
with open(ico_path, "wb") as f:
    f.write(header + entry + png)
