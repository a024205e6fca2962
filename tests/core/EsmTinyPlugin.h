// The smallest record file a load order test needs: a header (master flag, masters)
// and one record, laid out byte by byte.
#pragma once
#include <initializer_list>

#include "core/EsmTestBytes.h"

namespace esmbytes {
// A header record and a MISC record; `master` sets the header's master flag and each
// of `masters` stands as a MAST with its DATA.
inline Bytes TinyRecordFile(bool master, std::initializer_list<const char*> masters = {}) {
  Bytes header = Sub("HEDR", Cat(F32(1.3f), Le32(master ? 1 : 0), Fixed("author", 32), Fixed("", 256), Le32(1)));
  for (const char* pName : masters) Append(header, Sub("MAST", Z(pName)), Sub("DATA", Zeros(8)));
  const Bytes tes3 = Cat(Type("TES3"), Le32(static_cast<int32_t>(header.size())), Le32(0), Le32(0), header);
  return Cat(tes3, Record("MISC", 0, {Sub("NAME", Z("coin"))}));
}
}  // namespace esmbytes
