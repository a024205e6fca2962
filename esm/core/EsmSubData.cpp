/*
 * Turns a layout row into typed access to one field of a subrecord's byte block. The getters and
 * setters first ask HasEsmField whether the row lies inside the block, so a missing or short block
 * reads as a fallback value and ignores writes. The text and compare functions build on those
 * getters and setters and choose a form by the row's kind. ID fields take an offset instead of a
 * row and are clipped to the block rather than refused.
 */
#include "esm/core/EsmSubData.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "esm/core/EsmBytes.h"
#include "esm/core/EsmFields.h"
#include "support/SString.h"

const char* GetEsmEnumName(const CEsmEnumDef& names, int32_t value) {
  if (names.GetName != nullptr) return names.GetName(value);
  return (value >= 0 && value < names.Count) ? names.pNames[value] : names.pUnknownText;
}

// With a name table the value is the index of the first match, so of two equal names the lower
// value wins.
int32_t FindEsmEnumValue(const CEsmEnumDef& names, const char* pText) {
  if (names.FindValue != nullptr) return names.FindValue(pText);
  for (int32_t i = 0; i < names.Count; ++i) {
    if (CompareText(names.pNames[i], pText) == 0) return i;
  }
  return -1;
}

const CEsmFieldDef* CEsmDataLayout::Find(int32_t fieldID) const {
  // Rows that no id reaches carry id 0, and without this test the first of them would answer a
  // search for 0.
  if (fieldID == 0) return nullptr;
  for (int32_t i = 0; i < NumFields; ++i) {
    if (pFields[i].FieldID == fieldID) return &pFields[i];
  }
  return nullptr;
}

void CEsmDataLayout::FillDefaults(uint8_t* pBlock) const {
  std::memset(pBlock, 0, static_cast<size_t>(Size));
  for (int32_t i = 0; i < NumFields; ++i) {
    const CEsmFieldDef& field = pFields[i];
    // The memset has already given these rows their starting value.
    if (field.Default == 0 || field.Kind == EsmFieldKind::Text) continue;
    // Every element of an array starts with its default.
    const int32_t count = IsEsmNumbersRow(field) ? CountEsmNumbers(field, Size) : 1;
    if (field.Offset + field.Width > Size) continue;
    const uint32_t value = static_cast<uint32_t>(field.Default);
    // Writes the low byte first whatever the host's byte order: a default of 300 in 2 bytes
    // becomes 0x2C, 0x01. With offset 4 and stride 16, element 2 starts at byte 36.
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* p = pBlock + field.Offset + i * EsmNumbersStride(field);
      for (int32_t b = 0; b < field.Width; ++b) p[b] = static_cast<uint8_t>(value >> (8 * b));
    }
  }
}

void CEsmSubData::CreateNew() {
  const CEsmDataLayout& layout = GetLayout();
  AllocateData(layout.Size);
  // FillDefaults writes Size bytes unchecked, so it must not run without a block.
  if (m_pData != nullptr) layout.FillDefaults(m_pData);
}

bool HasEsmField(const CEsmSubRecord* pData, const CEsmFieldDef& field) {
  // A row without width (an id outside the layout) lies in no block.
  return pData != nullptr && field.Width > 0 && field.Offset + field.Width <= pData->GetDataSize();
}

namespace {
// Moves the field's top bit into bit 31 and shifts back, which copies the sign down: 0xFF of width
// 1 is shifted by 24 each way and becomes -1. A width of 4 needs no widening.
int32_t Widen(uint32_t bits, int32_t width, bool isSigned) {
  if (!isSigned || width >= 4) return static_cast<int32_t>(bits);
  const int shift = 32 - 8 * width;
  return static_cast<int32_t>(bits << shift) >> shift;
}
}  // namespace

int32_t GetEsmFieldInt(const CEsmSubRecord* pData, const CEsmFieldDef& field) {
  if (!HasEsmField(pData, field)) return field.Kind == EsmFieldKind::Enum ? field.pEnum->MissingValue : 0;
  // A text is no number.
  if (field.Kind == EsmFieldKind::Text) return 0;
  const uint32_t bits = LoadUWidth(pData->GetData() + field.Offset, field.Width);
  switch (field.Kind) {
    case EsmFieldKind::Bit: return (bits & field.Mask) != 0 ? 1 : 0;
    // A 4-byte value above 0x7FFFFFFF comes back negative here; callers cast the result to
    // uint32_t to recover it.
    case EsmFieldKind::UInt: return Widen(bits, field.Width, false);
    // The fraction is dropped toward zero, so 2.9 reads as 2 and -2.9 as -2.
    case EsmFieldKind::Float: return static_cast<int32_t>(LoadF32(pData->GetData() + field.Offset));
    default: return Widen(bits, field.Width, true);
  }
}

float GetEsmFieldFloat(const CEsmSubRecord* pData, const CEsmFieldDef& field) {
  if (field.Kind != EsmFieldKind::Float) return static_cast<float>(GetEsmFieldInt(pData, field));
  if (!HasEsmField(pData, field)) return 0.0f;
  return LoadF32(pData->GetData() + field.Offset);
}

void SetEsmFieldInt(CEsmSubRecord* pData, const CEsmFieldDef& field, int32_t value) {
  if (!HasEsmField(pData, field) || field.Kind == EsmFieldKind::Text) return;
  uint8_t* p = pData->GetData() + field.Offset;
  switch (field.Kind) {
    case EsmFieldKind::Float: StoreF32(p, static_cast<float>(value)); return;
    case EsmFieldKind::Bit: {
      const uint32_t bits = LoadUWidth(p, field.Width);
      // Other Bit rows may share these bytes, so the old bits are loaded and only the mask
      // changes: setting mask 0x04 on 0x03 stores 0x07, and clearing it again gives 0x03.
      StoreUWidth(p, field.Width, value != 0 ? (bits | field.Mask) : (bits & ~field.Mask));
      return;
    }
    case EsmFieldKind::Bool:
    case EsmFieldKind::Flag: StoreUWidth(p, field.Width, value != 0 ? 1 : 0); return;
    default: StoreUWidth(p, field.Width, static_cast<uint32_t>(value)); return;
  }
}

void SetEsmFieldFloat(CEsmSubRecord* pData, const CEsmFieldDef& field, float value) {
  if (field.Kind != EsmFieldKind::Float) {
    // The value is truncated before the kind is looked at, so 0.5 stores 0 and clears a Bit, Bool
    // or Flag field.
    SetEsmFieldInt(pData, field, static_cast<int32_t>(value));
    return;
  }
  if (!HasEsmField(pData, field)) return;
  StoreF32(pData->GetData() + field.Offset, value);
}

// The result may point into `buffer`, so it is good only until the buffer is reused or goes away;
// enum and yes/no names do not use the buffer.
const char* GetEsmFieldText(const CEsmSubRecord* pData, const CEsmFieldDef& field, CEsmTextBuffer& buffer) {
  switch (field.Kind) {
    case EsmFieldKind::Int: return buffer.FormatLong(GetEsmFieldInt(pData, field));
    case EsmFieldKind::UInt: return buffer.FormatULong(static_cast<uint32_t>(GetEsmFieldInt(pData, field)));
    case EsmFieldKind::Float: return buffer.FormatFloat(GetEsmFieldFloat(pData, field));
    case EsmFieldKind::Enum: return GetEsmEnumName(*field.pEnum, GetEsmFieldInt(pData, field));
    case EsmFieldKind::Flags: return buffer.Format("0x%x", static_cast<uint32_t>(GetEsmFieldInt(pData, field)));
    case EsmFieldKind::Text: {
      // Up to its first zero; a text as long as the buffer is cut there.
      const size_t room = sizeof(buffer.Text) - 1;
      size_t length = 0;
      if (HasEsmField(pData, field)) {
        const auto* p = reinterpret_cast<const char*>(pData->GetData() + field.Offset);
        while (length < field.Width && length < room && p[length] != '\0') ++length;
        std::memcpy(buffer.Text, p, length);
      }
      buffer.Text[length] = '\0';
      return buffer.Text;
    }
    default: return EsmYesNo(GetEsmFieldInt(pData, field) != 0);
  }
}

void SetEsmFieldText(CEsmSubRecord* pData, const CEsmFieldDef& field, const char* pText) {
  switch (field.Kind) {
    case EsmFieldKind::Float: SetEsmFieldFloat(pData, field, ParseFloat(pText)); return;
    case EsmFieldKind::Bit:
    case EsmFieldKind::Bool:
    case EsmFieldKind::Flag: SetEsmFieldInt(pData, field, ParseBoolean(pText) ? 1 : 0); return;
    case EsmFieldKind::Enum: {
      int32_t value = FindEsmEnumValue(*field.pEnum, pText);
      // A negative UnknownValue skips the store, so a text that names nothing then leaves the
      // field as it was.
      if (value < 0) value = field.pEnum->UnknownValue;
      if (value >= 0) SetEsmFieldInt(pData, field, value);
      return;
    }
    case EsmFieldKind::Text: {
      if (!HasEsmField(pData, field)) return;
      uint8_t* p = pData->GetData() + field.Offset;
      const size_t length = std::min<size_t>(std::strlen(pText), field.Width);
      // Clearing first removes the tail of a longer old text. A text of Width bytes or more fills
      // the field with no terminator, which GetEsmFieldText allows for by stopping at Width.
      std::memset(p, 0, field.Width);
      std::memcpy(p, pText, length);
      return;
    }
    default: SetEsmFieldInt(pData, field, ParseLong(pText)); return;
  }
}

int32_t CompareEsmField(const CEsmSubRecord* pData, const CEsmSubRecord* pOther, const CEsmFieldDef& field) {
  switch (field.Kind) {
    case EsmFieldKind::Float: return CompareEsmFloats(GetEsmFieldFloat(pData, field), GetEsmFieldFloat(pOther, field));
    case EsmFieldKind::Enum:
      // Enum fields sort by their shown names, not by their numbers, and a missing block takes
      // part under the name of its MissingValue.
      return CompareText(GetEsmEnumName(*field.pEnum, GetEsmFieldInt(pData, field)),
                         GetEsmEnumName(*field.pEnum, GetEsmFieldInt(pOther, field)));
    case EsmFieldKind::Text: {
      // Both texts are needed at once, so each side has its own buffer.
      CEsmTextBuffer a, b;
      return CompareText(GetEsmFieldText(pData, field, a), GetEsmFieldText(pOther, field, b));
    }
    case EsmFieldKind::Bool:
      // Reduced to 0 or 1 first, so stored values 1 and 2 count as equal; a Flag field goes to the
      // default case, where they differ.
      return static_cast<int32_t>(GetEsmFieldInt(pData, field) != 0) -
             static_cast<int32_t>(GetEsmFieldInt(pOther, field) != 0);
    case EsmFieldKind::UInt:
      return CompareEsmLongs(static_cast<uint32_t>(GetEsmFieldInt(pData, field)),
                             static_cast<uint32_t>(GetEsmFieldInt(pOther, field)));
    default: return CompareEsmLongs(GetEsmFieldInt(pData, field), GetEsmFieldInt(pOther, field));
  }
}

namespace {
// The bytes of the ID field at `offset` that lie inside the block.
int32_t IDFieldRoom(const CEsmSubRecord* pData, int32_t offset) {
  // In a block of 40 bytes, offset 8 leaves the full 32, offset 20 leaves 20, and offset 50 gives
  // a negative count that becomes 0.
  const int32_t available = pData != nullptr ? pData->GetDataSize() - offset : 0;
  return available <= 0 ? 0 : (available < ESM_ID_FIELD_SIZE ? available : ESM_ID_FIELD_SIZE);
}
}  // namespace

const char* GetEsmFieldID(const CEsmSubRecord* pData, int32_t offset, char (&buffer)[ESM_ID_FIELD_SIZE + 1]) {
  // The buffer is one byte longer than the most that is copied, so zeroing it all guarantees a
  // terminator even for an ID of 32 characters.
  std::memset(buffer, 0, sizeof(buffer));
  const int32_t room = IDFieldRoom(pData, offset);
  if (room > 0) std::memcpy(buffer, pData->GetData() + offset, static_cast<size_t>(room));
  return buffer;
}

void SetEsmFieldID(CEsmSubRecord* pData, int32_t offset, const char* pID) {
  const int32_t room = IDFieldRoom(pData, offset);
  if (room <= 0) return;
  uint8_t* pField = pData->GetData() + offset;
  std::memset(pField, 0, static_cast<size_t>(room));
  // A null ID leaves the field cleared.
  for (int32_t i = 0; pID != nullptr && i < room && pID[i] != '\0'; ++i) pField[i] = static_cast<uint8_t>(pID[i]);
}

bool IsEsmFieldID(const CEsmSubRecord* pData, int32_t offset, const char* pID) {
  if (pData == nullptr || pData->GetData() == nullptr || pID == nullptr) return false;
  char buffer[ESM_ID_FIELD_SIZE + 1];
  // Only the first 32 characters count, so a longer `pID` matches a field holding its first 32.
  return strncasecmp(GetEsmFieldID(pData, offset, buffer), pID, ESM_ID_FIELD_SIZE) == 0;
}
