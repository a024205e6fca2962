#include "esm/entries/EsmSubAI.h"

#include "esm/core/EsmBase.h"
#include "esm/core/EsmFieldRows.h"

namespace {
const char* const s_Axes[] = {"X", "Y", "Z"};

// The services an actor offers and the goods it trades; the word's higher bits can
// hold junk, which shows as hex and is kept. Byte 1 (zero in the files seen; some
// read it as the high byte of Hello) and bytes 5 to 7 (padding the game leaves
// undefined) have no name.
constexpr auto s_AIFields =
    EsmJoinRows(EsmRow({0, 0, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Hello"}),
                EsmRow({0, 2, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Fight"}),
                EsmRow({0, 3, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Flee"}),
                EsmRow({0, 4, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Alarm"}),
                EsmRow({0, 8, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Services"}), EsmBitRows(8, 4, g_EsmServiceBits));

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

constexpr CEsmDataLayout g_EsmAIData(12, s_AIFields.Rows);
constexpr CEsmDataLayout g_EsmAIActivateData(33, s_AIActivateFields);
constexpr CEsmDataLayout g_EsmAIEscortData(48, s_AIEscortFields);
constexpr CEsmDataLayout g_EsmAITravelData(16, s_AITravelFields);
constexpr CEsmDataLayout g_EsmAIWanderData(14, s_AIWanderFields.Rows);
