// Name/value lists: static arrays of (value, name) rows ending with a row whose
// name is null or empty. Several names may share one value.
#pragma once
#include <cstdint>

struct SValueName {
  int32_t Value;
  const char* pName;
};

// Finds the first row whose name equals `name` ignoring letter case and stores its
// value. Reports a bad-input error and returns false when there is none (the out
// value is then left alone) or when no name is given.
bool FindNameValue(int32_t& value, const SValueName* pList, const char* pName);

// The name of the first row holding `value`; "" when no row does.
const char* FindValueName(const SValueName* pList, int32_t value);
