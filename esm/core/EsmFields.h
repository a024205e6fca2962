// Field ids: one number per property across all record classes, used by
// GetFieldString, SetFieldValue and CompareFields; and their names.
#pragma once
#include <cstdint>

#include "support/NameList.h"

enum : int32_t {
#define ESM_FIELD_ROW(name, id, text) ESM_FIELD_##name = id,
#include "esm/core/EsmFieldList.def"
};

// Every field name with its id, in the order of esm/core/EsmFieldList.def, ending with
// the row (-1, null). The first name of an id is its main name.
extern const SValueName g_EsmFieldNames[];

// The id of a field name (ignoring letter case); reports and returns false for a
// name that is not in the table.
bool FindEsmFieldID(const char* pName, int32_t& id);
// The main name of a field id, "" for an id that is not in the table.
const char* GetEsmFieldName(int32_t id);

// ---- Field text conventions shared by every record class ----

// A class's own 32-character text buffer: numbers are formatted into it and the
// text stays valid until the class's next formatting call.
struct CEsmTextBuffer {
  char Text[32];
  const char* Format(const char* pFormat, ...) __attribute__((format(printf, 2, 3)));
  const char* FormatLong(int32_t value) { return Format("%d", value); }
  const char* FormatULong(uint32_t value) { return Format("%u", value); }
  const char* FormatFloat(float value) { return Format("%.2f", static_cast<double>(value)); }
};

inline const char* EsmYesNo(bool value) { return value ? "Yes" : "No"; }

// What a field's text stands for, for a program that hands it on typed (a JSON
// number or boolean): a number, a yes/no (EsmYesNo's texts), or a text.
enum class EsmFieldType : uint8_t { Text, Number, YesNo };

// Orders two integers by their difference (this minus other), held to the 32-bit
// range so that a difference too large for it keeps its sign.
inline int32_t CompareEsmLongs(int64_t a, int64_t b) {
  const int64_t difference = a - b;
  if (difference > INT32_MAX) return INT32_MAX;
  if (difference < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(difference);
}

// Orders two floats by the difference of their values times 100, truncated toward
// zero; this value's product is held as a float first.
int32_t CompareEsmFloats(float a, float b);
