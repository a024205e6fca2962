// CEsmLight: light sources (LIGH), with their LHDT data block and their sound (SNAM).
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmLightData;
extern const CEsmRecordDef g_EsmLightDef;

class CEsmSubLHDT : public TEsmSubData<g_EsmLightData> {};

class CEsmLight : public TEsmSubTable<TEsmItemRecord<CEsmItem2, g_EsmLightDef>, CEsmLight, EsmTypes::LIGH> {
 public:
  bool SetFieldValue(int32_t fieldID, const char* pText) override;
  // A light keeps an empty icon: only a null text removes the ITEX.
  void SetIcon(const char* pIcon) override;

  const char* GetSound() const { return EsmSubText(m_pSound); }
  // Stores the sound's ID, adding the SNAM when needed; a null text removes it.
  void SetSound(const char* pSound);
  int32_t GetTime() const { return GetDataInt(ESM_FIELD_TIME); }
  void SetTime(int32_t time) { SetDataInt(ESM_FIELD_TIME, time); }
  int32_t GetRadius() const { return GetDataInt(ESM_FIELD_RADIUS); }
  void SetRadius(int32_t radius) { SetDataInt(ESM_FIELD_RADIUS, radius); }

 private:
  CEsmSubName* m_pSound = nullptr;

 public:
  // The sound is set through SetSound, which adds a missing SNAM.
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmLight::m_pSound>(EsmTypes::SNAM, ESM_FIELD_SOUND, ESM_SUB_GET | ESM_SUB_COMPARE),
  };
};
