/*
 * Builds record files in memory through the library's own record classes and writes them to disk:
 * a small one with a fixed set of varied objects, and a large one whose record and subrecord
 * counts the caller picks. Both start with a TES3 record, add objects through one shared helper,
 * then fill in further fields. The result of the final write is what the caller gets back.
 */
#include "SampleWriter.h"

#include <cstdio>
#include <string>

#include "esm/EsmRecordClasses.h"
#include "esm/core/EsmFile.h"
#include "esm/entries/EsmSubInventory.h"

namespace {
struct CSampleItem {
  const char* pType;
  const char* pID;
  const char* pName;
};

// clang-format off
const CSampleItem s_SampleItems[] = {
    {"BOOK", "bk_sample_journal", "Sample \"Journal\""},
    {"WEAP", "iron dagger", "Iron Dagger"},
    {"WEAP", "steel_longsword", "Steel Longsword"},
    {"CONT", "chest_small", "Small Chest"},
    {"MISC", "misc_gold & silver", "Gold & Silver <Cup>"},
    {"ARMO", "iron_helm", "Iron Helm"},
    {"CLOT", "common_shirt_01", "Common Shirt"},
    {"INGR", "ingred_bread", "Bread"},
    {"ACTI", "sample_activator", "Lever"},
    {"STAT", "sample_static", nullptr},
    {"DOOR", "sample_door", "Door"},
    {"LIGH", "sample_torch", "Torch"},
};
// clang-format on

CEsmRecord* AddRecord(CEsmFile& file, const char* pType, const char* pID, const char* pName) {
  CEsmRecord* pRecord = file.CreateNewRecord(MakeEsmType(pType));
  pRecord->SetFieldValue(ESM_FIELD_ID, pID);
  // The static in the sample table passes null here, so its name field is never set.
  if (pName != nullptr) pRecord->SetFieldValue(ESM_FIELD_NAME, pName);
  return pRecord;
}
}  // namespace

bool WriteSampleMaster(const char* pPath) {
  CEsmFile file;
  file.CreateNewRecord(EsmTypes::TES3);
  for (const CSampleItem& item : s_SampleItems) {
    CEsmRecord* pRecord = AddRecord(file, item.pType, item.pID, item.pName);
    pRecord->SetFieldValue(ESM_FIELD_MODEL, "m\\sample.nif");
    pRecord->SetFieldValue(ESM_FIELD_WEIGHT, "1.5");
    pRecord->SetFieldValue(ESM_FIELD_VALUE, "10");
  }
  // Indexes count the TES3 record as 0, so 2 is the iron dagger and 4 the small chest; reordering
  // the table breaks both lookups.
  if (auto* pWeapon = dynamic_cast<CEsmWeapon*>(file.GetRecord(2))) {
    pWeapon->SetFieldValue(ESM_FIELD_TYPE, "Short Blade");
    pWeapon->SetFieldValue(ESM_FIELD_CHOPMAX, "12");
  }
  if (auto* pContainer = dynamic_cast<CEsmContainer*>(file.GetRecord(4))) {
    auto* pEntry = dynamic_cast<CEsmSubNPCO*>(pContainer->AddNewSubRecord(EsmTypes::NPCO, 0));
    pEntry->CreateNew();
    pEntry->SetCount(2);
    // Matches the ID of the dagger in the table, so the chest's content refers to a record in the
    // same file.
    pEntry->SetItemID("iron dagger");
  }
  return file.Write(pPath);
}

bool WriteLargeMaster(const char* pPath, int32_t records, int32_t subrecordsPerRecord) {
  static const char* const s_Types[] = {"WEAP", "CONT", "MISC", "ARMO", "CLOT", "INGR", "BOOK", "STAT", "ACTI", "LIGH"};
  CEsmFile file;
  file.CreateNewRecord(EsmTypes::TES3);
  char id[64];
  for (int32_t i = 0; i < records; ++i) {
    const char* pType = s_Types[i % (sizeof(s_Types) / sizeof(s_Types[0]))];
    std::snprintf(id, sizeof(id), "%s_object_%06d", pType, i);
    CEsmRecord* pRecord = AddRecord(file, pType, id, "A generated object");
    pRecord->SetFieldValue(ESM_FIELD_MODEL, "m\\generated\\object.nif");
    pRecord->SetFieldValue(ESM_FIELD_SCRIPT, "GeneratedScript");
    // Fill up with raw subrecords of 8 to 136 bytes (72 on average), as a master's
    // size and subrecord count give.
    static uint8_t s_Bytes[136] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Counting starts at the subrecords the fields above already made, so the parameter is a total
    // per record, not an addition.
    for (int32_t n = pRecord->GetNumSubRecords(); n < subrecordsPerRecord; ++n) {
      CEsmSubRecord* pSub = pRecord->AddNewSubRecord(MakeEsmType("XXDT"), 0);
      // The remainder is 0 to 4, so the largest size, 8 + 4 * 32 = 136, just fits the buffer. For
      // i = 0, n = 3 gives 21 % 5 = 1 and 40 bytes.
      pSub->SetData(s_Bytes, 8 + ((n * 7 + i) % 5) * 32);
    }
  }
  return file.Write(pPath);
}
