// CEsmRace: races (RACE): a name, a description, whether the player may choose the
// race, the RADT block of its skill bonuses, values and factors, and the spells of
// the race (NPCS subrecords, kept in the list without a pointer).
#pragma once
#include "esm/core/EsmNamedRecord.h"

extern const CEsmDataLayout g_EsmRaceData;
extern const CEsmRecordDef g_EsmRaceDef;

class CEsmSubRADT : public TEsmSubData<g_EsmRaceData> {};

class CEsmRace : public TEsmDataRecord<TEsmDescRecord<TEsmNamedRecord<CEsmRecord, g_EsmRaceDef>>, g_EsmRaceDef> {
 public:
  void CreateNew(CEsmFile* pFile) override;

  bool IsPlayable() const { return GetDataInt(ESM_FIELD_PLAYABLE) != 0; }
  void SetPlayable(bool playable) { SetDataInt(ESM_FIELD_PLAYABLE, playable ? 1 : 0); }
};
