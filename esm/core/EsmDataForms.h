// Data blocks with several forms. Some blocks come in more than one layout under one
// subrecord type, and nothing but the block's size says which one a subrecord holds
// (an actor's statistics: every value, or only the few the game does not compute).
// Each form is an ordinary layout table; a record remembers one block per form and
// reads a field from the first form it holds, in the order the forms are listed.
//
// Rows with a negative id are bytes that the forms carry between them when a block
// changes form but that no field operation reaches.
#pragma once
#include <cstdint>

#include "esm/core/EsmSubData.h"
#include "esm/core/EsmSubName.h"

constexpr int32_t ESM_MAX_DATA_FORMS = 4;

struct CEsmDataForms {
  // In order of preference. A new block takes the form its size names, else the first.
  const CEsmDataLayout* pForms[ESM_MAX_DATA_FORMS];
  int32_t Count;

  // Checked while compiling: `count` names the forms given, and no two forms have one
  // size (the size is all that tells them apart).
  template <int32_t N>
  consteval CEsmDataForms(const CEsmDataLayout* const (&forms)[N], int32_t count) : pForms{}, Count(count) {
    static_assert(N <= ESM_MAX_DATA_FORMS, "more forms than a record remembers");
    if (count != N) EsmLayoutBreaksRule("the count of forms is the number given");
    for (int32_t i = 0; i < N; ++i) {
      if (forms[i] == nullptr) EsmLayoutBreaksRule("every form has a layout");
      for (int32_t j = 0; j < i; ++j) {
        if (forms[j]->Size == forms[i]->Size) EsmLayoutBreaksRule("no two forms have one size");
      }
      pForms[i] = forms[i];
    }
  }

  // The form whose layout has exactly this size, -1 when none has.
  int32_t FormOfSize(int32_t size) const;
};

// The data subrecord class of a block with several forms.
class CEsmSubDataForms : public CEsmSubRecord {
 public:
  explicit CEsmSubDataForms(const CEsmDataForms& forms) : m_pForms(&forms) {}
  // A block of the form the current size names (the first form for any other
  // size), filled with that form's defaults.
  void CreateNew() override;
  // The form of the block's size; null when no form has it.
  const CEsmDataLayout* GetValueLayout() const override;
  // Every form the block may take.
  const CEsmDataForms& GetForms() const { return *m_pForms; }

 private:
  const CEsmDataForms* m_pForms;
};

template <const CEsmDataForms& Forms>
class TEsmSubDataForms : public CEsmSubDataForms {
 public:
  TEsmSubDataForms() : CEsmSubDataForms(Forms) {}
};

// The remembered blocks of a record, one slot per form; they never own.
class CEsmFormBlocks {
 public:
  explicit CEsmFormBlocks(const CEsmDataForms& forms) : m_Forms(forms) {}

  void Clear();
  // Remembers the block in the slot of the form its size names at this moment; a
  // block of any other size is not remembered. The form, or -1.
  int32_t Remember(CEsmSubRecord* pBlock);
  CEsmSubRecord* GetBlock(int32_t form) const { return form >= 0 && form < m_Forms.Count ? m_pBlocks[form] : nullptr; }
  void Forget(int32_t form) {
    if (form >= 0 && form < m_Forms.Count) m_pBlocks[form] = nullptr;
  }

  // True when a form's layout has the field id.
  bool HasField(int32_t fieldID) const;
  // The block that answers a field, with the field's row in `pField`: the first form
  // held decides; when its layout lacks the id, or no form is held, the row is one
  // that lies in no block (it reads as 0 and takes nothing).
  CEsmSubRecord* FindField(int32_t fieldID, const CEsmFieldDef*& pField) const;

  int32_t GetInt(int32_t fieldID) const;
  void SetInt(int32_t fieldID, int32_t value);
  const char* GetText(int32_t fieldID, CEsmTextBuffer& buffer) const;
  void SetText(int32_t fieldID, const char* pText);

 private:
  const CEsmDataForms& m_Forms;
  CEsmSubRecord* m_pBlocks[ESM_MAX_DATA_FORMS] = {};
};

// Copies into `pTo` every field of layout `to` whose id (not 0) the layout `from`
// also has with the same width, byte for byte; a field that either block is too
// short for is skipped.
void CopyEsmSharedFields(const CEsmSubRecord* pFrom, const CEsmDataLayout& from, CEsmSubRecord* pTo,
                         const CEsmDataLayout& to);

// The row of entry `index` of an array of like fields whose first entry is `first`.
constexpr CEsmFieldDef EsmArrayField(const CEsmFieldDef& first, int32_t index) {
  CEsmFieldDef field = first;
  field.Offset = static_cast<uint16_t>(first.Offset + index * first.Width);
  return field;
}

// ---- flag words ----

// One field of a flag word (a FLAG subrecord): the field id and the bits it names.
struct CEsmFlagDef {
  int32_t FieldID;
  int32_t Mask;
};

// The mask of a field id in a table of flag fields; 0 for an id it lacks.
template <int32_t N>
int32_t FindEsmFlag(const CEsmFlagDef (&flags)[N], int32_t fieldID) {
  for (const CEsmFlagDef& flag : flags) {
    if (flag.FieldID == fieldID && fieldID != 0) return flag.Mask;
  }
  return 0;
}

// The flag word, 0 without a FLAG subrecord.
inline int32_t GetEsmFlags(const CEsmSubLong* pFlags) { return pFlags != nullptr ? pFlags->GetValue() : 0; }
// Sets or clears the bits of `mask`, keeping the others; nothing without a FLAG.
inline void SetEsmFlagBits(CEsmSubLong* pFlags, int32_t mask, bool set) {
  if (pFlags != nullptr) pFlags->SetValue(set ? (pFlags->GetValue() | mask) : (pFlags->GetValue() & ~mask));
}
// Orders two flag words by the bits of `mask`: this set (1) or not (0) minus the other's.
inline int32_t CompareEsmFlags(int32_t flags, int32_t otherFlags, int32_t mask) {
  return static_cast<int32_t>((flags & mask) != 0) - static_cast<int32_t>((otherFlags & mask) != 0);
}
