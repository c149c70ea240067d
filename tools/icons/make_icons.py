#!/usr/bin/env python3
"""Placeholder pictures for the local asset server (tools/devserver --assets=DIR).

Writes one simple picture for every image name the program asks the asset server for: each
hero's minimap icon and portrait, the fixed icons, ability and item icons, and the map. The hero
list and the fixed icons are read from the program's own source, so the set follows it.

    tools/icons/make_icons.py [--out build/icons]

Only the standard library is needed; "map.jpg" is made a real JPEG when ImageMagick's `convert`
is there, else it holds PNG bytes (the program tells the format from the bytes, not the name).
"""
import argparse
import colorsys
import hashlib
import json
import math
import multiprocessing
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Names the program forms at run time ("spell_" + an ability id, item ids) that no source lists
# as one literal: those of the sample matches and the dodge page.
SPELLS = [
    "axe_battle_hunger", "axe_berserkers_call", "axe_counter_helix", "axe_culling_blade",
    "crystal_maiden_brilliance_aura", "crystal_maiden_crystal_nova", "crystal_maiden_freezing_field",
    "crystal_maiden_frostbite", "lina_dragon_slave", "lina_fiery_soul", "lina_laguna_blade",
    "lina_light_strike_array", "lion_finger_of_death", "lion_impale", "lion_mana_drain", "lion_voodoo",
    "phantom_assassin_blur", "phantom_assassin_coup_de_grace", "phantom_assassin_phantom_strike",
    "phantom_assassin_stifling_dagger", "puck_phase_shift",
]
ITEMS = [
    "item_black_king_bar", "item_blink", "item_crimson_guard", "item_cyclone", "item_disperser",
    "item_ethereal_blade", "item_ghost", "item_glimmer_cape", "item_invis_sword", "item_lotus_orb",
    "item_manta", "item_meteor_hammer", "item_pipe", "item_satanic", "item_silver_edge",
    "item_solar_crest", "item_sphere", "item_tpscroll", "item_wind_waker",
]


def png_bytes(width, height, pixel):
    """PNG of RGBA pixels from pixel(x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def hue_of(name):
    return hashlib.sha1(name.encode()).digest()[0] / 255.0


def rgb(h, s, v, a=255):
    r, g, b = colorsys.hsv_to_rgb(h % 1.0, s, v)
    return (int(r * 255), int(g * 255), int(b * 255), a)


def coverage(d):
    """Anti-aliased coverage of a signed distance (negative inside), one pixel wide."""
    return max(0.0, min(1.0, 0.5 - d))


def over(top, cov, bottom):
    """top drawn with coverage cov over bottom (straight alpha)."""
    a_t = top[3] / 255.0 * cov
    a_b = bottom[3] / 255.0
    a = a_t + a_b * (1 - a_t)
    if a <= 0:
        return (0, 0, 0, 0)
    mix = [(top[i] * a_t + bottom[i] * a_b * (1 - a_t)) / a for i in range(3)]
    return (int(mix[0]), int(mix[1]), int(mix[2]), int(round(a * 255)))


def minimap_icon(name):
    """32 x 32: a disc in the name's colour with a dark rim and a light mark."""
    h = hue_of(name)
    fill, rim, mark = rgb(h, 0.75, 0.9), (20, 20, 24, 255), rgb(h, 0.2, 1.0)
    spokes = 2 + hashlib.sha1(name.encode()).digest()[1] % 4

    def px(x, y):
        dx, dy = x + 0.5 - 16, y + 0.5 - 16
        r = math.hypot(dx, dy)
        c = over(rim, coverage(r - 15), (0, 0, 0, 0))
        c = over(fill, coverage(r - 13), c)
        angle = (math.atan2(dy, dx) * spokes / math.pi) % 2
        if r < 9 and angle < 0.5:
            c = over(mark, coverage(r - 9), c)
        return c

    return 32, 32, px


def portrait(name):
    """128 x 72: a gradient in the name's colour with a head and shoulders."""
    h = hue_of(name)
    figure = (15, 15, 20, 230)

    def px(x, y):
        c = rgb(h + y / 720.0, 0.6, 0.35 + 0.55 * (1 - y / 72.0))
        head = math.hypot(x + 0.5 - 64, y + 0.5 - 30) - 14
        body = math.hypot((x + 0.5 - 64) / 1.8, y + 0.5 - 78) - 24
        return over(figure, coverage(min(head, body)), c)

    return 128, 72, px


def item_icon(name):
    return square_icon(name, 88)


def square_icon(name, size=64):
    """A square in the name's colour with diagonal stripes (abilities and items)."""
    h = hue_of(name)
    light, dark = rgb(h, 0.55, 0.95), rgb(h, 0.8, 0.45)
    width = 2 + hashlib.sha1(name.encode()).digest()[2] % 6

    def px(x, y):
        return light if ((x + y) // width) % 2 == 0 else dark

    return size, size, px


def shape_icon(colour, distance):
    """64 x 64: one anti-aliased shape with a dark outline on a clear background."""
    outline = (10, 10, 14, 255)

    def px(x, y):
        d = distance(x + 0.5 - 32, y + 0.5 - 32)
        return over(colour, coverage(d), over(outline, coverage(d - 2), (0, 0, 0, 0)))

    return 64, 64, px


def eye(x, y):
    return max(math.hypot(x, y - 18) - 30, math.hypot(x, y + 18) - 30)


def diamond(x, y):
    return (abs(x) + abs(y)) / math.sqrt(2) - 18


def disc(x, y):
    return math.hypot(x, y) - 26


def hexagon(x, y):
    return max(abs(x) * 0.866 + abs(y) * 0.5, abs(y)) - 24


def ring(x, y):
    return abs(math.hypot(x, y) - 22) - 5


def petals(x, y):
    return math.hypot(x, y) - (18 + 8 * math.cos(5 * math.atan2(y, x)))


def shield(x, y):
    return max(abs(x) - 22, -y - 26) if y < 8 else math.hypot(x, y - 8) - 22


def cloud(x, y):
    return min(math.hypot(x + 12, y - 4) - 14, math.hypot(x - 12, y - 4) - 14, math.hypot(x, y + 8) - 16)


FIXED_ICONS = {
    "eye_obs": ((240, 200, 40, 255), eye),
    "eye_sentry": ((60, 140, 250, 255), eye),
    "rn_8": ((70, 220, 120, 255), diamond),
    "rosh_color": ((220, 60, 50, 255), disc),
    "glyph": ((80, 220, 230, 255), hexagon),
    "scan": ((90, 230, 90, 255), ring),
    "t_lotus": ((240, 120, 200, 255), petals),
    "item_aegis": ((250, 190, 60, 255), shield),
    "item_smoke_of_deceit": ((150, 110, 220, 255), cloud),
}


def fixed_icon(name):
    return shape_icon(*FIXED_ICONS[name])


def map_picture():
    """512 x 512: grass with a river from top-left to bottom-right and three lanes."""
    def px(x, y):
        u, v = x / 512.0, y / 512.0
        c = (34, 70 + int(30 * math.sin(u * 17) * math.sin(v * 13)), 38, 255)
        if abs(u - v) < 0.04:
            c = (40, 90, 150, 255)
        lane = min(abs(u - 0.08), abs(v - 0.92), abs(u + v - 1.0) / 1.414)
        if lane < 0.012:
            c = (150, 130, 90, 255)
        return c

    return 512, 512, px


def source_text(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def hero_names():
    text = source_text("src/gfx/hero_names.cpp")
    block = re.search(r'HERO_NAMES = R"\((.*?)\)"', text, re.S).group(1)
    return [line.strip() for line in block.split("\n") if line.strip()]


def named_in_sources():
    """Every "spell_..." and "item_..." literal in the program's sources and tables."""
    found = set()
    for top in ("src", "assets"):
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for f in files:
                if f.endswith((".cpp", ".h", ".json")):
                    with open(os.path.join(folder, f), encoding="utf-8", errors="replace") as fh:
                        found.update(re.findall(r'"((?:spell|item)_[A-Za-z0-9_]+)"', fh.read()))
    return found


def dodge_table_names():
    """The dodge page's icons: its tables name abilities by id alone, items by their "item_" id."""
    with open(os.path.join(ROOT, "assets", "tables", "dodge.json"), encoding="utf-8") as fh:
        tables = json.load(fh)
    ids = {e["id"] for e in tables.get("escapes", []) + tables.get("spells", []) if isinstance(e.get("id"), str)}
    return {i if i.startswith("item_") else "spell_" + i for i in ids}


def all_pictures():
    """Image name -> (drawing function, its argument)."""
    pictures = {}
    for hero in hero_names():
        pictures["mm_" + hero] = (minimap_icon, hero)
        pictures["portrait_" + hero] = (portrait, hero)
    for name in sorted(set(ITEMS) | {"spell_" + s for s in SPELLS} | named_in_sources() | dodge_table_names()):
        pictures[name] = (item_icon if name.startswith("item_") else square_icon, name)
    for name in FIXED_ICONS:
        pictures[name] = (fixed_icon, name)
    return pictures


def write_picture(job):
    out, name, draw, arg = job
    with open(os.path.join(out, name + ".png"), "wb") as f:
        f.write(png_bytes(*draw(arg)))


def write_map(out):
    data = png_bytes(*map_picture())
    target = os.path.join(out, "map.jpg")
    convert = shutil.which("convert")
    if convert:
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "map.png")
            with open(src, "wb") as f:
                f.write(data)
            if subprocess.run([convert, src, "-quality", "85", "jpg:" + target]).returncode == 0:
                return
    with open(target, "wb") as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "icons"), help="folder to write into")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    pictures = all_pictures()
    jobs = [(args.out, name, draw, arg) for name, (draw, arg) in pictures.items()]
    with multiprocessing.Pool(min(8, os.cpu_count() or 1)) as pool:
        pool.map(write_picture, jobs, chunksize=8)
    write_map(args.out)
    print(f"make_icons: {len(pictures) + 1} pictures in {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
