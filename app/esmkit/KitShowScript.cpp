/*
 * Describes an SCVR subrecord by the class of the record that holds it: a script lists its
 * variables, a dialogue response puts its condition into words. Other pairs of record and
 * subrecord give Other with empty lines.
 */
#include "app/esmkit/KitShowScript.h"

#include <vector>

#include "esm/world/EsmInfo.h"
#include "esm/world/EsmScript.h"

namespace {
constexpr EsmType SCVR = MakeEsmType("SCVR");

// One line per type that has variables: "short: a, b".
void ListVariables(const std::vector<CEsmScriptVariable>& variables, std::string& lines) {
  // Going through the list once per type groups the names and keeps their order within a type:
  // long b, short a, long c gives "short: a", then "long: b, c".
  for (const EsmScriptVariableType type :
       {EsmScriptVariableType::Short, EsmScriptVariableType::Long, EsmScriptVariableType::Float}) {
    std::string line;
    for (const CEsmScriptVariable& variable : variables) {
      if (variable.Type != type) continue;
      line += line.empty() ? std::string(GetEsmScriptVariableTypeName(type)) + ": " : ", ";
      line += variable.Name;
    }
    if (line.empty()) continue;
    if (!lines.empty()) lines += '\n';
    lines += line;
  }
}
}  // namespace

EKitScriptShow DescribeKitScriptBlock(const CEsmRecord* pRecord, const CEsmSubRecord* pSub, std::string& lines) {
  lines.clear();
  if (pRecord == nullptr || pSub == nullptr || !pSub->IsType(SCVR)) return EKitScriptShow::Other;
  if (const auto* pScript = dynamic_cast<const CEsmScript*>(pRecord)) {
    // Compared by address, so a different SCVR in the same script is not taken for its variable
    // list.
    if (pSub != pScript->GetVariables()) return EKitScriptShow::Other;
    std::vector<CEsmScriptVariable> variables;
    if (!pScript->GetScriptVariables(variables)) return EKitScriptShow::Bytes;
    ListVariables(variables, lines);
    return EKitScriptShow::Described;
  }
  if (const auto* pInfo = dynamic_cast<const CEsmInfo*>(pRecord)) {
    return pInfo->DescribeCondition(pSub, lines) ? EKitScriptShow::Described : EKitScriptShow::Bytes;
  }
  return EKitScriptShow::Other;
}
