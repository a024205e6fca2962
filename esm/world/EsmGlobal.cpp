/*
 * Creates global variables and lets their value and type be shown, set from text and compared as
 * fields. Reading and writing go through the inline accessors over the FNAM and FLTV subrecords,
 * while other field IDs pass to the base class. One table maps type characters to names in both
 * directions, and one truncating helper serves both display and comparison.
 */
#include "esm/world/EsmGlobal.h"

#include <cmath>

#include "esm/core/EsmShape.h"

using namespace EsmTypes;

namespace {
constexpr EsmType FLTV = MakeEsmType("FLTV");

// clang-format off
const CEsmSubCreate s_GlobalSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    {"FNAM", CreateEsmSub<CEsmSubByte>},
    {"FLTV", CreateEsmSub<CEsmSubFloat>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

// Type names and characters, in the order a text is matched against them.
const struct {
  const char* pName;
  char Type;
} s_GlobalTypes[] = {{"float", ESM_GLOBAL_FLOAT}, {"long", ESM_GLOBAL_LONG}, {"short", ESM_GLOBAL_SHORT}};

thread_local CEsmTextBuffer s_GlobalText;

// A float truncated toward zero, held to the 32-bit range.
int32_t TruncateToLong(double value) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(std::trunc(value));
}
}  // namespace

// The subrecords of a global variable, in file order.
// clang-format off
constexpr CEsmSubShape s_GlobalShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0, "variable name"},
    {"FNAM", ESM_SHAPE_REQUIRED, 1, "type: 's' short, 'l' long, 'f' float"},
    {"FLTV", ESM_SHAPE_REQUIRED, 4, "value, a float whatever the type"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeGLOB("global variable", s_GlobalShape);

const CEsmRecordDef g_EsmGlobalDef = {GLOB, FLTV, "Global", s_GlobalSubCreate, nullptr};

void CEsmGlobal::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);
  if (CEsmSubRecord* pType = AddNewSubRecord(FNAM, 0)) pType->CreateNew();
  if (CEsmSubRecord* pValue = AddNewSubRecord(FLTV, 0)) pValue->CreateNew();
  // Must follow the adding of FNAM: without that subrecord the setter stores nothing.
  SetGlobalType(ESM_GLOBAL_SHORT);
}

const char* CEsmGlobal::GetGlobalTypeName() const {
  const char type = GetGlobalType();
  for (const auto& row : s_GlobalTypes) {
    if (row.Type == type) return row.pName;
  }
  return "unknown";
}

const char* CEsmGlobal::GetFieldString(int32_t fieldID) {
  switch (fieldID) {
    case ESM_FIELD_VALUE:
      // Short and long globals show the whole part of their float.
      if (m_pType != nullptr && GetGlobalType() != ESM_GLOBAL_FLOAT) {
        // A short holding 3.9 shows as 3, and one holding -3.9 as -3; the stored float keeps its
        // fraction.
        return s_GlobalText.FormatLong(TruncateToLong(GetValue()));
      }
      return s_GlobalText.Format("%g", static_cast<double>(GetValue()));
    case ESM_FIELD_TYPE: return GetGlobalTypeName();
    default: return Super::GetFieldString(fieldID);
  }
}

bool CEsmGlobal::SetFieldValue(int32_t fieldID, const char* pText) {
  switch (fieldID) {
    case ESM_FIELD_VALUE: SetValue(ParseFloat(pText)); return true;
    case ESM_FIELD_TYPE: {
      char type = ESM_GLOBAL_FLOAT;  // a text that names no type
      for (const auto& row : s_GlobalTypes) {
        if (CompareText(row.pName, pText) == 0) {
          type = row.Type;
          break;
        }
      }
      SetGlobalType(type);
      return true;
    }
    default: return Super::SetFieldValue(fieldID, pText);
  }
}

int32_t CEsmGlobal::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pGlobal = dynamic_cast<CEsmGlobal*>(pOther);
  // A null pOther also fails the cast, so the IsType call is never reached with it.
  if (pGlobal == nullptr || !pOther->IsType(GLOB)) return Super::CompareFields(fieldID, pOther);
  switch (fieldID) {
    case ESM_FIELD_VALUE:
      // The difference is taken in thousandths: 1.5 against 1.25 gives 250, while values less than
      // 0.001 apart give 0 and count as equal. Huge differences are clamped, so the sign survives.
      return TruncateToLong(static_cast<double>(GetValue()) * 1000.0 -
                            static_cast<double>(pGlobal->GetValue()) * 1000.0);
    // Unsigned bytes keep characters above 127 from turning negative; 's' against 'f' gives 115 -
    // 102 = 13.
    case ESM_FIELD_TYPE: return static_cast<uint8_t>(GetGlobalType()) - static_cast<uint8_t>(pGlobal->GetGlobalType());
    default: return Super::CompareFields(fieldID, pOther);
  }
}
