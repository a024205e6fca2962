// Fuzz target: any bytes as the game's Morrowind.ini and as an openmw.cfg. The readers
// end with warnings, never a crash or a read past the text; every entry they give
// holds a value and the number of a line of the text, and every warning names a line
// of it or none.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "esm/core/EsmGameConfig.h"

namespace {
void Check(bool holds) {
  if (!holds) std::abort();
}

void CheckEntries(const std::vector<CEsmConfigEntry>& entries, int32_t lines) {
  for (const CEsmConfigEntry& entry : entries) Check(!entry.Value.empty() && entry.Line >= 1 && entry.Line <= lines);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(pData), size);
  const int32_t lines = 1 + static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
  std::vector<CEsmConfigWarning> warnings;

  const std::vector<CEsmConfigEntry> files = ParseEsmIniGameFiles(text, "Morrowind.ini", warnings);
  CheckEntries(files, lines);
  // A name is loaded once, whatever its letter case.
  std::vector<std::string> folded;
  for (const CEsmConfigEntry& entry : files) folded.push_back(FoldEsmFileName(entry.Value));
  std::sort(folded.begin(), folded.end());
  Check(std::adjacent_find(folded.begin(), folded.end()) == folded.end());

  const CEsmOpenMWConfig config = ParseEsmOpenMWConfig(text, "openmw.cfg", warnings);
  CheckEntries(config.DataFolders, lines);
  CheckEntries(config.Content, lines);

  for (const CEsmConfigWarning& warning : warnings) {
    Check(warning.Line >= 0 && warning.Line <= lines);
    Check(!warning.Text().empty());
  }
  return 0;
}
