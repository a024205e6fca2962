#include "esm/world/EsmScript.h"

#include <cstring>

#include "esm/core/EsmShape.h"

namespace {
constexpr EsmType SCHD = MakeEsmType("SCHD"), SCVR = MakeEsmType("SCVR"), SCDT = MakeEsmType("SCDT"),
                  SCTX = MakeEsmType("SCTX");

// clang-format off
const CEsmSubCreate s_ScriptSubCreate[] = {
    {"SCHD", CreateEsmSub<CEsmSubSCHD>},
    {"SCVR", CreateEsmSub<CEsmSubRecord>},
    {"SCDT", CreateEsmSub<CEsmSubRecord>},
    ESM_NAME_ROW("SCTX"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

thread_local CEsmTextBuffer s_ScriptText;
}  // namespace

// The subrecords of a script, in file order. The script header holds the name; SCVR lacks in a script without locals.
// clang-format off
constexpr CEsmSubShape s_ScriptShape[] = {
    {"SCHD", ESM_SHAPE_REQUIRED, 52, "name, counts of locals, sizes of the data"},
    {"SCVR", ESM_SHAPE_OPTIONAL, 0,  "names of the locals, each ending in a zero"},
    {"SCDT", ESM_SHAPE_OPTIONAL, 0,  "compiled script"},
    {"SCTX", ESM_SHAPE_OPTIONAL, 0,  "source text"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeSCPT("script", s_ScriptShape);

namespace {
// The 32-byte name, then the counts of the local variables by type and the sizes of
// the compiled data (SCDT) and of the variable names (SCVR), kept as read.
// clang-format off
constexpr CEsmFieldDef s_HeaderFields[] = {
    {0,  0, 32, EsmFieldKind::Text, 0, 0, nullptr, "Name"},
    {0, 32,  4, EsmFieldKind::UInt, 0, 0, nullptr, "Shorts"},
    {0, 36,  4, EsmFieldKind::UInt, 0, 0, nullptr, "Longs"},
    {0, 40,  4, EsmFieldKind::UInt, 0, 0, nullptr, "Floats"},
    {0, 44,  4, EsmFieldKind::UInt, 0, 0, nullptr, "DataSize"},
    {0, 48,  4, EsmFieldKind::UInt, 0, 0, nullptr, "VariablesSize"},
};
// clang-format on
}  // namespace

constexpr CEsmDataLayout g_EsmScriptHeader(52, s_HeaderFields);

const char* GetEsmScriptVariableTypeName(EsmScriptVariableType type) {
  switch (type) {
    case EsmScriptVariableType::Short: return "short";
    case EsmScriptVariableType::Long: return "long";
    case EsmScriptVariableType::Float: return "float";
  }
  return "";
}

bool CEsmScript::GetScriptVariables(std::vector<CEsmScriptVariable>& variables) const {
  variables.clear();
  if (m_pData == nullptr || m_pData->GetDataSize() < g_EsmScriptHeader.Size) return false;
  // Counts as the header holds them, unsigned: a lying count is far larger than any
  // list and fails the comparison below.
  int64_t counts[3];
  int64_t total = 0;
  for (int32_t i = 0; i < 3; ++i) {
    counts[i] = static_cast<uint32_t>(GetEsmFieldInt(m_pData, s_HeaderFields[1 + i]));
    total += counts[i];
  }
  const int32_t size = m_pVariables != nullptr ? m_pVariables->GetDataSize() : 0;
  if (size == 0) return total == 0;
  const auto* pList = reinterpret_cast<const char*>(m_pVariables->GetData());
  if (pList[size - 1] != '\0' || total > size) return false;
  std::string_view rest(pList, static_cast<size_t>(size));
  int32_t type = 0;
  int64_t left = counts[0];
  while (!rest.empty()) {
    while (left == 0 && type < 2) left = counts[++type];
    const size_t end = rest.find('\0');
    if (left == 0 || end == 0) {
      variables.clear();
      return false;
    }
    variables.push_back({rest.substr(0, end), static_cast<EsmScriptVariableType>(type)});
    rest.remove_prefix(end + 1);
    --left;
  }
  if (static_cast<int64_t>(variables.size()) == total) return true;
  variables.clear();
  return false;
}
const CEsmRecordDef g_EsmScriptDef = {EsmTypes::SCPT, SCHD, "Script", s_ScriptSubCreate, &g_EsmScriptHeader};

void CEsmScript::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);  // the header
  if (CEsmSubRecord* pVariables = AddNewSubRecord(SCVR, 0)) pVariables->CreateNew();
  if (CEsmSubRecord* pCompiled = AddNewSubRecord(SCDT, 0)) pCompiled->CreateNew();
  AddNewSubRecord(SCTX, 0);
}

const char* CEsmScript::GetID() const {
  // A name of 32 characters fills its field without a terminator.
  const int32_t available = m_pData != nullptr ? m_pData->GetDataSize() : 0;
  const int32_t room = available < NAME_SIZE ? available : NAME_SIZE;
  int32_t length = 0;
  while (length < room && m_pData->GetData()[length] != 0) ++length;
  if (length > 0) std::memcpy(m_ID, m_pData->GetData(), static_cast<size_t>(length));
  m_ID[length] = '\0';
  return m_ID;
}

void CEsmScript::SetID(const char* pID) {
  const int32_t available = m_pData != nullptr ? m_pData->GetDataSize() : 0;
  if (available <= 0) return;
  const int32_t room = available < NAME_SIZE ? available : NAME_SIZE;
  uint8_t* pName = m_pData->GetData();
  std::memset(pName, 0, static_cast<size_t>(room));
  for (int32_t i = 0; pID != nullptr && i < room - 1 && pID[i] != '\0'; ++i) pName[i] = static_cast<uint8_t>(pID[i]);
}

const char* CEsmScript::GetFieldString(int32_t fieldID) {
  if (fieldID == ESM_FIELD_VALUE) return s_ScriptText.FormatLong(GetScriptTextSize());
  return Super::GetFieldString(fieldID);
}

int32_t CEsmScript::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pScript = dynamic_cast<CEsmScript*>(pOther);
  if (pScript == nullptr || !pOther->IsType(EsmTypes::SCPT)) return Super::CompareFields(fieldID, pOther);
  switch (fieldID) {
    case ESM_FIELD_VALUE: return CompareEsmLongs(GetScriptTextSize(), pScript->GetScriptTextSize());
    case ESM_FIELD_ID: return CompareText(GetID(), pScript->GetID());
    default: return Super::CompareFields(fieldID, pOther);
  }
}

// The compiled code names an ID as a counted text: the count byte, then the
// characters. An ID shorter than four characters is stored with the count 4 and
// zero-padded to four bytes.
bool CEsmScript::IsUsed(const char* pID) {
  if (m_pCompiled == nullptr || pID == nullptr || *pID == '\0') return false;
  const uint8_t* pCode = m_pCompiled->GetData();
  const int32_t size = m_pCompiled->GetDataSize();
  const int32_t length = static_cast<int32_t>(strnlen(pID, static_cast<size_t>(size) + 1));
  const auto* pPattern = reinterpret_cast<const uint8_t*>(pID);
  for (int32_t at = FindBytes(pCode, pPattern, size, length, 0); at >= 0;
       at = FindBytes(pCode, pPattern, size, length, at + 1)) {
    if (at == 0) continue;
    const int32_t count = static_cast<int8_t>(pCode[at - 1]);
    if (count == length) return true;
    if (count == 4 && length < 4 && at + 4 <= size) {
      bool padded = true;
      for (int32_t i = at + length; i < at + 4; ++i) padded = padded && pCode[i] == 0;
      if (padded) return true;
    }
  }
  return false;
}
