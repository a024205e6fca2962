/*
 * Describes probe records through constant tables: a create table that picks each subrecord's
 * class, a shape that gives order and sizes, and a definition that joins the create table to the
 * data layout. The field rows come from the shared tool header, so only the block's type, PBDT,
 * sets its data apart from a lock pick's.
 */
#include "esm/items/EsmProbe.h"

#include "esm/core/EsmShape.h"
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

// The subrecords of a probe, in file order.
// clang-format off
constexpr CEsmSubShape s_ProbeShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "item ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0,  "model file"},
    {"FNAM", ESM_SHAPE_REQUIRED, 0,  "name"},
    {"PBDT", ESM_SHAPE_REQUIRED, 16, "weight, value, quality, uses"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"ITEX", ESM_SHAPE_OPTIONAL, 0,  "inventory icon"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapePROB("probe", s_ProbeShape);

// The size must cover the shared rows, whose last field ends at 12 + 4 = 16, and agree with the
// PBDT shape row.
constexpr CEsmDataLayout g_EsmProbeData(16, g_EsmToolFields);
const CEsmRecordDef g_EsmProbeDef = {EsmTypes::PROB, MakeEsmType("PBDT"), "Probe", s_ProbeSubCreate, &g_EsmProbeData};
