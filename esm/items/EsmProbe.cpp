#include "esm/items/EsmProbe.h"

#include "esm/items/EsmToolFields.h"

const CEsmFieldDef g_EsmToolFields[4] = {
    {ESM_FIELD_WEIGHT, 0, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 4, 4, EsmFieldKind::Int},
    {ESM_FIELD_QUALITY, 8, 4, EsmFieldKind::Float},
    {ESM_FIELD_USES, 12, 4, EsmFieldKind::Int},
};

namespace {
const CEsmSubCreate s_ProbeSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("SCRI"),
    {"PBDT", CreateEsmSub<CEsmSubPBDT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
}  // namespace

const CEsmDataLayout g_EsmProbeData(16, g_EsmToolFields);
const CEsmRecordDef g_EsmProbeDef = {EsmTypes::PROB, MakeEsmType("PBDT"), "Probe", s_ProbeSubCreate, &g_EsmProbeData};
