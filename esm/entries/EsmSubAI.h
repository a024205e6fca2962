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

// The rows of the subrecord tables (esm/core/EsmShape.h) that NPCs and creatures
// share after their flags: what they carry, the spells they know, their AI settings,
// the travel destinations they offer (group 1: DNAM only for an interior) and their
// AI packages in priority order (group 2), a follow or escort package with the cell
// it leads into.
// clang-format off
#define ESM_ACTOR_SHAPE_ROWS \
    {"NPCO", ESM_SHAPE_MANY,     36, "carried item: count and item ID"}, \
    {"NPCS", ESM_SHAPE_MANY,     32, "spell known"}, \
    {"AIDT", ESM_SHAPE_REQUIRED, 12, "AI settings: hello, fight, flee, alarm, services"}, \
    {"DODT", ESM_SHAPE_REQUIRED, 24, "travel destination: position and rotation", 1}, \
    {"DNAM", ESM_SHAPE_OPTIONAL, 0,  "destination cell, for an interior",         1}, \
    {"AI_W", ESM_SHAPE_REQUIRED, 14, "AI package, wander",                        2}, \
    {"AI_T", ESM_SHAPE_OR,       16, "travel",                                    2}, \
    {"AI_F", ESM_SHAPE_OR,       48, "follow",                                    2}, \
    {"AI_E", ESM_SHAPE_OR,       48, "escort",                                    2}, \
    {"AI_A", ESM_SHAPE_OR,       33, "activate",                                  2}, \
    {"CNDT", ESM_SHAPE_OPTIONAL, 0,  "cell of a follow or escort package",        2}
// clang-format on
