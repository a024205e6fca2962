// CEsmScript: a script (SCPT): a header (SCHD) whose first 32 bytes are the script's
// name and ID, the variable list (SCVR), the compiled code (SCDT) and the source
// text (SCTX). The variable list and the code are kept as read. The code's meaning
// is the script compiler's (the game defines no layout for it), so it stays bytes.
#pragma once
#include <string_view>
#include <vector>

#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmScriptHeader;
extern const CEsmRecordDef g_EsmScriptDef;

class CEsmSubSCHD : public TEsmSubData<g_EsmScriptHeader> {};

// The types of a script's local variables, in the order the variable list holds them.
enum class EsmScriptVariableType : uint8_t { Short, Long, Float };
// "short", "long" or "float", as a script declares them.
const char* GetEsmScriptVariableTypeName(EsmScriptVariableType type);

struct CEsmScriptVariable {
  std::string_view Name;  // in the variable list's bytes
  EsmScriptVariableType Type;
};

class CEsmScript : public TEsmSubTable<TEsmDataRecord<CEsmRecord, g_EsmScriptDef>, CEsmScript> {
  using Super = TEsmSubTable<TEsmDataRecord<CEsmRecord, g_EsmScriptDef>, CEsmScript>;

 public:
  static constexpr int32_t NAME_SIZE = 32;

  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  // The name in the header: up to its first zero byte, at most 32 characters.
  const char* GetID() const override;
  // Stores at most 31 characters, terminated, when the header holds its bytes; the
  // header's numbers after the name stay as they are.
  void SetID(const char* pID) override;
  bool IsUsed(const char* pID) override;
  // The script's fields are read-only apart from its ID.
  bool SetFieldValue(int32_t fieldID, const char* pText) override { return CEsmRecord::SetFieldValue(fieldID, pText); }

  const char* GetScriptText() const { return EsmSubText(m_pText); }
  // Adds the source text subrecord when there is none.
  void SetScriptText(const char* pText) { SetOptionalName(m_pText, MakeEsmType("SCTX"), pText, true); }
  // The size the source text takes in the file, 0 without one.
  int32_t GetScriptTextSize() const { return m_pText != nullptr ? m_pText->GetRecordSize() : 0; }
  CEsmSubRecord* GetVariables() const { return m_pVariables; }
  // The local variables in list order with their types. The list (SCVR) is the
  // names, each ended by a zero, of the header's shorts, then its longs, then its
  // floats; no names (and true) without a list when the header counts none. False,
  // with no names, for a list that is not that: another number of names, a last
  // name without its zero, an empty name, or no header to count them. The names
  // point into the list and live as long as it does.
  bool GetScriptVariables(std::vector<CEsmScriptVariable>& variables) const;
  CEsmSubRecord* GetCompiled() const { return m_pCompiled; }

 private:
  CEsmSubRecord* m_pVariables = nullptr;  // SCVR
  CEsmSubRecord* m_pCompiled = nullptr;   // SCDT
  CEsmSubName* m_pText = nullptr;         // SCTX
  mutable char m_ID[NAME_SIZE + 1] = {};

 public:
  // The variable list and the compiled code are remembered whatever their kind.
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmScript::m_pVariables>(MakeEsmType("SCVR")),
      Row::Slot<&CEsmScript::m_pCompiled>(MakeEsmType("SCDT")),
      Row::Slot<&CEsmScript::m_pText>(MakeEsmType("SCTX")),
  };
  // clang-format on
};
