// CEsmSubENAM: a magic effect entry (ENAM), listed by potions, spells and
// enchantments alike; it sits below the record folders so none of them needs another.
#pragma once
#include "esm/core/EsmSubData.h"

extern const CEsmDataLayout g_EsmEffectData;

// One magic effect entry: effect index, skill and attribute bytes, range, area,
// duration and magnitudes. It uses the magic effect it names.
class CEsmSubENAM : public TEsmSubData<g_EsmEffectData> {
 public:
  bool IsUsed(const char* pID) override;
  // The magic effect index, -1 for none or a block too short to hold it.
  int32_t GetEffect() const;
};
