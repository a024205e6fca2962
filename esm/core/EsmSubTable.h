// The subrecords a record class remembers, as one table per class. Each row names a
// subrecord type, the member pointer that remembers it and, for a text held whole in
// a name subrecord (FNAM, MODL, DESC ...), the field id that shows it and what the
// three field operations do with it. TEsmSubTable walks the table: it remembers a
// subrecord as it joins the record, forgets them all in Destroy, and answers the
// rows' field ids in GetFieldString, SetFieldValue and CompareFields. A class keeps
// below its table only what is not table-shaped (setters that add a missing
// subrecord, texts formatted or chosen by other data).
#pragma once
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "esm/core/EsmRecord.h"

enum : uint8_t {
  ESM_SUB_GET = 1,      // GetFieldString gives the text, "" without the subrecord
  ESM_SUB_SET = 2,      // SetFieldValue replaces the text when the subrecord exists; true either way
  ESM_SUB_COMPARE = 4,  // CompareFields, against a record of the same kind: the texts ignoring case
  ESM_SUB_ALL = ESM_SUB_GET | ESM_SUB_SET | ESM_SUB_COMPARE,
  ESM_SUB_CASE = 8,    // CompareFields orders the texts with letter case
  ESM_SUB_FIRST = 16,  // the first subrecord of the type stays remembered, not the last
};

// One row of a class's table. The functions are made from the member pointer by
// Slot and Text, so a row is a constant and the table costs the records nothing.
template <class Record>
struct TEsmSubRow {
  EsmType Type;
  int32_t FieldID;  // 0 for a subrecord that no field shows here
  uint8_t Access;
  void (*Bind)(Record& record, CEsmSubRecord* pSubRecord);  // remembers it; null forgets
  CEsmSubRecord* (*Held)(const Record& record);
  const CEsmSubName* (*Name)(const Record& record);    // null for a slot that holds no text
  void (*SetText)(Record& record, const char* pText);  // by the slot class's own SetName

  // A subrecord remembered in `Member` (a pointer to a subrecord class, or entry
  // `Index` of an array of them) when it is of the member's class; see
  // RememberSubRecord.
  template <auto Member, int32_t Index = -1>
  static constexpr TEsmSubRow Slot(EsmType type, uint8_t access = 0) {
    return {type, 0, access, &BindSlot<Member, Index>, &HeldSlot<Member, Index>, nullptr, nullptr};
  }
  // A name subrecord remembered in `Member`, whose text field `fieldID` shows.
  template <auto Member, int32_t Index = -1>
  static constexpr TEsmSubRow Text(EsmType type, int32_t fieldID, uint8_t access) {
    return {type,
            fieldID,
            access,
            &BindSlot<Member, Index>,
            &HeldSlot<Member, Index>,
            &NameSlot<Member, Index>,
            &SetSlotText<Member, Index>};
  }

 private:
  template <auto Member, int32_t Index>
  static auto& SlotOf(const Record& record) {
    auto& slot = const_cast<Record&>(record).*Member;
    if constexpr (Index < 0) {
      return slot;
    } else {
      return slot[Index];
    }
  }
  template <auto Member, int32_t Index>
  using SlotClass =
      std::remove_pointer_t<std::remove_reference_t<decltype(SlotOf<Member, Index>(std::declval<Record&>()))>>;

  template <auto Member, int32_t Index>
  static void BindSlot(Record& record, CEsmSubRecord* pSubRecord) {
    auto& pSlot = SlotOf<Member, Index>(record);
    if (pSubRecord == nullptr) {
      pSlot = nullptr;
    } else if constexpr (std::is_same_v<SlotClass<Member, Index>, CEsmSubRecord>) {
      pSlot = pSubRecord;  // a raw slot takes any subrecord of its type
    } else {
      RememberSubRecord(pSlot, pSubRecord);
    }
  }
  template <auto Member, int32_t Index>
  static CEsmSubRecord* HeldSlot(const Record& record) {
    return SlotOf<Member, Index>(record);
  }
  template <auto Member, int32_t Index>
  static const CEsmSubName* NameSlot(const Record& record) {
    static_assert(std::is_base_of_v<CEsmSubName, SlotClass<Member, Index>>, "a text row needs a name subrecord slot");
    return SlotOf<Member, Index>(record);
  }
  template <auto Member, int32_t Index>
  static void SetSlotText(Record& record, const char* pText) {
    if (auto* pSlot = SlotOf<Member, Index>(record)) pSlot->SetName(pText);
  }
};

// Walks Record::s_SubRows (Record derives from this template, which derives from
// Base). Subrecords of a type no row names go to the base; a subrecord may fill every
// row of its type. CompareFields compares a row's texts only with a record SameKind
// gives (by default one of this class of the record type `CompareType`, or of this
// record's own type when it is 0); a class with another rule declares its own
// SameKind. Other records and ids go to the base.
template <class Base, class Record, EsmType CompareType = 0>
class TEsmSubTable : public Base {
 public:
  using Row = TEsmSubRow<Record>;

  void Destroy() override {
    for (const Row& row : Record::s_SubRows) row.Bind(Self(), nullptr);
    Base::Destroy();
  }

  // Runs for every subrecord a file holds: a walk over a handful of rows comparing
  // 32-bit type codes, and one call through a row for a subrecord of its type.
  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override {
    bool known = false;
    for (const Row& row : Record::s_SubRows) {
      if (!pSubRecord->IsType(row.Type)) continue;
      known = true;
      if ((row.Access & ESM_SUB_FIRST) == 0 || row.Held(Self()) == nullptr) row.Bind(Self(), pSubRecord);
    }
    if (!known) Base::OnAddSubRecord(pSubRecord);
  }

  const char* GetFieldString(int32_t fieldID) override {
    if (const Row* pRow = FindRow(fieldID, ESM_SUB_GET)) return EsmSubText(pRow->Name(Self()));
    return Base::GetFieldString(fieldID);
  }

  bool SetFieldValue(int32_t fieldID, const char* pText) override {
    const Row* pRow = FindRow(fieldID, ESM_SUB_SET);
    if (pRow == nullptr) return Base::SetFieldValue(fieldID, pText);
    pRow->SetText(Self(), pText);
    return true;
  }

  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override {
    const Row* pRow = FindRow(fieldID, ESM_SUB_COMPARE);
    Record* pSame = pRow != nullptr ? Record::SameKind(Self(), pOther) : nullptr;
    if (pSame == nullptr) return Base::CompareFields(fieldID, pOther);
    return CompareText(EsmSubText(pRow->Name(Self())), EsmSubText(pRow->Name(*pSame)),
                       (pRow->Access & ESM_SUB_CASE) != 0);
  }

  static Record* SameKind(const Record& self, CEsmRecord* pOther) {
    auto* pSame = dynamic_cast<Record*>(pOther);
    const EsmType type = CompareType != 0 ? CompareType : self.GetType();
    return pSame != nullptr && pOther->IsType(type) ? pSame : nullptr;
  }

 private:
  Record& Self() { return static_cast<Record&>(*this); }
  // The text row that gives the field id this access, null when none does.
  static const Row* FindRow(int32_t fieldID, uint8_t access) {
    for (const Row& row : Record::s_SubRows) {
      if (row.FieldID == fieldID && (row.Access & access) != 0 && row.Name != nullptr) return &row;
    }
    return nullptr;
  }
};

// Adds subrecords of the types to the record in this order, each made new.
inline void AddNewSubRecords(CEsmRecord& record, std::initializer_list<EsmType> types) {
  for (EsmType type : types) {
    if (CEsmSubRecord* pSubRecord = record.AddNewSubRecord(type, 0)) pSubRecord->CreateNew();
  }
}
