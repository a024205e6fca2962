// Record files shaped like the game's own: a master with the record counts, record
// layouts and byte sizes of the full game master, and a load order of plugins of the
// sizes players install. Written byte by byte, not through the record classes, so
// that loading them measures the library and nothing else.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes a file with the statistics of the game's full master, every count times
// `scale` (at least one record of each type). Deterministic for a given seed.
bool WriteMasterShaped(const char* pPath, double scale = 1.0, uint32_t seed = 1);

// Writes `count` plugins of realistic sizes into folder pDir ("plugin000.esp" ...),
// each with a TES3 header naming Morrowind.esm as master; returns their paths in load
// order (empty on failure).
std::vector<std::string> WriteLoadOrder(const char* pDir, int32_t count, uint32_t seed = 1);

// A load order for the tools that compare plugins with their master and with one
// another, with answers known in advance.
struct CPlantedOrder {
  int32_t Count = 0;         // plugins
  double MasterScale = 1.0;  // of the master, as WriteMasterShaped takes it
  uint32_t Seed = 1;
  int32_t BigPluginMB = 0;  // above 0: the first plugin holds about this many megabytes
  // Master records (levelled lists, weapons, containers, armour) that two to five
  // plugins each change their own way, for a merged patch to keep together.
  int32_t Merges = 0;
};

// Writes into pDir the master Morrowind.esm (master-shaped at the order's scale), the
// plugins plugin000.esp ... (as WriteLoadOrder, their headers naming the master with
// its size), Morrowind.ini ([Game Files]) and openmw.cfg (data= and content=) listing
// them, file times that rise in load order, and expected.json: for each plugin, what
// was planted in it (master records copied byte for byte, copies with padded texts,
// copies one byte or flag apart, deletions, cells with a reference moved or added,
// overrides, conflicts between plugins and the same change in two plugins). Returns
// the master's and plugins' paths in load order (empty on failure). Deterministic for
// the seed.
std::vector<std::string> WritePlantedLoadOrder(const char* pDir, const CPlantedOrder& order);

// The number of records of `pType` in a master written with `scale`; 0 for the header,
// for INFO (their number per topic varies with the seed) and for unknown types.
int32_t MasterShapedCount(const char* pType, double scale);

// Inputs that stress the reader in one way each: many tiny records, records of many
// tiny or empty subrecords, one record as large as the file, cells deep in
// references, records without subrecords and references that are bare headers.
enum class EInputShape {
  TinyRecords,
  TinySubRecords,
  HugeRecord,
  DeepCells,
  EmptySubRecords,
  EmptyRecords,
  BareReferences,
};
// clang-format off
constexpr EInputShape ALL_INPUT_SHAPES[] = {
    EInputShape::TinyRecords,     EInputShape::TinySubRecords, EInputShape::HugeRecord,     EInputShape::DeepCells,
    EInputShape::EmptySubRecords, EInputShape::EmptyRecords,   EInputShape::BareReferences,
};
// clang-format on
const char* InputShapeName(EInputShape shape);
// Writes a file of the shape of about `bytes` bytes (a little more: whole records).
bool WriteInputShape(const char* pPath, EInputShape shape, int64_t bytes);
