// Writes sample sheets of rendered text into <build>/text_samples/ for a person to look at:
// outlined overlay texts over game-like colours, plain menu texts on the menu's dark panel.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "text/text.h"
#include "unit/text/ink.h"

using namespace plinq;

namespace {

// A picture in packed RGB, three bytes a pixel, rows from the top down and no padding between
// them. The bytes start at zero, so a new sheet is black. The size is worked out in size_t so that
// it does not wrap in 32 bits.
struct Sheet {
  uint32_t w, h;
  std::vector<uint8_t> rgb;
  Sheet(uint32_t width, uint32_t height) : w(width), h(height), rgb(size_t{width} * height * 3) {}

  // Fills the half-open rectangle from (x0, y0) up to but not including (x1, y1), cut off at the
  // right and bottom edges. The lowest byte of the colour is red: 0x24B2FF gives red FF, green B2,
  // blue 24.
  void fill(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t colour) {
    for (uint32_t y = y0; y < std::min(y1, h); ++y)
      for (uint32_t x = x0; x < std::min(x1, w); ++x)
        for (int c = 0; c < 3; ++c) rgb[(size_t{y} * w + x) * 3 + c] = colour >> (8 * c) & 0xFF;
  }

  // Lays a straight-alpha bitmap over the sheet with its anchor at (x, baseline).
  void draw(const TextBitmap& b, float x, float baseline) {
    // The bitmap lands on whole pixels, so no resampling blurs what a person is meant to judge.
    // Both offsets are signed because a bitmap may start left of or above the sheet.
    const int left = static_cast<int>(std::lround(x - b.anchor_x));
    const int top = static_cast<int>(std::lround(baseline - b.baseline_y));
    for (uint32_t by = 0; by < b.height; ++by)
      for (uint32_t bx = 0; bx < b.width; ++bx) {
        const int sx = left + static_cast<int>(bx), sy = top + static_cast<int>(by);
        if (sx < 0 || sy < 0 || sx >= static_cast<int>(w) || sy >= static_cast<int>(h)) continue;
        const uint8_t* p = &b.pixels[(size_t{by} * b.width + bx) * 4];
        uint8_t* d = &rgb[(static_cast<size_t>(sy) * w + static_cast<size_t>(sx)) * 3];
        // Straight-alpha blending with the division rounding down: 255 at alpha 128 over 100 gives
        // (32640 + 12700) / 255 = 177. Alpha 0 keeps the sheet's byte and 255 replaces it.
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((p[c] * p[3] + d[c] * (255 - p[3])) / 255);
      }
  }

  // Enlarges by repeating pixels, so edges stay hard: at zoom 3, output columns 0 to 2 read source
  // column 0 and column 3 reads source column 1.
  void save(const std::string& name, int zoom) const {
    std::vector<uint8_t> big(size_t{w} * zoom * h * zoom * 3);
    for (uint32_t y = 0; y < h * zoom; ++y)
      for (uint32_t x = 0; x < w * zoom; ++x)
        for (int c = 0; c < 3; ++c)
          big[(size_t{y} * w * zoom + x) * 3 + c] = rgb[(size_t{y / zoom} * w + x / zoom) * 3 + c];
    const std::filesystem::path folder = std::filesystem::path(PLINQ_BINARY_DIR) / "text_samples";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / name).string();
    // The last argument is the length of a row in bytes. The assertion returns from this method
    // only, so a test goes on to its next save after a failure.
    ASSERT_TRUE(stbi_write_png(path.c_str(), static_cast<int>(w * zoom), static_cast<int>(h * zoom),
                               3, big.data(), static_cast<int>(w * zoom * 3)));
  }
};

const char* LATIN = "Roshan 8:42 - Aegis taken, glyph ready";
const char* CYRILLIC = "Рошан через 1:30, эгида у врага";
const std::string ICONS = "\uF002 \uF00C \uF00D \uF013 \uF059 \uF063 \uF068 \uF078 \uF08D \uF0DB "
                          "\uF0F3 \uF2F2 \uF54C \uF58E \uF70C";

// Draws and checks that something was drawn.
void put(Sheet& s, uint8_t font, const std::string& text, float size, uint32_t colour,
         bool outline, float scale, float x, float y, uint8_t align = 0) {
  // The size is multiplied here, so callers pass unscaled sizes; the scale also goes in by itself.
  // The check looks at the bitmap and not at the sheet, so text placed outside the sheet would
  // still pass.
  const TextBitmap b = render_text(font, text, size * scale, colour, outline, 217, align, scale);
  EXPECT_TRUE(ink_box(b).any) << text;
  s.draw(b, x, y);
}

}  // namespace

TEST(TextSamples, OverlayTextsOutlinedOverGameColours) {
  Sheet s(1000, 380);
  // Bands of minimap-like colours: grass, sand, water, bright fog, dark forest.
  const uint32_t bands[] = {0x4A8A6A, 0x7CB2C9, 0x5A3A2A, 0xD8D8D8, 0x1C2A1C};
  // Five bands of 200 pixels fill the width of 1000, so a long line crosses several backgrounds.
  for (uint32_t i = 0; i < 5; ++i) s.fill(i * 200, 0, i * 200 + 200, s.h, bands[i]);
  float y = 24;
  // A font takes 26 + 39 = 65 pixels for its two scales, so y goes from 24 to 284 after four
  // fonts. The rows below end at 354, inside the height of 380; a new font needs a taller sheet,
  // because draw() drops what falls outside without an error.
  for (uint8_t font : {FONT_MONO, FONT_MEDIUM, FONT_SEMIBOLD, FONT_BOLD}) {
    for (float scale : {1.0f, 1.5f}) {
      put(s, font, LATIN, 13, 0xEDEDED, true, scale, 10, y);
      put(s, font, CYRILLIC, 13, 0x24B2FF, true, scale, 990, y, 2);
      y += 26 * scale;
    }
  }
  put(s, FONT_ICONS, ICONS, 16, 0x8CD63D, true, 1, 10, y + 6);
  put(s, FONT_ICONS, ICONS, 16, 0xFFFFFF, true, 1.5f, 990, y + 6, 2);
  y += 40;
  put(s, FONT_SEMIBOLD, "Рошан ≤1:30", 14, 0xFFFFFF, true, 1.5f, 500, y, 1);
  put(s, FONT_SEMIBOLD, "Ctrl+←  →", 14, 0xFFFFFF, true, 1.5f, 10, y);
  put(s, FONT_MONO, "0:59 1:30 12:00", 13, 0xEDEDED, true, 1, 990, y, 2);
  y += 30;
  put(s, FONT_BOLD, "Plain: Рошан 1:30", 14, 0xFFFFFF, false, 1, 10, y);
  s.save("overlay_outlined.png", 1);
  s.save("overlay_outlined_x3.png", 3);
}

TEST(TextSamples, MenuTextsPlainOnDarkPanel) {
  Sheet s(760, 280);
  s.fill(0, 0, s.w, s.h, 0x161414);
  // Painted over the first fill, so the right half is a lighter panel and the texts anchored at
  // 750 are seen on it.
  s.fill(380, 0, s.w, s.h, 0x2A2626);
  float y = 24;
  // Each font moves y by 22 + 28 = 50, which leaves 224 after the loop and puts the last baseline
  // at 254 of 280.
  for (uint8_t font : {FONT_TEXT, FONT_TEXT_MEDIUM, FONT_TEXT_SEMIBOLD, FONT_MONO}) {
    put(s, font, "Settings: overlay on, scale 100%", 13, 0xEDEDED, false, 1, 10, y);
    put(s, font, "Настройки: оверлей вкл, масштаб 100%", 13, 0xEDEDED, false, 1, 750, y, 2);
    y += 22;
    put(s, font, "Quick brown fox 0123456789", 13, 0x9F9B9B, false, 1.25f, 10, y);
    put(s, font, "Съешь же ещё этих мягких булок", 13, 0x9F9B9B, false, 1.25f, 750, y, 2);
    y += 28;
  }
  put(s, FONT_ICONS, ICONS, 14, 0xEDEDED, false, 1, 10, y + 4);
  put(s, FONT_TEXT_MEDIUM, "Ctrl+←", 13, 0xEDEDED, false, 1, 750, y + 4, 2);
  y += 30;
  put(s, FONT_TEXT, "Рошан ≤1:30", 13, 0xEDEDED, false, 1.5f, 10, y);
  put(s, FONT_TEXT_SEMIBOLD, "Ёжик № 5 — «ура»", 13, 0xEDEDED, false, 1.5f, 750, y, 2);
  s.save("menu_plain.png", 1);
  s.save("menu_plain_x3.png", 3);
}
