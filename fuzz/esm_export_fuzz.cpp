// Fuzz target: any bytes as a record file for esmkit export, which cuts the file into
// runs of records and writes each run on a thread of its own. Export must take the
// bytes or refuse them with a message that names where, never crash, hang or touch
// memory it does not own, and write nothing when it refuses; the JSON it writes must
// be taken by import.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/esmkit/KitCommands.h"
#include "app/esmkit/KitJson.h"

namespace {
std::string ScratchPath(const char* pSuffix) { return "/tmp/esm_export_fuzz_" + std::to_string(getpid()) + pSuffix; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
  static const std::string s_Esm = ScratchPath(".esp"), s_Json = ScratchPath(".json");
  static const std::string s_Copy = ScratchPath("_copy.esp");
  static FILE* const s_pNull = std::fopen("/dev/null", "w");
  FILE* pOut = std::fopen(s_Esm.c_str(), "wb");
  if (pOut == nullptr) return 0;
  std::fwrite(pData, 1, size, pOut);
  std::fclose(pOut);
  std::remove(s_Json.c_str());

  static char s_Said[4096];
  s_Said[0] = '\0';
  FILE* pSaid = fmemopen(s_Said, sizeof(s_Said) - 1, "w");
  CKitContext context;
  context.pOut = s_pNull;
  context.pErr = pSaid != nullptr ? pSaid : s_pNull;
  context.Load.Progress = false;
  // The fields too, for some: a response's names its topic, which may lie in another run.
  const int status = RunKitExport(context, s_Esm, s_Json, size % 2 == 1);
  if (pSaid != nullptr) std::fclose(pSaid);
  context.pErr = s_pNull;
  if (status != KIT_EXIT_OK) {
    if (access(s_Json.c_str(), F_OK) == 0) {
      std::fprintf(stderr, "a refused export wrote its output\n");
      std::abort();
    }
    if (pSaid != nullptr && std::strstr(s_Said, "record ") == nullptr &&
        std::strstr(s_Said, "not a record file") == nullptr && std::strstr(s_Said, "cannot") == nullptr &&
        std::strstr(s_Said, "stray") == nullptr) {
      std::fprintf(stderr, "a refusal that names no place: %s\n", s_Said);
      std::abort();
    }
    return 0;
  }
  if (RunKitImport(context, s_Json, s_Copy) != KIT_EXIT_OK) {
    std::fprintf(stderr, "the export of a file was refused by import\n");
    std::abort();
  }
  return 0;
}
