// CEsmDialogue: a dialogue topic (DIAL). Its ID is the topic text; the first byte of
// DATA says whether it is a plain topic, a voice, a greeting, a persuasion entry or
// a journal. The responses (INFO) that follow it in the file belong to it.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmDialogueData;
extern const CEsmRecordDef g_EsmDialogueDef;

// The topic data: the type byte; bytes after it are kept as read.
class CEsmSubDialogueDATA : public TEsmSubData<g_EsmDialogueData> {};

enum : int32_t {
  ESM_DIALOGUE_TOPIC = 0,
  ESM_DIALOGUE_VOICE = 1,
  ESM_DIALOGUE_GREETING = 2,
  ESM_DIALOGUE_PERSUASION = 3,
  ESM_DIALOGUE_JOURNAL = 4,
  ESM_DIALOGUE_TYPE_COUNT = 5,
};
extern const char* const g_EsmDialogueTypes[ESM_DIALOGUE_TYPE_COUNT];

class CEsmDialogue : public TEsmDataRecord<CEsmRecord, g_EsmDialogueDef> {
  using Super = TEsmDataRecord<CEsmRecord, g_EsmDialogueDef>;

 public:
  // "Dialogue" for a plain topic and for a type outside the table.
  const char* GetItemType() const override;
  // The type is read-only as a field.
  bool SetFieldValue(int32_t fieldID, const char* pText) override { return CEsmRecord::SetFieldValue(fieldID, pText); }

  // The type's name: "Topic" without DATA, "Unknown" outside the table.
  const char* GetDialogueTypeName() const {
    return GetEsmFieldText(m_pData, *g_EsmDialogueData.Find(ESM_FIELD_TYPE), s_Text);
  }
  // The type byte, 0 without DATA.
  int32_t GetDialogueType() const { return static_cast<uint8_t>(GetDataInt(ESM_FIELD_TYPE)); }
  void SetDialogueType(int32_t type) { SetDataInt(ESM_FIELD_TYPE, type); }
};
