// CEsmGlobal: a global variable (GLOB): a type character (FNAM: 's' short, 'l' long,
// 'f' float) and a value that is always stored as a float (FLTV).
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmRecordDef g_EsmGlobalDef;

constexpr char ESM_GLOBAL_SHORT = 's';
constexpr char ESM_GLOBAL_LONG = 'l';
constexpr char ESM_GLOBAL_FLOAT = 'f';

class CEsmGlobal : public TEsmSubTable<TEsmRecordClass<CEsmRecord, g_EsmGlobalDef>, CEsmGlobal> {
  using Super = TEsmSubTable<TEsmRecordClass<CEsmRecord, g_EsmGlobalDef>, CEsmGlobal>;

 public:
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  // The type character; a global without FNAM is a float.
  char GetGlobalType() const { return m_pType != nullptr ? static_cast<char>(m_pType->GetValue()) : ESM_GLOBAL_FLOAT; }
  // "short", "long", "float", or "unknown" for another character.
  const char* GetGlobalTypeName() const;
  // Stored when there is an FNAM.
  void SetGlobalType(char type) {
    if (m_pType != nullptr) m_pType->SetValue(static_cast<uint8_t>(type));
  }
  // The value, 0 without FLTV.
  float GetValue() const { return m_pValue != nullptr ? m_pValue->GetValue() : 0.0f; }
  // Stored when there is an FLTV.
  void SetValue(float value) {
    if (m_pValue != nullptr) m_pValue->SetValue(value);
  }

 private:
  CEsmSubByte* m_pType = nullptr;
  CEsmSubFloat* m_pValue = nullptr;

 public:
  // FNAM holds the type character, not a name.
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmGlobal::m_pType>(EsmTypes::FNAM),
      Row::Slot<&CEsmGlobal::m_pValue>(MakeEsmType("FLTV")),
  };
  // clang-format on
};
