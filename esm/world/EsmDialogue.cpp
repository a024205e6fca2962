#include "esm/world/EsmDialogue.h"

#include "esm/core/EsmShape.h"

const char* const g_EsmDialogueTypes[ESM_DIALOGUE_TYPE_COUNT] = {"Topic", "Voice", "Greeting", "Persuasion", "Journal"};

namespace {
// Defined where the layout is: a layout checked while compiling reads it.
const CEsmEnumDef s_DialogueTypes = {g_EsmDialogueTypes, ESM_DIALOGUE_TYPE_COUNT, "Unknown", nullptr, nullptr, 0, -1};

constexpr CEsmFieldDef s_DialogueFields[] = {
    {ESM_FIELD_TYPE, 0, 1, EsmFieldKind::Enum, 0, 0, &s_DialogueTypes},
};

// clang-format off
const CEsmSubCreate s_DialogueSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    {"DATA", CreateEsmSub<CEsmSubDialogueDATA>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a dialogue topic, in file order.
// clang-format off
constexpr CEsmSubShape s_DialogueShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0, "topic ID"},
    {"DATA", ESM_SHAPE_REQUIRED, 1, "dialogue type"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeDIAL("dialogue topic", s_DialogueShape);

constexpr CEsmDataLayout g_EsmDialogueData(1, s_DialogueFields);
const CEsmRecordDef g_EsmDialogueDef = {EsmTypes::DIAL, EsmTypes::DATA, "Dialogue", s_DialogueSubCreate,
                                        &g_EsmDialogueData};

const char* CEsmDialogue::GetItemType() const {
  const int32_t type = GetDialogueType();
  return (type > ESM_DIALOGUE_TOPIC && type < ESM_DIALOGUE_TYPE_COUNT) ? g_EsmDialogueTypes[type] : "Dialogue";
}
