// esmkit map end to end: a tiny master with land, cells and a region, and plugins that
// change some of its cells; the written PNG read back with libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "EsmkitRun.h"
#include "app/esmkit/KitMap.h"
#include "core/EsmTestBytes.h"

namespace fs = std::filesystem;
using namespace esmbytes;

// Found for a colour (a global type) in a failed comparison's message.
static std::ostream& operator<<(std::ostream& out, const CKitColor& color) {
  return out << "rgb(" << int(color.R) << ", " << int(color.G) << ", " << int(color.B) << ")";
}

namespace {
// A picture read back from a PNG file; 0 x 0 when it is none.
struct CPng {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;
  CKitColor At(int32_t x, int32_t y) const {
    const uint8_t* p = &Pixels[(static_cast<size_t>(y) * Width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

CPng ReadPng(const std::string& path) {
  CPng png;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return png;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return png;
  png.Width = static_cast<int32_t>(image.width);
  png.Height = static_cast<int32_t>(image.height);
  png.Pixels = std::move(pixels);
  return png;
}

Bytes Header(int32_t fileType) {
  Bytes hedr = Zeros(300);
  const Bytes type = Le32(fileType);
  std::copy(type.begin(), type.end(), hedr.begin() + 4);
  return Record("TES3", 0, {Sub("HEDR", hedr)});
}

// A landscape whose heights are all `height` as stored (the game's units are 8 times
// as large).
Bytes Land(int32_t x, int32_t y, float height) {
  return Record("LAND", 0,
                {Sub("INTV", Cat(Le32(x), Le32(y))), Sub("DATA", Le32(9)), Sub("VHGT", Cat(F32(height), Zeros(4228)))});
}

Bytes Cell(int32_t x, int32_t y, const std::string& region) {
  return Record("CELL", 0, {Sub("NAME", Z("")), Sub("DATA", Cat(Le32(2), Le32(x), Le32(y))), Sub("RGNN", Z(region))});
}

constexpr CKitColor ASCADIAN{20, 200, 90};

class EsmkitMap : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Dir = fs::path(TempPath("esmkit-map")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(m_Dir);
    // The master spans x 0..2, y 0..1: land at four grids, an empty cell at (0, 1),
    // the region of (0, 0) and (2, 0) with a map colour, the one of (1, 0) without a
    // record.
    Write("Morrowind.esm",
          Cat(Header(1), Record("REGN", 0, {Sub("NAME", Z("Ascadian Isles Region")), Sub("CNAM", {20, 200, 90, 0})}),
              Cell(0, 0, "Ascadian Isles Region"), Land(0, 0, 100), Cell(1, 0, "bitter coast region"), Land(1, 0, -50),
              Cell(2, 0, "ASCADIAN ISLES REGION"), Land(2, 0, 100), Land(2, 1, 100), Cell(0, 1, "")));
    // Plugin a changes (2, 0) alone; b changes (0, 1) alone; both change (2, 1).
    Write("a.esp", Cat(Header(0), Cell(2, 0, "Ascadian Isles Region"), Land(2, 1, 200)));
    Write("b.esp", Cat(Header(0), Cell(2, 1, "Ascadian Isles Region"), Cell(0, 1, "")));
  }

  void Write(const char* pName, const Bytes& bytes) const {
    WriteFileBytes((m_Dir / pName).string(), std::string(bytes.begin(), bytes.end()));
  }
  CKitRun Run(const std::vector<std::string>& arguments) const { return RunEsmkit(m_Dir, arguments); }
  CPng Read(const char* pName) const { return ReadPng((m_Dir / pName).string()); }

  // The pixel `dx`, `dy` into the cell at the grid position of the master's map
  // (x 0..2, y 0..1, north up) drawn at `size` pixels a cell.
  static CKitColor CellPixel(const CPng& png, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t size = 10) {
    return png.At(KIT_MAP_MARGIN + x * size + dx, KIT_MAP_MARGIN + (1 - y) * size + dy);
  }

  fs::path m_Dir;
};
}  // namespace

TEST_F(EsmkitMap, HeightsShowAndEachPluginsCellsCarryItsColourOrTheConflictMark) {
  const CKitRun run = Run({"map", "Morrowind.esm", "a.esp", "b.esp", "--cell-size", "10", "-o", "map.png"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  const CPng png = Read("map.png");
  ASSERT_GT(png.Width, 0);

  // Land above the water is green, below it blue; a cell without land the background.
  const CKitColor land = CellPixel(png, 0, 0, 5, 5), water = CellPixel(png, 1, 0, 5, 5);
  EXPECT_TRUE(land.G > land.R && land.G > land.B) << land;
  EXPECT_TRUE(water.B > water.R && water.B > water.G) << water;
  EXPECT_EQ(CellPixel(png, 1, 1, 5, 5), KIT_MAP_NO_LAND);

  // A plugin's cell has its colour as a frame and tinted inside; b's cell without land too.
  EXPECT_EQ(CellPixel(png, 2, 0, 0, 0), KitMapPluginColor(0));
  EXPECT_EQ(CellPixel(png, 2, 0, 9, 9), KitMapPluginColor(0));
  EXPECT_NE(CellPixel(png, 2, 0, 5, 5), land);
  EXPECT_EQ(CellPixel(png, 0, 1, 0, 0), KitMapPluginColor(1));
  EXPECT_NE(KitMapPluginColor(0), KitMapPluginColor(1));
  // Both plugins change (2, 1): a red frame and red hatching, the land between the lines.
  EXPECT_EQ(CellPixel(png, 2, 1, 0, 0), KIT_MAP_CONFLICT);
  EXPECT_EQ(CellPixel(png, 2, 1, 4, 4), KIT_MAP_CONFLICT);
  EXPECT_NE(CellPixel(png, 2, 1, 5, 4), KIT_MAP_CONFLICT);
  // The master's own cells carry no mark.
  EXPECT_EQ(CellPixel(png, 0, 0, 0, 0), CellPixel(png, 0, 0, 5, 5));

  // Twice the cell size: the map three cells wider by ten more pixels each, the legend
  // as wide as before.
  ASSERT_EQ(Run({"map", "Morrowind.esm", "a.esp", "b.esp", "--cell-size", "20", "-o", "large.png"}).Status, 0);
  const CPng large = Read("large.png");
  EXPECT_EQ(large.Width, png.Width + 3 * 10);
  EXPECT_GE(large.Height, 2 * KIT_MAP_MARGIN + 2 * 20);
  EXPECT_EQ(CellPixel(large, 2, 1, 0, 0, 20), KIT_MAP_CONFLICT);
}

TEST_F(EsmkitMap, OnePluginMarksOnlyItsCellsAndRegionsColourByTheirMapColour) {
  const CKitRun run =
      Run({"map", "Morrowind.esm", "a.esp", "b.esp", "--cell-size", "10", "--plugin", "A.ESP", "-o", "a.png"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const CPng png = Read("a.png");
  ASSERT_GT(png.Width, 0);
  EXPECT_EQ(CellPixel(png, 2, 0, 0, 0), KitMapPluginColor(0));
  EXPECT_EQ(CellPixel(png, 0, 1, 0, 0), KIT_MAP_NO_LAND);   // b's alone: not shown
  EXPECT_EQ(CellPixel(png, 2, 1, 0, 0), KIT_MAP_CONFLICT);  // a's, also changed by b

  ASSERT_EQ(Run({"map", "Morrowind.esm", "a.esp", "b.esp", "--cell-size", "10", "--plugin", "b.esp", "--color",
                 "regions", "-o", "regions.png"})
                .Status,
            0);
  const CPng regions = Read("regions.png");
  ASSERT_GT(regions.Width, 0);
  // The region's CNAM, by its ID in any letter case; a region without a record a
  // colour of its own; a cell without a region the background.
  EXPECT_EQ(CellPixel(regions, 0, 0, 5, 5), ASCADIAN);
  EXPECT_EQ(CellPixel(regions, 2, 0, 5, 5), ASCADIAN);
  const CKitColor bitter = CellPixel(regions, 1, 0, 5, 5);
  EXPECT_NE(bitter, ASCADIAN);
  EXPECT_NE(bitter, KIT_MAP_NO_LAND);
  EXPECT_EQ(CellPixel(regions, 1, 1, 5, 5), KIT_MAP_NO_LAND);
}

TEST_F(EsmkitMap, HostileGridsAreRefusedOrDrawnSmallerNeverAllocatedBlindly) {
  struct Case {
    int32_t X, Y;
    int Status;
    std::string Message;  // a part of the error stream
  };
  const Case cases[] = {
      {-2000000, 2000000, 1, "LAND (-2000000, 2000000) in 'far.esp'"},
      {INT_MIN, INT_MAX, 1, "LAND (-2147483648, 2147483647) in 'far.esp'"},
      // 1001 cells wide: drawn at 4 pixels a cell.
      {1000, 0, 0, "drawn at 4 pixels a cell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    Write("far.esp", Cat(Header(0), Land(c.X, c.Y, 10)));
    fs::remove(m_Dir / "far.png");
    const CKitRun run = Run({"map", "Morrowind.esm", "far.esp", "-o", "far.png"});
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_EQ(fs::exists(m_Dir / "far.png"), c.Status == 0);
    if (c.Status != 0) continue;
    const CPng png = Read("far.png");
    EXPECT_LE(png.Width, 4096 + 400);
    EXPECT_EQ(CellPixel(png, 0, 0, 0, 0, 4), CellPixel(png, 0, 0, 2, 2, 4));
  }
  // Heights that are no numbers or infinite still draw: a colour at either end.
  Write("odd.esp", Cat(Header(0), Land(0, 0, std::numeric_limits<float>::quiet_NaN()),
                       Land(1, 0, std::numeric_limits<float>::infinity())));
  const CKitRun odd = Run({"map", "Morrowind.esm", "odd.esp", "--cell-size", "10", "-o", "odd.png"});
  EXPECT_EQ(odd.Status, 0) << odd.Err;
  EXPECT_GT(Read("odd.png").Width, 0);
}

TEST_F(EsmkitMap, RefusalsAndAFailedWriteLeaveNothing) {
  Write("items.esp", Cat(Header(0), Record("MISC", 0, {Sub("NAME", Z("rock"))})));
  struct Case {
    std::vector<std::string> Arguments;
    int Status;
    std::string Message;
  };
  const Case cases[] = {
      {{"map", "items.esp", "-o", "out.png"}, 1, "no exterior cell or landscape"},
      {{"map", "Morrowind.esm", "a.esp", "--plugin", "Morrowind.esm", "-o", "out.png"}, 2, "none of the plugins"},
      {{"map", "Morrowind.esm", "--cell-size", "0", "-o", "out.png"}, 2, "--cell-size"},
      {{"map", "Morrowind.esm", "-o", "missing/out.png"}, 1, "cannot write 'missing/out.png'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    const CKitRun run = Run(c.Arguments);
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(m_Dir / "out.png"));
    EXPECT_FALSE(fs::exists(m_Dir / "missing"));
  }
  // Nothing but the inputs and the error stream's file is left in the folder.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(m_Dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Morrowind.esm", "a.esp", "b.esp", "items.esp", "stderr.txt"}));
}

TEST(KitPicture, TextIsAGlyphPerCharacterAndAQuestionMarkForAnyOther) {
  struct Case {
    std::string Text;
    int32_t Width;
  };
  // One glyph a code point, whatever its bytes; a control character is one too.
  const Case cases[] = {{"A", 6}, {"\xC3\xA9", 6}, {"\xE6\x97\xA5\xE6\x9C\xAC", 12}, {"\x01", 6}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(CKitPicture::TextWidth(c.Text), c.Width);
    CKitPicture drawn(20, 10, {}), question(20, 10, {});
    EXPECT_EQ(drawn.DrawText(1, 1, c.Text, {255, 255, 255}), 1 + c.Width);
    if (c.Text.empty() || c.Text == "A") continue;
    question.DrawText(1, 1, std::string(c.Width / 6, '?'), {255, 255, 255});
    for (int32_t y = 0; y < 10; ++y) {
      for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(drawn.GetPixel(x, y), question.GetPixel(x, y)) << x << ", " << y;
    }
  }
  // Cut at a character, never inside one, to fit with the dots.
  EXPECT_EQ(CKitPicture::FitText("plugin_name.esp", 48), "plugin..");
  EXPECT_EQ(CKitPicture::FitText("\xC3\x84\xC3\x96\xC3\x9C"
                                 "abc",
                                 24),
            "\xC3\x84\xC3\x96..");
  EXPECT_EQ(CKitPicture::FitText("short", 48), "short");
}

TEST(KitPicture, DrawingFarPastTheEdgesTouchesNothingOutside) {
  CKitPicture picture(8, 8, {1, 2, 3});
  const CKitColor red{255, 0, 0};
  for (const CKitRect& rect : {CKitRect{INT_MAX - 2, 0, 10, 10}, CKitRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                               CKitRect{0, 9, 8, 8}, CKitRect{-10, 0, 10, 8}}) {
    picture.Fill(rect, red);
    picture.Outline(rect, red, 2);
    picture.Hatch(rect, red, 4);
    picture.DrawText(rect.X, rect.Y, "W", red);
  }
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(picture.GetPixel(x, y), (CKitColor{1, 2, 3})) << x << ", " << y;
  }
  // The part of a rectangle inside is drawn.
  picture.Fill({-4, -4, 6, 6}, red);
  EXPECT_EQ(picture.GetPixel(1, 1), red);
  EXPECT_EQ(picture.GetPixel(2, 2), (CKitColor{1, 2, 3}));
}
