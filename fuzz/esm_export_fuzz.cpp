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

#include "FuzzKit.h"
#include "app/esmkit/KitCommands.h"
#include "app/esmkit/KitJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
  static const std::string s_Esm = FuzzScratchPath("esm_export_fuzz", ".esp");
  static const std::string s_Json = FuzzScratchPath("esm_export_fuzz", ".json");
  static const std::string s_Copy = FuzzScratchPath("esm_export_fuzz", "_copy.esp");
  if (!WriteFuzzInput(s_Esm, pData, size)) return 0;
  std::remove(s_Json.c_str());

  CFuzzContext run;
  CKitContext& context = run.Context;
  // The fields too, for some: a response's names its topic, which may lie in another run.
  const int status = RunKitExport(context, s_Esm, s_Json, size % 2 == 1);
  const char* pSaid = run.Said();
  if (status != KIT_EXIT_OK) {
    if (access(s_Json.c_str(), F_OK) == 0) {
      std::fprintf(stderr, "a refused export wrote its output\n");
      std::abort();
    }
    if (pSaid != nullptr && std::strstr(pSaid, "record ") == nullptr &&
        std::strstr(pSaid, "not a record file") == nullptr && std::strstr(pSaid, "cannot") == nullptr &&
        std::strstr(pSaid, "stray") == nullptr) {
      std::fprintf(stderr, "a refusal that names no place: %s\n", pSaid);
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
