// The 16-byte block that lock picks and probes share: weight, value, quality, uses.
#pragma once
#include "esm/core/EsmSubData.h"

extern const CEsmFieldDef g_EsmToolFields[4];
