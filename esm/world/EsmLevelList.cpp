/*
 * Serves item and creature levelled lists with one set of methods, taking what differs between
 * them from the definition in m_Def. Entries are not cached: counting, lookup and the list text
 * each walk the record's ID and INTV pairs anew through ReadEntry, so they agree on what counts as
 * an entry. The field methods first ask FlagOfField whether an id stands for a shown flag bit,
 * then handle their own ids, and leave the rest to the base class.
 */
#include "esm/world/EsmLevelList.h"

#include <cstdio>
#include <cstring>

#include "esm/core/EsmSubEntries.h"

using namespace EsmTypes;

namespace {
constexpr EsmType NNAM = MakeEsmType("NNAM");
constexpr EsmType INTV = MakeEsmType("INTV");

// Ties a yes/no field to its DATA bit. Type, text, setting and comparison all look here through
// FlagOfField, so a further flag needs a row here and its bit in the definition's ShownFlags.
const struct {
  int32_t FieldID;
  int32_t Flag;
  // clang-format off
} s_FlagFields[] = {
    {ESM_FIELD_ALLPC, ESM_LEVELLIST_FLAG_ALLPC},
    {ESM_FIELD_CALCEACH, ESM_LEVELLIST_FLAG_CALCEACH},
};
// clang-format on

// The ID and level of an entry pair; false when the table gave either another kind.
bool ReadEntry(const CEsmSubRecord* pFirst, const CEsmSubRecord* pSecond, const CEsmSubName*& pID,
               const CEsmSubShort*& pLevel) {
  pID = dynamic_cast<const CEsmSubName*>(pFirst);
  pLevel = dynamic_cast<const CEsmSubShort*>(pSecond);
  return pID != nullptr && pLevel != nullptr;
}
}  // namespace

// A new list has no entries.
void CEsmLevelList::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  for (EsmType type : {DATA, NNAM, INDX}) {
    if (CEsmSubRecord* pSubRecord = AddNewSubRecord(type, 0)) pSubRecord->CreateNew();
  }
}

int32_t CEsmLevelList::FlagOfField(int32_t fieldID) const {
  for (const auto& row : s_FlagFields) {
    // The mask hides a flag the list kind does not show: for a creature list CalcEach gives 2 & 1
    // = 0, so the callers treat the id as no flag at all.
    if (row.FieldID == fieldID) return row.Flag & m_Def.ShownFlags;
  }
  return 0;
}

void CEsmLevelList::SetListFlag(int32_t flag, bool set) {
  if (!HoldsEsmNumber(m_pFlags)) return;
  const int32_t flags = m_pFlags->GetValue();
  // Only the given bits change: clearing 1 in a flag word of 3 leaves 2.
  m_pFlags->SetValue(set ? (flags | flag) : (flags & ~flag));
}

void CEsmLevelList::SetChanceNone(int32_t chance) {
  // The cast keeps the low eight bits without clamping, so 300 is stored as 44.
  if (HoldsEsmNumber(m_pChance)) m_pChance->SetValue(static_cast<uint8_t>(chance));
}

int32_t CEsmLevelList::GetEntryCount() const {
  int32_t count = 0;
  ForEachEsmSubPair(*this, m_Def.EntryType, INTV, [&](const CEsmSubRecord* pFirst, const CEsmSubRecord* pSecond) {
    const CEsmSubName* pID;
    const CEsmSubShort* pLevel;
    if (ReadEntry(pFirst, pSecond, pID, pLevel)) ++count;
    return true;
  });
  return count;
}

bool CEsmLevelList::GetEntry(int32_t index, const char*& pEntryID, int32_t& level) const {
  bool found = false;
  int32_t at = 0;
  ForEachEsmSubPair(*this, m_Def.EntryType, INTV, [&](const CEsmSubRecord* pFirst, const CEsmSubRecord* pSecond) {
    const CEsmSubName* pID;
    const CEsmSubShort* pLevel;
    // The position advances only for readable pairs, so an index runs from 0 to GetEntryCount() -
    // 1. For one outside that range both outputs stay untouched.
    if (!ReadEntry(pFirst, pSecond, pID, pLevel) || at++ != index) return true;
    pEntryID = pID->GetName();
    level = pLevel->GetValue();
    found = true;
    return false;
  });
  return found;
}

void CEsmLevelList::AddEntry(const char* pID, int16_t level) {
  // The ID must be added before its INTV, since a pair is read as an ID directly followed by a
  // level.
  auto* pName = dynamic_cast<CEsmSubName*>(AddNewSubRecord(m_Def.EntryType, 0));
  if (pName == nullptr) return;
  pName->SetName(pID);
  if (auto* pLevel = dynamic_cast<CEsmSubShort*>(AddNewSubRecord(INTV, 0))) {
    pLevel->CreateNew();
    pLevel->SetValue(level);
  }
}

// Each entry appends its ID, then its level piece; the text stops before the first
// part that would pass the buffer, so it may end with an ID without its piece.
const char* CEsmLevelList::GetListText() const {
  char* pText = m_Def.ListText();
  int32_t length = 0;
  pText[0] = '\0';
  ForEachEsmSubPair(*this, m_Def.EntryType, INTV, [&](const CEsmSubRecord* pFirst, const CEsmSubRecord* pSecond) {
    const CEsmSubName* pID;
    const CEsmSubShort* pLevel;
    if (!ReadEntry(pFirst, pSecond, pID, pLevel)) return true;
    const int32_t idLength = static_cast<int32_t>(std::strlen(pID->GetName()));
    // One byte is reserved for the terminator, which each copy brings along, so the text is
    // complete wherever the walk stops. With 250 characters present, an ID of 5 fits and one of 6
    // ends the text.
    if (length + idLength > LIST_TEXT_SIZE - 1) return false;
    std::memcpy(pText + length, pID->GetName(), static_cast<size_t>(idLength) + 1);
    length += idLength;
    char piece[32];
    const int written = std::snprintf(piece, sizeof(piece), m_Def.pEntryFormat, pLevel->GetValue());
    // snprintf returns the length it wanted, which can exceed the buffer, so it is capped at the
    // 31 characters that piece can hold.
    const int32_t pieceLength = written < 0 ? 0 : (written < 31 ? written : 31);
    if (length + pieceLength > LIST_TEXT_SIZE - 1) return false;
    std::memcpy(pText + length, piece, static_cast<size_t>(pieceLength) + 1);
    length += pieceLength;
    return true;
  });
  return pText;
}

EsmFieldType CEsmLevelList::GetFieldType(int32_t fieldID) const {
  return FlagOfField(fieldID) != 0 ? EsmFieldType::YesNo : TEsmSubTable::GetFieldType(fieldID);
}

const char* CEsmLevelList::GetFieldString(int32_t fieldID) {
  if (const int32_t flag = FlagOfField(fieldID)) return EsmYesNo((GetListFlags() & flag) != 0);
  switch (fieldID) {
    case ESM_FIELD_LIST: return GetListText();
    case ESM_FIELD_CHANCENONE: {
      static thread_local CEsmTextBuffer s_Text;
      return s_Text.FormatLong(GetChanceNone());
    }
    default: return TEsmSubTable::GetFieldString(fieldID);
  }
}

bool CEsmLevelList::SetFieldValue(int32_t fieldID, const char* pText) {
  if (const int32_t flag = FlagOfField(fieldID)) {
    SetListFlag(flag, ParseBoolean(pText));
    return true;
  }
  if (fieldID == ESM_FIELD_CHANCENONE) {
    SetChanceNone(ParseLong(pText));
    return true;
  }
  return TEsmSubTable::SetFieldValue(fieldID, pText);
}

int32_t CEsmLevelList::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pList = dynamic_cast<CEsmLevelList*>(pOther);
  // The cast accepts both list kinds, so the record type is checked as well to keep an item list
  // from being compared here with a creature list.
  if (pList == nullptr || !pOther->IsType(m_Def.RecordType)) return TEsmSubTable::CompareFields(fieldID, pOther);
  if (const int32_t flag = FlagOfField(fieldID)) {
    const bool set = (GetListFlags() & flag) != 0;
    const bool otherSet = (pList->GetListFlags() & flag) != 0;
    // Gives -1, 0 or 1, so a list without the flag orders before one with it.
    return static_cast<int32_t>(set) - static_cast<int32_t>(otherSet);
  }
  switch (fieldID) {
    case ESM_FIELD_LIST: return 0;  // lists always compare equal
    case ESM_FIELD_CHANCENONE: return GetChanceNone() - pList->GetChanceNone();
    default: return TEsmSubTable::CompareFields(fieldID, pOther);
  }
}
