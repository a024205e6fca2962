/*
 * Lays out a travel destination as six floats, position then rotation, which no search matches.
 */
#include "esm/entries/EsmSubDODT.h"

namespace {
const char* const s_Axes[] = {"X", "Y", "Z"};
// clang-format off
constexpr CEsmFieldDef s_DODTFields[] = {
    {0, 0, 4, EsmFieldKind::Float, 0, 0, nullptr, "Position", 0, s_Axes},
    {0, 4, 4, EsmFieldKind::Float, 0, 0, nullptr, "Position", 1, s_Axes},
    {0, 8, 4, EsmFieldKind::Float, 0, 0, nullptr, "Position", 2, s_Axes},
    {0, 12, 4, EsmFieldKind::Float, 0, 0, nullptr, "Rotation", 0, s_Axes},
    {0, 16, 4, EsmFieldKind::Float, 0, 0, nullptr, "Rotation", 1, s_Axes},
    {0, 20, 4, EsmFieldKind::Float, 0, 0, nullptr, "Rotation", 2, s_Axes},
};
// clang-format on
}  // namespace

// The last row, "Rotation.Z", covers bytes 20 to 23, so the 24 bytes have no gap.
constexpr CEsmDataLayout g_EsmDODTData(24, s_DODTFields);

// The block is all floats, with no text or ID to match.
bool CEsmSubDODT::Find(const CEsmFindData& /*data*/) { return false; }
