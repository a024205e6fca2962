// CEsmDoor: doors (DOOR), with the IDs of their opening (SNAM) and closing (ANAM)
// sounds.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmRecordDef g_EsmDoorDef;

class CEsmDoor : public TEsmSubTable<TEsmRecordClass<CEsmItem1, g_EsmDoorDef>, CEsmDoor> {
  using Super = TEsmRecordClass<CEsmItem1, g_EsmDoorDef>;

 public:
  void CreateNew(CEsmFile* pFile) override;

  const char* GetOpenSound() const { return EsmSubText(m_pOpenSound); }
  const char* GetCloseSound() const { return EsmSubText(m_pCloseSound); }

 private:
  CEsmSubName* m_pOpenSound = nullptr;
  CEsmSubName* m_pCloseSound = nullptr;

 public:
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmDoor::m_pOpenSound>(EsmTypes::SNAM),
      Row::Slot<&CEsmDoor::m_pCloseSound>(EsmTypes::ANAM),
  };
  // clang-format on
};
