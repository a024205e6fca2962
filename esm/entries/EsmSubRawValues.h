// TEsmSubRawValues: a subrecord kept raw in every respect whose bytes a layout
// names for their values (EsmValues.h). Some records kept a block raw long before
// it had a layout, and a raw block behaves in its own way: its bytes answer a
// search, it refers to no ID, an export writes it as raw bytes and a new one is
// empty. A data class of the same layout would change each of those; this class
// adds the names of the values and nothing else. A block that a class read as a
// number before (a landscape's grid and flags) keeps answering that number form
// (`Kind`), so that tools see it as they did.
#pragma once
#include "esm/core/EsmSubData.h"

template <const CEsmDataLayout& Layout, EsmSubKind Kind = EsmSubKind::Raw>
class TEsmSubRawValues : public CEsmSubRecord {
 public:
  EsmSubKind GetSubKind() const override { return Kind; }
  const CEsmDataLayout* GetValueLayout() const override { return &Layout; }
};
