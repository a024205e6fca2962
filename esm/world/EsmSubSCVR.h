// CEsmSubSCVR: one condition of a dialogue response (INFO). Five fixed bytes (one
// kept as read, the kind, a two-character code and the comparison operator) are
// followed by the name the condition tests, not terminated on disk. The value
// compared against is the INTV or FLTV subrecord that follows the condition.
#pragma once
#include <string>

#include "esm/core/EsmSubData.h"

extern const CEsmDataLayout g_EsmConditionData;

constexpr char ESM_CONDITION_NONE = '0';      // a condition without text
constexpr char ESM_CONDITION_FUNCTION = '1';  // a function named by its code

class CEsmSubSCVR : public TEsmSubData<g_EsmConditionData> {
 public:
  static constexpr int32_t NAME_OFFSET = 5;
  // The longest name the game stores; a longer block is kept as read, and its name
  // reads as its first NAME_SIZE characters.
  static constexpr int32_t NAME_SIZE = 64;

  bool Find(const CEsmFindData& data) override;
  bool IsUsed(const char* pID) override;
  // The fixed bytes and the name that fills the rest of the block.
  const CEsmDataLayout* GetValueLayout() const override;

  // The fixed bytes; 0 when the block is too short to hold them.
  char GetKind() const;
  char GetOperator() const;
  void SetKind(char kind);
  void SetOperator(char op);
  // The two-character code, terminated, in `code`.
  const char* GetCode(char (&code)[3]) const;
  void SetCode(const char* pCode);
  // "=", "!=", ">", ">=", "<", "<=", or "??" for another operator byte.
  const char* GetOperatorText() const;

  // The name up to its first zero byte, at most NAME_SIZE characters, terminated in
  // `buffer`.
  const char* GetName(char (&buffer)[NAME_SIZE + 1]) const;
  // Characters of the name before its first zero byte (not capped).
  int32_t GetNameLength() const;
  // Makes the block the fixed bytes followed by at most NAME_SIZE characters of the
  // text; a block too short for the fixed bytes gets them as zeros.
  void SetName(const char* pText);
};

// The function name of a two-character code (kind '1'), "Unknown" for a code not in
// the table.
const char* GetInfoFunctionName(const char* pCode);

// The condition in words with the value it is compared against (the INTV or FLTV
// that follows it in its response): `Function "PC Level" >= 10`, `Local "done" == 1`,
// `Not ID "fargoth" == 0`, `Journal "MS_Fargoth" >= 50`. False, with no text, for a
// block that is no whole condition: shorter than its fixed bytes, a kind, operator
// or function code the game does not know, no name where a name is compared, or no
// value (an INTV or FLTV of 4 bytes).
bool DescribeInfoCondition(const CEsmSubSCVR& condition, const CEsmSubRecord* pValue, std::string& text);
