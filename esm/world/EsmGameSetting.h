// CEsmGameSetting: a game setting (GMST) whose value is an integer (INTV), a float
// (FLTV) or a text (STRV). Its kind follows from the value subrecord it holds.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmRecordDef g_EsmGameSettingDef;

class CEsmGameSetting : public TEsmSubTable<TEsmRecordClass<CEsmRecord, g_EsmGameSettingDef>, CEsmGameSetting> {
  using Super = TEsmSubTable<TEsmRecordClass<CEsmRecord, g_EsmGameSettingDef>, CEsmGameSetting>;

 public:
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  // "Integer" with an INTV, else "Float" with an FLTV, else "String".
  const char* GetSettingType() const;
  // The STRV text when there is one, else the INTV or FLTV number, else "". A number
  // lives until the next one of this class.
  const char* GetValueText() const;
  // Sets the value subrecord the setting has (INTV before FLTV before STRV) from the
  // text; a setting with none gets an STRV.
  void SetValueText(const char* pText);
  CEsmSubLong* GetInteger() const { return m_pInteger; }
  CEsmSubFloat* GetFloat() const { return m_pFloat; }
  CEsmSubName* GetString() const { return m_pString; }

 private:
  CEsmSubLong* m_pInteger = nullptr;
  CEsmSubFloat* m_pFloat = nullptr;
  CEsmSubName* m_pString = nullptr;

 public:
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmGameSetting::m_pInteger>(MakeEsmType("INTV")),
      Row::Slot<&CEsmGameSetting::m_pFloat>(MakeEsmType("FLTV")),
      Row::Slot<&CEsmGameSetting::m_pString>(MakeEsmType("STRV")),
  };
  // clang-format on
};
