// Layout rows that repeat. Many blocks hold arrays of equal fields (ten skill
// numbers, sixteen values, four factors); a layout lists one row per element so
// that every element has its offset and its default, and these helpers generate
// those rows at compile time instead of writing them out one by one:
//
//   constexpr auto s_Fields = EsmJoinRows(
//       EsmArrayRows<4>({0, 0, 4, EsmFieldKind::Int}, 4, {3, 1, 2, 0}),   // four numbers
//       EsmRow({ESM_FIELD_PLAYABLE, 16, 4, EsmFieldKind::Bit, 0, 0x1}));
//   const CEsmDataLayout g_Data(20, s_Fields.Rows);
#pragma once
#include <cstdint>

#include "esm/core/EsmSubData.h"

// A fixed number of layout rows; `Rows` is the array a CEsmDataLayout takes.
template <int32_t N>
struct TEsmFieldRows {
  CEsmFieldDef Rows[N]{};
};

// One row on its own, to join with generated ones.
constexpr TEsmFieldRows<1> EsmRow(const CEsmFieldDef& row) { return {{row}}; }

// N elements like `first`, each `stride` bytes after the one before it, all with
// the default of `first`.
template <int32_t N>
constexpr TEsmFieldRows<N> EsmArrayRows(const CEsmFieldDef& first, int32_t stride) {
  TEsmFieldRows<N> rows;
  for (int32_t i = 0; i < N; ++i) {
    rows.Rows[i] = first;
    rows.Rows[i].Offset = static_cast<uint16_t>(first.Offset + i * stride);
    rows.Rows[i].Item = static_cast<int16_t>(i);
  }
  return rows;
}

// As above, element i with the default `defaults[i]`.
template <int32_t N>
constexpr TEsmFieldRows<N> EsmArrayRows(const CEsmFieldDef& first, int32_t stride, const int32_t (&defaults)[N]) {
  TEsmFieldRows<N> rows = EsmArrayRows<N>(first, stride);
  for (int32_t i = 0; i < N; ++i) rows.Rows[i].Default = defaults[i];
  return rows;
}

// The rows of every part, in the order given.
template <int32_t... Ns>
constexpr TEsmFieldRows<(Ns + ...)> EsmJoinRows(const TEsmFieldRows<Ns>&... parts) {
  TEsmFieldRows<(Ns + ...)> rows;
  int32_t next = 0;
  (
      (void)[&] {
        for (int32_t i = 0; i < Ns; ++i) rows.Rows[next++] = parts.Rows[i];
      }(),
      ...);
  return rows;
}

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
