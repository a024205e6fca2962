// CEsmMagicEffect: one of the game's magic effects (MGEF). It has no NAME: the effect
// number in INDX identifies it, and its ID text is that effect's name. An MEDT block
// holds the school and base cost; eleven name subrecords give its textures, visual
// effects, sounds and description.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmMagicEffectData;
extern const CEsmRecordDef g_EsmMagicEffectDef;

class CEsmSubMEDT : public TEsmSubData<g_EsmMagicEffectData> {};

// The name subrecords, in the order of the subrecord factory table.
enum EsmEffectText : int32_t {
  ESM_EFFECT_TEXT_ICON,         // ITEX
  ESM_EFFECT_TEXT_PARTICLE,     // PTEX
  ESM_EFFECT_TEXT_CASTVISUAL,   // CVFX
  ESM_EFFECT_TEXT_BOLTVISUAL,   // BVFX
  ESM_EFFECT_TEXT_HITVISUAL,    // HVFX
  ESM_EFFECT_TEXT_AREAVISUAL,   // AVFX
  ESM_EFFECT_TEXT_CASTSOUND,    // CSND
  ESM_EFFECT_TEXT_BOLTSOUND,    // BSND
  ESM_EFFECT_TEXT_HITSOUND,     // HSND
  ESM_EFFECT_TEXT_AREASOUND,    // ASND
  ESM_EFFECT_TEXT_DESCRIPTION,  // DESC
  ESM_EFFECT_TEXT_COUNT
};

class CEsmMagicEffect : public TEsmSubTable<TEsmDataRecord<CEsmRecord, g_EsmMagicEffectDef>, CEsmMagicEffect> {
  using Super = TEsmSubTable<TEsmDataRecord<CEsmRecord, g_EsmMagicEffectDef>, CEsmMagicEffect>;

 public:
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  bool IsSame(CEsmRecord* pOther) override;
  // No field of a magic effect is set from text: only the record base's are.
  bool SetFieldValue(int32_t fieldID, const char* pText) override { return CEsmRecord::SetFieldValue(fieldID, pText); }

  bool HasEffectNumber() const { return m_pIndex != nullptr; }
  // The INDX effect number, -1 without INDX; setting needs a whole INDX.
  int32_t GetEffectNumber() const { return m_pIndex != nullptr ? m_pIndex->GetValue() : -1; }
  void SetEffectNumber(int32_t effect);
  // The effect's name ("" without INDX or for a number outside the effect table).
  const char* GetEffectName() const;
  // The school number, -1 without MEDT.
  int32_t GetSchool() const { return GetDataInt(ESM_FIELD_SCHOOL); }
  void SetSchool(int32_t school) { SetDataInt(ESM_FIELD_SCHOOL, school); }
  float GetBaseCost() const { return GetDataFloat(ESM_FIELD_COST); }
  void SetBaseCost(float cost) { SetDataFloat(ESM_FIELD_COST, cost); }
  // A name subrecord's text, "" when it is missing.
  const char* GetText(EsmEffectText which) const;
  // Adds the subrecord when it is missing; an empty or null text removes it.
  void SetText(EsmEffectText which, const char* pText);

 private:
  CEsmSubLong* m_pIndex = nullptr;
  CEsmSubName* m_pTexts[ESM_EFFECT_TEXT_COUNT] = {};

 public:
  // The texts come first, in EsmEffectText order: s_SubRows[which] is the row of a text.
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmMagicEffect::m_pTexts, ESM_EFFECT_TEXT_ICON>       (EsmTypes::ITEX),
      Row::Slot<&CEsmMagicEffect::m_pTexts, ESM_EFFECT_TEXT_PARTICLE>   (MakeEsmType("PTEX")),
      Row::Slot<&CEsmMagicEffect::m_pTexts, ESM_EFFECT_TEXT_CASTVISUAL> (MakeEsmType("CVFX")),
      Row::Slot<&CEsmMagicEffect::m_pTexts, ESM_EFFECT_TEXT_BOLTVISUAL> (MakeEsmType("BVFX")),
      Row::Slot<&CEsmMagicEffect::m_pTexts, ESM_EFFECT_TEXT_HITVISUAL>  (MakeEsmType("HVFX")),
      Row::Slot<&CEsmMagicEffect::m_pTexts, ESM_EFFECT_TEXT_AREAVISUAL> (MakeEsmType("AVFX")),
      Row::Slot<&CEsmMagicEffect::m_pTexts, ESM_EFFECT_TEXT_CASTSOUND>  (MakeEsmType("CSND")),
      Row::Slot<&CEsmMagicEffect::m_pTexts, ESM_EFFECT_TEXT_BOLTSOUND>  (MakeEsmType("BSND")),
      Row::Slot<&CEsmMagicEffect::m_pTexts, ESM_EFFECT_TEXT_HITSOUND>   (MakeEsmType("HSND")),
      Row::Slot<&CEsmMagicEffect::m_pTexts, ESM_EFFECT_TEXT_AREASOUND>  (MakeEsmType("ASND")),
      Row::Slot<&CEsmMagicEffect::m_pTexts, ESM_EFFECT_TEXT_DESCRIPTION>(MakeEsmType("DESC")),
      Row::Slot<&CEsmMagicEffect::m_pIndex>                             (EsmTypes::INDX),
  };
  // clang-format on
};
