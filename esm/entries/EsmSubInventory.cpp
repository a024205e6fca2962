/*
 * Lays out an inventory entry as a 4-byte count followed by a 32-byte item ID, and reads and
 * writes both through the shared field helpers.
 */
#include "esm/entries/EsmSubInventory.h"

namespace {
// A negative count marks an item a merchant restocks.
// clang-format off
constexpr CEsmFieldDef s_InventoryFields[] = {
    {0, 0, 4, EsmFieldKind::Int, 0, 0, nullptr, "Count"},
    {0, 4, 32, EsmFieldKind::Text, 0, 0, nullptr, "Item"},
};
// clang-format on

constexpr int32_t ID_OFFSET = 4;
}  // namespace

// 36 is the 4-byte count plus the 32-byte ID; resizing the count also moves ID_OFFSET.
constexpr CEsmDataLayout g_EsmInventoryData(36, s_InventoryFields);

int32_t CEsmSubNPCO::GetCount() const { return GetEsmFieldInt(this, s_InventoryFields[0]); }
void CEsmSubNPCO::SetCount(int32_t count) { SetEsmFieldInt(this, s_InventoryFields[0], count); }

const char* CEsmSubNPCO::GetItemID(char (&buffer)[ID_SIZE + 1]) const { return GetEsmFieldID(this, ID_OFFSET, buffer); }
void CEsmSubNPCO::SetItemID(const char* pID) { SetEsmFieldID(this, ID_OFFSET, pID); }
bool CEsmSubNPCO::IsUsed(const char* pID) { return IsEsmFieldID(this, ID_OFFSET, pID); }
