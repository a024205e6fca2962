// The 16-byte block that lock picks and probes share: weight, value, quality, uses.
#pragma once
#include "esm/core/EsmFields.h"
#include "esm/core/EsmSubData.h"

// In the header, as each layout reads its rows when compiled.
// clang-format off
inline constexpr CEsmFieldDef g_EsmToolFields[] = {
    {ESM_FIELD_WEIGHT, 0, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 4, 4, EsmFieldKind::Int},
    {ESM_FIELD_QUALITY, 8, 4, EsmFieldKind::Float},
    {ESM_FIELD_USES, 12, 4, EsmFieldKind::Int},
};
// clang-format on
