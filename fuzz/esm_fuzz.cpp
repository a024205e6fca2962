// Fuzz target: any bytes as a record file. Reads them, asks every record for every
// field, compares, copies, searches and writes it back. Nothing may crash, hang or
// touch memory it does not own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "esm/core/EsmFile.h"
#include "support/ErrorHandler.h"

namespace {
const std::string& ScratchPath() {
  static const std::string s_Path = "/tmp/esm_fuzz_" + std::to_string(getpid()) + ".esp";
  return s_Path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
  FILE* pOut = std::fopen(ScratchPath().c_str(), "wb");
  if (pOut == nullptr) return 0;
  std::fwrite(pData, 1, size, pOut);
  std::fclose(pOut);

  CEsmFile file;
  file.Read(ScratchPath().c_str());
  CEsmRecord* pPrevious = nullptr;
  for (CEsmRecord* pRecord : file.GetRecords()) {
    for (int32_t id = 0; id <= 112; ++id) {
      pRecord->GetFieldString(id);
      if (pPrevious != nullptr) pRecord->CompareFields(id, pPrevious);
    }
    pRecord->GetFieldString(200);
    pRecord->IsUsed("Water Breathing");
    pRecord->IsUsed("");
    const char pattern[] = "a";
    pRecord->Find(CEsmFindData{reinterpret_cast<const uint8_t*>(pattern), 1});

    CEsmRecord* pCopy = file.CreateRecord(pRecord->GetType());
    pCopy->Copy(pRecord);
    for (int32_t id : {2, 3, 5, 8, 10, 12, 15, 16, 17, 24, 25, 29, 36, 51, 57, 59, 62}) pCopy->SetFieldValue(id, "7");
    FILE* pSink = std::tmpfile();
    if (pSink != nullptr) {
      CGenFile sink;
      sink.Attach(pSink);
      pCopy->SetSize(pCopy->CalculateSize());
      pCopy->WriteHeader(sink);
      pCopy->Write(sink);
      sink.Close();
      std::fclose(pSink);
    }
    pCopy->ToggleDelete();
    delete pCopy;
    pPrevious = pRecord;
  }
  SystemErrorHandler.ClearErrors();
  return 0;
}
