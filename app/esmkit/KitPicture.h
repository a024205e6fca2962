// A small RGB picture for esmkit's drawings: filled, outlined and hatched rectangles,
// a blend for tints, text in a built-in 5 x 7 pixel font, and PNG output through the
// safe write. Every drawing call clips to the picture, so a caller may draw past its
// edges.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CKitColor {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  bool operator==(const CKitColor&) const = default;
};

struct CKitRect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

class CKitPicture {
 public:
  // The text: each glyph is 5 x 7 pixels on a 6-pixel advance, on lines 9 pixels apart.
  static constexpr int32_t GLYPH_WIDTH = 5;
  static constexpr int32_t GLYPH_HEIGHT = 7;
  static constexpr int32_t GLYPH_ADVANCE = 6;
  static constexpr int32_t LINE_HEIGHT = 9;

  // A picture of the size filled with the colour; an empty one (0 x 0) when a side is
  // not positive.
  CKitPicture(int32_t width, int32_t height, CKitColor background);

  int32_t GetWidth() const { return m_Width; }
  int32_t GetHeight() const { return m_Height; }
  // Black outside the picture.
  CKitColor GetPixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, CKitColor color);

  void Fill(const CKitRect& rect, CKitColor color);
  // Mixes the colour into what is there: `alpha` of 256 parts (256 is Fill).
  void Blend(const CKitRect& rect, CKitColor color, int32_t alpha);
  // A frame `thickness` pixels wide inside the rectangle.
  void Outline(const CKitRect& rect, CKitColor color, int32_t thickness = 1);
  // Diagonal lines both ways, `spacing` pixels apart, counted from the rectangle's
  // corner so that every cell of a grid looks the same.
  void Hatch(const CKitRect& rect, CKitColor color, int32_t spacing);

  // Draws UTF-8 text with its top-left corner at (x, y) and returns the x after it. A
  // printable ASCII character is its glyph; any other character (one per code point,
  // not per byte) shows as '?'.
  int32_t DrawText(int32_t x, int32_t y, std::string_view text, CKitColor color);
  // The pixels DrawText advances over the text.
  static int32_t TextWidth(std::string_view text);
  // The longest start of the text that fits in `width` pixels, cut at a character and
  // ending in ".." when it was cut.
  static std::string FitText(std::string_view text, int32_t width);

  // Writes the picture as an 8-bit RGB PNG through the safe write (a new file beside
  // the path, renamed over it once complete). False when it fails, reported to the
  // error registry; the path is then untouched.
  bool WritePng(const std::string& path) const;

 private:
  uint8_t* At(int32_t x, int32_t y) { return &m_Pixels[(static_cast<size_t>(y) * m_Width + x) * 3]; }
  // The part of the rectangle inside the picture; false when none is.
  bool Clip(CKitRect& rect) const;

  int32_t m_Width = 0;
  int32_t m_Height = 0;
  std::vector<uint8_t> m_Pixels;  // RGB, rows from the top
};
