#!/usr/bin/python3
"""Builds assets/fonts/ from the public font packages.

Fetches pinned npm packages into tools/fonts/.work/ (git ignores it), converts their WOFF and
WOFF2 files to plain TrueType/OpenType (HarfBuzz reads neither web format), subsets each file to
the characters the program uses and checks coverage and vertical metrics before writing.
Run by hand when the fonts change; the output and the licences are committed, so neither the
build nor CI needs npm. Needs Debian's python3-fonttools and python3-brotli.
"""
import io
import pathlib
import shutil
import subprocess
import sys
import tarfile

from fontTools import subset
from fontTools.ttLib import TTFont

HERE = pathlib.Path(__file__).resolve().parent
WORK = HERE / ".work"
OUT = HERE.parent.parent / "assets" / "fonts"

PACKAGES = {
    "@fontsource/geist": "5.3.0",
    "@fontsource/geist-mono": "5.3.0",
    "@fontsource/golos-text": "5.3.0",
    "@fortawesome/fontawesome-free": "7.3.1",
}

GEIST_LATIN = ("U+0020-007E U+00A0-00AC U+00AE-00FF U+0102 U+0131 U+0152-0153 U+02BC U+02C6 "
               "U+02DA U+02DC U+0300-0301 U+0303-0304 U+0308-0309 U+0323 U+2013-2014 "
               "U+2018-201A U+201C-201E U+2022 U+2026 U+2032-2033 U+2039-203A U+2044 U+20AC "
               "U+2122 U+2191 U+2193 U+2212")
GEIST_CYRILLIC = ("U+0020 U+0041 U+00A0 U+00C1 U+0102 U+0301 U+0400-045F U+0490-0491 "
                  "U+04B0-04B1 U+2116")
GOLOS_LATIN = ("U+0000 U+000D U+0020-007E U+00A0-00FF U+0102 U+0131 U+0152-0153 U+02BC U+02C6 "
               "U+02DA U+02DC U+0300-0301 U+0303-0304 U+0308 U+2009 U+2013-2014 U+2018-201A "
               "U+201C-201E U+2022 U+2026 U+2039-203A U+2044 U+20AC U+2122 U+2191 U+2193 "
               "U+2212 U+2215 U+FEFF")
GOLOS_CYRILLIC = ("U+0000 U+000D U+0020 U+0041 U+00A0 U+00C1 U+0102 U+0301 U+0401-040C "
                  "U+040E-044F U+0451-045C U+045E-045F U+0490-0491 U+04B0-04B1 U+2116")
ICONS = ("U+F002 U+F00C U+F00D U+F013 U+F059 U+F063 U+F068 U+F078 U+F08D U+F0DB U+F0F3 U+F2F2 "
         "U+F54C U+F58E U+F70C")

# (output, package folder, file inside it, coverage, (ascender, descender, units per em))
GEIST_METRICS = (1005, -295, 1000)
GOLOS_METRICS = (980, -220, 1000)
TEXT_FONTS = []
for weight in (700,):
    for part, cov in (("latin", GEIST_LATIN), ("cyrillic", GEIST_CYRILLIC)):
        TEXT_FONTS.append((f"geist-mono-{weight}-{part}.ttf", "geist-mono",
                           f"files/geist-mono-{part}-{weight}-normal.woff", cov, GEIST_METRICS))
for weight in (500, 600, 700):
    for part, cov in (("latin", GEIST_LATIN), ("cyrillic", GEIST_CYRILLIC)):
        TEXT_FONTS.append((f"geist-{weight}-{part}.ttf", "geist",
                           f"files/geist-{part}-{weight}-normal.woff", cov, GEIST_METRICS))
for weight in (400, 500, 600):
    for part, cov in (("latin", GOLOS_LATIN), ("cyrillic", GOLOS_CYRILLIC)):
        TEXT_FONTS.append((f"golos-text-{weight}-{part}.ttf", "golos-text",
                           f"files/golos-text-{part}-{weight}-normal.woff", cov, GOLOS_METRICS))

ICON_OUT = "fa-menu-solid.otf"
ICON_SOURCE = ("fontawesome-free", "webfonts/fa-solid-900.woff2")
ICON_METRICS = (448, -64, 512)
# The Reserved Font Name of the original must not name a modified version (OFL section 3).
ICON_FAMILY, ICON_STYLE = "FA Menu", "Solid"

LICENCES = {
    "OFL-Geist.txt": ("geist", "LICENSE"),
    "OFL-GeistMono.txt": ("geist-mono", "LICENSE"),
    "OFL-GolosText.txt": ("golos-text", "LICENSE"),
    "LICENSE-FontAwesomeFree.txt": ("fontawesome-free", "LICENSE.txt"),
}


def code_points(ranges):
    out = []
    for item in ranges.split():
        lo, _, hi = item[2:].partition("-")
        out.extend(range(int(lo, 16), int(hi or lo, 16) + 1))
    return out


def fetch():
    """npm pack each pinned package and unpack it into WORK/<short name>/."""
    WORK.mkdir(exist_ok=True)
    for name, version in PACKAGES.items():
        short = name.split("/")[1]
        dest = WORK / short
        if (dest / "package.json").exists():
            continue
        out = subprocess.run(["npm", "pack", "--silent", f"{name}@{version}"], cwd=WORK,
                             check=True, capture_output=True, text=True).stdout.split()[-1]
        tgz = WORK / out
        shutil.rmtree(dest, ignore_errors=True)
        with tarfile.open(tgz) as tar:
            members = [m for m in tar.getmembers()
                       if m.isfile() and m.name.startswith("package/") and ".." not in m.name]
            for m in members:
                target = dest / m.name[len("package/"):]
                target.parent.mkdir(parents=True, exist_ok=True)
                with tar.extractfile(m) as src, open(target, "wb") as dst:
                    shutil.copyfileobj(src, dst)
        tgz.unlink()


def options(glyph_names):
    o = subset.Options()
    o.layout_features = ["*"]        # keep kerning and the shaper's default features
    o.name_IDs = ["*"]
    o.name_languages = ["*"]
    o.name_legacy = True
    o.notdef_outline = True
    o.glyph_names = glyph_names
    o.hinting = False                # rendered unhinted from the outlines
    o.desubroutinize = True
    o.flavor = None                  # plain sfnt, not WOFF
    return o


def check(font, wanted, metrics, label):
    cmap = set(font.getBestCmap().keys())
    missing = sorted(set(wanted) - cmap)
    extra = sorted(cmap - set(wanted))
    if missing or extra:
        print(f"{label}: coverage differs: missing {[hex(c) for c in missing]}, "
              f"extra {[hex(c) for c in extra]}", file=sys.stderr)
    os2, hhea = font["OS/2"], font["hhea"]
    got = (os2.sTypoAscender, os2.sTypoDescender, font["head"].unitsPerEm)
    if got != metrics or (hhea.ascent, hhea.descent) != metrics[:2]:
        sys.exit(f"{label}: vertical metrics {got}, hhea {(hhea.ascent, hhea.descent)}, "
                 f"expected {metrics}")
    if "fvar" in font:
        sys.exit(f"{label}: a variable font, a static instance is needed")


def cut(source, cps, glyph_names):
    font = TTFont(source)
    sub = subset.Subsetter(options(glyph_names))
    sub.populate(unicodes=cps)
    sub.subset(font)
    font.flavor = None
    return font


def rename_icon_font(font):
    """Glyphs named uniXXXX after their code points; family renamed to the icon font's own."""
    names = {g: f"uni{cp:04X}" for cp, g in font.getBestCmap().items()}
    xml = io.StringIO()
    font.saveXML(xml)
    text = xml.getvalue()
    for old, new in names.items():
        text = text.replace(f'name="{old}"', f'name="{new}"')
    out = TTFont()
    out.importXML(io.StringIO(text))
    ps_name = (ICON_FAMILY + "-" + ICON_STYLE).replace(" ", "")
    full = f"{ICON_FAMILY} {ICON_STYLE}"
    table = out["name"]
    for rec in list(table.names):
        if rec.nameID in (1, 16):
            table.setName(ICON_FAMILY, rec.nameID, rec.platformID, rec.platEncID, rec.langID)
        elif rec.nameID in (2, 17):
            table.setName(ICON_STYLE, rec.nameID, rec.platformID, rec.platEncID, rec.langID)
        elif rec.nameID in (3, 4):
            table.setName(full, rec.nameID, rec.platformID, rec.platEncID, rec.langID)
        elif rec.nameID == 6:
            table.setName(ps_name, rec.nameID, rec.platformID, rec.platEncID, rec.langID)
    cff = out["CFF "].cff
    top = cff[cff.fontNames[0]]
    cff.fontNames = [ps_name]
    top.FamilyName = ICON_FAMILY
    top.FullName = full
    return out


def main():
    fetch()
    OUT.mkdir(parents=True, exist_ok=True)
    for out, pkg, rel, cov, metrics in TEXT_FONTS:
        cps = code_points(cov)
        font = cut(WORK / pkg / rel, cps, glyph_names=False)
        check(font, cps, metrics, out)
        font.save(OUT / out)
        print(f"{out}: {len(font.getBestCmap())} characters, {(OUT / out).stat().st_size} bytes")

    cps = code_points(ICONS)
    font = rename_icon_font(cut(WORK / ICON_SOURCE[0] / ICON_SOURCE[1], cps, glyph_names=True))
    check(font, cps, ICON_METRICS, ICON_OUT)
    font.save(OUT / ICON_OUT)
    print(f"{ICON_OUT}: {len(font.getBestCmap())} glyphs, {(OUT / ICON_OUT).stat().st_size} bytes")

    for out, (pkg, rel) in LICENCES.items():
        shutil.copyfile(WORK / pkg / rel, OUT / out)


if __name__ == "__main__":
    main()
