/*
 * Holds the constant tables that describe a lock pick record: the class made for each subrecord
 * type, the file order and sizes of the subrecords, and the layout of the data block. The record
 * definition joins the create table and the layout, and the class in the header takes that
 * definition as its template argument.
 */
#include "esm/items/EsmLockPick.h"

#include "esm/core/EsmShape.h"
#include "esm/items/EsmToolFields.h"

namespace {
// clang-format off
const CEsmSubCreate s_LockPickSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("SCRI"),
    {"LKDT", CreateEsmSub<CEsmSubLKDT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a lock pick, in file order.
// clang-format off
constexpr CEsmSubShape s_LockPickShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "item ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0,  "model file"},
    {"FNAM", ESM_SHAPE_REQUIRED, 0,  "name"},
    {"LKDT", ESM_SHAPE_REQUIRED, 16, "weight, value, quality, uses"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"ITEX", ESM_SHAPE_OPTIONAL, 0,  "inventory icon"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeLOCK("lock pick", s_LockPickShape);

// Ends where the last shared row does: uses lies at offset 12 and takes 4 bytes, giving 16, the
// size the LKDT shape row also states. Probes read the same rows, so moving a field there moves it
// for both.
constexpr CEsmDataLayout g_EsmLockPickData(16, g_EsmToolFields);
const CEsmRecordDef g_EsmLockPickDef = {EsmTypes::LOCK, MakeEsmType("LKDT"), "Lock Pick", s_LockPickSubCreate,
                                        &g_EsmLockPickData};
