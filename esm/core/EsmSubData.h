// Fixed-layout data blocks. A layout is a table of fields (offset, width, kind, field
// id, default); one set of functions reads, writes, formats, parses and compares a
// field of any block by its row, never touching a byte past the block's end. A
// record class states its layout; the mechanics live here once.
#pragma once
#include <cstdint>

#include "esm/core/EsmSubBase.h"

struct CEsmTextBuffer;

enum class EsmFieldKind : uint8_t {
  Int,    // signed integer of 1, 2 or 4 bytes, widened with its sign; "%d"
  UInt,   // unsigned integer, widened with zeros; "%u"
  Float,  // 32-bit float; "%.2f"
  Bit,    // the bits of Mask in an integer; "Yes"/"No"; setting changes those bits only
  Bool,   // non-zero is true; set as 1 or 0; compared as 0 or 1
  Flag,   // as Bool, but compared by the stored values
  Enum,   // a number shown and set as a name of its enumeration
  Text,   // a text of exactly Width bytes (any width), padded with zeros
  Flags,  // an integer of named bits: the Bit rows at its offset name them
};

// Names of an enumerated field: either a table of names by value, or lookup
// functions for tables kept elsewhere.
struct CEsmEnumDef {
  const char* const* pNames;
  int32_t Count;
  const char* pUnknownText;           // the name of a value outside the table
  const char* (*GetName)(int32_t);    // used instead of the table when set
  int32_t (*FindValue)(const char*);  // -1 when the text names nothing
  int32_t MissingValue;               // the value a missing block reads as
  int32_t UnknownValue;               // stored for a text that names nothing; -1 keeps the field
};

const char* GetEsmEnumName(const CEsmEnumDef& names, int32_t value);
int32_t FindEsmEnumValue(const CEsmEnumDef& names, const char* pText);

struct CEsmFieldDef {
  int32_t FieldID;  // 0: part of the layout, not reachable by field id
  uint16_t Offset;
  uint16_t Width;
  EsmFieldKind Kind;
  int32_t Default = 0;                 // value in a new block
  uint32_t Mask = 0;                   // Bit fields
  const CEsmEnumDef* pEnum = nullptr;  // Enum fields
  // The row's name among the block's named values (EsmValues.h); null: its field
  // id's name, and a row with neither is no named value.
  const char* pName = nullptr;
  // An element of an array of rows: its index, named by pItemNames when given (as
  // "skills.alchemy"), else by number ("ranks[3]"); -1 for a row that is no element.
  int16_t Item = -1;
  const char* const* pItemNames = nullptr;
  // An array of numbers, listed as one value (a landscape's 4225 heights would be as
  // many rows otherwise): Int or UInt elements of Width bytes, each Stride bytes after
  // the one before it (0: Width, elements that touch). A row with neither is one
  // field. Count 0 with a Stride: as many elements as the block holds from Offset, in
  // a layout of blocks whose length varies. Arrays of one stride at nearby offsets
  // interleave (a list of points: X, Y, Z, flags, ... each an array of stride 16).
  uint16_t Count = 0;
  uint16_t Stride = 0;
};

constexpr bool IsEsmNumbersRow(const CEsmFieldDef& row) { return row.Count != 0 || row.Stride != 0; }
constexpr int32_t EsmNumbersStride(const CEsmFieldDef& row) { return row.Stride != 0 ? row.Stride : row.Width; }

// The elements an array row has in a block of `size` bytes: all of a fixed count or
// none (the array is one value), as many as fit for Count 0.
constexpr int32_t CountEsmNumbers(const CEsmFieldDef& row, int32_t size) {
  const int32_t stride = EsmNumbersStride(row);
  if (row.Count != 0) return row.Offset + (row.Count - 1) * stride + row.Width <= size ? row.Count : 0;
  return size >= row.Offset + row.Width ? (size - row.Offset - row.Width) / stride + 1 : 0;
}

// Deliberately not constexpr and never defined: a layout is built only while
// compiling, and a broken rule calls this, so the build stops there with a message
// that quotes the rule.
void EsmLayoutBreaksRule(const char* pRule);

// A broken layout rule: the fault of a row and, while a layout is built (`enforce`),
// the stop of the build.
constexpr const char* EsmLayoutRule(const char* pRule, bool enforce) {
  if (enforce) EsmLayoutBreaksRule(pRule);
  return pRule;
}

// The rule a layout row breaks in a block of `size` bytes (the least of a layout of
// variable blocks), null for a sound row. The field functions rely on these and check
// none of them on each access: a width of 1, 2 or 4 (the only loads and stores they
// have; any other width is taken as 4), a Float of 4 bytes, an Enum with its names
// (read without a null check), a Bit with a mask within its bytes, and the row inside
// the block (a row past it would lie in no new block and be silently missing). An
// array holds plain numbers whose elements do not overlap (each element's bytes are
// its own to set), is reached by name only (a field id would read its first element
// as if it were the whole) and, when it fills its block, is in a layout of variable
// blocks (a fixed block has a fixed count).
constexpr const char* FindEsmFieldRowFault(const CEsmFieldDef& row, int32_t size, bool enforce = false,
                                           bool variable = false) {
  if (row.Kind == EsmFieldKind::Text) {
    if (row.Width == 0) return EsmLayoutRule("a Text field is at least 1 byte wide", enforce);
    if (row.Default != 0) return EsmLayoutRule("a Text field starts empty", enforce);
  } else if (row.Width != 1 && row.Width != 2 && row.Width != 4) {
    return EsmLayoutRule("a field is 1, 2 or 4 bytes wide", enforce);
  }
  if (row.Kind == EsmFieldKind::Float && row.Width != 4) return EsmLayoutRule("a Float field is 4 bytes wide", enforce);
  if (row.Kind == EsmFieldKind::Enum && row.pEnum == nullptr) {
    return EsmLayoutRule("an Enum field needs its name table", enforce);
  }
  if (row.Kind == EsmFieldKind::Bit && (row.Mask == 0 || (row.Width < 4 && (row.Mask >> (8 * row.Width)) != 0))) {
    return EsmLayoutRule("a Bit field needs a mask within its bytes", enforce);
  }
  if (IsEsmNumbersRow(row)) {
    if (row.Kind != EsmFieldKind::Int && row.Kind != EsmFieldKind::UInt) {
      return EsmLayoutRule("an array holds Int or UInt numbers", enforce);
    }
    if (row.Stride != 0 && row.Stride < row.Width) return EsmLayoutRule("an array's elements do not overlap", enforce);
    if (row.FieldID != 0 || row.Item >= 0) return EsmLayoutRule("an array is reached by its name alone", enforce);
    if (row.Count == 0 && !variable)
      return EsmLayoutRule("an array that fills its block needs variable blocks", enforce);
    if (row.Count != 0 && CountEsmNumbers(row, size) == 0)
      return EsmLayoutRule("an array ends past its block", enforce);
  } else if (row.Offset + row.Width > size) {
    return EsmLayoutRule("a field ends past its block", enforce);
  }
  // The element test comes first: an array declared elsewhere has no address while
  // compiling under the sanitizers.
  if (row.Item < 0 && row.pItemNames != nullptr) return EsmLayoutRule("item names go with an element", enforce);
  return nullptr;
}

// The rule the rows break together, null when none: a Flags row and the Bit rows
// that name its bits share an offset and a width, and no two Flags rows share one.
template <int32_t N>
constexpr const char* FindEsmLayoutFault(const CEsmFieldDef (&rows)[N], bool enforce = false) {
  for (const CEsmFieldDef& row : rows) {
    if (row.Kind != EsmFieldKind::Flags && row.Kind != EsmFieldKind::Bit) continue;
    int32_t words = 0;
    for (const CEsmFieldDef& other : rows) {
      if (other.Kind != EsmFieldKind::Flags || other.Offset != row.Offset) continue;
      if (other.Width != row.Width) return EsmLayoutRule("a Bit row has the width of its Flags row", enforce);
      ++words;
    }
    if (row.Kind == EsmFieldKind::Flags && words > 1) return EsmLayoutRule("one Flags row for a word", enforce);
  }
  return nullptr;
}

template <int32_t N>
constexpr bool EsmLayoutIsValid(int32_t size, const CEsmFieldDef (&fields)[N]) {
  for (const CEsmFieldDef& row : fields) {
    if (FindEsmFieldRowFault(row, size) != nullptr) return false;
  }
  return true;
}

// The size of a layout of blocks whose length varies (a list that fills its block):
// the bytes of its fixed rows, the least a block has and a new block's size. Its
// Count-0 arrays take as many elements as a block holds.
struct CEsmVariableSize {
  int32_t Least = 0;
};

struct CEsmDataLayout {
  int32_t Size;  // a block's bytes; for variable blocks, the least (CEsmVariableSize)
  const CEsmFieldDef* pFields;
  int32_t NumFields;
  bool Variable = false;

  // Checks every row (FindEsmFieldRowFault) while compiling.
  template <int32_t N>
  consteval CEsmDataLayout(int32_t size, const CEsmFieldDef (&fields)[N]) : Size(size), pFields(fields), NumFields(N) {
    for (const CEsmFieldDef& row : fields) FindEsmFieldRowFault(row, size, true);
    FindEsmLayoutFault(fields, true);
  }
  template <int32_t N>
  consteval CEsmDataLayout(CEsmVariableSize size, const CEsmFieldDef (&fields)[N])
      : Size(size.Least), pFields(fields), NumFields(N), Variable(true) {
    for (const CEsmFieldDef& row : fields) FindEsmFieldRowFault(row, size.Least, true, true);
    FindEsmLayoutFault(fields, true);
  }
  consteval explicit CEsmDataLayout(int32_t size) : Size(size), pFields(nullptr), NumFields(0) {}

  // The row of a field id, null when the layout has none.
  const CEsmFieldDef* Find(int32_t fieldID) const;
  // Fills a block of Size bytes with the defaults.
  void FillDefaults(uint8_t* pBlock) const;
};

// A data subrecord: the raw block of bytes the file gives, whose new form is the
// layout's size filled with its defaults.
class CEsmSubData : public CEsmSubRecord {
 public:
  void CreateNew() override;
  EsmSubKind GetSubKind() const override { return EsmSubKind::Data; }
  virtual const CEsmDataLayout& GetLayout() const = 0;
  const CEsmDataLayout* GetValueLayout() const override { return &GetLayout(); }
};

// The data subrecord class of one layout (which the class knows, so that the many
// data subrecords of a file carry no pointer to it).
template <const CEsmDataLayout& Layout>
class TEsmSubData : public CEsmSubData {
 public:
  const CEsmDataLayout& GetLayout() const override { return Layout; }
};

// ---- Field access on a block; a null subrecord is a missing block ----

// True when the field lies wholly inside the subrecord's block.
bool HasEsmField(const CEsmSubRecord* pData, const CEsmFieldDef& field);
// The integer value (sign or zero widened, a Bit field as 0 or 1); a missing block
// or a field past its end reads as 0, an Enum field as its missing value.
int32_t GetEsmFieldInt(const CEsmSubRecord* pData, const CEsmFieldDef& field);
float GetEsmFieldFloat(const CEsmSubRecord* pData, const CEsmFieldDef& field);
// Stores the low bits of the value (a Bit field sets or clears its mask); nothing
// happens without the block or past its end.
void SetEsmFieldInt(CEsmSubRecord* pData, const CEsmFieldDef& field, int32_t value);
void SetEsmFieldFloat(CEsmSubRecord* pData, const CEsmFieldDef& field, float value);

// The field's text, formatted into `buffer` where it needs formatting.
const char* GetEsmFieldText(const CEsmSubRecord* pData, const CEsmFieldDef& field, CEsmTextBuffer& buffer);
// Sets the field from text by the field text conventions.
void SetEsmFieldText(CEsmSubRecord* pData, const CEsmFieldDef& field, const char* pText);
// Orders two blocks by the field (this minus other).
int32_t CompareEsmField(const CEsmSubRecord* pData, const CEsmSubRecord* pOther, const CEsmFieldDef& field);

// ---- ID fields: a record ID of up to 32 characters in a block ----

constexpr int32_t ESM_ID_FIELD_SIZE = 32;

// The ID held at `offset`: up to its first zero, 32 characters or the block's end,
// whichever comes first, terminated in `buffer`; "" without a block.
const char* GetEsmFieldID(const CEsmSubRecord* pData, int32_t offset, char (&buffer)[ESM_ID_FIELD_SIZE + 1]);
// Zero-fills the field and copies at most 32 characters of the ID into it, never
// past the block's end.
void SetEsmFieldID(CEsmSubRecord* pData, int32_t offset, const char* pID);
// True when the ID at `offset` equals `pID` ignoring letter case; false without a block.
bool IsEsmFieldID(const CEsmSubRecord* pData, int32_t offset, const char* pID);
