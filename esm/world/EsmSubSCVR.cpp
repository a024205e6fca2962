#include "esm/world/EsmSubSCVR.h"

#include <strings.h>

#include <array>
#include <charconv>
#include <cstring>
#include <utility>

#include "esm/core/EsmFieldRows.h"
#include "esm/core/EsmSubName.h"
#include "support/MemAlloc.h"
#include "support/SString.h"

namespace {
constexpr EsmType INTV = MakeEsmType("INTV"), FLTV = MakeEsmType("FLTV");

// Fields of the fixed bytes; none has a field id of its own. Each byte is a character
// ('0' to '5' for the slot, a hex digit for the kind, "50" or "sX" for the function,
// '0' to '5' for the operator): the first rows read them as numbers, the rows at the
// end name them as the characters they are. The compared name follows them to the
// block's end, with no terminator.
// clang-format off
constexpr CEsmFieldDef s_ConditionFields[] = {
    {0, 0, 1, EsmFieldKind::UInt},  // kept as read
    {0, 1, 1, EsmFieldKind::UInt},  // kind
    {0, 2, 2, EsmFieldKind::UInt},  // code, two characters
    {0, 4, 1, EsmFieldKind::UInt},  // operator
    {0, 0, 1, EsmFieldKind::Text, 0, 0, nullptr, "Slot"},
    {0, 1, 1, EsmFieldKind::Text, 0, 0, nullptr, "Kind"},
    {0, 2, 2, EsmFieldKind::Text, 0, 0, nullptr, "Function"},
    {0, 4, 1, EsmFieldKind::Text, 0, 0, nullptr, "Operator"},
};
// clang-format on
const CEsmFieldDef& KIND = s_ConditionFields[1];
const CEsmFieldDef& CODE = s_ConditionFields[2];
const CEsmFieldDef& OPERATOR = s_ConditionFields[3];

// Functions whose code is their row number in two decimal digits, "00" to "71".
// clang-format off
const char* const s_NumberedFunctions[] = {
    "Rank Low", "Rank High", "Rank Requirement", "Reputation", "Health Percent", "PC Reputation", "PC Level",
    "PC Health Percent", "PC Magicka", "PC Fatigue", "PC Strength", "PC Block", "PC Armorer", "PC Medium Armor",
    "PC Heavy Armor", "PC Blunt Weapon", "PC Long Blade", "PC Axe", "PC Spear", "PC Athletics", "PC Enchant",
    "PC Destruction", "PC Alteration", "PC Illusion", "PC Conjuration", "PC Mysticism", "PC Restoration",
    "PC Alchemy", "PC Unarmored", "PC Security", "PC Sneak", "PC Acrobatics", "PC Light Armor", "PC Short Blade",
    "PC Marksman", "PC Mercantile", "PC Speechcraft", "PC Hand-to-Hand", "PC Gender", "PC Expelled",
    "PC Common Disease", "PC Blight Disease", "PC Clothing Modifier", "PC Crime Level", "Same Gender", "Same Race",
    "Same Faction", "Faction Rank Diff", "Detected", "Alarmed", "Choice", "PC Intelligence", "PC Willpower",
    "PC Agility", "PC Speed", "PC Endurance", "PC Personality", "PC Luck", "PC Corprus", "Weather", "PC Vampire",
    "Level", "Attacked", "Talked to PC", "PC Health", "Creature Target", "Friend Hit", "Fight", "Hello", "Alarm",
    "Flee", "Should Attack",
};
// clang-format on
constexpr int32_t NUMBERED_COUNT = sizeof(s_NumberedFunctions) / sizeof(s_NumberedFunctions[0]);
static_assert(NUMBERED_COUNT == 72);

// The kinds of condition (byte 1, a hex digit) and the code bytes 2 and 3 hold for
// each: a function's number, a variable's type letter and 'X' ("sX", "lX", "fX"), or
// the one code of a condition on a named thing.
const struct {
  char Kind;
  char Code[3];
  const char* pName;
  // clang-format off
} s_ConditionKinds[] = {
    {'1', "",   "Function"}, {'2', "",   "Global"},      {'3', "",   "Local"},     {'4', "JX", "Journal"},
    {'5', "IX", "Item"},     {'6', "DX", "Dead"},        {'7', "XX", "Not ID"},    {'8', "FX", "Not Faction"},
    {'9', "CX", "Not Class"}, {'A', "RX", "Not Race"},   {'B', "LX", "Not Cell"},  {'C', "",   "Not Local"},
};
// clang-format on
// The code of a short variable names a variable of any kind.
const char* const s_VariableFunction = "Variable";

const char* const s_Operators[] = {"=", "!=", ">", ">=", "<", "<="};
// The same comparisons as a condition reads in words.
const char* const s_Comparisons[] = {"==", "!=", ">", ">=", "<", "<="};
}  // namespace

constexpr CEsmDataLayout g_EsmConditionData(CEsmSubSCVR::NAME_OFFSET, s_ConditionFields);

namespace {
// A condition's layout is its fixed bytes; the name after them has the block's
// length, so each length of name up to NAME_SIZE has a form of its own whose last row
// is the name.
template <int32_t Width>
struct TConditionForm {
  static constexpr TEsmFieldRows<4> Fixed = {
      {s_ConditionFields[4], s_ConditionFields[5], s_ConditionFields[6], s_ConditionFields[7]}};
  static constexpr auto Rows =
      EsmJoinRows(Fixed, EsmRow({0, CEsmSubSCVR::NAME_OFFSET, Width, EsmFieldKind::Text, 0, 0, nullptr, "Name"}));
  static constexpr CEsmDataLayout Layout{CEsmSubSCVR::NAME_OFFSET + Width, Rows.Rows};
};

template <int32_t... Widths>
constexpr std::array<const CEsmDataLayout*, sizeof...(Widths)> ConditionForms(
    std::integer_sequence<int32_t, Widths...>) {
  return {&TConditionForm<Widths + 1>::Layout...};
}

// The form of a name of n characters is entry n - 1.
constexpr auto s_ConditionForms = ConditionForms(std::make_integer_sequence<int32_t, CEsmSubSCVR::NAME_SIZE>());
}  // namespace

const CEsmDataLayout* CEsmSubSCVR::GetValueLayout() const {
  const int32_t width = GetDataSize() - NAME_OFFSET;
  return width >= 1 && width <= NAME_SIZE ? s_ConditionForms[static_cast<size_t>(width - 1)] : &g_EsmConditionData;
}

const char* GetInfoFunctionName(const char* pCode) {
  if (pCode == nullptr || pCode[0] == '\0') return "Unknown";
  if (pCode[0] >= '0' && pCode[0] <= '9' && pCode[1] >= '0' && pCode[1] <= '9') {
    const int32_t row = (pCode[0] - '0') * 10 + (pCode[1] - '0');
    if (row < NUMBERED_COUNT) return s_NumberedFunctions[row];
  }
  if (pCode[0] == 's' && pCode[1] == 'X') return s_VariableFunction;
  for (const auto& kind : s_ConditionKinds) {
    if (kind.Code[0] != '\0' && kind.Code[0] == pCode[0] && kind.Code[1] == pCode[1]) return kind.pName;
  }
  return "Unknown";
}

bool DescribeInfoCondition(const CEsmSubSCVR& condition, const CEsmSubRecord* pValue, std::string& text) {
  text.clear();
  // The value: a whole number or a float, as the shortest text that reads back the same.
  char number[32];
  std::to_chars_result written{};
  if (const auto* pLong = dynamic_cast<const CEsmSubLong*>(pValue); pLong != nullptr && pValue->IsType(INTV)) {
    written = std::to_chars(number, number + sizeof(number), pLong->GetValue());
  } else if (const auto* pFloat = dynamic_cast<const CEsmSubFloat*>(pValue);
             pFloat != nullptr && pValue->IsType(FLTV)) {
    written = std::to_chars(number, number + sizeof(number), pFloat->GetValue());
  } else {
    return false;
  }
  if (written.ec != std::errc() || condition.GetDataSize() < CEsmSubSCVR::NAME_OFFSET) return false;
  const char op = condition.GetOperator();
  if (op < '0' || op > '5') return false;
  const char kind = condition.GetKind();
  const char* pKindName = nullptr;
  for (const auto& known : s_ConditionKinds) {
    if (known.Kind == kind) pKindName = known.pName;
  }
  if (pKindName == nullptr) return false;
  char code[3];
  char name[CEsmSubSCVR::NAME_SIZE + 1];
  const char* pName;
  if (kind == ESM_CONDITION_FUNCTION) {
    // Only a function's number names it: a named thing's code is no function.
    pName = condition.GetCode(code)[0] >= '0' && code[0] <= '9' ? GetInfoFunctionName(code) : nullptr;
    if (pName == nullptr || std::strcmp(pName, "Unknown") == 0) return false;
  } else {
    pName = condition.GetName(name);
    if (*pName == '\0') return false;
  }
  text.append(pKindName).append(" \"").append(pName).append("\" ").append(s_Comparisons[op - '0']).append(" ");
  text.append(number, written.ptr);
  return true;
}

char CEsmSubSCVR::GetKind() const { return static_cast<char>(GetEsmFieldInt(this, KIND)); }
char CEsmSubSCVR::GetOperator() const { return static_cast<char>(GetEsmFieldInt(this, OPERATOR)); }
void CEsmSubSCVR::SetKind(char kind) { SetEsmFieldInt(this, KIND, static_cast<uint8_t>(kind)); }
void CEsmSubSCVR::SetOperator(char op) { SetEsmFieldInt(this, OPERATOR, static_cast<uint8_t>(op)); }

const char* CEsmSubSCVR::GetCode(char (&code)[3]) const {
  std::memset(code, 0, sizeof(code));
  if (HasEsmField(this, CODE)) std::memcpy(code, GetData() + CODE.Offset, 2);
  return code;
}

void CEsmSubSCVR::SetCode(const char* pCode) {
  if (!HasEsmField(this, CODE) || pCode == nullptr) return;
  const size_t length = strnlen(pCode, 2);
  uint8_t* p = GetData() + CODE.Offset;
  p[0] = length > 0 ? static_cast<uint8_t>(pCode[0]) : 0;
  p[1] = length > 1 ? static_cast<uint8_t>(pCode[1]) : 0;
}

const char* CEsmSubSCVR::GetOperatorText() const {
  const char op = GetOperator();
  return (op >= '0' && op <= '5') ? s_Operators[op - '0'] : "??";
}

int32_t CEsmSubSCVR::GetNameLength() const {
  const int32_t available = GetDataSize() - NAME_OFFSET;
  if (available <= 0) return 0;
  const void* pEnd = std::memchr(GetData() + NAME_OFFSET, 0, static_cast<size_t>(available));
  return pEnd != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(pEnd) - (GetData() + NAME_OFFSET))
                         : available;
}

const char* CEsmSubSCVR::GetName(char (&buffer)[NAME_SIZE + 1]) const {
  const int32_t length = GetNameLength();
  const int32_t kept = length < NAME_SIZE ? length : NAME_SIZE;
  if (kept > 0) std::memcpy(buffer, GetData() + NAME_OFFSET, static_cast<size_t>(kept));
  buffer[kept] = '\0';
  return buffer;
}

void CEsmSubSCVR::SetName(const char* pText) {
  const size_t length = pText != nullptr ? strnlen(pText, NAME_SIZE) : 0;
  const int32_t size = NAME_OFFSET + static_cast<int32_t>(length);
  uint8_t* pBlock = NewArray<uint8_t>(static_cast<size_t>(size));
  std::memset(pBlock, 0, NAME_OFFSET);
  if (GetDataSize() >= NAME_OFFSET) std::memcpy(pBlock, GetData(), NAME_OFFSET);
  if (length > 0) std::memcpy(pBlock + NAME_OFFSET, pText, length);
  SetData(pBlock, size);
  delete[] pBlock;
}

bool CEsmSubSCVR::Find(const CEsmFindData& data) {
  const char* pText = reinterpret_cast<const char*>(data.pData);
  if (pText == nullptr || *pText == '\0' || GetNameLength() == 0) return false;
  if (GetRecordSize() < static_cast<int32_t>(std::strlen(pText))) return false;
  char name[NAME_SIZE + 1];
  return FindText(GetName(name), pText) != nullptr;
}

bool CEsmSubSCVR::IsUsed(const char* pID) {
  if (pID == nullptr) return false;
  const int32_t length = GetNameLength();
  if (length != static_cast<int32_t>(std::strlen(pID))) return false;
  return length == 0 ||
         strncasecmp(reinterpret_cast<const char*>(GetData() + NAME_OFFSET), pID, static_cast<size_t>(length)) == 0;
}
