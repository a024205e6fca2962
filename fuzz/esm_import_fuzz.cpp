// Fuzz target: any bytes as the JSON form of a record file. Import must take them or
// refuse them with a message, never crash, hang or touch memory it does not own; a
// file it did write must export and import again to the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/esmkit/KitCommands.h"
#include "app/esmkit/KitJson.h"

namespace {
std::string ScratchPath(const char* pSuffix) { return "/tmp/esm_import_fuzz_" + std::to_string(getpid()) + pSuffix; }

std::string ReadAll(const std::string& path) {
  std::string bytes;
  FILE* pFile = std::fopen(path.c_str(), "rb");
  if (pFile == nullptr) return bytes;
  char buffer[1 << 16];
  for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0;) bytes.append(buffer, got);
  std::fclose(pFile);
  return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
  static const std::string s_Json = ScratchPath(".json"), s_Esm = ScratchPath(".esp");
  static const std::string s_Again = ScratchPath("_again.json"), s_Copy = ScratchPath("_copy.esp");
  static FILE* const s_pNull = std::fopen("/dev/null", "w");
  FILE* pOut = std::fopen(s_Json.c_str(), "wb");
  if (pOut == nullptr) return 0;
  std::fwrite(pData, 1, size, pOut);
  std::fclose(pOut);
  std::remove(s_Esm.c_str());

  CKitContext context;
  context.pOut = context.pErr = s_pNull;
  context.Load.Progress = false;
  if (RunKitImport(context, s_Json, s_Esm) != KIT_EXIT_OK) return 0;

  // What import wrote is a record file: its JSON form rebuilds it byte for byte.
  if (RunKitExport(context, s_Esm, s_Again) != KIT_EXIT_OK) return 0;
  if (RunKitImport(context, s_Again, s_Copy) != KIT_EXIT_OK) {
    std::fprintf(stderr, "the export of an imported file was refused\n");
    std::abort();
  }
  if (ReadAll(s_Esm) != ReadAll(s_Copy)) {
    std::fprintf(stderr, "an imported file exported and imported again changed\n");
    std::abort();
  }
  return 0;
}
