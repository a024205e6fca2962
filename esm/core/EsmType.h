// Four-character type codes of records and subrecords, held as their four bytes read
// little-endian into one 32-bit value, so that an exact match is one comparison.
#pragma once
#include <cstdint>
#include <cstring>

using EsmType = uint32_t;

constexpr EsmType MakeEsmType(const char* p) {
  return static_cast<EsmType>(static_cast<uint8_t>(p[0])) | static_cast<EsmType>(static_cast<uint8_t>(p[1])) << 8 |
         static_cast<EsmType>(static_cast<uint8_t>(p[2])) << 16 |
         static_cast<EsmType>(static_cast<uint8_t>(p[3])) << 24;
}

// The four bytes of a type code, in file order.
inline void EsmTypeToBytes(EsmType type, char out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((type >> (8 * i)) & 0xFF);
}

// The type code with its ASCII letters in upper case: two codes that differ only in
// letter case fold to the same value.
constexpr EsmType FoldEsmType(EsmType type) {
  // All four bytes at once, as factory lookups run for every subrecord read: a byte
  // below 0x80 gets bit 7 set by adding 0x1F when it is at least 'a', and by adding
  // 5 when it is above 'z' (no sum carries into the next byte); the lower-case
  // letters lose their 0x20 bit.
  const EsmType low = type & 0x7F7F7F7Fu;
  const EsmType atLeastA = low + 0x1F1F1F1Fu;
  const EsmType aboveZ = low + 0x05050505u;
  const EsmType isLower = atLeastA & ~aboveZ & ~type & 0x80808080u;
  return type ^ (isLower >> 2);
}

// True when the four characters of `text` name `type`, ignoring letter case (the
// rule of the record and subrecord factory tables).
constexpr bool EsmTypeMatches(EsmType type, const char* pText) {
  return FoldEsmType(type) == FoldEsmType(MakeEsmType(pText));
}

// The type column of a factory table: the folded code of a four-character text, 0
// for the end row.
struct CEsmTableType {
  EsmType Folded;
  constexpr CEsmTableType(const char* pText) : Folded(pText != nullptr ? FoldEsmType(MakeEsmType(pText)) : 0) {}
  constexpr bool IsEnd() const { return Folded == 0; }
  constexpr bool Matches(EsmType type) const { return Folded == FoldEsmType(type); }
};

namespace EsmTypes {
#define ESM_RECORD(code, cls, start) constexpr EsmType code = MakeEsmType(#code);
#define ESM_SUBRECORD(code) constexpr EsmType code = MakeEsmType(#code);
#include "esm/core/EsmTypeList.def"
}  // namespace EsmTypes

// How a new record of a type starts (CEsmRecord::CreateNew).
enum class EsmNewRecord : uint8_t {
  WithName,  // an empty NAME subrecord
  Empty,     // no subrecord; the class adds its own
};

// The start of a new record of the exact type code (a type outside the list, or in
// other letter case, gets a NAME).
constexpr EsmNewRecord GetEsmNewRecord(EsmType type) {
  switch (type) {
    // clang-format off
#define ESM_RECORD(code, cls, start) case EsmTypes::code: return EsmNewRecord::start;
#include "esm/core/EsmTypeList.def"
    // clang-format on
    default: return EsmNewRecord::WithName;
  }
}
