// Writes a record file with one weapon, reads it back and prints what it holds.
#include <cstdio>
#include <string>

#include "esm/core/EsmFile.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "consumer.esp";
  {
    CEsmFile file;
    file.CreateNewRecord(EsmTypes::TES3);
    CEsmRecord* pWeapon = file.CreateNewRecord(EsmTypes::WEAP);
    pWeapon->SetFieldValue(ESM_FIELD_ID, "consumer_blade");
    pWeapon->SetFieldValue(ESM_FIELD_WEIGHT, "2.5");
    if (!file.Write(path.c_str())) return 1;
  }
  CEsmFile file;
  if (!file.Read(path.c_str()) || file.GetNumRecords() != 2) return 1;
  CEsmRecord* pWeapon = file.GetRecord(1);
  std::printf("%s %s\n", pWeapon->GetID(), pWeapon->GetFieldString(ESM_FIELD_WEIGHT));
  return 0;
}
