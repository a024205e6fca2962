/*
 * Turns the bulky blocks of a landscape or a path grid into a few lines of text, and matches a
 * record against an ID or a grid position. KitShowBlockLines picks the formatter by the address of
 * the block's layout and checks the size first, because the formatters index the bytes without
 * checks of their own. When it returns false, the caller's lines are untouched. Grids are handled
 * with row 0 in the south, so GridLines prints the rows backwards.
 */
#include "app/esmkit/KitShowLand.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "esm/core/EsmBytes.h"
#include "esm/core/EsmFields.h"
#include "esm/core/EsmRecord.h"
#include "esm/world/EsmLand.h"
#include "esm/world/EsmPathGrid.h"

namespace {
constexpr int32_t VERTICES = ESM_LAND_GRID * ESM_LAND_GRID;

// The least and the greatest of the numbers `stride` bytes apart from `offset`, read
// as signed or unsigned bytes.
std::string ByteRange(const uint8_t* pBytes, int32_t offset, int32_t stride, int32_t count, bool isSigned) {
  // Each starts beyond or at the far end of both readings, so the first value replaces them; a
  // count of 0 would give "255..-128".
  int32_t low = 255, high = -128;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t byte = pBytes[offset + i * stride];
    // The same byte 200 counts as 200 unsigned and as -56 signed.
    const int32_t value = isSigned ? static_cast<int8_t>(byte) : byte;
    low = std::min(low, value);
    high = std::max(high, value);
  }
  return fmt::format("{}..{}", low, high);
}

// A height as stored: whole when the offset is, else with two decimals.
std::string HeightText(double height, bool whole) {
  return whole ? fmt::format("{}", static_cast<int64_t>(height)) : fmt::format("{:.2f}", height);
}

// Rows of right-aligned cells, the northern row first.
std::string GridLines(const std::vector<std::string>& cells, int32_t side) {
  size_t width = 0;
  for (const std::string& cell : cells) width = std::max(width, cell.size());
  std::string lines;
  for (int32_t row = side - 1; row >= 0; --row) {
    lines += '\n';
    for (int32_t column = 0; column < side; ++column) {
      const std::string& cell = cells[static_cast<size_t>(row * side + column)];
      // With a width of 4, "12" gets 2 blanks in the first column and 3 in the others, the extra
      // one parting the columns.
      lines.append(width + (column > 0 ? 1 : 0) - cell.size(), ' ');
      lines += cell;
    }
  }
  return lines;
}

void HeightLines(const CEsmSubRecord& block, bool full, std::string& lines) {
  // 4225 doubles take about 33 KB: kept off the stack, reused from call to call, and separate for
  // each thread.
  static thread_local double s_Heights[VERTICES];
  DecodeEsmLandHeights(&block, s_Heights);
  const double offset = LoadF32(block.GetData());
  // The block opens with its offset as a float; a fraction there switches min, max and the grid to
  // two decimals.
  const bool whole = offset == std::floor(offset);
  double sum = 0;
  for (double height : s_Heights) sum += height;
  const auto [low, high] = std::minmax_element(std::begin(s_Heights), std::end(s_Heights));
  lines = fmt::format("HeightOffset  {}\n", LoadF32(block.GetData()));
  // The game is taken to scale the stored heights by 8; they are shown as stored.
  lines += fmt::format("Heights       min {}, max {}, mean {:.2f} (decoded, as stored; x8 game units)",
                       HeightText(*low, whole), HeightText(*high, whole), sum / VERTICES);
  // Past the 4 bytes of the offset and one byte for each of the 65 x 65 points, so at byte 4229.
  const uint8_t* pUnused = block.GetData() + 4 + VERTICES;
  lines += fmt::format("\nUnused        {} {} {}", pUnused[0], pUnused[1], pUnused[2]);
  if (!full) return;
  std::vector<std::string> cells;
  cells.reserve(VERTICES);
  for (double height : s_Heights) cells.push_back(HeightText(height, whole));
  lines += "\nheights, north at the top:" + GridLines(cells, ESM_LAND_GRID);
}

void TextureLines(const CEsmSubRecord& block, bool full, std::string& lines) {
  constexpr int32_t side = ESM_LAND_TEXTURE_GRID;
  std::vector<std::pair<int32_t, int32_t>> counts;  // index, patches
  std::vector<std::string> cells;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const int32_t index = GetEsmLandTexture(&block, x, y);
      auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& count) { return count.first == index; });
      // emplace_back may move the vector's storage, which makes the old iterator invalid, so it is
      // taken anew from the end.
      if (found == counts.end()) counts.emplace_back(index, 0), found = counts.end() - 1;
      ++found->second;
      // Pushed row by row from y = 0, the order in which GridLines indexes its cells.
      cells.push_back(std::to_string(index));
    }
  }
  // Pairs compare by their first member, so the list runs by texture index and not by number of
  // patches.
  std::sort(counts.begin(), counts.end());
  lines = fmt::format("Textures  {} distinct (LTEX index + 1, 0 the default):", counts.size());
  // The patches of each index, as far as a line reads well.
  constexpr size_t shown = 12;
  for (size_t i = 0; i < counts.size() && i < shown; ++i) {
    lines += fmt::format("{} {} on {}", i == 0 ? "" : ",", counts[i].first, counts[i].second);
  }
  // With 15 distinct indices, 12 are listed and "... (3 more)" follows.
  if (counts.size() > shown) lines += fmt::format(", ... ({} more)", counts.size() - shown);
  if (full) lines += "\ntextures, north at the top:" + GridLines(cells, side);
}

void ColourLines(const CEsmSubRecord& block, std::string& lines) {
  const uint8_t* p = block.GetData();
  std::vector<uint32_t> colours(VERTICES);
  // Packing a colour into one integer lets it be compared whole: Red 255, Green 128, Blue 0
  // becomes 0xFF8000.
  for (int32_t i = 0; i < VERTICES; ++i) colours[i] = p[3 * i] << 16 | p[3 * i + 1] << 8 | p[3 * i + 2];
  std::sort(colours.begin(), colours.end());
  // std::unique drops only equal neighbours, so the count is right only after the sort.
  const auto distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
  lines = fmt::format("Colours  {} distinct; Red {}, Green {}, Blue {}", distinct, ByteRange(p, 0, 3, VERTICES, false),
                      ByteRange(p, 1, 3, VERTICES, false), ByteRange(p, 2, 3, VERTICES, false));
}
// One row a point: its number, position, flags and count of connections.
void PointLines(const CEsmSubRecord& block, std::string& lines) {
  const int32_t count = block.GetDataSize() / ESM_PATH_POINT_SIZE;
  // The headings are a row like the others, so they count towards the column widths, and a block
  // without points still gives this line.
  std::vector<std::array<std::string, 6>> rows = {{"point", "x", "y", "z", "flags", "connections"}};
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* p = block.GetData() + i * ESM_PATH_POINT_SIZE;
    rows.push_back({std::to_string(i), std::to_string(LoadI32(p)), std::to_string(LoadI32(p + 4)),
                    std::to_string(LoadI32(p + 8)), std::to_string(p[12]), std::to_string(p[13])});
  }
  std::array<size_t, 6> widths = {};
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  lines.clear();
  for (const auto& row : rows) {
    if (!lines.empty()) lines += '\n';
    // The inner braces take the width from the argument after the text, which aligns each cell to
    // the right.
    for (size_t c = 0; c < row.size(); ++c) lines += fmt::format("{}{:>{}}", c == 0 ? "" : "  ", row[c], widths[c]);
  }
}

// True when no point has padding bytes other than zero, which the table leaves out.
bool HasZeroPadding(const CEsmSubRecord& block) {
  // Bytes 14 and 15 of an entry follow the connection count at 13; the step keeps to the same
  // place in each entry.
  for (int32_t at = 14; at + 1 < block.GetDataSize(); at += ESM_PATH_POINT_SIZE) {
    if (block.GetData()[at] != 0 || block.GetData()[at + 1] != 0) return false;
  }
  return true;
}
}  // namespace

bool KitShowBlockLines(const CEsmSubRecord& block, bool full, std::string& lines) {
  const CEsmDataLayout* pLayout = block.GetValueLayout();
  // Points come in varying number, so they are tested before the fixed size below. A partial entry
  // or nonzero padding ends in false, and the values are then listed with nothing left out.
  if (pLayout == &g_EsmPathGridPointsData && block.GetDataSize() % ESM_PATH_POINT_SIZE == 0 && HasZeroPadding(block)) {
    PointLines(block, lines);
    return true;
  }
  if (pLayout == nullptr || block.GetDataSize() != pLayout->Size) return false;
  const uint8_t* p = block.GetData();
  if (pLayout == &g_EsmLandHeightsData) {
    HeightLines(block, full, lines);
  } else if (pLayout == &g_EsmLandTexturesData) {
    TextureLines(block, full, lines);
  } else if (pLayout == &g_EsmLandColoursData) {
    ColourLines(block, lines);
  } else if (pLayout == &g_EsmLandNormalsData) {
    // The three components alternate, so Y is read from bytes 1, 4, 7 and so on.
    lines = fmt::format("Normals  X {}, Y {}, Z {}", ByteRange(p, 0, 3, VERTICES, true),
                        ByteRange(p, 1, 3, VERTICES, true), ByteRange(p, 2, 3, VERTICES, true));
  } else if (pLayout == &g_EsmLandMapData) {
    lines = fmt::format("MapHeights  9 x 9, {}", ByteRange(p, 0, 1, pLayout->Size, true));
  } else {
    return false;
  }
  return true;
}

std::string KitGridName(int32_t x, int32_t y) { return fmt::format("({}, {})", x, y); }

bool IsKitShowTarget(CEsmRecord& record, const std::string& id) {
  // The ID goes first, so an ID that itself looks like "(1, 2)" still matches.
  if (record.IsID(id.c_str())) return true;
  // "(X, Y)": two whole numbers between parentheses, spaces allowed around them.
  std::string_view text = id;
  // The shortest grid text, "(0,0)", has 5 characters.
  if (text.size() < 5 || text.front() != '(' || text.back() != ')') return false;
  text = text.substr(1, text.size() - 2);
  int32_t grid[2] = {};
  for (int32_t& value : grid) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // from_chars skips no blanks, hence the trimming before it, and reports a number beyond 32
    // bits as an error, which makes the text no match.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) return false;
    text.remove_prefix(static_cast<size_t>(result.ptr - text.data()));
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // The element's address tells which number was just read: a comma must follow the first and is
    // removed, while text left after the second is refused below.
    if (&value == &grid[0] && (text.empty() || text.front() != ',')) return false;
    if (&value == &grid[0]) text.remove_prefix(1);
  }
  if (!text.empty()) return false;
  // The grid text both a cell and a landscape give ("Interior" for an interior cell).
  const char* pGrid = record.GetFieldString(ESM_FIELD_GRID);
  // Both sides are put in one spelling before they are compared: "( 3,-2 )" is parsed and written
  // again as "(3, -2)".
  return pGrid != nullptr && KitGridName(grid[0], grid[1]) == fmt::format("({})", pGrid);
}
