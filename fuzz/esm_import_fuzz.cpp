// Fuzz target: any bytes as the JSON form of a record file. Import must take them or
// refuse them with a message that names where, never crash, hang or touch memory it
// does not own, and write nothing when it refuses; a file it did write must export
// and import again to the same bytes.
//
// Besides libFuzzer's byte mutations, a mutator that knows the form changes the named
// values of data blocks: hostile numbers, huge arrays, values of the wrong kind, flag
// and enumeration names that do not exist, paths that are none.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "FuzzKit.h"
#include "app/esmkit/KitCommands.h"
#include "app/esmkit/KitJson.h"

namespace {
std::string ScratchPath(const char* pSuffix) { return FuzzScratchPath("esm_import_fuzz", pSuffix); }

std::string ReadAll(const std::string& path) {
  std::string bytes;
  FILE* pFile = std::fopen(path.c_str(), "rb");
  if (pFile == nullptr) return bytes;
  char buffer[1 << 16];
  for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0;) bytes.append(buffer, got);
  std::fclose(pFile);
  return bytes;
}

// A value no block can hold, or only some can: numbers past every width, floats that
// are none, kinds a value never has, names no flag word or enumeration knows.
nlohmann::json HostileValue(std::mt19937& random) {
  switch (random() % 14) {
    case 0: return 4294967296LL;
    case 1: return -2147483649LL;
    case 2: return 1e39;
    case 3: return -0.0;
    case 4: return 1.5;
    case 5: return nullptr;
    case 6: return nlohmann::json::object({{"a", 1}});
    case 7: return nlohmann::json::array({nlohmann::json::array({1})});
    case 8: return std::vector<int>(1 + random() % 70000, static_cast<int>(random() % 300) - 150);
    case 9: return std::vector<std::string>(1 + random() % 5000, "NoSuchFlag");
    case 10: return "NoSuchName";
    case 11: return std::string(1 + random() % 400, 'x');
    case 12: return "0x" + std::to_string(random());
    default: return random() % 2 == 0;
  }
}

// Changes one named value of one block of the JSON form; false when the text is no
// such form or has no block given by its values.
bool MutateValues(std::string& text, std::mt19937& random) {
  nlohmann::json form = nlohmann::json::parse(text, nullptr, false);
  if (form.is_discarded() || !form.is_object() || !form.contains("records") || !form["records"].is_array()) {
    return false;
  }
  std::vector<nlohmann::json*> blocks;
  for (auto& record : form["records"]) {
    if (!record.is_object() || !record.contains("subrecords") || !record["subrecords"].is_array()) continue;
    for (auto& sub : record["subrecords"]) {
      if (sub.is_object() && sub.contains("values") && sub["values"].is_object()) blocks.push_back(&sub);
    }
  }
  if (blocks.empty()) return false;
  nlohmann::json& block = *blocks[random() % blocks.size()];
  nlohmann::json& values = block["values"];
  switch (random() % 5) {
    case 0:  // a path that is none, or bytes past the block
      values[random() % 2 == 0 ? "NoSuchValue" : "@" + std::to_string(random() % 100000)] = HostileValue(random);
      break;
    case 1:  // a size the values do not fit, or one past every bound
      block["size"] = random() % 2 == 0 ? static_cast<int64_t>(random() % 64) : int64_t{1} << 40;
      break;
    default:
      if (values.empty()) return false;
      {
        auto it = values.begin();
        std::advance(it, static_cast<long>(random() % values.size()));
        it.value() = HostileValue(random);
      }
  }
  text = form.dump();
  return true;
}
}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* pData, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* pData, size_t size, size_t maxSize, unsigned int seed) {
  std::mt19937 random(seed);
  if (random() % 3 == 0) {
    std::string text(reinterpret_cast<const char*>(pData), size);
    if (MutateValues(text, random) && text.size() <= maxSize) {
      std::memcpy(pData, text.data(), text.size());
      return text.size();
    }
  }
  return LLVMFuzzerMutate(pData, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
  static const std::string s_Json = ScratchPath(".json"), s_Esm = ScratchPath(".esp");
  static const std::string s_Again = ScratchPath("_again.json"), s_Copy = ScratchPath("_copy.esp");
  if (!WriteFuzzInput(s_Json, pData, size)) return 0;
  std::remove(s_Esm.c_str());

  CFuzzContext run;
  CKitContext& context = run.Context;
  const int status = RunKitImport(context, s_Json, s_Esm);
  const char* pSaid = run.Said();
  if (status != KIT_EXIT_OK) {
    // Refused: nothing written, and the message says where.
    if (access(s_Esm.c_str(), F_OK) == 0) {
      std::fprintf(stderr, "a refused import wrote its output\n");
      std::abort();
    }
    if (pSaid != nullptr && std::strstr(pSaid, "record ") == nullptr && std::strstr(pSaid, "line ") == nullptr) {
      std::fprintf(stderr, "a refusal that names no place: %s\n", pSaid);
      std::abort();
    }
    return 0;
  }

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
