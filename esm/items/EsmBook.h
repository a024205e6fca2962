// CEsmBook: books and scrolls (BOOK), with their BKDT data block and their text.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmBookData;
extern const CEsmRecordDef g_EsmBookDef;

class CEsmSubBKDT : public TEsmSubData<g_EsmBookData> {};

class CEsmBook : public TEsmSubTable<TEsmEnchantRecord<CEsmItem3, g_EsmBookDef>, CEsmBook> {
  using Super = TEsmEnchantRecord<CEsmItem3, g_EsmBookDef>;

 public:
  void CreateNew(CEsmFile* pFile) override;

  const char* GetText() const { return EsmSubText(m_pText); }
  bool IsScroll() const { return GetDataInt(ESM_FIELD_SCROLL) != 0; }
  void SetScroll(bool scroll) { SetDataInt(ESM_FIELD_SCROLL, scroll ? 1 : 0); }
  // The skill taught, -1 for none.
  int32_t GetSkill() const { return GetDataInt(ESM_FIELD_SKILL); }
  void SetSkill(int32_t skill) { SetDataInt(ESM_FIELD_SKILL, skill); }

 private:
  CEsmSubName* m_pText = nullptr;

 public:
  // A book without a text subrecord gets none from SetFieldValue.
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmBook::m_pText>(EsmTypes::TEXT, ESM_FIELD_TEXT, ESM_SUB_GET | ESM_SUB_SET),
  };
};
