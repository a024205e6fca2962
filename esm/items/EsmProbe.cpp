#include "esm/items/EsmProbe.h"

#include "esm/items/EsmToolFields.h"

namespace {
// clang-format off
const CEsmSubCreate s_ProbeSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("SCRI"),
    {"PBDT", CreateEsmSub<CEsmSubPBDT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

constexpr CEsmDataLayout g_EsmProbeData(16, g_EsmToolFields);
const CEsmRecordDef g_EsmProbeDef = {EsmTypes::PROB, MakeEsmType("PBDT"), "Probe", s_ProbeSubCreate, &g_EsmProbeData};
