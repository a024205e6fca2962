// Layout rows for the actor blocks that pack several arrays or a word of many bits.
#pragma once
#include <cstdint>

#include "esm/core/EsmFieldRows.h"

// Names rows that hold two arrays element by element (a class's minor and major
// skill of each pair, a race's male and female value of each attribute) as those two
// arrays: even rows are items of `pEven`, odd rows of `pOdd`. The rows keep their
// places, as code reaches them by index.
template <int32_t N>
constexpr TEsmFieldRows<N> EsmInterleavedRows(TEsmFieldRows<N> rows, const char* pEven, const char* pOdd,
                                              const char* const* pItemNames = nullptr) {
  for (int32_t i = 0; i < N; ++i) {
    rows.Rows[i].pName = i % 2 == 0 ? pEven : pOdd;
    rows.Rows[i].Item = static_cast<int16_t>(i / 2);
    rows.Rows[i].pItemNames = pItemNames;
  }
  return rows;
}

// The Bit rows of a flag word at `offset`: bit i is named `names[i]`.
template <int32_t N>
constexpr TEsmFieldRows<N> EsmBitRows(uint16_t offset, uint16_t width, const char* const (&names)[N]) {
  TEsmFieldRows<N> rows;
  for (int32_t i = 0; i < N; ++i) rows.Rows[i] = {0, offset, width, EsmFieldKind::Bit, 0, 1u << i, nullptr, names[i]};
  return rows;
}
