// CEsmBirthSign: a birth sign (BSGN): its name, its icon (TNAM), its description and
// the spells it gives (NPCS, one subrecord per spell, which the sign uses).
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/core/EsmTextRecord.h"

extern const CEsmRecordDef g_EsmBirthSignDef;

inline constexpr CEsmTextFieldDef g_EsmBirthSignTexts[] = {
    {ESM_FIELD_NAME, EsmTypes::FNAM, ESM_TEXT_ALL},
    {ESM_FIELD_ICON, MakeEsmType("TNAM"), ESM_TEXT_ALL},
    {ESM_FIELD_DESC, MakeEsmType("DESC"), ESM_TEXT_SET},
};

class CEsmBirthSign : public TEsmRecordClass<TEsmTextRecord<CEsmRecord, g_EsmBirthSignTexts>, g_EsmBirthSignDef> {
 public:
  void CreateNew(CEsmFile* pFile) override;

  const char* GetName() const { return GetSubText(EsmTypes::FNAM); }
  void SetName(const char* pText) { SetSubText(EsmTypes::FNAM, pText); }
  const char* GetIcon() const { return GetSubText(MakeEsmType("TNAM")); }
  void SetIcon(const char* pText) { SetSubText(MakeEsmType("TNAM"), pText); }
  const char* GetDescription() const { return GetSubText(MakeEsmType("DESC")); }
  void SetDescription(const char* pText) { SetSubText(MakeEsmType("DESC"), pText); }
};
