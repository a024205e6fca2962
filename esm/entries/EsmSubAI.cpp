#include "esm/entries/EsmSubAI.h"

namespace {
constexpr CEsmFieldDef s_AIActivateFields[] = {
    {0, 32, 1, EsmFieldKind::UInt, 1},  // after the 32-character ID
};
// The largest finite float, as its bits.
constexpr int32_t FLOAT_MAX_BITS = 0x7F7FFFFF;
// clang-format off
constexpr CEsmFieldDef s_AIEscortFields[] = {
    {0, 0, 4, EsmFieldKind::Float, FLOAT_MAX_BITS},
    {0, 4, 4, EsmFieldKind::Float, FLOAT_MAX_BITS},
    {0, 8, 4, EsmFieldKind::Float, FLOAT_MAX_BITS},
    {0, 46, 2, EsmFieldKind::Int, 1},
};
// clang-format on
constexpr CEsmFieldDef s_AITravelFields[] = {
    {0, 12, 4, EsmFieldKind::Int, 1},
};
constexpr CEsmFieldDef s_AIWanderFields[] = {
    {0, 13, 1, EsmFieldKind::UInt, 1},
};
}  // namespace

constexpr CEsmDataLayout g_EsmAIData(12);
constexpr CEsmDataLayout g_EsmAIActivateData(33, s_AIActivateFields);
constexpr CEsmDataLayout g_EsmAIEscortData(48, s_AIEscortFields);
constexpr CEsmDataLayout g_EsmAITravelData(16, s_AITravelFields);
constexpr CEsmDataLayout g_EsmAIWanderData(14, s_AIWanderFields);
