// Fuzz target: any bytes as a record file. Reads them, asks every record for every
// field, lists its blocks' named values and sets them back (the same bytes) and from
// hostile texts, compares, copies, sets every field from hostile texts, moves and deletes
// subrecords, searches and writes it back; each record measures from its bytes as the
// reader took it. Nothing may crash, hang or touch memory it does not own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "esm/core/EsmFile.h"
#include "esm/core/EsmRecordReader.h"
#include "esm/core/EsmValues.h"
#include "support/ErrorHandler.h"

namespace {
const std::string& ScratchPath() {
  static const std::string s_Path = "/tmp/esm_fuzz_" + std::to_string(getpid()) + ".esp";
  return s_Path;
}
// Texts a user or a script may hand to SetFieldValue.
const char* HostileText(int32_t n) {
  static const std::string s_Long(600, 'x');
  static const char* const s_Texts[] = {"7",
                                        "",
                                        "-1",
                                        "2147483648",
                                        "-99999999999",
                                        "abc",
                                        "1e40",
                                        "nan",
                                        "Yes",
                                        "Long Blade = 300",
                                        "Agi=-5",
                                        "id = 0",
                                        "\xff\xe9\x80",
                                        s_Long.c_str(),
                                        "Skeleton",
                                        "Fortify Attribute",
                                        " = ",
                                        "="};
  return s_Texts[static_cast<uint32_t>(n) % (sizeof(s_Texts) / sizeof(s_Texts[0]))];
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

    // Every value of every block set back from its own text leaves the record's
    // bytes as they were; then each is set from a hostile text.
    std::string before, after;
    pRecord->WriteTo(before);
    std::vector<CEsmRecordValue> values;
    ListEsmRecordValues(pRecord, values);
    for (const CEsmRecordValue& value : values) SetEsmRecordValue(pRecord, value.Path, value.Text);
    pRecord->WriteTo(after);
    if (before != after) {
      std::fprintf(stderr, "a block's values set back from their texts changed its bytes\n");
      __builtin_trap();
    }

    CEsmRecord* pCopy = file.CreateRecord(pRecord->GetType());
    pCopy->Copy(pRecord);
    ListEsmRecordValues(pCopy, values);
    for (size_t i = 0; i < values.size(); ++i) {
      SetEsmRecordValue(pCopy, values[i].Path, HostileText(static_cast<int32_t>(i + size)));
    }
    // Every field set from a text of every shape, read back and compared.
    for (int32_t id = 1; id <= 112; ++id) {
      pCopy->SetFieldValue(id, HostileText(id + static_cast<int32_t>(size)));
      pCopy->GetFieldString(id);
      pCopy->CompareFields(id, pRecord);
    }
    // A subrecord taken out and put back at the end, and one deleted.
    if (pCopy->GetNumSubRecords() > 1) {
      CEsmSubRecord* pMoved = pCopy->GetSubRecord(0);
      pCopy->RemoveSubRecord(pMoved);
      if (pCopy->AddSubRecord(pMoved) < 0) delete pMoved;
      pCopy->DeleteSubRecord(pCopy->GetSubRecord(pCopy->GetNumSubRecords() / 2));
    }
    pCopy->IsUsed("7");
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

  // Each record the reader takes whole measures, from its bytes, as the bytes it took:
  // a reader of a window of the file is handed every record whole by that measure.
  CEsmFile owner;
  CGenFile memory;
  memory.AttachMemory(pData, size);
  CEsmRecordReader reader(owner, false);
  reader.Attach(memory, static_cast<int64_t>(size), pData);
  while (reader.Next() != nullptr) {
    const std::string_view rest(reinterpret_cast<const char*>(pData) + reader.GetOffset(),
                                size - static_cast<size_t>(reader.GetOffset()));
    if (MeasureEsmRecord(rest) != static_cast<int64_t>(reader.GetSpan().size())) {
      std::fprintf(stderr, "record %d measures otherwise than the reader took it\n", reader.GetIndex());
      __builtin_trap();
    }
  }
  SystemErrorHandler.ClearErrors();
  return 0;
}
