/*
 * Reads, writes and compares fixed-width texts inside a subrecord's block at a caller's offset and
 * width. All three functions clip the field with FieldBytes, so one that runs past the block's end
 * is shortened.
 */
#include "esm/core/EsmSubEntries.h"

#include <cstring>

#include "support/SString.h"

namespace {
// Bytes of the field that lie inside the block.
int32_t FieldBytes(const CEsmSubRecord* pData, int32_t offset, int32_t width) {
  if (pData == nullptr || offset < 0 || width <= 0) return 0;
  const int32_t available = pData->GetDataSize() - offset;
  if (available <= 0) return 0;
  return available < width ? available : width;
}
}  // namespace

// `pText` needs room for `width` + 1 bytes, because the terminator goes after the last byte
// copied; without a block it becomes "".
void GetEsmBlockText(const CEsmSubRecord* pData, int32_t offset, int32_t width, char* pText) {
  const int32_t count = FieldBytes(pData, offset, width);
  if (count > 0) std::memcpy(pText, pData->GetData() + offset, static_cast<size_t>(count));
  pText[count] = '\0';
}

void SetEsmBlockText(CEsmSubRecord* pData, int32_t offset, int32_t width, const char* pText) {
  const int32_t count = FieldBytes(pData, offset, width);
  if (count <= 0) return;
  uint8_t* pField = pData->GetData() + offset;
  std::memset(pField, 0, static_cast<size_t>(count));
  for (int32_t i = 0; pText != nullptr && i < count && pText[i] != '\0'; ++i) {
    pField[i] = static_cast<uint8_t>(pText[i]);
  }
}

bool IsEsmBlockText(const CEsmSubRecord* pData, int32_t offset, int32_t width, const char* pID) {
  if (pID == nullptr || FieldBytes(pData, offset, width) <= 0) return false;
  char text[256];
  // Keeps one byte for the terminator, so a wider field is compared by its first 255 bytes.
  if (width >= static_cast<int32_t>(sizeof(text))) width = sizeof(text) - 1;
  GetEsmBlockText(pData, offset, width, text);
  return CompareText(text, pID) == 0;
}
