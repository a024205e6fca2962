// CEsmSubDODT: a travel destination (position and rotation, six floats in 24
// bytes), held by NPCs (DODT) and by cell references (DODT, and a reference's
// 24-byte DATA). Its bytes are kept unchanged; a search never matches inside them.
// Actors and cells both hold it, so it sits below the record folders.
#pragma once
#include "esm/core/EsmSubData.h"

extern const CEsmDataLayout g_EsmDODTData;

class CEsmSubDODT : public TEsmSubData<g_EsmDODTData> {
 public:
  bool Find(const CEsmFindData& data) override;
};
