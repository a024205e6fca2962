// CEsmContainer: containers (CONT): a weight (CNDT), flags (FLAG) and an inventory
// of NPCO entries (CEsmSubNPCO from esm/entries, shared with NPCs and creatures).
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/entries/EsmSubInventory.h"

extern const CEsmDataLayout g_EsmContainerData;
extern const CEsmRecordDef g_EsmContainerDef;

class CEsmSubCNDT : public TEsmSubData<g_EsmContainerData> {};

enum : int32_t {
  ESM_CONTAINER_FLAG_ORGANIC = 0x01,
  ESM_CONTAINER_FLAG_RESPAWN = 0x02,
  ESM_CONTAINER_FLAG_DEFAULT = 0x08,
};

class CEsmContainer : public TEsmSubTable<TEsmDataRecord<CEsmItem1, g_EsmContainerDef>, CEsmContainer> {
  using Super = TEsmSubTable<TEsmDataRecord<CEsmItem1, g_EsmContainerDef>, CEsmContainer>;

 public:
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  EsmFieldType GetFieldType(int32_t fieldID) const override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  float GetWeight() const { return GetDataFloat(ESM_FIELD_WEIGHT); }
  void SetWeight(float weight) { SetDataFloat(ESM_FIELD_WEIGHT, weight); }
  // The flag word, 0 without a FLAG subrecord.
  int32_t GetFlags() const { return m_pFlags != nullptr ? m_pFlags->GetValue() : 0; }
  bool IsOrganic() const { return (GetFlags() & ESM_CONTAINER_FLAG_ORGANIC) != 0; }
  bool IsRespawn() const { return (GetFlags() & ESM_CONTAINER_FLAG_RESPAWN) != 0; }
  void SetOrganic(bool organic) { SetFlag(ESM_CONTAINER_FLAG_ORGANIC, organic); }
  void SetRespawn(bool respawn) { SetFlag(ESM_CONTAINER_FLAG_RESPAWN, respawn); }

 private:
  void SetFlag(int32_t flag, bool set);
  // The flag bit a field id names, 0 for other ids.
  static int32_t FlagOfField(int32_t fieldID);

  CEsmSubLong* m_pFlags = nullptr;

 public:
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmContainer::m_pFlags>(EsmTypes::FLAG),
  };
};
