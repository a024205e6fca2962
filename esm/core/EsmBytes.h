// Little-endian loads and stores of the file's fixed-width numbers.
#pragma once
#include <cstdint>
#include <cstring>

// Assembles and splits numbers byte by byte with shifts, so neither the host's byte order nor the
// alignment of the pointer matters. Signed and float forms reuse the unsigned ones, and the
// LoadValue and StoreValue overloads take the width from the variable's type. Nothing here checks
// a length, so the caller must own enough bytes at the pointer.
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(LoadU32(p)); }
inline float LoadF32(const uint8_t* p) {
  const uint32_t bits = LoadU32(p);
  float value;
  // Copies the bit pattern, where a cast would convert the number: 0x3F800000 becomes 1.0.
  std::memcpy(&value, &bits, 4);
  return value;
}

inline void StoreU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreF32(uint8_t* p, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  StoreU32(p, bits);
}

// The value of a number kind to and from its bytes in the file.
// An unsigned number of 1, 2 or 4 bytes (any other width is taken as 4).
inline uint32_t LoadUWidth(const uint8_t* p, int32_t width) {
  // Never extends a sign: a single byte 0xFF gives 255.
  return width == 1 ? p[0] : width == 2 ? LoadU16(p) : LoadU32(p);
}
inline void StoreUWidth(uint8_t* p, int32_t width, uint32_t value) {
  if (width == 1) {
    // Higher bits are dropped: 300 is stored as 44.
    p[0] = static_cast<uint8_t>(value);
  } else if (width == 2) {
    StoreU16(p, static_cast<uint16_t>(value));
  } else {
    StoreU32(p, value);
  }
}

inline void LoadValue(const uint8_t* p, uint8_t& v) { v = p[0]; }
// The cast restores the sign, so bytes FF FF give -1.
inline void LoadValue(const uint8_t* p, int16_t& v) { v = static_cast<int16_t>(LoadU16(p)); }
inline void LoadValue(const uint8_t* p, int32_t& v) { v = LoadI32(p); }
inline void LoadValue(const uint8_t* p, float& v) { v = LoadF32(p); }
inline void StoreValue(uint8_t* p, uint8_t v) { p[0] = v; }
inline void StoreValue(uint8_t* p, int16_t v) { StoreU16(p, static_cast<uint16_t>(v)); }
inline void StoreValue(uint8_t* p, int32_t v) { StoreU32(p, static_cast<uint32_t>(v)); }
inline void StoreValue(uint8_t* p, float v) { StoreF32(p, v); }
