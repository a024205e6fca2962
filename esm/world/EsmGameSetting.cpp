#include "esm/world/EsmGameSetting.h"

#include "esm/core/EsmShape.h"

using namespace EsmTypes;

namespace {
constexpr EsmType STRV = MakeEsmType("STRV");

// clang-format off
const CEsmSubCreate s_GameSettingSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    {"FLTV", CreateEsmSub<CEsmSubFloat>},
    {"INTV", CreateEsmSub<CEsmSubLong>},
    ESM_NAME_ROW("STRV"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

thread_local CEsmTextBuffer s_SettingText;
}  // namespace

// The subrecords of a game setting, in file order. A setting holds one value, or none (an empty text).
// clang-format off
constexpr CEsmSubShape s_GameSettingShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0, "setting name; its first letter tells the type"},
    {"STRV", ESM_SHAPE_OPTIONAL, 0, "text value"},
    {"INTV", ESM_SHAPE_OR,       4, "integer value"},
    {"FLTV", ESM_SHAPE_OR,       4, "float value"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeGMST("game setting", s_GameSettingShape);

const CEsmRecordDef g_EsmGameSettingDef = {GMST, STRV, "Game Setting", s_GameSettingSubCreate, nullptr};

void CEsmGameSetting::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);
  // FNAM is no kind of a setting: it stays a raw subrecord without data.
  AddNewSubRecord(FNAM, 0);
  AddNewSubRecord(STRV, 0);
}

const char* CEsmGameSetting::GetSettingType() const {
  if (m_pInteger != nullptr) return "Integer";
  if (m_pFloat != nullptr) return "Float";
  return "String";
}

const char* CEsmGameSetting::GetValueText() const {
  if (m_pString != nullptr) return m_pString->GetName();
  if (m_pInteger != nullptr) return s_SettingText.FormatLong(m_pInteger->GetValue());
  if (m_pFloat != nullptr) return s_SettingText.Format("%g", static_cast<double>(m_pFloat->GetValue()));
  return "";
}

void CEsmGameSetting::SetValueText(const char* pText) {
  if (m_pInteger != nullptr) {
    m_pInteger->SetValue(ParseLong(pText));
  } else if (m_pFloat != nullptr) {
    m_pFloat->SetValue(ParseFloat(pText));
  } else {
    if (m_pString == nullptr) AddNewSubRecord(STRV, 0);
    if (m_pString != nullptr) m_pString->SetName(pText);
  }
}

const char* CEsmGameSetting::GetFieldString(int32_t fieldID) {
  switch (fieldID) {
    case ESM_FIELD_VALUE: return GetValueText();
    case ESM_FIELD_TYPE: return GetSettingType();
    default: return Super::GetFieldString(fieldID);
  }
}

bool CEsmGameSetting::SetFieldValue(int32_t fieldID, const char* pText) {
  switch (fieldID) {
    case ESM_FIELD_VALUE: SetValueText(pText); return true;
    case ESM_FIELD_TYPE:
      // The kind follows from the value subrecords; a text does not change it.
      return true;
    default: return Super::SetFieldValue(fieldID, pText);
  }
}

int32_t CEsmGameSetting::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pSetting = dynamic_cast<CEsmGameSetting*>(pOther);
  if (pSetting == nullptr || !pOther->IsType(GMST)) return Super::CompareFields(fieldID, pOther);
  switch (fieldID) {
    case ESM_FIELD_VALUE: {
      // Both number texts share one buffer: keep the other's first.
      const SString otherText(pSetting->GetValueText());
      return CompareText(GetValueText(), otherText.c_str());
    }
    case ESM_FIELD_TYPE: return CompareText(GetSettingType(), pSetting->GetSettingType());
    default: return Super::CompareFields(fieldID, pOther);
  }
}
