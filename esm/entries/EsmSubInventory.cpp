#include "esm/entries/EsmSubInventory.h"

namespace {
constexpr CEsmFieldDef s_InventoryFields[] = {
    {0, 0, 4, EsmFieldKind::Int},  // count; the item ID follows at offset 4
};

constexpr int32_t ID_OFFSET = 4;
}  // namespace

constexpr CEsmDataLayout g_EsmInventoryData(36, s_InventoryFields);

int32_t CEsmSubNPCO::GetCount() const { return GetEsmFieldInt(this, s_InventoryFields[0]); }
void CEsmSubNPCO::SetCount(int32_t count) { SetEsmFieldInt(this, s_InventoryFields[0], count); }

const char* CEsmSubNPCO::GetItemID(char (&buffer)[ID_SIZE + 1]) const { return GetEsmFieldID(this, ID_OFFSET, buffer); }
void CEsmSubNPCO::SetItemID(const char* pID) { SetEsmFieldID(this, ID_OFFSET, pID); }
bool CEsmSubNPCO::IsUsed(const char* pID) { return IsEsmFieldID(this, ID_OFFSET, pID); }
