// CEsmSubNPCO: an inventory entry (NPCO), held by containers, NPCs and creatures;
// it sits below the record folders so none of them needs another.
#pragma once
#include "esm/core/EsmSubData.h"

extern const CEsmDataLayout g_EsmInventoryData;

// One inventory entry: a count and an item ID of up to 32 characters (zero-padded;
// a 32-character ID fills the field without a terminator). It uses its item.
class CEsmSubNPCO : public TEsmSubData<g_EsmInventoryData> {
 public:
  static constexpr int32_t ID_SIZE = ESM_ID_FIELD_SIZE;

  bool IsUsed(const char* pID) override;
  int32_t GetCount() const;
  void SetCount(int32_t count);
  // The item ID, terminated, in `buffer` of ID_SIZE + 1 characters.
  const char* GetItemID(char (&buffer)[ID_SIZE + 1]) const;
  // Copies at most ID_SIZE characters of the ID into the zero-filled field.
  void SetItemID(const char* pID);
};
