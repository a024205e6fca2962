// CEsmRace: races (RACE): a name, a description, whether the player may choose the
// race, the RADT block of its skill bonuses, values and factors, and the spells of
// the race (NPCS subrecords, kept in the list without a pointer).
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/core/EsmTextRecord.h"

extern const CEsmDataLayout g_EsmRaceData;
extern const CEsmRecordDef g_EsmRaceDef;

inline constexpr CEsmTextFieldDef g_EsmRaceTexts[] = {
    {ESM_FIELD_NAME, EsmTypes::FNAM, ESM_TEXT_ALL},
    {ESM_FIELD_DESC, MakeEsmType("DESC"), ESM_TEXT_SET},
};

class CEsmSubRADT : public TEsmSubData<g_EsmRaceData> {};

class CEsmRace : public TEsmDataRecord<TEsmTextRecord<CEsmRecord, g_EsmRaceTexts>, g_EsmRaceDef> {
 public:
  void CreateNew(CEsmFile* pFile) override;

  const char* GetName() const { return GetSubText(EsmTypes::FNAM); }
  void SetName(const char* pName) { SetSubText(EsmTypes::FNAM, pName); }
  const char* GetDescription() const { return GetSubText(MakeEsmType("DESC")); }
  void SetDescription(const char* pText) { SetSubText(MakeEsmType("DESC"), pText); }

  bool IsPlayable() const { return GetDataInt(ESM_FIELD_PLAYABLE) != 0; }
  void SetPlayable(bool playable) { SetDataInt(ESM_FIELD_PLAYABLE, playable ? 1 : 0); }
};
