// The values of a data block by name. A block's layout rows (EsmSubData.h) that have
// a name, their own or their field id's, are its named values; an element of an array
// of rows is "name.item" (its item names) or "name[i]". An array of numbers (a row
// with a Count or a Stride) is one value under its name; "name[i]" is its element i
// for get and set. Every value reads as a text that sets back the same bytes, so a
// block listed and set again from its list is the same block:
//
//   Int, UInt   decimal; a Bool or Flag row "Yes"/"No" for 1/0, else decimal
//   Float       the shortest decimal that reads back as the same float
//   Enum        the value's name, or its number when it has none
//   Flags       the names of its set bits (the Bit rows at its offset) joined by
//               ", ", a bit without a name as hex ("0x100"); "" for none
//   Text        the text up to its first zero
//   Numbers     the elements in decimal, separated by single spaces; an array that
//               fills its block has as many as fit whole, a fixed count all or none
//
// Bytes no named value covers (a gap in the layout, a block longer than it, a float
// that is no number, a text with bytes after its end) are listed as "@OFFSET" values
// of hex pairs, which set back the same way. Texts are in the file's code page.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "esm/core/EsmSubData.h"

enum class EsmValueKind : uint8_t { Number, Float, Name, Flags, Text, Bytes, Numbers };

struct CEsmBlockValue {
  std::string Path;
  EsmValueKind Kind = EsmValueKind::Bytes;
  std::string Text;
  int32_t Offset = 0;                  // where its bytes start in the block
  int32_t Width = 0;                   // to the end of its last byte (an array's may interleave with others')
  const CEsmFieldDef* pRow = nullptr;  // the layout row it is read from; null for bytes
};

class CEsmRecord;

// The named values of the block in the order of its layout, then the bytes no value
// covers, in block order. A missing block has none.
// Without `numbersText`, an array of numbers is listed with an empty text, for a
// caller that writes its numbers itself (WriteEsmNumbers).
void ListEsmBlockValues(const CEsmSubRecord* pData, const CEsmDataLayout& layout, std::vector<CEsmBlockValue>& values,
                        bool numbersText = true);

// The `count` numbers of an array row of a block in decimal, `separator` between
// them, written at pOut, which has room for count * EsmNumbersRoom(row) characters;
// where the writing ended.
int32_t EsmNumbersRoom(const CEsmFieldDef& row);
char* WriteEsmNumbers(const CEsmFieldDef& row, const uint8_t* pBlock, int32_t count, char separator, char* pOut);

// Appends the bytes as hex pairs separated by single spaces ("0a ff"), as bytes no
// value covers are listed.
void AppendEsmHexBytes(std::string& text, const uint8_t* pBytes, size_t size);

// The text of a flag word's value `bits` read by the Flags row `row` of the layout.
std::string GetEsmFlagsText(const CEsmDataLayout& layout, const CEsmFieldDef& row, uint32_t bits);

// The value at `path` as its text; false when the block has no such value.
bool GetEsmBlockValue(const CEsmSubRecord* pData, const CEsmDataLayout& layout, std::string_view path,
                      std::string& text);

// Sets the value at `path` from its text (the forms above; a number may also be given
// for an Enum, and a number for Flags; an array takes exactly as many numbers as it
// has elements, separated by white space). Returns "" when it was taken, else why
// not: no such value, or a text the value cannot hold as given (a number past its
// width, a name it does not know, a text longer than its bytes, another count of
// numbers). The block is unchanged then.
// `pNextRow`, when given, is where the search of the layout's rows starts and is
// left after the row found: a caller that sets many values in their listed order
// passes the same one (starting at 0) to find each at once.
std::string SetEsmBlockValue(CEsmSubRecord* pData, const CEsmDataLayout& layout, std::string_view path,
                             std::string_view text, int32_t* pNextRow = nullptr);
// As SetEsmBlockValue with the text of `count` whole numbers one space apart, given
// as the numbers themselves: an array of numbers takes them without a text made and
// read again (a landscape's tens of thousands); any other value, their text.
std::string SetEsmBlockNumbers(CEsmSubRecord* pData, const CEsmDataLayout& layout, std::string_view path,
                               const int32_t* pNumbers, size_t count, int32_t* pNextRow = nullptr);

// ---- A record's values ----
//
// A value of a record is a value of one of its data blocks, its path led by the
// block: "WPDT.Weight", "NPCO[2].Count" for the third block of a type that repeats,
// and "ref[12].DATA.Position.Z" inside the cell reference numbered 12. Get and set
// also take the value's path alone ("Position.Z", "ref[12].Position.Z"): the first
// block that has it.

struct CEsmRecordValue : CEsmBlockValue {
  CEsmSubRecord* pBlock = nullptr;
};

// Every value of every data block of the record with a layout, in file order.
void ListEsmRecordValues(const CEsmRecord* pRecord, std::vector<CEsmRecordValue>& values);
bool GetEsmRecordValue(const CEsmRecord* pRecord, std::string_view path, std::string& text);
// As SetEsmBlockValue; "" when taken, else why not (also: no block has the path).
std::string SetEsmRecordValue(CEsmRecord* pRecord, std::string_view path, std::string_view text);
