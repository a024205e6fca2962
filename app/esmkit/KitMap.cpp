// esmkit map: the exterior cells of a load order drawn as a PNG picture.
#include "app/esmkit/KitMap.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <unordered_map>

#include "app/esmkit/KitCommands.h"
#include "app/esmkit/KitShowLand.h"
#include "app/esmkit/KitWrite.h"
#include "esm/core/EsmOverrides.h"
#include "esm/core/EsmTES3.h"
#include "esm/world/EsmCell.h"
#include "esm/world/EsmLand.h"
#include "esm/world/EsmRegion.h"

namespace {
using CKitSources = std::vector<std::unique_ptr<CKitSource>>;

// The map itself may be this many pixels a side: a bounding box of more cells than
// this is refused (hostile grid numbers would otherwise ask for gigabytes), one of
// fewer cells at a size that would exceed it is drawn with smaller cells.
constexpr int32_t MAX_MAP_SIDE = 4096;
constexpr int32_t MARGIN = KIT_MAP_MARGIN;
constexpr int32_t LEGEND_WIDTH = 240;
// Entries a legend list shows before it counts the rest.
constexpr size_t LEGEND_ENTRIES = 40;
constexpr int32_t CELL_UNITS = 8192;  // game units along a cell's side
// The game is taken to scale stored heights by 8 (see CEsmLand).
constexpr double HEIGHT_SCALE = 8.0;
// Game units between neighbouring vertices of a landscape.
constexpr double VERTEX_UNITS = static_cast<double>(CELL_UNITS) / (ESM_LAND_GRID - 1);

constexpr CKitColor TEXT{232, 232, 232};
constexpr CKitColor DIM_TEXT{160, 160, 166};

// What the load order holds at one grid position.
struct CMapCell {
  int32_t X = 0;
  int32_t Y = 0;
  CEsmLand* pLand = nullptr;      // the last landscape, whose heights show
  const char* pRegion = nullptr;  // the last region ID a cell gives, in the file's code page
  CEsmRecord* pLast = nullptr;    // the last record at the grid, to name it by
  int32_t LastFile = -1;          // its file
  int32_t Plugin = -1;            // the last plugin (index among the plugins) that changes the cell
  bool Conflict = false;          // two or more plugins change it
  bool Chosen = false;            // the plugin of --plugin changes it
};

struct CGrid {
  int32_t X = 0;
  int32_t Y = 0;
};

uint64_t GridKey(int32_t x, int32_t y) {
  return static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y);
}

struct CMapRequest {
  bool Regions = false;
  int32_t Chosen = -1;  // the file of --plugin, -1 for every plugin
};

struct CMapWorld {
  std::unordered_map<uint64_t, CMapCell> Cells;
  int32_t MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
  // The regions by folded ID, the last record of an ID winning.
  std::unordered_map<std::string, CEsmRegion*> Regions;
  // The load order's plugins: their file indices, in order, and whether each changes
  // a cell.
  std::vector<int32_t> Plugins;
  std::vector<bool> Changing;
  // The place of the file of --plugin among the plugins, -1 for every plugin.
  int32_t ChosenPlugin = -1;
};

bool IsMasterFile(const CKitSource& source) {
  const CEsmFile& file = source.File;
  auto* pHeader = file.GetNumRecords() > 0 ? dynamic_cast<CEsmTES3*>(file.GetRecord(0)) : nullptr;
  if (pHeader != nullptr && pHeader->GetFileType() == 1) return true;
  return FoldEsmID(std::filesystem::path(source.Path).extension().string().c_str()) == ".esm";
}

// Where a record of the exterior world stands; false for any other record, an
// interior, a cell without DATA or a landscape without INTV (neither has a place).
bool ExteriorGrid(CEsmRecord* pRecord, CGrid& grid) {
  if (pRecord->IsType(EsmTypes::CELL)) {
    auto* pCell = dynamic_cast<CEsmCell*>(pRecord);
    if (pCell == nullptr || pCell->GetDataSub() == nullptr || pCell->IsInterior()) return false;
    grid = {pCell->GetGridX(), pCell->GetGridY()};
    return true;
  }
  if (pRecord->IsType(EsmTypes::LAND)) {
    auto* pLand = dynamic_cast<CEsmLand*>(pRecord);
    int32_t position = 0;
    if (pLand == nullptr || pLand->FindFirstSubRecord(MakeEsmType("INTV"), position) == nullptr) return false;
    grid = {pLand->GetCellX(), pLand->GetCellY()};
    return true;
  }
  return false;
}

// Gathers the cells, landscapes and regions of the files and which plugin changes
// which cell. `chosen` is the file of --plugin, -1 for every plugin.
void GatherWorld(const CKitSources& sources, int32_t chosen, CMapWorld& world) {
  bool first = true;
  for (int32_t fileIndex = 0; fileIndex < static_cast<int32_t>(sources.size()); ++fileIndex) {
    const bool master = IsMasterFile(*sources[fileIndex]);
    const int32_t plugin = master ? -1 : static_cast<int32_t>(world.Plugins.size());
    if (fileIndex == chosen) world.ChosenPlugin = plugin;
    if (!master) world.Plugins.push_back(fileIndex), world.Changing.push_back(false);
    const CEsmFile& file = sources[fileIndex]->File;
    for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
      CEsmRecord* pRecord = file.GetRecord(i);
      if (pRecord->IsType(EsmTypes::REGN)) {
        if (auto* pRegion = dynamic_cast<CEsmRegion*>(pRecord)) world.Regions[FoldEsmID(pRegion->GetID())] = pRegion;
        continue;
      }
      CGrid grid;
      if (!ExteriorGrid(pRecord, grid)) continue;
      CMapCell& cell = world.Cells[GridKey(grid.X, grid.Y)];
      cell.X = grid.X, cell.Y = grid.Y;
      cell.pLast = pRecord;
      cell.LastFile = fileIndex;
      if (first) world.MinX = world.MaxX = grid.X, world.MinY = world.MaxY = grid.Y, first = false;
      world.MinX = std::min(world.MinX, grid.X), world.MaxX = std::max(world.MaxX, grid.X);
      world.MinY = std::min(world.MinY, grid.Y), world.MaxY = std::max(world.MaxY, grid.Y);
      if (auto* pLand = dynamic_cast<CEsmLand*>(pRecord)) {
        cell.pLand = pLand;
      } else if (const char* pRegion = static_cast<CEsmCell*>(pRecord)->GetRegion(); *pRegion != '\0') {
        // A cell without a region leaves the one before it: the region is kept apart.
        cell.pRegion = pRegion;
      }
      if (plugin < 0) continue;
      // A plugin's records come one file after another, so another plugin is any
      // plugin other than the last.
      if (cell.Plugin >= 0 && cell.Plugin != plugin) cell.Conflict = true;
      cell.Plugin = plugin;
      world.Changing[plugin] = true;
      if (fileIndex == chosen) cell.Chosen = true;
    }
  }
}

// ---- colours ----

struct CHeightStop {
  double Height;  // game units
  CKitColor Color;
};
// Below the water level of 0 blues, deeper darker; above it greens, browns, greys and
// snow white on the peaks.
constexpr CHeightStop s_HeightStops[] = {
    {-4096, {16, 36, 100}}, {-1, {96, 156, 214}},    {0, {72, 132, 64}},       {2048, {128, 164, 72}},
    {5120, {150, 118, 70}}, {9216, {140, 136, 132}}, {14336, {240, 240, 240}},
};
constexpr double LOWEST_SHOWN = s_HeightStops[0].Height;
constexpr double HIGHEST_SHOWN = s_HeightStops[std::size(s_HeightStops) - 1].Height;

CKitColor Mix(CKitColor a, CKitColor b, double t) {
  auto channel = [t](uint8_t from, uint8_t to) { return static_cast<uint8_t>(std::lround(from + (to - from) * t)); };
  return {channel(a.R, b.R), channel(a.G, b.G), channel(a.B, b.B)};
}

CKitColor HeightColor(double height) {
  // Written so that a height that is no number (a hostile offset) takes the lowest.
  if (!(height > LOWEST_SHOWN)) return s_HeightStops[0].Color;
  for (size_t i = 1; i < std::size(s_HeightStops); ++i) {
    const CHeightStop& low = s_HeightStops[i - 1];
    const CHeightStop& high = s_HeightStops[i];
    if (height <= high.Height) return Mix(low.Color, high.Color, (height - low.Height) / (high.Height - low.Height));
  }
  return s_HeightStops[std::size(s_HeightStops) - 1].Color;
}

CKitColor Shade(CKitColor color, double factor) {
  if (!std::isfinite(factor)) factor = 1;  // slopes of infinite heights
  auto channel = [factor](uint8_t value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value * factor), 0L, 255L));
  };
  return {channel(color.R), channel(color.G), channel(color.B)};
}

// A colour from a hue (0 to 1) at a fixed saturation and value, bright enough to read
// on the dark page.
CKitColor HueColor(double hue, double saturation, double value) {
  const double h = (hue - std::floor(hue)) * 6;
  const int32_t sector = static_cast<int32_t>(h) % 6;
  const double f = h - std::floor(h);
  const double p = value * (1 - saturation), q = value * (1 - saturation * f), t = value * (1 - saturation * (1 - f));
  double r = value, g = t, b = p;
  switch (sector) {
    case 1: r = q, g = value, b = p; break;
    case 2: r = p, g = value, b = t; break;
    case 3: r = p, g = q, b = value; break;
    case 4: r = t, g = p, b = value; break;
    case 5: r = value, g = p, b = q; break;
    default: break;
  }
  auto byte = [](double v) { return static_cast<uint8_t>(std::lround(v * 255)); };
  return {byte(r), byte(g), byte(b)};
}

// A region's colour: its CNAM (red, green, blue, then a byte that is normally 0: the
// number 0x00BBGGRR) when it has one, else a colour of its ID that is the same in
// every run.
CKitColor RegionColor(const CMapWorld& world, const std::string& foldedID) {
  const auto found = world.Regions.find(foldedID);
  int32_t position = 0;
  if (found != world.Regions.end() && found->second->FindFirstSubRecord(EsmTypes::CNAM, position) != nullptr) {
    const auto color = static_cast<uint32_t>(found->second->GetColor());
    return {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color >> 16)};
  }
  // FNV-1a of the folded ID, its bits spread over the hue circle.
  uint32_t hash = 2166136261u;
  for (const char c : foldedID) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return HueColor((hash % 3600) / 3600.0, 0.55, 0.85);
}

}  // namespace

CKitColor KitMapPluginColor(int32_t index) {
  // Colours that stand out from land, water and each other first.
  static constexpr CKitColor s_First[] = {
      {255, 0, 255}, {0, 230, 255}, {255, 200, 0}, {160, 90, 255}, {255, 130, 0}, {0, 255, 140}, {255, 120, 180},
  };
  if (index >= 0 && index < static_cast<int32_t>(std::size(s_First))) return s_First[index];
  // Then hues a golden angle apart, kept out of the reds that mark conflicts.
  const double hue = 0.08 + std::fmod(index * 0.618034, 1.0) * 0.84;
  return HueColor(hue, 0.75, 1.0);
}

namespace {
// ---- drawing ----

struct CMapLayout {
  int32_t Columns = 0;
  int32_t Rows = 0;
  int32_t CellSize = 0;
  // A cell's pixels: column from the west, row from the north.
  CKitRect CellRect(const CMapWorld& world, int32_t x, int32_t y) const {
    return {MARGIN + (x - world.MinX) * CellSize, MARGIN + (world.MaxY - y) * CellSize, CellSize, CellSize};
  }
};

// The landscape's heights, each pixel the vertex nearest its centre, coloured by height
// and lit from the north-west by the slope there.
void DrawHeights(CKitPicture& picture, const CKitRect& rect, const double (&heights)[ESM_LAND_GRID * ESM_LAND_GRID]) {
  constexpr int32_t last = ESM_LAND_GRID - 1;
  const int32_t size = rect.Width;
  auto at = [&](int32_t vx, int32_t vy) { return heights[vy * ESM_LAND_GRID + vx] * HEIGHT_SCALE; };
  // The light's direction: west, north, up.
  const double light[3] = {-0.5, 0.5, 0.7071};
  const double flat = light[2];
  for (int32_t py = 0; py < size; ++py) {
    const int32_t vy = last - std::clamp((2 * py + 1) * last / (2 * size), 0, last);
    for (int32_t px = 0; px < size; ++px) {
      const int32_t vx = std::clamp((2 * px + 1) * last / (2 * size), 0, last);
      const int32_t west = std::max(vx - 1, 0), east = std::min(vx + 1, last);
      const int32_t south = std::max(vy - 1, 0), north = std::min(vy + 1, last);
      // Slopes doubled, so that relief shows at a few pixels a cell.
      const double sx = 2 * (at(east, vy) - at(west, vy)) / ((east - west) * VERTEX_UNITS);
      const double sy = 2 * (at(vx, north) - at(vx, south)) / ((north - south) * VERTEX_UNITS);
      const double lit = (-sx * light[0] - sy * light[1] + light[2]) / std::sqrt(sx * sx + sy * sy + 1);
      picture.SetPixel(rect.X + px, rect.Y + py, Shade(HeightColor(at(vx, vy)), std::clamp(lit / flat, 0.45, 1.35)));
    }
  }
}

// The mark of a plugin's cell: its colour tinted in with an outline, or, for a cell of
// two or more plugins, red hatching with a red outline. Cells too small for a frame
// take the colour whole.
void DrawChange(CKitPicture& picture, const CKitRect& rect, CKitColor color, bool conflict) {
  if (rect.Width < 3) {
    picture.Fill(rect, conflict ? KIT_MAP_CONFLICT : color);
    return;
  }
  const int32_t thickness = rect.Width >= 8 ? 2 : 1;
  if (conflict) {
    picture.Hatch(rect, KIT_MAP_CONFLICT, 4);
    picture.Outline(rect, KIT_MAP_CONFLICT, thickness);
  } else {
    picture.Blend(rect, color, 80);
    picture.Outline(rect, color, thickness);
  }
}

struct CLegendItem {
  int32_t Height = CKitPicture::LINE_HEIGHT + 2;
  std::function<void(CKitPicture&, int32_t, int32_t)> Draw;
};

constexpr int32_t SWATCH = 9;
constexpr int32_t SWATCH_TEXT = SWATCH + 5;  // where the text after a swatch starts

CLegendItem TextItem(std::string text, CKitColor color = TEXT) {
  text = CKitPicture::FitText(text, LEGEND_WIDTH);
  return {CKitPicture::LINE_HEIGHT + 2,
          [text, color](CKitPicture& p, int32_t x, int32_t y) { p.DrawText(x, y, text, color); }};
}

CLegendItem GapItem() {
  return {6, [](CKitPicture&, int32_t, int32_t) {}};
}

// A swatch drawn by `swatch` in a square before the text.
CLegendItem SwatchItem(std::function<void(CKitPicture&, const CKitRect&)> swatch, std::string text) {
  text = CKitPicture::FitText(text, LEGEND_WIDTH - SWATCH_TEXT);
  return {CKitPicture::LINE_HEIGHT + 2, [swatch, text](CKitPicture& p, int32_t x, int32_t y) {
            swatch(p, {x, y - 1, SWATCH, SWATCH});
            p.DrawText(x + SWATCH_TEXT, y, text, TEXT);
          }};
}

CLegendItem ColorItem(CKitColor color, std::string text) {
  return SwatchItem([color](CKitPicture& p, const CKitRect& r) { p.Fill(r, color); }, std::move(text));
}

// The height colours as a bar from the lowest to the highest with the water level
// marked, lit as flat land is.
CLegendItem HeightScaleItem() {
  constexpr int32_t width = LEGEND_WIDTH - 40;
  constexpr int32_t barHeight = 8;
  return {barHeight + CKitPicture::LINE_HEIGHT + 4, [](CKitPicture& p, int32_t x, int32_t y) {
            for (int32_t i = 0; i < width; ++i) {
              const double height = LOWEST_SHOWN + (HIGHEST_SHOWN - LOWEST_SHOWN) * (i + 0.5) / width;
              p.Fill({x + i, y, 1, barHeight}, HeightColor(height));
            }
            const int32_t water = static_cast<int32_t>(-LOWEST_SHOWN / (HIGHEST_SHOWN - LOWEST_SHOWN) * width);
            const int32_t textY = y + barHeight + 2;
            p.DrawText(x, textY, fmt::format("{}", LOWEST_SHOWN), DIM_TEXT);
            p.Fill({x + water, y, 1, barHeight + 2}, TEXT);
            p.DrawText(x + water - 2, textY, "0", DIM_TEXT);
            const std::string high = fmt::format("{}", HIGHEST_SHOWN);
            p.DrawText(x + width - CKitPicture::TextWidth(high), textY, high, DIM_TEXT);
          }};
}

// A bar of a round number of cells, about 30 pixels or more long.
CLegendItem ScaleItem(int32_t cellSize) {
  int32_t cells = 1;
  for (const int32_t step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000}) {
    cells = step;
    if (step * cellSize >= 30) break;
  }
  const std::string text =
      fmt::format("{} cell{} = {} units", cells, cells == 1 ? "" : "s", int64_t{cells} * CELL_UNITS);
  const int32_t length = cells * cellSize;
  return {CKitPicture::LINE_HEIGHT + 6, [text, length](CKitPicture& p, int32_t x, int32_t y) {
            p.Fill({x, y + 3, length, 2}, TEXT);
            p.Fill({x, y, 1, 8}, TEXT);
            p.Fill({x + length - 1, y, 1, 8}, TEXT);
            p.DrawText(x + length + 5, y + 1, text, TEXT);
          }};
}

std::vector<CLegendItem> LegendItems(CKitContext& context, const CKitSources& sources, const CMapWorld& world,
                                     const CMapLayout& layout, const CMapRequest& request) {
  // The regions the cells show, by folded ID with the ID as a cell gives it, and the
  // plugins whose marks they carry.
  std::vector<std::pair<std::string, const char*>> regionsShown;
  for (const auto& [key, cell] : world.Cells) {
    if (request.Regions && cell.pRegion != nullptr) regionsShown.emplace_back(FoldEsmID(cell.pRegion), cell.pRegion);
  }
  std::stable_sort(regionsShown.begin(), regionsShown.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto sameRegion = [](const auto& a, const auto& b) { return a.first == b.first; };
  regionsShown.erase(std::unique(regionsShown.begin(), regionsShown.end(), sameRegion), regionsShown.end());
  std::vector<int32_t> pluginsShown;
  for (int32_t plugin = 0; plugin < static_cast<int32_t>(world.Plugins.size()); ++plugin) {
    if (request.Chosen < 0 ? world.Changing[plugin] : plugin == world.ChosenPlugin) pluginsShown.push_back(plugin);
  }

  std::vector<CLegendItem> items;
  items.push_back(TextItem(fmt::format("{} x {} cells, north up", layout.Columns, layout.Rows)));
  items.push_back(TextItem(
      fmt::format("NW {}  SE {}", KitGridName(world.MinX, world.MaxY), KitGridName(world.MaxX, world.MinY)), DIM_TEXT));
  items.push_back(ScaleItem(layout.CellSize));
  items.push_back(GapItem());
  if (request.Regions) {
    items.push_back(TextItem("regions"));
    for (size_t i = 0; i < regionsShown.size() && i < LEGEND_ENTRIES; ++i) {
      const auto found = world.Regions.find(regionsShown[i].first);
      std::string text = context.Encoding.ToUtf8(regionsShown[i].second);
      if (found != world.Regions.end()) {
        text = context.Encoding.ToUtf8(found->second->GetID());
        const std::string name = context.Encoding.ToUtf8(found->second->GetName());
        if (!name.empty()) text += " (" + name + ")";
      }
      items.push_back(ColorItem(RegionColor(world, regionsShown[i].first), text));
    }
    if (regionsShown.size() > LEGEND_ENTRIES) {
      items.push_back(TextItem(fmt::format("... and {} more", regionsShown.size() - LEGEND_ENTRIES), DIM_TEXT));
    }
    items.push_back(ColorItem(KIT_MAP_NO_LAND, "no region"));
  } else {
    items.push_back(TextItem("height (game units), lit from NW"));
    items.push_back(HeightScaleItem());
    items.push_back(ColorItem(KIT_MAP_NO_LAND, "no land"));
  }
  items.push_back(GapItem());
  if (pluginsShown.empty()) {
    items.push_back(TextItem(world.Plugins.empty() ? "no plugins" : "no plugin changes an exterior cell", DIM_TEXT));
    return items;
  }
  items.push_back(TextItem("changed by"));
  for (size_t i = 0; i < pluginsShown.size() && i < LEGEND_ENTRIES; ++i) {
    const int32_t plugin = pluginsShown[i];
    const CKitColor color = KitMapPluginColor(plugin);
    const std::string name = std::filesystem::path(sources[world.Plugins[plugin]]->Path).filename().string();
    items.push_back(SwatchItem(
        [color](CKitPicture& p, const CKitRect& r) {
          p.Fill(r, KIT_MAP_NO_LAND);
          DrawChange(p, r, color, false);
        },
        name));
  }
  if (pluginsShown.size() > LEGEND_ENTRIES) {
    items.push_back(TextItem(fmt::format("... and {} more", pluginsShown.size() - LEGEND_ENTRIES), DIM_TEXT));
  }
  items.push_back(SwatchItem(
      [](CKitPicture& p, const CKitRect& r) {
        p.Fill(r, KIT_MAP_NO_LAND);
        DrawChange(p, r, {}, true);
      },
      request.Chosen >= 0 ? "also changed by another plugin" : "changed by two or more plugins"));
  return items;
}

// The cells at the edges of the bounding box, named with their record and file, for
// the message that refuses a box too large to draw.
std::string EdgeCells(const CKitSources& sources, const CMapWorld& world) {
  std::vector<std::string> names;
  for (const auto& [key, cell] : world.Cells) {
    if (cell.X != world.MinX && cell.X != world.MaxX && cell.Y != world.MinY && cell.Y != world.MaxY) continue;
    names.push_back(fmt::format("{} {} in '{}'", KitTypeText(cell.pLast->GetType()), KitGridName(cell.X, cell.Y),
                                sources[cell.LastFile]->Path));
  }
  std::sort(names.begin(), names.end());
  constexpr size_t shown = 6;
  std::string text;
  for (size_t i = 0; i < names.size() && i < shown; ++i) text += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > shown) text += fmt::format(" and {} more", names.size() - shown);
  return text;
}

// The file --plugin names: the path as given, or a file of that name in any letter
// case; -1 when no plugin is named so.
int32_t FindPlugin(const CKitSources& sources, const std::string& name) {
  const std::string wanted = FoldEsmID(std::filesystem::path(name).filename().string().c_str());
  for (int32_t i = 0; i < static_cast<int32_t>(sources.size()); ++i) {
    const bool named = sources[i]->Path == name ||
                       FoldEsmID(std::filesystem::path(sources[i]->Path).filename().string().c_str()) == wanted;
    if (named && !IsMasterFile(*sources[i])) return i;
  }
  return -1;
}

// The bounding box of the cells and the pixels a cell takes; false, after a message,
// when there is nothing to draw or the box is too large to.
bool PlanLayout(CKitContext& context, const CKitSources& sources, const CMapWorld& world, int32_t cellSize,
                CMapLayout& layout) {
  if (world.Cells.empty()) {
    std::fprintf(context.pErr, "esmkit: the files hold no exterior cell or landscape; no map written\n");
    return false;
  }
  // In 64 bits: the grid numbers may be any.
  const int64_t columns = int64_t{world.MaxX} - world.MinX + 1;
  const int64_t rows = int64_t{world.MaxY} - world.MinY + 1;
  if (columns > MAX_MAP_SIDE || rows > MAX_MAP_SIDE) {
    std::fprintf(context.pErr,
                 "esmkit: the exterior cells span %s to %s, %lld x %lld cells: more than %d a side, even at a pixel a "
                 "cell; at the edges: %s; no map written\n",
                 KitGridName(world.MinX, world.MaxY).c_str(), KitGridName(world.MaxX, world.MinY).c_str(),
                 static_cast<long long>(columns), static_cast<long long>(rows), MAX_MAP_SIDE,
                 EdgeCells(sources, world).c_str());
    return false;
  }
  layout.Columns = static_cast<int32_t>(columns);
  layout.Rows = static_cast<int32_t>(rows);
  layout.CellSize = std::min<int32_t>(cellSize, MAX_MAP_SIDE / std::max(layout.Columns, layout.Rows));
  if (layout.CellSize < cellSize) {
    std::fprintf(context.pErr, "esmkit: %d x %d cells: drawn at %d pixel%s a cell to stay within %d pixels\n",
                 layout.Columns, layout.Rows, layout.CellSize, layout.CellSize == 1 ? "" : "s", MAX_MAP_SIDE);
  }
  return true;
}

// Every cell in its colouring, then the marks of the plugins on top, so that a
// neighbour's land never covers a frame.
void DrawCells(CKitPicture& picture, const CMapWorld& world, const CMapLayout& layout, const CMapRequest& request) {
  picture.Fill({MARGIN, MARGIN, layout.Columns * layout.CellSize, layout.Rows * layout.CellSize}, KIT_MAP_NO_LAND);
  // Only the heights of the landscapes drawn are decoded.
  static thread_local double s_Heights[ESM_LAND_GRID * ESM_LAND_GRID];
  for (const auto& [key, cell] : world.Cells) {
    const CKitRect rect = layout.CellRect(world, cell.X, cell.Y);
    if (request.Regions) {
      if (cell.pRegion != nullptr) picture.Fill(rect, RegionColor(world, FoldEsmID(cell.pRegion)));
    } else if (cell.pLand != nullptr && cell.pLand->GetHeights(s_Heights)) {
      DrawHeights(picture, rect, s_Heights);
    }
  }
  for (const auto& [key, cell] : world.Cells) {
    if (request.Chosen >= 0 ? !cell.Chosen : cell.Plugin < 0) continue;
    const int32_t plugin = request.Chosen >= 0 ? world.ChosenPlugin : cell.Plugin;
    DrawChange(picture, layout.CellRect(world, cell.X, cell.Y), KitMapPluginColor(plugin), cell.Conflict);
  }
}

}  // namespace

int RunKitMap(CKitContext& context, const CKitMapOptions& options) {
  if (options.CellSize < 1 || options.CellSize > 64) {
    std::fprintf(context.pErr, "esmkit: --cell-size takes 1 to 64 pixels, not %d\n", options.CellSize);
    return KIT_EXIT_USAGE;
  }
  bool allRead = true;
  const CKitSources sources = LoadKitSources(options.Files, context.Load, context.pErr, allRead);

  CMapRequest request;
  request.Regions = options.Regions;
  if (!options.Plugin.empty()) {
    request.Chosen = FindPlugin(sources, options.Plugin);
    if (request.Chosen < 0) {
      std::fprintf(context.pErr, "esmkit: --plugin '%s' names none of the plugins given (a master is never one)\n",
                   options.Plugin.c_str());
      return KIT_EXIT_USAGE;
    }
  }
  CMapWorld world;
  GatherWorld(sources, request.Chosen, world);
  CMapLayout layout;
  if (!PlanLayout(context, sources, world, options.CellSize, layout)) return KIT_EXIT_FAILURE;

  const std::vector<CLegendItem> legend = LegendItems(context, sources, world, layout, request);
  int32_t legendHeight = 0;
  for (const CLegendItem& item : legend) legendHeight += item.Height;
  const int32_t mapWidth = layout.Columns * layout.CellSize, mapHeight = layout.Rows * layout.CellSize;
  CKitPicture picture(MARGIN + mapWidth + 2 * MARGIN + LEGEND_WIDTH + MARGIN,
                      2 * MARGIN + std::max(mapHeight, legendHeight), KIT_MAP_PAGE);
  DrawCells(picture, world, layout, request);
  int32_t legendY = MARGIN;
  for (const CLegendItem& item : legend) {
    item.Draw(picture, MARGIN + mapWidth + 2 * MARGIN, legendY);
    legendY += item.Height;
  }

  if (!picture.WritePng(options.Output)) {
    ReportKitWriteFailure(context, options.Output);
    return KIT_EXIT_FAILURE;
  }
  return allRead ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}
