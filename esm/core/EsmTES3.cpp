#include "esm/core/EsmTES3.h"

namespace {
// Neither header number is reachable by field id; the header answers only the
// record base's fields.
// clang-format off
constexpr CEsmFieldDef s_HeaderFields[] = {
    {0, 0, 4, EsmFieldKind::Float, 0x3F800000},  // 1.0
    {0, 296, 4, EsmFieldKind::Int, 1},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_TES3SubCreate[] = {
    {"HEDR", CreateEsmSub<CEsmSubHEDR>},
    ESM_NAME_ROW("MAST"),
    {"DATA", CreateEsmSub<CEsmSubLongPair>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

constexpr CEsmDataLayout g_EsmHeaderData(300, s_HeaderFields);
const CEsmRecordDef g_EsmTES3Def = {EsmTypes::TES3, EsmTypes::HEDR, "?", s_TES3SubCreate, &g_EsmHeaderData};

float CEsmTES3::GetVersion() const { return GetEsmFieldFloat(m_pData, s_HeaderFields[0]); }
int32_t CEsmTES3::GetRecordCount() const { return GetEsmFieldInt(m_pData, s_HeaderFields[1]); }
void CEsmTES3::SetRecordCount(int32_t count) { SetEsmFieldInt(m_pData, s_HeaderFields[1], count); }
