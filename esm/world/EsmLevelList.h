// CEsmLevelList: the levelled lists of items (LEVI) and creatures (LEVC). A list has
// flags (DATA), a chance that it gives nothing (NNAM, field ChanceNone), a value kept
// as read (INDX, not kept up to date) and its entries: each an ID subrecord directly
// followed by an INTV with the entry's level. The two kinds differ only in their
// definition: the entry ID type, the flags they show and the text of the entry list.
#pragma once
#include "esm/core/EsmSubTable.h"

enum : int32_t {
  ESM_LEVELLIST_FLAG_ALLPC = 0x01,     // entries up to the player's level, not only the highest
  ESM_LEVELLIST_FLAG_CALCEACH = 0x02,  // items only: each item of a count chosen on its own
};

struct CEsmLevelListDef {
  EsmType RecordType;
  EsmType EntryType;  // the subrecord holding an entry's ID
  const char* pItemType;
  const CEsmSubCreate* pSubCreate;
  int32_t ShownFlags;        // the DATA bits that have a field
  const char* pEntryFormat;  // the piece that follows each ID in the entry list text
  char* (*ListText)();       // the calling thread's buffer of LIST_TEXT_SIZE bytes for that text, one per class
};

// The rows of a list's subrecord table (esm/core/EsmShape.h): its flags, its chance
// of nothing, the count of its entries (which may lack in an empty list) and the
// entries, each an ID of the `entry` type and its level.
// clang-format off
#define ESM_LEVEL_LIST_SHAPE(entry, what) \
    {"NAME", ESM_SHAPE_REQUIRED, 0, "list ID"}, \
    {"DATA", ESM_SHAPE_REQUIRED, 4, "flags"}, \
    {"NNAM", ESM_SHAPE_REQUIRED, 1, "chance of nothing, in percent"}, \
    {"INDX", ESM_SHAPE_OPTIONAL, 4, "number of entries"}, \
    {entry,  ESM_SHAPE_REQUIRED, 0, what,                                             1}, \
    {"INTV", ESM_SHAPE_REQUIRED, 2, "player level from which the entry is available", 1}
// clang-format on

class CEsmLevelList : public TEsmSubTable<CEsmRecord, CEsmLevelList> {
 public:
  // The entry list text holds at most LIST_TEXT_SIZE - 1 characters.
  static constexpr int32_t LIST_TEXT_SIZE = 256;

  explicit CEsmLevelList(const CEsmLevelListDef& def) : m_Def(def) {}

  const CEsmSubCreate* GetSubRecordCreateTable() const override { return m_Def.pSubCreate; }
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetItemType() const override { return m_Def.pItemType; }
  const char* GetFieldString(int32_t fieldID) override;
  EsmFieldType GetFieldType(int32_t fieldID) const override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  // The DATA flag word, 0 without DATA; setting needs a whole DATA.
  int32_t GetListFlags() const { return m_pFlags != nullptr ? m_pFlags->GetValue() : 0; }
  bool IsAllPC() const { return (GetListFlags() & ESM_LEVELLIST_FLAG_ALLPC) != 0; }
  void SetAllPC(bool allPC) { SetListFlag(ESM_LEVELLIST_FLAG_ALLPC, allPC); }
  // The NNAM byte, 0 without NNAM; setting needs a whole NNAM.
  int32_t GetChanceNone() const { return m_pChance != nullptr ? m_pChance->GetValue() : 0; }
  void SetChanceNone(int32_t chance);

  // Entries: ID subrecords directly followed by their INTV, in list order.
  int32_t GetEntryCount() const;
  // The ID and level of entry `index`; false when there is no such entry.
  bool GetEntry(int32_t index, const char*& pID, int32_t& level) const;
  // Appends an entry at the end of the list.
  void AddEntry(const char* pID, int16_t level);
  // The entry list text (field List): each ID followed by its level piece, cut to
  // the buffer; overwritten by the next call.
  const char* GetListText() const;

 protected:
  void SetListFlag(int32_t flag, bool set);
  // The DATA bit a field id shows, 0 for other ids.
  int32_t FlagOfField(int32_t fieldID) const;

  const CEsmLevelListDef& m_Def;
  CEsmSubLong* m_pFlags = nullptr;
  CEsmSubByte* m_pChance = nullptr;
  CEsmSubLong* m_pIndex = nullptr;

 public:
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmLevelList::m_pFlags>(EsmTypes::DATA),
      Row::Slot<&CEsmLevelList::m_pChance>(MakeEsmType("NNAM")),
      Row::Slot<&CEsmLevelList::m_pIndex>(EsmTypes::INDX),
  };
  // clang-format on
};
