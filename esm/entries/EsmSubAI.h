// The AI settings (AIDT) and AI packages (AI_A, AI_E, AI_T, AI_W) of NPCs and
// creatures; they sit below the record folders so neither needs the other.
#pragma once
#include "esm/core/EsmSubData.h"

extern const CEsmDataLayout g_EsmAIData;
extern const CEsmDataLayout g_EsmAIActivateData;
extern const CEsmDataLayout g_EsmAIEscortData;
extern const CEsmDataLayout g_EsmAITravelData;
extern const CEsmDataLayout g_EsmAIWanderData;

// AI settings and packages: kept as read; only a new block has defaults.
class CEsmSubAIDT : public TEsmSubData<g_EsmAIData> {};
// Activate: the ID of the object to activate comes first; it uses that object.
class CEsmSubAI_A : public TEsmSubData<g_EsmAIActivateData> {
 public:
  bool IsUsed(const char* pID) override { return IsEsmFieldID(this, 0, pID); }
};
class CEsmSubAI_E : public TEsmSubData<g_EsmAIEscortData> {};
class CEsmSubAI_T : public TEsmSubData<g_EsmAITravelData> {};
class CEsmSubAI_W : public TEsmSubData<g_EsmAIWanderData> {};
