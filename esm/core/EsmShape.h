// The subrecords a record type holds, in file order: one table of rows per record
// type, written beside the class that reads the type. A row names a subrecord type,
// whether it must be there, whether it may stand several times in a row, the group it
// belongs to, its usual size and what it means. The tables describe the files; the
// readers do not follow them (a record that departs from its table is read and
// written back as it is), and CheckEsmRecordShape says where a record departs.
//
// A group is a run of rows that repeats as a unit, any number of times (an NPC's
// travel destinations, a faction's reactions, a cell's references). Its first row is
// required and starts each repetition; the marks of the other rows hold within one
// repetition. A row marked ESM_SHAPE_OR is another type that may stand at the place
// of the row before it (an AI package of another kind, a condition's float value):
// the place is required when its first row is.
//
// Any record may hold a DELE, anywhere, and a record that holds one may lack its
// other required subrecords (a deleted record keeps little more than its ID); no
// table lists it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "esm/core/EsmType.h"

class CEsmRecord;

enum : uint8_t {
  ESM_SHAPE_OPTIONAL = 0,  // "-": may be absent
  ESM_SHAPE_REQUIRED = 1,  // "+": present in the record, or in each repetition of its group
  ESM_SHAPE_MANY = 2,      // "*": may stand several times in a row
  ESM_SHAPE_OR = 4,        // "|": another type at the place of the row before it
};

struct CEsmSubShape {
  EsmType Type;
  uint8_t Marks;
  uint8_t Group;  // 0: no group; else the rows of one group share this number
  uint16_t Size;  // the data size of its usual form, 0 when it varies
  const char* pMeaning;

  constexpr CEsmSubShape(const char* pType, uint8_t marks, uint16_t size, const char* pMeaning, uint8_t group = 0)
      : Type(MakeEsmType(pType)), Marks(marks), Group(group), Size(size), pMeaning(pMeaning) {}

  constexpr bool IsRequired() const { return (Marks & ESM_SHAPE_REQUIRED) != 0; }
  constexpr bool IsMany() const { return (Marks & ESM_SHAPE_MANY) != 0; }
  constexpr bool IsAlternative() const { return (Marks & ESM_SHAPE_OR) != 0; }
};

// Deliberately not constexpr and never defined: a table is built only while
// compiling, and a broken rule calls this, so the build stops with the rule's text.
void EsmShapeBreaksRule(const char* pRule);

constexpr const char* EsmShapeRule(const char* pRule, bool enforce) {
  if (enforce) EsmShapeBreaksRule(pRule);
  return pRule;
}

// The rule the rows of a table break, null when none. The check relies on them: the
// rows of a group stand together and the first one, required, tells where each
// repetition starts; a type outside the groups has one place; an alternative shares
// the place (and the presence) of a row of its own group.
template <int32_t N>
constexpr const char* FindEsmShapeFault(const CEsmSubShape (&rows)[N], bool enforce = false) {
  for (int32_t i = 0; i < N; ++i) {
    const CEsmSubShape& row = rows[i];
    const bool opensGroup = row.Group != 0 && (i == 0 || rows[i - 1].Group != row.Group);
    if (row.IsAlternative()) {
      if (i == 0 || rows[i - 1].Group != row.Group) {
        return EsmShapeRule("an alternative follows a row of its own group", enforce);
      }
      if (row.IsRequired()) return EsmShapeRule("an alternative takes the presence of the row it follows", enforce);
    }
    if (opensGroup && !row.IsRequired()) return EsmShapeRule("a group's first row is required: it starts it", enforce);
    for (int32_t j = 0; j < i; ++j) {
      if (opensGroup && rows[j].Group == row.Group) return EsmShapeRule("the rows of a group stand together", enforce);
      if (row.Group == 0 && rows[j].Group == 0 && rows[j].Type == row.Type) {
        return EsmShapeRule("a type outside the groups has one row", enforce);
      }
    }
  }
  return nullptr;
}

struct CEsmRecordShape {
  const char* pName;  // what a record of the type is, as "weapon"
  const CEsmSubShape* pRows;
  int32_t NumRows;

  template <int32_t N>
  consteval CEsmRecordShape(const char* pName, const CEsmSubShape (&rows)[N]) : pName(pName), pRows(rows), NumRows(N) {
    FindEsmShapeFault(rows, true);
  }

  const CEsmSubShape* begin() const { return pRows; }
  const CEsmSubShape* end() const { return pRows + NumRows; }
};

// The table of each record type of esm/core/EsmTypeList.def, as g_EsmShapeWEAP;
// each is defined with its class.
#define ESM_RECORD(code, cls, start) extern const CEsmRecordShape g_EsmShape##code;
#include "esm/core/EsmTypeList.def"

// The table of a record type (matched as the record factory matches it), null for a
// type with no class of its own.
const CEsmRecordShape* FindEsmRecordShape(EsmType type);

// How a record departs from its table.
enum class EsmShapeFaultKind : uint8_t {
  Missing,     // a required subrecord is absent (in the record, or in a repetition of its group)
  Unknown,     // a type the table does not name
  OutOfOrder,  // a type the table names, but not after the one before it
};

struct CEsmShapeFault {
  EsmShapeFaultKind Kind;
  EsmType Type;   // the subrecord missing, unknown or out of order
  EsmType After;  // the type before it in the record (0 at its start); for Missing, the
                  // group's first row when the subrecord lacks in a group
  int32_t Index;  // its position among the record's subrecords as a file holds them; -1 for Missing
};

// Checks the record's subrecords, as a file holds them, against its type's table;
// true when they follow it. A record of a type without a table follows none and is
// true. `faults` is emptied first.
bool CheckEsmRecordShape(const CEsmRecord& record, std::vector<CEsmShapeFault>& faults);
// As above, with the faults in words, one after another ("missing WPDT; unknown XYZW
// after NAME"), "" when there are none.
bool CheckEsmRecordShape(const CEsmRecord& record, std::string& why);
std::string FormatEsmShapeFault(const CEsmShapeFault& fault);
