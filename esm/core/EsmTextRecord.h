// Records whose fields are texts held whole in name subrecords (FNAM, TNAM, DESC
// ...). A class lists those fields as rows (field id, subrecord type, what the id
// does with the text); TEsmTextRecord remembers the subrecords as they join the
// record and answers the ids in the three field operations.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <type_traits>

#include "esm/core/EsmRecord.h"

enum : uint8_t {
  ESM_TEXT_GET = 1,      // GetFieldString gives the text, "" without the subrecord
  ESM_TEXT_SET = 2,      // SetFieldValue replaces the text when the subrecord exists; true either way
  ESM_TEXT_COMPARE = 4,  // CompareFields, against a record of the same type: the texts ignoring case
  ESM_TEXT_ALL = ESM_TEXT_GET | ESM_TEXT_SET | ESM_TEXT_COMPARE,
};

struct CEsmTextFieldDef {
  int32_t FieldID;
  EsmType Type;
  uint8_t Access;
};

// `Rows` is an array of CEsmTextFieldDef. Each row keeps its own pointer to the last
// subrecord of its type to join; two rows may name the same type.
template <class Base, const auto& Rows>
class TEsmTextRecord : public Base {
  static constexpr size_t NumRows = std::extent_v<std::remove_reference_t<decltype(Rows)>>;

 public:
  void Destroy() override {
    for (CEsmSubName*& pText : m_pTexts) pText = nullptr;
    Base::Destroy();
  }

  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override {
    bool known = false;
    for (size_t i = 0; i < NumRows; ++i) {
      if (!pSubRecord->IsType(Rows[i].Type)) continue;
      RememberSubRecord(m_pTexts[i], pSubRecord);
      known = true;
    }
    if (!known) Base::OnAddSubRecord(pSubRecord);
  }

  const char* GetFieldString(int32_t fieldID) override {
    const int32_t row = Row(fieldID, ESM_TEXT_GET);
    if (row >= 0) return EsmSubText(m_pTexts[row]);
    return Base::GetFieldString(fieldID);
  }

  bool SetFieldValue(int32_t fieldID, const char* pText) override {
    const int32_t row = Row(fieldID, ESM_TEXT_SET);
    if (row >= 0) {
      if (m_pTexts[row] != nullptr) m_pTexts[row]->SetName(pText);
      return true;
    }
    return Base::SetFieldValue(fieldID, pText);
  }

  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override {
    const int32_t row = Row(fieldID, ESM_TEXT_COMPARE);
    auto* pSame = dynamic_cast<TEsmTextRecord*>(pOther);
    if (row < 0 || pSame == nullptr || !pOther->IsType(this->GetType())) return Base::CompareFields(fieldID, pOther);
    return CompareText(EsmSubText(m_pTexts[row]), EsmSubText(pSame->m_pTexts[row]));
  }

  // The text of the subrecord of a listed type, "" without it.
  const char* GetSubText(EsmType type) const { return EsmSubText(TextSubRecord(type)); }
  // Replaces the text when the subrecord exists.
  void SetSubText(EsmType type, const char* pText) {
    if (CEsmSubName* pName = TextSubRecord(type)) pName->SetName(pText);
  }

 private:
  // The row that gives the field id this access, -1 when none does.
  static int32_t Row(int32_t fieldID, uint8_t access) {
    for (size_t i = 0; i < NumRows; ++i) {
      if (Rows[i].FieldID == fieldID && (Rows[i].Access & access) != 0) return static_cast<int32_t>(i);
    }
    return -1;
  }
  CEsmSubName* TextSubRecord(EsmType type) const {
    for (size_t i = 0; i < NumRows; ++i) {
      if (Rows[i].Type == type) return m_pTexts[i];
    }
    return nullptr;
  }

  CEsmSubName* m_pTexts[NumRows] = {};
};

// Adds subrecords of the types to the record in this order, each made new.
inline void AddNewSubRecords(CEsmRecord& record, std::initializer_list<EsmType> types) {
  for (EsmType type : types) {
    if (CEsmSubRecord* pSubRecord = record.AddNewSubRecord(type, 0)) pSubRecord->CreateNew();
  }
}
