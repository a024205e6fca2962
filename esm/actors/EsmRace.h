// CEsmRace: races (RACE): a name, a description, whether the player may choose the
// race, the RADT block of its skill bonuses, values and factors, and the spells of
// the race (NPCS subrecords, kept in the list without a pointer).
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/core/EsmSubTable.h"

extern const CEsmDataLayout g_EsmRaceData;
extern const CEsmRecordDef g_EsmRaceDef;

class CEsmSubRADT : public TEsmSubData<g_EsmRaceData> {};

class CEsmRace : public TEsmDataRecord<TEsmSubTable<CEsmRecord, CEsmRace>, g_EsmRaceDef> {
 public:
  void CreateNew(CEsmFile* pFile) override;

  // The setters change an existing subrecord only.
  const char* GetName() const { return EsmSubText(m_pFullName); }
  void SetName(const char* pName) { SetEsmSubText(m_pFullName, pName); }
  const char* GetDescription() const { return EsmSubText(m_pDescription); }
  void SetDescription(const char* pText) { SetEsmSubText(m_pDescription, pText); }

  bool IsPlayable() const { return GetDataInt(ESM_FIELD_PLAYABLE) != 0; }
  void SetPlayable(bool playable) { SetDataInt(ESM_FIELD_PLAYABLE, playable ? 1 : 0); }

 private:
  CEsmSubName* m_pFullName = nullptr;
  CEsmSubName* m_pDescription = nullptr;

 public:
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmRace::m_pFullName>   (EsmTypes::FNAM,     ESM_FIELD_NAME, ESM_SUB_ALL),
      Row::Text<&CEsmRace::m_pDescription>(MakeEsmType("DESC"), ESM_FIELD_DESC, ESM_SUB_SET),
  };
  // clang-format on
};
