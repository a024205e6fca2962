// CEsmRegion: a region of the game world (REGN), which cells name in their RGNN. It
// holds a display name (FNAM), a WEAT block, a creature ID (BNAM), a 32-bit value
// (CNAM) and any number of SNAM entries that each name an ID. WEAT, CNAM and the byte
// after each SNAM ID are kept as read.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmWeatherData;
extern const CEsmDataLayout g_EsmRegionSoundData;
extern const CEsmRecordDef g_EsmRegionDef;

// 8 zero bytes in a new region; a block of another size is kept with its size.
class CEsmSubWEAT : public TEsmSubData<g_EsmWeatherData> {
 public:
  // The ten-byte form names snow and blizzard too.
  const CEsmDataLayout* GetValueLayout() const override;
};

// One SNAM entry: an ID of 32 zero-padded bytes (a 32-character ID fills them without
// a terminator), then one byte kept as read. It uses the ID it names.
class CEsmSubRegionSNAM : public TEsmSubData<g_EsmRegionSoundData> {
 public:
  static constexpr int32_t ID_SIZE = ESM_ID_FIELD_SIZE;

  bool IsUsed(const char* pID) override;
  // The ID, cut where a short block ends, terminated in `buffer`.
  const char* GetSoundID(char (&buffer)[ID_SIZE + 1]) const;
  // Copies at most ID_SIZE characters into the zero-filled field, within the block.
  void SetSoundID(const char* pID);
};

class CEsmRegion : public TEsmSubTable<TEsmRecordClass<CEsmRecord, g_EsmRegionDef>, CEsmRegion, MakeEsmType("REGN")> {
 public:
  void CreateNew(CEsmFile* pFile) override;

  const char* GetName() const { return EsmSubText(m_pRegionName); }
  // Changes an existing FNAM only.
  void SetName(const char* pName) {
    if (m_pRegionName != nullptr) m_pRegionName->SetName(pName);
  }
  const char* GetCreature() const { return EsmSubText(m_pCreature); }
  // Adds BNAM when it is missing; an empty or null ID removes it.
  void SetCreature(const char* pID) { SetOptionalName(m_pCreature, EsmTypes::BNAM, pID); }
  CEsmSubWEAT* GetWeather() const { return m_pWeather; }
  // The CNAM value, 0 without CNAM; setting needs a whole CNAM.
  int32_t GetColor() const { return m_pColor != nullptr ? m_pColor->GetValue() : 0; }
  void SetColor(int32_t color);

 private:
  CEsmSubName* m_pRegionName = nullptr;
  CEsmSubName* m_pCreature = nullptr;
  CEsmSubWEAT* m_pWeather = nullptr;
  CEsmSubLong* m_pColor = nullptr;

 public:
  // No field of a region is set from text: only the record base's are.
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmRegion::m_pRegionName>(EsmTypes::FNAM, ESM_FIELD_NAME,     ESM_SUB_GET | ESM_SUB_COMPARE),
      Row::Text<&CEsmRegion::m_pCreature>  (EsmTypes::BNAM, ESM_FIELD_CREATURE, ESM_SUB_GET | ESM_SUB_COMPARE),
      Row::Slot<&CEsmRegion::m_pWeather>   (MakeEsmType("WEAT")),
      Row::Slot<&CEsmRegion::m_pColor>     (EsmTypes::CNAM),
  };
  // clang-format on
};
