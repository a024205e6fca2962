// The shape shared by the record classes with one fixed-layout data subrecord. A
// class states its definition (record type, data subrecord type, item type text,
// subrecord factory table and data layout) and derives from these templates, which
// remember the data subrecord, create it for a new record and answer the layout's
// field ids in the three field operations. A class adds only its quirks.
#pragma once
#include <type_traits>

#include "esm/core/EsmItem3.h"
#include "esm/core/EsmSubData.h"

struct CEsmRecordDef {
  EsmType RecordType;     // the other record's type for CompareFields
  EsmType DataType;       // the data subrecord
  const char* pItemType;  // GetItemType
  const CEsmSubCreate* pSubCreate;
  const CEsmDataLayout* pLayout;
};

// A record class that differs from its base only in its tables and item type text.
template <class Base, const CEsmRecordDef& Def>
class TEsmRecordClass : public Base {
 public:
  const CEsmSubCreate* GetSubRecordCreateTable() const override { return Def.pSubCreate; }
  const char* GetItemType() const override { return Def.pItemType; }
};

template <class Base, const CEsmRecordDef& Def>
class TEsmDataRecord : public TEsmRecordClass<Base, Def> {
 public:
  void Destroy() override {
    m_pData = nullptr;
    Base::Destroy();
  }

  void CreateNew(CEsmFile* pFile) override {
    Base::CreateNew(pFile);
    if (CEsmSubRecord* pData = this->AddNewSubRecord(Def.DataType, 0)) pData->CreateNew();
  }

  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override {
    if (pSubRecord->IsType(Def.DataType)) {
      m_pData = pSubRecord;
    } else {
      Base::OnAddSubRecord(pSubRecord);
    }
  }

  const char* GetFieldString(int32_t fieldID) override {
    if (const CEsmFieldDef* pField = FindOwnField(fieldID)) return GetEsmFieldText(m_pData, *pField, s_Text);
    return Base::GetFieldString(fieldID);
  }

  bool SetFieldValue(int32_t fieldID, const char* pText) override {
    if (const CEsmFieldDef* pField = FindOwnField(fieldID)) {
      SetEsmFieldText(m_pData, *pField, pText);
      return true;
    }
    return Base::SetFieldValue(fieldID, pText);
  }

  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override {
    const CEsmFieldDef* pField = FindOwnField(fieldID);
    if (pField == nullptr || !pOther->IsType(Def.RecordType)) return Base::CompareFields(fieldID, pOther);
    auto* pSame = dynamic_cast<TEsmDataRecord*>(pOther);
    return CompareEsmField(m_pData, pSame != nullptr ? pSame->m_pData : nullptr, *pField);
  }

  // The data subrecord, null when the record has none.
  CEsmSubRecord* GetData() const { return m_pData; }
  // A field of the data block by id (0 / 0.0 when missing); setters keep the low
  // bits of the field's width and do nothing without a block.
  int32_t GetDataInt(int32_t fieldID) const { return GetEsmFieldInt(m_pData, Field(fieldID)); }
  float GetDataFloat(int32_t fieldID) const { return GetEsmFieldFloat(m_pData, Field(fieldID)); }
  void SetDataInt(int32_t fieldID, int32_t value) { SetEsmFieldInt(m_pData, Field(fieldID), value); }
  void SetDataFloat(int32_t fieldID, float value) { SetEsmFieldFloat(m_pData, Field(fieldID), value); }

 protected:
  // The item bases answer weight, value and enchantment points through their
  // virtual accessors, so those ids are not the layout's own in item classes.
  static const CEsmFieldDef* FindOwnField(int32_t fieldID) {
    if constexpr (std::is_base_of_v<CEsmItem2, Base>) {
      if (fieldID == ESM_FIELD_WEIGHT || fieldID == ESM_FIELD_VALUE || fieldID == ESM_FIELD_ENCHANTPTS) return nullptr;
    }
    return Def.pLayout->Find(fieldID);
  }
  static const CEsmFieldDef& Field(int32_t fieldID) {
    static const CEsmFieldDef s_None{0, 0, 0, EsmFieldKind::Int};
    const CEsmFieldDef* pField = Def.pLayout->Find(fieldID);
    return pField != nullptr ? *pField : s_None;
  }

  CEsmSubRecord* m_pData = nullptr;
  static inline thread_local CEsmTextBuffer s_Text;
};

// Carried items: weight and value come from the data block.
template <class Base, const CEsmRecordDef& Def>
class TEsmItemRecord : public TEsmDataRecord<Base, Def> {
 public:
  float GetWeight() override { return this->GetDataFloat(ESM_FIELD_WEIGHT); }
  int32_t GetValue() override { return this->GetDataInt(ESM_FIELD_VALUE); }
  void SetWeight(float weight) override { this->SetDataFloat(ESM_FIELD_WEIGHT, weight); }
  void SetValue(int32_t value) override { this->SetDataInt(ESM_FIELD_VALUE, value); }
};

// Enchantable items: the enchantment points come from the data block as well.
template <class Base, const CEsmRecordDef& Def>
class TEsmEnchantRecord : public TEsmItemRecord<Base, Def> {
 public:
  int32_t GetEnchantPts() override { return this->GetDataInt(ESM_FIELD_ENCHANTPTS); }
  void SetEnchantPts(int32_t points) override { this->SetDataInt(ESM_FIELD_ENCHANTPTS, points); }
};
