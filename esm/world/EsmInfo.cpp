#include "esm/world/EsmInfo.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "esm/core/EsmShape.h"
#include "esm/world/EsmDialogue.h"

using namespace EsmTypes;

namespace {
constexpr EsmType INAM = MakeEsmType("INAM"), PNAM = MakeEsmType("PNAM"), NNAM = MakeEsmType("NNAM"),
                  SCVR = MakeEsmType("SCVR"), INTV = MakeEsmType("INTV"), FLTV = MakeEsmType("FLTV");

// The sex a response is for; -1 (any) has no name and shows as its number.
const char* const s_SexNames[] = {"Male", "Female"};
const CEsmEnumDef s_Sexes = {s_SexNames, 2, "", nullptr, nullptr, -1, -1};
// The type byte, as the topic names it; defined here, where the layout checked while
// compiling reads it.
const CEsmEnumDef s_InfoTypes = {g_EsmDialogueTypes, ESM_DIALOGUE_TYPE_COUNT, "Unknown", nullptr, nullptr, 0, -1};

// Bytes 8 to 10 are 255 in a new response: any rank, either sex. The first rows keep
// the bytes as a new response needs them; the rows at the end name the type byte (the
// rest of its word is unused, as is byte 11) and read the three requirements signed.
// clang-format off
constexpr CEsmFieldDef s_InfoFields[] = {
    {0, 0, 4, EsmFieldKind::Int},
    {ESM_FIELD_DISPOSITION, 4, 4, EsmFieldKind::Int},
    {0, 8, 1, EsmFieldKind::UInt, 255},
    {0, 9, 1, EsmFieldKind::UInt, 255},
    {0, 10, 1, EsmFieldKind::UInt, 255},
    {0, 11, 1, EsmFieldKind::UInt},
    {0, 0, 1, EsmFieldKind::Enum, 0, 0, &s_InfoTypes,            "Type"},
    {0, 8, 1, EsmFieldKind::Int,  0, 0, nullptr,                 "SpeakerRank"},
    {0, 9, 1, EsmFieldKind::Enum, 0, 0, &s_Sexes,                "Sex"},
    {0, 10, 1, EsmFieldKind::Int, 0, 0, nullptr,                 "PlayerRank"},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_InfoSubCreate[] = {
    ESM_NAME_ROW("INAM"), ESM_NAME_ROW("PNAM"), ESM_NAME_ROW("NNAM"),
    {"DATA", CreateEsmSub<CEsmSubInfoDATA>},
    ESM_NAME_ROW("ONAM"), ESM_NAME_ROW("RNAM"), ESM_NAME_ROW("CNAM"),
    ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("ANAM"), ESM_NAME_ROW("DNAM"),
    {"NAME", CreateEsmSub<CEsmSubName512>},
    ESM_NAME_ROW("SNAM"),
    {"SCVR", CreateEsmSub<CEsmSubSCVR>},
    {"INTV", CreateEsmSub<CEsmSubLong>},
    {"FLTV", CreateEsmSub<CEsmSubFloat>},
    ESM_NAME_ROW("BNAM"),
    {"QSTN", CreateEsmSub<CEsmSubByte>},
    {"QSTR", CreateEsmSub<CEsmSubByte>},
    {"QSTF", CreateEsmSub<CEsmSubByte>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

// Condition texts live in one buffer that the next one overwrites.
thread_local char s_ConditionText[128];

// A character that may stand next to an ID in a script text.
bool IsWordEdge(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isspace(u) || std::ispunct(u);
}
}  // namespace

// The subrecords of a dialogue response, in file order. Each condition is an SCVR followed by the INTV or FLTV it is
// compared against; only one of QSTN, QSTF and QSTR stands in a response.
// clang-format off
constexpr CEsmSubShape s_InfoShape[] = {
    {"INAM", ESM_SHAPE_REQUIRED, 0,  "response ID"},
    {"PNAM", ESM_SHAPE_REQUIRED, 0,  "previous response ID"},
    {"NNAM", ESM_SHAPE_REQUIRED, 0,  "next response ID"},
    {"DATA", ESM_SHAPE_OPTIONAL, 12, "type, disposition, ranks, sex"},
    {"ONAM", ESM_SHAPE_OPTIONAL, 0,  "speaker: actor ID"},
    {"RNAM", ESM_SHAPE_OPTIONAL, 0,  "speaker: race ID"},
    {"CNAM", ESM_SHAPE_OPTIONAL, 0,  "speaker: class ID"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0,  "speaker: faction ID"},
    {"ANAM", ESM_SHAPE_OPTIONAL, 0,  "speaker: cell"},
    {"DNAM", ESM_SHAPE_OPTIONAL, 0,  "player's faction ID"},
    {"SNAM", ESM_SHAPE_OPTIONAL, 0,  "sound file"},
    {"NAME", ESM_SHAPE_OPTIONAL, 0,  "response text"},
    {"SCVR", ESM_SHAPE_REQUIRED, 0,  "condition",                    1},
    {"INTV", ESM_SHAPE_REQUIRED, 4,  "integer compared against",     1},
    {"FLTV", ESM_SHAPE_OR,       4,  "float compared against",       1},
    {"BNAM", ESM_SHAPE_OPTIONAL, 0,  "result script"},
    {"QSTN", ESM_SHAPE_OPTIONAL, 1,  "names the quest"},
    {"QSTF", ESM_SHAPE_OR,       1,  "finishes the quest"},
    {"QSTR", ESM_SHAPE_OR,       1,  "restarts the quest"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeINFO("dialogue response", s_InfoShape);

constexpr CEsmDataLayout g_EsmInfoData(12, s_InfoFields);
const CEsmRecordDef g_EsmInfoDef = {INFO, DATA, "Info", s_InfoSubCreate, &g_EsmInfoData};

void CEsmInfo::CreateNew(CEsmFile* pFile) {
  CEsmTopicRecord::CreateNew(pFile);
  AddNewSubRecord(INAM, 0);
  AddNewSubRecord(PNAM, 0);
  AddNewSubRecord(NNAM, 0);
  if (CEsmSubRecord* pData = AddNewSubRecord(DATA, 0)) pData->CreateNew();
  AddNewSubRecord(NAME, 0);
}

void CEsmInfo::SetResponse(const char* pText) {
  if (m_pResponse == nullptr) AddNewSubRecord(NAME, 0);
  if (m_pResponse != nullptr) m_pResponse->SetName(pText);
}

CEsmSubSCVR* CEsmInfo::FindCondition(int32_t index, int32_t& position) const {
  position = -1;
  if (index < 0) return nullptr;
  CEsmSubRecord* pCondition = nullptr;
  for (int32_t i = 0; i <= index; ++i) {
    pCondition = FindNextSubRecord(SCVR, position);
    if (pCondition == nullptr) return nullptr;
  }
  return dynamic_cast<CEsmSubSCVR*>(pCondition);
}

CEsmSubSCVR* CEsmInfo::GetCondition(int32_t index) const {
  int32_t position;
  return FindCondition(index, position);
}

float CEsmInfo::GetConditionValue(int32_t index) const {
  int32_t position;
  if (FindCondition(index, position) == nullptr) return 0.0f;
  const CEsmSubRecord* pValue = GetSubRecord(position + 1);
  if (pValue == nullptr) return 0.0f;
  if (const auto* pFloat = dynamic_cast<const CEsmSubFloat*>(pValue); pFloat != nullptr && pValue->IsType(FLTV)) {
    return pFloat->GetValue();
  }
  if (const auto* pLong = dynamic_cast<const CEsmSubLong*>(pValue); pLong != nullptr && pValue->IsType(INTV)) {
    return static_cast<float>(pLong->GetValue());
  }
  return 0.0f;
}

const char* CEsmInfo::GetConditionText(int32_t index) const {
  s_ConditionText[0] = '\0';
  if (index >= MAX_CONDITIONS) return s_ConditionText;
  const CEsmSubSCVR* pCondition = GetCondition(index);
  // A block too short for its fixed bytes is no condition either.
  if (pCondition == nullptr || pCondition->GetDataSize() < CEsmSubSCVR::NAME_OFFSET) return s_ConditionText;
  const char kind = pCondition->GetKind();
  if (kind == ESM_CONDITION_NONE) return s_ConditionText;
  char code[3];
  char name[CEsmSubSCVR::NAME_SIZE + 1];
  const char* pName =
      kind == ESM_CONDITION_FUNCTION ? GetInfoFunctionName(pCondition->GetCode(code)) : pCondition->GetName(name);
  std::snprintf(s_ConditionText, sizeof(s_ConditionText), "%s %s %g", pName, pCondition->GetOperatorText(),
                static_cast<double>(GetConditionValue(index)));
  return s_ConditionText;
}

bool CEsmInfo::DescribeCondition(const CEsmSubRecord* pCondition, std::string& text) const {
  text.clear();
  const auto* pSCVR = dynamic_cast<const CEsmSubSCVR*>(pCondition);
  if (pSCVR == nullptr) return false;
  for (int32_t i = 0; i < GetNumSubRecords(); ++i) {
    if (GetSubRecord(i) == pCondition) return DescribeInfoCondition(*pSCVR, GetSubRecord(i + 1), text);
  }
  return false;
}

const char* CEsmInfo::GetFieldString(int32_t fieldID) {
  switch (fieldID) {
    case ESM_FIELD_TOPIC: return s_Text.Format("%.31s", GetTopicID());
    case ESM_FIELD_PREV: return s_Text.Format("%.31s", GetPrev());
    case ESM_FIELD_NEXT: return s_Text.Format("%.31s", GetNext());
    default:
      if (fieldID >= ESM_FIELD_INFOFUNC1 && fieldID <= ESM_FIELD_INFOFUNC6) {
        return GetConditionText(fieldID - ESM_FIELD_INFOFUNC1);
      }
      return Super::GetFieldString(fieldID);
  }
}

int32_t CEsmInfo::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pInfo = dynamic_cast<CEsmInfo*>(pOther);
  if (pInfo == nullptr || !pOther->IsType(INFO)) return Super::CompareFields(fieldID, pOther);
  switch (fieldID) {
    case ESM_FIELD_TOPIC:
      if (GetTopic() == nullptr || pInfo->GetTopic() == nullptr) return 0;
      return CompareText(GetTopicID(), pInfo->GetTopicID());
    case ESM_FIELD_PREV: return CompareText(GetPrev(), pInfo->GetPrev());
    case ESM_FIELD_NEXT: return CompareText(GetNext(), pInfo->GetNext());
    default:
      if (fieldID >= ESM_FIELD_INFOFUNC1 && fieldID <= ESM_FIELD_INFOFUNC6) {
        // Both texts come from one buffer: keep this one first.
        char text[sizeof(s_ConditionText)];
        CopyText(text, GetConditionText(fieldID - ESM_FIELD_INFOFUNC1), sizeof(text) - 1);
        return CompareText(text, pInfo->GetConditionText(fieldID - ESM_FIELD_INFOFUNC1));
      }
      return Super::CompareFields(fieldID, pOther);
  }
}

bool CEsmInfo::IsUsed(const char* pID) {
  // The script text uses an ID that stands as a word of its own.
  if (m_pScript != nullptr && pID != nullptr && *pID != '\0') {
    const char* pText = m_pScript->GetName();
    const size_t length = std::strlen(pID);
    for (const char* pAt = FindText(pText, pID); pAt != nullptr; pAt = FindText(pAt + length, pID)) {
      if ((pAt == pText || IsWordEdge(pAt[-1])) && (pAt[length] == '\0' || IsWordEdge(pAt[length]))) return true;
    }
  }
  return Super::IsUsed(pID);
}
