// Writes a record file with one weapon through its record class, reads it back on its
// own and in a load order of two files, and prints what it holds.
#include <cstdio>
#include <string>
#include <vector>

#include "esm/EsmRecordClasses.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmLoadOrder.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "consumer.esp";
  const std::string second = path + ".second.esp";
  {
    CEsmFile file;
    file.CreateNewRecord(EsmTypes::TES3);
    CEsmRecord* pRecord = file.CreateNewRecord(EsmTypes::WEAP);
    pRecord->SetFieldValue(ESM_FIELD_ID, "consumer_blade");
    pRecord->SetFieldValue(ESM_FIELD_WEIGHT, "2.5");
    auto* pWeapon = dynamic_cast<CEsmWeapon*>(pRecord);
    if (pWeapon == nullptr) return 1;
    pWeapon->SetChopMax(7);
    if (!file.Write(path.c_str())) return 1;
    pRecord->SetFieldValue(ESM_FIELD_ID, "consumer_axe");
    if (!file.Write(second.c_str())) return 1;
  }
  CEsmFile file;
  if (!file.Read(path.c_str()) || file.GetNumRecords() != 2) return 1;
  auto* pWeapon = dynamic_cast<CEsmWeapon*>(file.GetRecord(1));
  if (pWeapon == nullptr) return 1;
  std::printf("%s %s chop %d\n", pWeapon->GetID(), pWeapon->GetFieldString(ESM_FIELD_WEIGHT), pWeapon->GetChopMax());
  for (const CEsmLoadedFile& loaded : LoadEsmFiles({path, second})) {
    if (!loaded.Ok || loaded.pFile->GetNumRecords() != 2) return 1;
    std::printf("%s\n", loaded.pFile->GetRecord(1)->GetID());
  }
  std::remove(second.c_str());
  return 0;
}
