#include "esm/entries/EsmSubDODT.h"

constexpr CEsmDataLayout g_EsmDODTData(24);

bool CEsmSubDODT::Find(const CEsmFindData& /*data*/) { return false; }
