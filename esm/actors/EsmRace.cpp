#include "esm/actors/EsmRace.h"

#include "esm/core/EsmBase.h"
#include "esm/core/EsmFieldRows.h"
#include "esm/core/EsmShape.h"

namespace {
constexpr EsmType RADT = MakeEsmType("RADT");
constexpr int32_t ONE = 0x3F800000;  // the bits of 1.0f

const char* const s_Sexes[] = {"Male", "Female"};

// Seven skill bonuses (skill number, -1 for an empty slot, and value), the starting
// attributes (male and female value of each in attribute order), heights and
// weights; a new race raises skills 0 to 6 by nothing, has attributes of 30 and
// heights and weights of 1.0.
constexpr auto s_RaceFields =
    EsmJoinRows(EsmArrayRows<7>({0, 0, 4, EsmFieldKind::Int, 0, 0, nullptr, "BonusSkills"}, 8, {0, 1, 2, 3, 4, 5, 6}),
                EsmArrayRows<7>({0, 4, 4, EsmFieldKind::Int, 0, 0, nullptr, "Bonuses"}, 8),
                EsmInterleavedRows(EsmArrayRows<16>({0, 56, 4, EsmFieldKind::Int, 30}, 4), "MaleAttributes",
                                   "FemaleAttributes", g_EsmAttributeItems),
                EsmArrayRows<2>({0, 120, 4, EsmFieldKind::Float, ONE, 0, nullptr, "Height", -1, s_Sexes}, 4),
                EsmArrayRows<2>({0, 128, 4, EsmFieldKind::Float, ONE, 0, nullptr, "Weight", -1, s_Sexes}, 4),
                EsmRow({ESM_FIELD_PLAYABLE, 136, 4, EsmFieldKind::Bit, 0, 0x1}),  // other bits are kept
                EsmRow({0, 136, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Flags"}),
                EsmRow({0, 136, 4, EsmFieldKind::Bit, 0, 0x2, nullptr, "Beast"}));

// clang-format off
const CEsmSubCreate s_RaceSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    ESM_NAME_ROW("FNAM"),
    ESM_NAME_ROW("DESC"),
    {"NPCS", CreateEsmSub<CEsmSubName32>},
    {"RADT", CreateEsmSub<CEsmSubRADT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a race, in file order.
// clang-format off
constexpr CEsmSubShape s_RaceShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,   "race ID"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0,   "name"},
    {"RADT", ESM_SHAPE_REQUIRED, 140, "skill bonuses, attributes, heights, weights, flags"},
    {"NPCS", ESM_SHAPE_MANY,     32,  "special power or ability: spell ID"},
    {"DESC", ESM_SHAPE_OPTIONAL, 0,   "description"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeRACE("race", s_RaceShape);

constexpr CEsmDataLayout g_EsmRaceData(140, s_RaceFields.Rows);
const CEsmRecordDef g_EsmRaceDef = {MakeEsmType("RACE"), RADT, "Race", s_RaceSubCreate, &g_EsmRaceData};

void CEsmRace::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  AddNewSubRecords(*this, {EsmTypes::FNAM, RADT, MakeEsmType("DESC")});
}
