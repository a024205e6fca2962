/*
 * Matches a block's size to a layout, then uses that layout to fill, find or copy fields.
 * CEsmFormBlocks files blocks by form through Remember, and its getters and setters all go through
 * FindField, which pairs a block with a field row. The remembered pointers are not owned, so they
 * must be cleared or forgotten before their blocks go away.
 */
#include "esm/core/EsmDataForms.h"

#include <cstring>

#include "esm/core/EsmFields.h"

namespace {
// A row without width lies in no block: a missing field.
constexpr CEsmFieldDef s_NoField{0, 0, 0, EsmFieldKind::Int};
}  // namespace

int32_t CEsmDataForms::FormOfSize(int32_t size) const {
  for (int32_t i = 0; i < Count; ++i) {
    if (pForms[i]->Size == size) return i;
  }
  return -1;
}

const CEsmDataLayout* CEsmSubDataForms::GetValueLayout() const {
  const int32_t form = m_pForms->FormOfSize(m_RecordSize);
  return form >= 0 ? m_pForms->pForms[form] : nullptr;
}

void CEsmSubDataForms::CreateNew() {
  const int32_t form = m_pForms->FormOfSize(m_RecordSize);
  const CEsmDataLayout& layout = *m_pForms->pForms[form >= 0 ? form : 0];
  AllocateData(layout.Size);
  if (m_pData != nullptr) layout.FillDefaults(m_pData);
}

void CEsmFormBlocks::Clear() {
  for (CEsmSubRecord*& pBlock : m_pBlocks) pBlock = nullptr;
}

int32_t CEsmFormBlocks::Remember(CEsmSubRecord* pBlock) {
  const int32_t form = m_Forms.FormOfSize(pBlock->GetSize());
  // A second block of the same form replaces the first, and a block resized later stays in its old
  // slot until remembered again.
  if (form >= 0) m_pBlocks[form] = pBlock;
  return form;
}

bool CEsmFormBlocks::HasField(int32_t fieldID) const {
  // Negative ids do exist in the layouts, so they are turned away before Find could match them.
  if (fieldID <= 0) return false;
  for (int32_t i = 0; i < m_Forms.Count; ++i) {
    if (m_Forms.pForms[i]->Find(fieldID) != nullptr) return true;
  }
  return false;
}

CEsmSubRecord* CEsmFormBlocks::FindField(int32_t fieldID, const CEsmFieldDef*& pField) const {
  // Set before any return, because callers dereference the row even when no block is found.
  pField = &s_NoField;
  if (fieldID <= 0) return nullptr;
  for (int32_t i = 0; i < m_Forms.Count; ++i) {
    if (m_pBlocks[i] == nullptr) continue;
    if (const CEsmFieldDef* pRow = m_Forms.pForms[i]->Find(fieldID)) pField = pRow;
    // Returns even if the id was not found: with forms 0 and 1 both held and the id only in form
    // 1, the caller gets block 0 and the empty row.
    return m_pBlocks[i];
  }
  return nullptr;
}

int32_t CEsmFormBlocks::GetInt(int32_t fieldID) const {
  const CEsmFieldDef* pField;
  const CEsmSubRecord* pBlock = FindField(fieldID, pField);
  return GetEsmFieldInt(pBlock, *pField);
}

void CEsmFormBlocks::SetInt(int32_t fieldID, int32_t value) {
  const CEsmFieldDef* pField;
  CEsmSubRecord* pBlock = FindField(fieldID, pField);
  SetEsmFieldInt(pBlock, *pField, value);
}

const char* CEsmFormBlocks::GetText(int32_t fieldID, CEsmTextBuffer& buffer) const {
  const CEsmFieldDef* pField;
  const CEsmSubRecord* pBlock = FindField(fieldID, pField);
  return GetEsmFieldText(pBlock, *pField, buffer);
}

void CEsmFormBlocks::SetText(int32_t fieldID, const char* pText) {
  const CEsmFieldDef* pField;
  CEsmSubRecord* pBlock = FindField(fieldID, pField);
  SetEsmFieldText(pBlock, *pField, pText);
}

void CopyEsmSharedFields(const CEsmSubRecord* pFrom, const CEsmDataLayout& from, CEsmSubRecord* pTo,
                         const CEsmDataLayout& to) {
  for (int32_t i = 0; i < to.NumFields; ++i) {
    const CEsmFieldDef& target = to.pFields[i];
    const CEsmFieldDef* pSource = from.Find(target.FieldID);
    // Equal widths keep the raw copy inside both fields; the kinds are not compared, and negative
    // ids take part here.
    if (pSource == nullptr || pSource->Width != target.Width) continue;
    if (!HasEsmField(pFrom, *pSource) || !HasEsmField(pTo, target)) continue;
    std::memcpy(pTo->GetData() + target.Offset, pFrom->GetData() + pSource->Offset, target.Width);
  }
}
