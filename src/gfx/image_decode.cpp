// Downloaded pictures through libpng and libjpeg. Both report errors by calling a function that
// must not return; ours longjmp back to the function that called setjmp. So the functions that
// call setjmp hold nothing but plain values, and everything that owns memory (the library's state,
// the pixels) lives in their callers, which no longjmp crosses.
#include <png.h>
// jpeglib.h wants size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <new>

#include "gfx/image.h"

namespace plinq {
namespace {

// The sides from the header, read before any pixel is decoded.
struct Header {
  uint32_t width = 0, height = 0;
};

bool header_fits(Header h, uint32_t max_side) {
  return h.width > 0 && h.height > 0 && h.width <= max_side && h.height <= max_side;
}

// Memory that cannot be had throws std::bad_alloc.
RgbaImage blank_image(Header h) {
  RgbaImage img{h.width, h.height, {}};
  img.pixels.resize(size_t{h.width} * h.height * 4);
  return img;
}

// ---- PNG ----------------------------------------------------------------------------------

struct PngSource {
  const unsigned char* data;
  size_t size;
  size_t at;
};

[[noreturn]] void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

void png_read_bytes(png_structp png, png_bytep out, size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > src->size - src->at) png_error(png, "cut off");
  std::memcpy(out, src->data + src->at, n);
  src->at += n;
}

// libpng's state for one picture, released on every way out.
struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngSource source;

  explicit PngState(std::string_view bytes)
      : source{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0} {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (png != nullptr) info = png_create_info_struct(png);
  }
  ~PngState() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
  PngState(const PngState&) = delete;
  PngState& operator=(const PngState&) = delete;
};

// The header, and the conversions that make every kind of PNG 8-bit RGBA: palette and grey
// expanded, a transparent colour made alpha, 16 bits cut to their high byte, opaque alpha added
// where there is none, interlaced passes put together.
bool png_header(PngState& s, uint32_t max_side, Header* out) {
  png_structp png = s.png;
  png_infop info = s.info;
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_read_fn(png, &s.source, png_read_bytes);
  // What libpng only warns about (more data than the picture holds, a chunk out of place) is a
  // broken file here, as the picture is refused for any other fault.
  png_set_benign_errors(png, 0);
  png_set_user_limits(png, max_side, max_side);
  // Only the chunks that make up the pixels: no text, colour profiles or gamma to read.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);

  const Header h{png_get_image_width(png, info), png_get_image_height(png, info)};
  if (!header_fits(h, max_side)) return false;
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{h.width} * 4) return false;
  *out = h;
  return true;
}

bool png_pixels(PngState& s, png_bytepp rows) {
  png_structp png = s.png;
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_image(png, rows);
  return true;
}

std::optional<RgbaImage> decode_png(std::string_view bytes, uint32_t max_side) {
  PngState s(bytes);
  if (s.info == nullptr) return std::nullopt;
  Header h;
  if (!png_header(s, max_side, &h)) return std::nullopt;
  RgbaImage img = blank_image(h);
  std::vector<png_bytep> rows(h.height);
  for (uint32_t y = 0; y < h.height; ++y) rows[y] = img.pixels.data() + size_t{y} * h.width * 4;
  if (!png_pixels(s, rows.data())) return std::nullopt;
  return img;
}

// ---- JPEG ---------------------------------------------------------------------------------

// libjpeg hands its error handler the error manager it was given: ours carries where to jump.
struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

struct JpegState {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors{};
  jpeg_progress_mgr progress{};
  bool created = false;

  JpegState() = default;
  ~JpegState() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
  JpegState(const JpegState&) = delete;
  JpegState& operator=(const JpegState&) = delete;
};

[[noreturn]] void jpeg_fail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }
void jpeg_quiet(j_common_ptr, int) {}

// A small file of thousands of scans would keep a worker busy for long; encoders write about ten,
// and JPEG_MAX_SCANS is the bound libjpeg-turbo's own TurboJPEG interface sets.
void jpeg_count_scans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > JPEG_MAX_SCANS) jpeg_fail(cinfo);
}

// The header, and libjpeg set to give RGBA (CMYK as it is stored, converted below).
bool jpeg_header(JpegState& s, std::string_view bytes, uint32_t max_side, Header* out) {
  j_decompress_ptr cinfo = &s.cinfo;
  cinfo->err = jpeg_std_error(&s.errors.mgr);
  s.errors.mgr.error_exit = jpeg_fail;
  s.errors.mgr.emit_message = jpeg_quiet;  // warnings are not errors, and nothing is printed
  if (setjmp(s.errors.jump) != 0) return false;
  jpeg_create_decompress(cinfo);
  s.created = true;
  s.progress.progress_monitor = jpeg_count_scans;
  cinfo->progress = &s.progress;
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(cinfo, TRUE);
  const Header h{cinfo->image_width, cinfo->image_height};
  if (!header_fits(h, max_side)) return false;
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  // What a whole-picture scan buffer may take: two bytes for each of at most four components
  // of every pixel (blocks rounded out to whole 32-pixel MCUs), and a little for the rest.
  const size_t padded = (size_t{h.width} + 32) * (size_t{h.height} + 32);
  cinfo->mem->max_memory_to_use = static_cast<long>(std::min<size_t>(8 * padded + (1u << 20), LONG_MAX));
  *out = h;
  return true;
}

bool jpeg_pixels(JpegState& s, uint8_t* pixels) {
  j_decompress_ptr cinfo = &s.cinfo;
  if (setjmp(s.errors.jump) != 0) return false;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != cinfo->image_width || cinfo->output_height != cinfo->image_height ||
      cinfo->output_components != 4)
    return false;
  const size_t stride = size_t{cinfo->output_width} * 4;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = pixels + size_t{cinfo->output_scanline} * stride;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
  }
  return true;
}

// CMYK JPEGs hold their values inverted (255 = no ink), as the programs that make them write
// them and as browsers read them.
void cmyk_to_rgba(std::vector<uint8_t>& px) {
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    const unsigned k = px[i + 3];
    for (size_t c = 0; c < 3; ++c) px[i + c] = static_cast<uint8_t>((px[i + c] * k + 127) / 255);
    px[i + 3] = 255;
  }
}

std::optional<RgbaImage> decode_jpeg(std::string_view bytes, uint32_t max_side) {
  if (bytes.size() > ULONG_MAX) return std::nullopt;
  JpegState s;
  Header h;
  if (!jpeg_header(s, bytes, max_side, &h)) return std::nullopt;
  RgbaImage img = blank_image(h);
  if (!jpeg_pixels(s, img.pixels.data())) return std::nullopt;
  if (s.cinfo.out_color_space == JCS_CMYK) cmyk_to_rgba(img.pixels);
  return img;
}

}  // namespace

std::optional<RgbaImage> decode_image(std::string_view bytes, uint32_t max_side) {
  max_side = std::min(max_side, IMAGE_MAX_SIDE);
  constexpr std::string_view PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);
  constexpr std::string_view JPEG_START("\xff\xd8\xff", 3);
  try {
    if (bytes.starts_with(PNG_SIGNATURE)) return decode_png(bytes, max_side);
    if (bytes.starts_with(JPEG_START)) return decode_jpeg(bytes, max_side);
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

}  // namespace plinq
