// Records that are no items but carry texts of their own: a display name (FNAM)
// that is the Name field, and a description (DESC) that can be set as the Desc
// field but gives no field text. Classes, races, factions and birth signs are built
// from these pieces and their data layout:
//
//   class CEsmClass
//       : public TEsmDataRecord<TEsmDescRecord<TEsmNamedRecord<CEsmRecord, Def>>, Def> {...};
#pragma once
#include <initializer_list>

#include "esm/core/EsmDataRecord.h"

// The display name (FNAM): answered, set when the record has one, and compared
// ignoring case against a record of the same type (a missing name reads "").
template <class Base, const CEsmRecordDef& Def>
class TEsmNamedRecord : public Base {
 public:
  void Destroy() override {
    m_pFullName = nullptr;
    Base::Destroy();
  }

  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override {
    if (pSubRecord->IsType(EsmTypes::FNAM)) {
      RememberSubRecord(m_pFullName, pSubRecord);
    } else {
      Base::OnAddSubRecord(pSubRecord);
    }
  }

  const char* GetFieldString(int32_t fieldID) override {
    if (fieldID == ESM_FIELD_NAME) return GetName();
    return Base::GetFieldString(fieldID);
  }

  bool SetFieldValue(int32_t fieldID, const char* pText) override {
    if (fieldID != ESM_FIELD_NAME) return Base::SetFieldValue(fieldID, pText);
    SetName(pText);
    return true;
  }

  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override {
    if (fieldID != ESM_FIELD_NAME || !pOther->IsType(Def.RecordType)) return Base::CompareFields(fieldID, pOther);
    auto* pSame = dynamic_cast<TEsmNamedRecord*>(pOther);
    return CompareText(GetName(), pSame != nullptr ? pSame->GetName() : "");
  }

  const char* GetName() const { return EsmSubText(m_pFullName); }
  // A record without a name subrecord gets none from here.
  void SetName(const char* pName) {
    if (m_pFullName != nullptr) m_pFullName->SetName(pName);
  }

 protected:
  CEsmSubName* m_pFullName = nullptr;
};

// The description (DESC): kept and settable as the Desc field, but the field text
// and the comparison are the base's (the description is not shown in lists).
template <class Base>
class TEsmDescRecord : public Base {
 public:
  void Destroy() override {
    m_pDescription = nullptr;
    Base::Destroy();
  }

  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override {
    if (pSubRecord->IsType(MakeEsmType("DESC"))) {
      RememberSubRecord(m_pDescription, pSubRecord);
    } else {
      Base::OnAddSubRecord(pSubRecord);
    }
  }

  bool SetFieldValue(int32_t fieldID, const char* pText) override {
    if (fieldID != ESM_FIELD_DESC) return Base::SetFieldValue(fieldID, pText);
    SetDescription(pText);
    return true;
  }

  const char* GetDescription() const { return EsmSubText(m_pDescription); }
  // A record without a description subrecord gets none from here.
  void SetDescription(const char* pText) {
    if (m_pDescription != nullptr) m_pDescription->SetName(pText);
  }

 protected:
  CEsmSubName* m_pDescription = nullptr;
};

// Adds subrecords of the types in order, each through the record's factory table,
// and makes each new: the subrecords of a new record in the order the game writes
// them.
inline void AddNewSubRecords(CEsmRecord& record, std::initializer_list<EsmType> types) {
  for (EsmType type : types) {
    if (CEsmSubRecord* pSubRecord = record.AddNewSubRecord(type, 0)) pSubRecord->CreateNew();
  }
}

// Up to N subrecords of class T remembered in the order they join a record; later
// ones stay in the record's list but are not remembered.
template <class T, int32_t N>
class TEsmSubSlots {
 public:
  void Clear() { m_Count = 0; }
  void Add(CEsmSubRecord* pSubRecord) {
    if (m_Count >= N) return;
    if (T* pKnown = dynamic_cast<T*>(pSubRecord)) m_pSlots[m_Count++] = pKnown;
  }
  int32_t GetCount() const { return m_Count; }
  // The subrecord of a slot, null outside the slots in use.
  T* GetAt(int32_t index) const { return index >= 0 && index < m_Count ? m_pSlots[index] : nullptr; }

 private:
  T* m_pSlots[N] = {};
  int32_t m_Count = 0;
};
