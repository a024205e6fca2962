#include "esm/core/EsmFields.h"

// clang-format off
const SValueName g_EsmFieldNames[] = {
#define ESM_FIELD_ROW(name, id, text) {ESM_FIELD_##name, text},
#define ESM_FIELD_ALIAS(name, text) {ESM_FIELD_##name, text},
#include "esm/core/EsmFieldList.def"
    {-1, nullptr},
};
// clang-format on

namespace {
// The list as the compiler reads it, to check what the name table relies on: an id
// has one main row, its aliases come after it (else an alias would be its main
// name), and no two names are equal ignoring letter case (a lookup would never reach
// the second).
struct CFieldListRow {
  int32_t ID;
  bool IsMain;
  const char* pText;
};

// clang-format off
constexpr CFieldListRow s_FieldList[] = {
#define ESM_FIELD_ROW(name, id, text) {id, true, text},
#define ESM_FIELD_ALIAS(name, text) {ESM_FIELD_##name, false, text},
#include "esm/core/EsmFieldList.def"
};
// clang-format on

constexpr char FoldLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool SameTextIgnoringCase(const char* pA, const char* pB) {
  for (; *pA != '\0' && FoldLetter(*pA) == FoldLetter(*pB); ++pA, ++pB) {
  }
  return FoldLetter(*pA) == FoldLetter(*pB);
}

constexpr bool FieldListIsSound() {
  for (const CFieldListRow& row : s_FieldList) {
    bool mainSeen = false;
    for (const CFieldListRow& before : s_FieldList) {
      if (&before == &row) break;
      if (SameTextIgnoringCase(before.pText, row.pText)) return false;
      if (before.ID == row.ID && before.IsMain) mainSeen = true;
    }
    if (row.IsMain == mainSeen) return false;
  }
  return true;
}
static_assert(FieldListIsSound(),
              "EsmFieldList.def: an id with two main rows, an alias before its id, or a name twice");
}  // namespace

bool FindEsmFieldID(const char* pName, int32_t& id) { return FindNameValue(id, g_EsmFieldNames, pName); }

const char* GetEsmFieldName(int32_t id) { return FindValueName(g_EsmFieldNames, id); }

#include <cmath>
#include <cstdarg>
#include <cstdio>

const char* CEsmTextBuffer::Format(const char* pFormat, ...) {
  va_list args;
  va_start(args, pFormat);
  std::vsnprintf(Text, sizeof(Text), pFormat, args);
  va_end(args);
  return Text;
}

int32_t CompareEsmFloats(float a, float b) {
  const float scaled = a * 100.0f;
  const double difference = std::trunc(static_cast<double>(scaled) - static_cast<double>(b) * 100.0);
  if (std::isnan(difference)) return 0;
  if (difference >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (difference <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(difference);
}
