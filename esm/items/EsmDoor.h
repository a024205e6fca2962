// CEsmDoor: doors (DOOR), with the IDs of their opening (SNAM) and closing (ANAM)
// sounds.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmRecordDef g_EsmDoorDef;

class CEsmDoor : public TEsmRecordClass<CEsmItem1, g_EsmDoorDef> {
  using Super = TEsmRecordClass<CEsmItem1, g_EsmDoorDef>;

 public:
  void Destroy() override;
  void CreateNew(CEsmFile* pFile) override;
  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override;

  const char* GetOpenSound() const { return EsmSubText(m_pOpenSound); }
  const char* GetCloseSound() const { return EsmSubText(m_pCloseSound); }

 private:
  CEsmSubName* m_pOpenSound = nullptr;
  CEsmSubName* m_pCloseSound = nullptr;
};
