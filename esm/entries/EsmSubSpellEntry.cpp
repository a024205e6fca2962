#include "esm/entries/EsmSubSpellEntry.h"

constexpr CEsmDataLayout g_EsmSpellEntryData(ESM_ID_FIELD_SIZE);
