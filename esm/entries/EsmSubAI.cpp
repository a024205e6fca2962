#include "esm/entries/EsmSubAI.h"

#include "esm/core/EsmFieldRows.h"

namespace {
const char* const s_Axes[] = {"X", "Y", "Z"};

// The services an actor offers and the goods it trades; the word's higher bits can
// hold junk, which shows as hex and is kept.
// clang-format off
constexpr CEsmFieldDef s_AIFields[] = {
    {0, 0, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Hello"},
    {0, 2, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Fight"},
    {0, 3, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Flee"},
    {0, 4, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Alarm"},
    {0, 8, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Services"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x00001, nullptr, "Weapons"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x00002, nullptr, "Armor"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x00004, nullptr, "Clothing"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x00008, nullptr, "Books"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x00010, nullptr, "Ingredients"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x00020, nullptr, "Picks"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x00040, nullptr, "Probes"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x00080, nullptr, "Lights"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x00100, nullptr, "Apparatus"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x00200, nullptr, "RepairItems"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x00400, nullptr, "Misc"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x00800, nullptr, "Spells"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x01000, nullptr, "MagicItems"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x02000, nullptr, "Potions"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x04000, nullptr, "Training"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x08000, nullptr, "Spellmaking"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x10000, nullptr, "Enchanting"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x20000, nullptr, "Repair"},
};
// clang-format on

// Every package closes its data with a byte 1 (EndMark); the bytes after it are unused.
// clang-format off
constexpr CEsmFieldDef s_AIActivateFields[] = {
    {0, 32, 1, EsmFieldKind::UInt, 1, 0, nullptr, "EndMark"},
    {0,  0, 32, EsmFieldKind::Text, 0, 0, nullptr, "Target"},
};
// clang-format on
// The largest finite float, as its bits.
constexpr int32_t FLOAT_MAX_BITS = 0x7F7FFFFF;
// The end mark and the unused byte after it are one 16-bit row.
// clang-format off
constexpr CEsmFieldDef s_AIEscortFields[] = {
    {0,  0, 4, EsmFieldKind::Float, FLOAT_MAX_BITS, 0, nullptr, "Position", 0, s_Axes},
    {0,  4, 4, EsmFieldKind::Float, FLOAT_MAX_BITS, 0, nullptr, "Position", 1, s_Axes},
    {0,  8, 4, EsmFieldKind::Float, FLOAT_MAX_BITS, 0, nullptr, "Position", 2, s_Axes},
    {0, 46, 2, EsmFieldKind::Int, 1, 0, nullptr, "EndMark"},
    {0, 12, 2, EsmFieldKind::UInt, 0, 0, nullptr, "Duration"},
    {0, 14, 32, EsmFieldKind::Text, 0, 0, nullptr, "Target"},
};
// clang-format on
// The end mark and the three unused bytes after it are one 32-bit row.
// clang-format off
constexpr CEsmFieldDef s_AITravelFields[] = {
    {0, 12, 4, EsmFieldKind::Int, 1, 0, nullptr, "EndMark"},
    {0,  0, 4, EsmFieldKind::Float, 0, 0, nullptr, "Position", 0, s_Axes},
    {0,  4, 4, EsmFieldKind::Float, 0, 0, nullptr, "Position", 1, s_Axes},
    {0,  8, 4, EsmFieldKind::Float, 0, 0, nullptr, "Position", 2, s_Axes},
};
// clang-format on
// The chances of the idle animations 2 to 9, one byte each.
const char* const s_Idles[] = {"Idle2", "Idle3", "Idle4", "Idle5", "Idle6", "Idle7", "Idle8", "Idle9"};
constexpr auto s_AIWanderFields =
    EsmJoinRows(EsmRow({0, 13, 1, EsmFieldKind::UInt, 1, 0, nullptr, "EndMark"}),
                EsmRow({0, 0, 2, EsmFieldKind::UInt, 0, 0, nullptr, "Distance"}),
                EsmRow({0, 2, 2, EsmFieldKind::UInt, 0, 0, nullptr, "Duration"}),
                EsmRow({0, 4, 1, EsmFieldKind::UInt, 0, 0, nullptr, "TimeOfDay"}),
                EsmArrayRows<8>({0, 5, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Chances", -1, s_Idles}, 1));
}  // namespace

constexpr CEsmDataLayout g_EsmAIData(12, s_AIFields);
constexpr CEsmDataLayout g_EsmAIActivateData(33, s_AIActivateFields);
constexpr CEsmDataLayout g_EsmAIEscortData(48, s_AIEscortFields);
constexpr CEsmDataLayout g_EsmAITravelData(16, s_AITravelFields);
constexpr CEsmDataLayout g_EsmAIWanderData(14, s_AIWanderFields.Rows);
