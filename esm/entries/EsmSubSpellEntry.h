// CEsmSubNPCS: a spell an actor knows (NPCS), held by NPCs and creatures; it sits
// below the record folders so neither needs the other.
#pragma once
#include "esm/core/EsmSubData.h"
#include "support/SString.h"

extern const CEsmDataLayout g_EsmSpellEntryData;

// One spell the actor knows: a spell ID of up to 32 characters. It uses that spell
// only: a longer ID that merely begins with the stored one is another spell.
class CEsmSubNPCS : public TEsmSubData<g_EsmSpellEntryData> {
 public:
  bool IsUsed(const char* pID) override {
    char buffer[ESM_ID_FIELD_SIZE + 1];
    return GetData() != nullptr && pID != nullptr && CompareText(GetSpellID(buffer), pID) == 0;
  }
  const char* GetSpellID(char (&buffer)[ESM_ID_FIELD_SIZE + 1]) const { return GetEsmFieldID(this, 0, buffer); }
  void SetSpellID(const char* pID) { SetEsmFieldID(this, 0, pID); }
};
