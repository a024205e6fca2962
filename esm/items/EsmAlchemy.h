// CEsmAlchemy: potions (ALCH). The icon is held in a TEXT subrecord, and the potion
// lists its magic effects as ENAM effect entries (CEsmSubENAM, esm/entries), which
// spells and enchantments share.
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/entries/EsmSubEffect.h"

extern const CEsmDataLayout g_EsmAlchemyData;
extern const CEsmRecordDef g_EsmAlchemyDef;

class CEsmSubALDT : public TEsmSubData<g_EsmAlchemyData> {};

class CEsmAlchemy : public TEsmSubTable<TEsmItemRecord<CEsmItem2, g_EsmAlchemyDef>, CEsmAlchemy> {
 public:
  void CreateNew(CEsmFile* pFile) override;
  void SetIcon(const char* pIcon) override;

  bool IsAutoCalc() const { return GetDataInt(ESM_FIELD_AUTOCALC) != 0; }
  void SetAutoCalc(bool autoCalc) { SetDataInt(ESM_FIELD_AUTOCALC, autoCalc ? 1 : 0); }

  // TEXT holds the icon that ITEX holds in other items.
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmAlchemy::m_pIcon>(EsmTypes::TEXT),
  };
};
