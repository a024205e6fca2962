// CEsmSound: a sound (SOUN): its file name (FNAM) and a DATA block of volume and
// minimum and maximum range, one byte each.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmSoundData;
extern const CEsmRecordDef g_EsmSoundDef;

class CEsmSubSoundDATA : public TEsmSubData<g_EsmSoundData> {};

class CEsmSound : public TEsmSubTable<TEsmDataRecord<CEsmRecord, g_EsmSoundDef>, CEsmSound, MakeEsmType("SOUN")> {
  using Super = TEsmSubTable<TEsmDataRecord<CEsmRecord, g_EsmSoundDef>, CEsmSound, MakeEsmType("SOUN")>;

 public:
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  const char* GetSoundFile() const { return EsmSubText(m_pFile); }
  // Changes the FNAM text when there is an FNAM.
  void SetSoundFile(const char* pText) {
    if (m_pFile != nullptr) m_pFile->SetName(pText);
  }
  // The volume from 0.0 to 1.0 (the byte 0 to 255).
  float GetVolume() const;
  // Held to 0.0 to 1.0; stored when there is a DATA.
  void SetVolume(float volume);
  int32_t GetMinRange() const { return GetDataInt(ESM_FIELD_MINRANGE); }
  int32_t GetMaxRange() const { return GetDataInt(ESM_FIELD_MAXRANGE); }
  // Held to 0 to 255; stored when there is a DATA.
  void SetMinRange(int32_t range) { SetDataInt(ESM_FIELD_MINRANGE, ClampByte(range)); }
  void SetMaxRange(int32_t range) { SetDataInt(ESM_FIELD_MAXRANGE, ClampByte(range)); }

 private:
  static int32_t ClampByte(int32_t value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

  CEsmSubName* m_pFile = nullptr;

 public:
  // The sound's name field is its file name.
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmSound::m_pFile>(EsmTypes::FNAM, ESM_FIELD_NAME, ESM_SUB_ALL),
  };
};
