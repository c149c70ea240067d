#pragma once
// Pictures in the layouts encoders choose, for the decoder's tests: PNGs written here byte by
// byte (every colour type and bit depth, palette and transparency chunks, Adam7 interlacing), and
// JPEGs from libjpeg's encoder in each colour space, sampling and coding.
#include <zlib.h>
// jpeglib.h wants size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace plinq::testing {

inline void put_u32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

inline void png_chunk(std::string& out, const char* type, const std::string& data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put_u32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

struct PngKind {
  uint8_t color_type;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  uint8_t depth;
  std::string plte = {}, trns = {};
  bool interlaced = false;
};

inline int png_channels(uint8_t color_type) {
  switch (color_type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

// `samples` holds every pixel's channels row by row, each a value of the file's bit depth.
inline std::string png_of_kind(uint32_t w, uint32_t h, const PngKind& kind, const std::vector<uint16_t>& samples) {
  const int channels = png_channels(kind.color_type);
  struct Pass {
    uint32_t x0, y0, dx, dy;
  };
  const std::vector<Pass> passes = kind.interlaced
                                       ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                       : std::vector<Pass>{{0, 0, 1, 1}};
  std::string raw;
  for (const Pass& p : passes) {
    if (p.x0 >= w || p.y0 >= h) continue;  // an empty pass has no rows at all
    for (uint32_t y = p.y0; y < h; y += p.dy) {
      raw += '\0';  // no filter
      uint32_t bits = 0, filled = 0;
      for (uint32_t x = p.x0; x < w; x += p.dx) {
        for (int c = 0; c < channels; ++c) {
          const uint16_t v = samples[(size_t{y} * w + x) * channels + c];
          if (kind.depth == 16) {
            raw += static_cast<char>(v >> 8);
            raw += static_cast<char>(v & 0xFF);
          } else if (kind.depth == 8) {
            raw += static_cast<char>(v);
          } else {
            bits = bits << kind.depth | v;
            filled += kind.depth;
            if (filled == 8) {
              raw += static_cast<char>(bits);
              bits = filled = 0;
            }
          }
        }
      }
      if (filled > 0) raw += static_cast<char>(bits << (8 - filled));
    }
  }
  std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf packed_size = static_cast<uLongf>(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  packed.resize(packed_size);

  std::string out("\x89PNG\r\n\x1a\n", 8), ihdr;
  put_u32(ihdr, w);
  put_u32(ihdr, h);
  ihdr += static_cast<char>(kind.depth);
  ihdr += static_cast<char>(kind.color_type);
  ihdr += std::string("\0\0", 2);  // deflate, adaptive filtering
  ihdr += static_cast<char>(kind.interlaced ? 1 : 0);
  png_chunk(out, "IHDR", ihdr);
  if (!kind.plte.empty()) png_chunk(out, "PLTE", kind.plte);
  if (!kind.trns.empty()) png_chunk(out, "tRNS", kind.trns);
  png_chunk(out, "IDAT", packed);
  png_chunk(out, "IEND", "");
  return out;
}

struct JpegKind {
  J_COLOR_SPACE given;   // the pixels handed over: JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
  J_COLOR_SPACE stored;  // what the file holds
  int luma_sampling;     // 1: 4:4:4, 2: 4:2:0
  bool progressive;
  bool arithmetic = false;  // arithmetic coding in place of Huffman tables
};

// libjpeg's encoder with its defaults but for the colour space, sampling, progression and coding
// asked. `pixels` has 1, 3 or 4 bytes a pixel for the given colour space. The encoder's errors end
// the test program: they are faults of the test.
inline std::string jpeg_of_kind(uint32_t w, uint32_t h, const JpegKind& kind, const std::vector<uint8_t>& pixels) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long mem_size = 0;
  jpeg_mem_dest(&cinfo, &mem, &mem_size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.in_color_space = kind.given;
  cinfo.input_components = kind.given == JCS_GRAYSCALE ? 1 : kind.given == JCS_CMYK ? 4 : 3;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, kind.stored);
  jpeg_set_quality(&cinfo, 95, TRUE);
  for (int c = 0; c < cinfo.num_components; ++c) {
    const int s = c == 0 || kind.stored == JCS_CMYK || kind.stored == JCS_RGB ? kind.luma_sampling : 1;
    cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = s;
  }
  if (kind.progressive) jpeg_simple_progression(&cinfo);
  cinfo.arith_code = kind.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = size_t{w} * cinfo.input_components;
  while (cinfo.next_scanline < h) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t{cinfo.next_scanline} * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(mem), mem_size);
  std::free(mem);
  return out;
}

}  // namespace plinq::testing
