// Fuzz target: the library's own records, changed through the API only. A file
// starts with a new record of every type; the input is a script of operations (set
// any field from any text, copy within and across kinds, move, delete and add
// subrecords, toggle the deletion mark, search), after which the file is written,
// read back and written again: the second write must give the same bytes as the
// first.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "esm/core/EsmFile.h"
#include "support/ErrorHandler.h"

namespace {
std::string ScratchPath(const char* pSuffix) { return "/tmp/esm_api_fuzz_" + std::to_string(getpid()) + pSuffix; }

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  if (FILE* pIn = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pIn)) > 0;) bytes.append(buffer, got);
    std::fclose(pIn);
  }
  return bytes;
}

int32_t FieldID(FuzzedDataProvider& input) {
  const int32_t id = input.ConsumeIntegralInRange<int32_t>(0, 113);
  return id == 113 ? 200 : id;
}

CEsmRecord* PickRecord(FuzzedDataProvider& input, const CEsmFile& file) {
  if (file.GetNumRecords() == 0) return nullptr;
  return file.GetRecord(input.ConsumeIntegralInRange<int32_t>(0, file.GetNumRecords() - 1));
}

CEsmSubRecord* PickSubRecord(FuzzedDataProvider& input, const CEsmRecord& record) {
  if (record.GetNumSubRecords() == 0) return nullptr;
  return record.GetSubRecord(input.ConsumeIntegralInRange<int32_t>(0, record.GetNumSubRecords() - 1));
}

void RunOperation(FuzzedDataProvider& input, CEsmFile& file) {
  CEsmRecord* pRecord = PickRecord(input, file);
  CEsmRecord* pOther = PickRecord(input, file);
  if (pRecord == nullptr || pOther == nullptr) return;
  switch (input.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: {
      const std::string text = input.ConsumeRandomLengthString(700);
      pRecord->SetFieldValue(FieldID(input), text.c_str());
      break;
    }
    case 1: pRecord->GetFieldString(FieldID(input)); break;
    case 2: pRecord->CompareFields(FieldID(input), pOther); break;
    case 3: {
      // A copy of any record into a record of any kind, appended to the file.
      CEsmRecord* pCopy = file.AllocNewRecord(input.ConsumeBool() ? pRecord->GetType() : pOther->GetType());
      if (pCopy != nullptr) pCopy->Copy(pRecord);
      break;
    }
    case 4: pRecord->ToggleDelete(); break;
    case 5:
      // A subrecord moved to another record (of any kind).
      if (CEsmSubRecord* pSub = PickSubRecord(input, *pRecord)) {
        pRecord->RemoveSubRecord(pSub);
        if (pOther->AddSubRecord(pSub) < 0) delete pSub;
      }
      break;
    case 6:
      if (CEsmSubRecord* pSub = PickSubRecord(input, *pRecord)) pRecord->DeleteSubRecord(pSub);
      break;
    case 7: {
      const EsmType type = input.ConsumeIntegral<uint32_t>();
      if (CEsmSubRecord* pSub = pRecord->AddNewSubRecord(type, input.ConsumeIntegralInRange<int32_t>(-8, 64))) {
        pSub->CreateNew();
      }
      break;
    }
    case 8: {
      const std::string text = input.ConsumeRandomLengthString(64);
      pRecord->IsUsed(text.c_str());
      pRecord->Find(CEsmFindData{reinterpret_cast<const uint8_t*>(text.c_str()), static_cast<int32_t>(text.size())});
      break;
    }
    case 9: pRecord->DeleteSubRecords(input.ConsumeIntegral<uint32_t>()); break;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
  FuzzedDataProvider input(pData, size);
  CEsmFile file;
  for (const CEsmRecordCreate* pRow = g_EsmRecordCreate; !pRow->Type.IsEnd(); ++pRow) {
    file.CreateNewRecord(pRow->Type.Folded);
  }
  for (int operations = 0; operations < 200 && input.remaining_bytes() > 0; ++operations) RunOperation(input, file);

  // Written, read back and written again: the same bytes.
  const std::string first = ScratchPath("_1.esp"), second = ScratchPath("_2.esp");
  if (file.Write(first.c_str())) {
    CEsmFile reread;
    if (reread.Read(first.c_str()) && reread.Write(second.c_str()) && ReadBytes(first) != ReadBytes(second)) {
      std::fprintf(stderr, "a file read back does not write the bytes it was read from\n");
      __builtin_trap();
    }
  }
  SystemErrorHandler.ClearErrors();
  return 0;
}
