// The record factory table. It is the one place that sees every class folder; the
// record file in the core only walks it.
#include "esm/EsmRecordClasses.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmShape.h"

// The rows of esm/core/EsmTypeList.def, in its order.
// clang-format off
const CEsmRecordCreate g_EsmRecordCreate[] = {
#define ESM_RECORD(code, cls, start) {#code, CreateEsmRecord<cls>, &g_EsmShape##code},
#include "esm/core/EsmTypeList.def"
    {nullptr, CreateEsmRecord<CEsmRecord>, nullptr},
};
// clang-format on

// clang-format off
const CEsmPlainSubCreate g_EsmPlainSubCreate[] = {
    {"LTEX", g_EsmLandTextureSubCreate},
    {"PGRD", g_EsmPathGridSubCreate},
    {nullptr, nullptr},
};
// clang-format on
