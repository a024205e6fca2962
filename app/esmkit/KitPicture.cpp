#include "app/esmkit/KitPicture.h"

#include <png.h>

#include <algorithm>
#include <climits>

#include "support/ErrorHandler.h"
#include "support/SafeFile.h"

namespace {
// The glyphs of ' ' to '~', five columns each from the left; bit 0 of a column is the
// top row, bit 6 the bottom one. Descenders sit within the seven rows.
// clang-format off
constexpr uint8_t s_Glyphs[95][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},  //   ! "
    {0x14, 0x7F, 0x14, 0x7F, 0x14}, {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},  // # $ %
    {0x36, 0x49, 0x55, 0x22, 0x50}, {0x00, 0x05, 0x03, 0x00, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00},  // & ' (
    {0x00, 0x41, 0x22, 0x1C, 0x00}, {0x08, 0x2A, 0x1C, 0x2A, 0x08}, {0x08, 0x08, 0x3E, 0x08, 0x08},  // ) * +
    {0x00, 0x50, 0x30, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x60, 0x60, 0x00, 0x00},  // , - .
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00},  // / 0 1
    {0x42, 0x61, 0x51, 0x49, 0x46}, {0x21, 0x41, 0x45, 0x4B, 0x31}, {0x18, 0x14, 0x12, 0x7F, 0x10},  // 2 3 4
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03},  // 5 6 7
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x06, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x36, 0x36, 0x00, 0x00},  // 8 9 :
    {0x00, 0x56, 0x36, 0x00, 0x00}, {0x08, 0x14, 0x22, 0x41, 0x00}, {0x14, 0x14, 0x14, 0x14, 0x14},  // ; < =
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x51, 0x09, 0x06}, {0x32, 0x49, 0x79, 0x41, 0x3E},  // > ? @
    {0x7E, 0x11, 0x11, 0x11, 0x7E}, {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22},  // A B C
    {0x7F, 0x41, 0x41, 0x22, 0x1C}, {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x01, 0x01},  // D E F
    {0x3E, 0x41, 0x41, 0x51, 0x32}, {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00},  // G H I
    {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40},  // J K L
    {0x7F, 0x02, 0x04, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E},  // M N O
    {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46},  // P Q R
    {0x46, 0x49, 0x49, 0x49, 0x31}, {0x01, 0x01, 0x7F, 0x01, 0x01}, {0x3F, 0x40, 0x40, 0x40, 0x3F},  // S T U
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x7F, 0x20, 0x18, 0x20, 0x7F}, {0x63, 0x14, 0x08, 0x14, 0x63},  // V W X
    {0x03, 0x04, 0x78, 0x04, 0x03}, {0x61, 0x51, 0x49, 0x45, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x00},  // Y Z [
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x7F, 0x00}, {0x04, 0x02, 0x01, 0x02, 0x04},  // \ ] ^
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x01, 0x02, 0x04, 0x00}, {0x20, 0x54, 0x54, 0x54, 0x78},  // _ ` a
    {0x7F, 0x48, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x20}, {0x38, 0x44, 0x44, 0x48, 0x7F},  // b c d
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x08, 0x7E, 0x09, 0x01, 0x02}, {0x0C, 0x52, 0x52, 0x52, 0x3E},  // e f g
    {0x7F, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x20, 0x40, 0x44, 0x3D, 0x00},  // h i j
    {0x00, 0x7F, 0x10, 0x28, 0x44}, {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x18, 0x04, 0x78},  // k l m
    {0x7C, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0x7C, 0x14, 0x14, 0x14, 0x08},  // n o p
    {0x08, 0x14, 0x14, 0x18, 0x7C}, {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x20},  // q r s
    {0x04, 0x3F, 0x44, 0x40, 0x20}, {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C},  // t u v
    {0x3C, 0x40, 0x30, 0x40, 0x3C}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x0C, 0x50, 0x50, 0x50, 0x3C},  // w x y
    {0x44, 0x64, 0x54, 0x4C, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x7F, 0x00, 0x00},  // z { |
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x08, 0x04, 0x08, 0x10, 0x08},                                  // } ~
};
// clang-format on

// Calls `each` with the glyph index of every character of UTF-8 text: a printable
// ASCII character its own, any other '?'. A continuation byte belongs to the
// character before it, so a character of several bytes is one '?'.
template <class Each>
void ForEachGlyph(std::string_view text, Each each) {
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if ((byte & 0xC0) == 0x80) continue;
    each(byte >= 0x20 && byte < 0x7F ? byte - 0x20 : '?' - 0x20);
  }
}
}  // namespace

CKitPicture::CKitPicture(int32_t width, int32_t height, CKitColor background) {
  if (width <= 0 || height <= 0) return;
  m_Width = width;
  m_Height = height;
  m_Pixels.resize(static_cast<size_t>(width) * height * 3);
  Fill({0, 0, width, height}, background);
}

CKitColor CKitPicture::GetPixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return {};
  const uint8_t* p = &m_Pixels[(static_cast<size_t>(y) * m_Width + x) * 3];
  return {p[0], p[1], p[2]};
}

void CKitPicture::SetPixel(int32_t x, int32_t y, CKitColor color) {
  if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return;
  uint8_t* p = At(x, y);
  p[0] = color.R;
  p[1] = color.G;
  p[2] = color.B;
}

bool CKitPicture::Clip(CKitRect& rect) const {
  // In 64 bits: a rectangle far off the picture must not wrap around into it.
  const int64_t left = std::max<int64_t>(rect.X, 0);
  const int64_t top = std::max<int64_t>(rect.Y, 0);
  const int64_t right = std::min<int64_t>(static_cast<int64_t>(rect.X) + rect.Width, m_Width);
  const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(rect.Y) + rect.Height, m_Height);
  if (left >= right || top >= bottom) return false;
  rect = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
          static_cast<int32_t>(bottom - top)};
  return true;
}

void CKitPicture::Fill(const CKitRect& area, CKitColor color) { Blend(area, color, 256); }

void CKitPicture::Blend(const CKitRect& area, CKitColor color, int32_t alpha) {
  CKitRect rect = area;
  if (!Clip(rect)) return;
  alpha = std::clamp(alpha, 0, 256);
  const uint8_t mix[3] = {color.R, color.G, color.B};
  for (int32_t y = rect.Y; y < rect.Y + rect.Height; ++y) {
    uint8_t* p = At(rect.X, y);
    for (int32_t i = 0; i < rect.Width * 3; ++i) {
      p[i] = static_cast<uint8_t>((p[i] * (256 - alpha) + mix[i % 3] * alpha) >> 8);
    }
  }
}

void CKitPicture::Outline(const CKitRect& rect, CKitColor color, int32_t thickness) {
  const int32_t t = std::min({thickness, rect.Width / 2 + rect.Width % 2, rect.Height / 2 + rect.Height % 2});
  if (t <= 0) return;
  // The far edges in 64 bits, then brought near enough not to overflow: a picture is
  // far smaller than the range kept, so what lies outside stays outside.
  auto edge = [](int64_t at) { return static_cast<int32_t>(std::clamp<int64_t>(at, INT32_MIN / 2, INT32_MAX / 2)); };
  Fill({rect.X, rect.Y, rect.Width, t}, color);
  Fill({rect.X, edge(int64_t{rect.Y} + rect.Height - t), rect.Width, t}, color);
  Fill({rect.X, rect.Y, t, rect.Height}, color);
  Fill({edge(int64_t{rect.X} + rect.Width - t), rect.Y, t, rect.Height}, color);
}

void CKitPicture::Hatch(const CKitRect& area, CKitColor color, int32_t spacing) {
  CKitRect rect = area;
  if (spacing <= 0 || !Clip(rect)) return;
  for (int32_t y = rect.Y; y < rect.Y + rect.Height; ++y) {
    for (int32_t x = rect.X; x < rect.X + rect.Width; ++x) {
      const int64_t dx = int64_t{x} - area.X, dy = int64_t{y} - area.Y;
      if ((dx + dy) % spacing == 0 || ((dx - dy) % spacing + spacing) % spacing == 0) SetPixel(x, y, color);
    }
  }
}

int32_t CKitPicture::DrawText(int32_t x, int32_t y, std::string_view text, CKitColor color) {
  // Positions in 64 bits: text may start anywhere, also near the ends of the range.
  int64_t left = x;
  ForEachGlyph(text, [&](int32_t glyph) {
    for (int32_t column = 0; column < GLYPH_WIDTH; ++column) {
      const int64_t px = left + column;
      for (int32_t row = 0; row < GLYPH_HEIGHT; ++row) {
        const int64_t py = int64_t{y} + row;
        if (((s_Glyphs[glyph][column] >> row) & 1) != 0 && px >= 0 && py >= 0 && px < m_Width && py < m_Height) {
          SetPixel(static_cast<int32_t>(px), static_cast<int32_t>(py), color);
        }
      }
    }
    left += GLYPH_ADVANCE;
  });
  return static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
}

int32_t CKitPicture::TextWidth(std::string_view text) {
  int32_t width = 0;
  ForEachGlyph(text, [&](int32_t) { width += GLYPH_ADVANCE; });
  return width;
}

std::string CKitPicture::FitText(std::string_view text, int32_t width) {
  if (TextWidth(text) <= width) return std::string(text);
  const int32_t room = width - TextWidth("..");
  size_t end = 0;
  for (int32_t used = 0; end < text.size();) {
    // The bytes of the next character: its lead byte and its continuation bytes.
    size_t next = end + 1;
    while (next < text.size() && (static_cast<uint8_t>(text[next]) & 0xC0) == 0x80) ++next;
    if (used + GLYPH_ADVANCE > room) break;
    used += GLYPH_ADVANCE;
    end = next;
  }
  return std::string(text.substr(0, end)) + "..";
}

bool CKitPicture::WritePng(const std::string& path) const {
  CSafeFile safe;
  if (!safe.Open(path.c_str())) return false;
  // The simplified interface of libpng keeps its errors to itself (no longjmp through
  // this code) and reports them in the image's message.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(m_Width);
  image.height = static_cast<png_uint_32>(m_Height);
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_stdio(&image, safe.GetStream(), 0, m_Pixels.data(), m_Width * 3, nullptr) == 0) {
    SystemErrorHandler.AddError(ERR_WRITEFILE, 0, "PNG: %s", image.message);
    png_image_free(&image);
    return false;
  }
  png_image_free(&image);
  return safe.Commit();
}
