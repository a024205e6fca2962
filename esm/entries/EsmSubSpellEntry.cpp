/*
 * Describes a known spell's data as one text field that fills the block.
 */
#include "esm/entries/EsmSubSpellEntry.h"

namespace {
constexpr CEsmFieldDef s_SpellEntryFields[] = {
    {0, 0, ESM_ID_FIELD_SIZE, EsmFieldKind::Text, 0, 0, nullptr, "Spell"},
};
}  // namespace

constexpr CEsmDataLayout g_EsmSpellEntryData(ESM_ID_FIELD_SIZE, s_SpellEntryFields);
