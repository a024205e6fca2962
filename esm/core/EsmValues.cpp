#include "esm/core/EsmValues.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "esm/core/EsmBytes.h"
#include "esm/core/EsmFields.h"
#include "esm/core/EsmRecord.h"

namespace {
const char* RowName(const CEsmFieldDef& row) {
  if (row.pName != nullptr) return row.pName;
  if (row.FieldID == 0) return nullptr;
  const char* pName = GetEsmFieldName(row.FieldID);
  return pName != nullptr && *pName != '\0' ? pName : nullptr;
}

// The row's path, into `path` (its room kept from one value to the next).
void PathOf(const CEsmFieldDef& row, const char* pName, std::string& path) {
  path.assign(pName);
  if (row.Item < 0) return;
  if (row.pItemNames != nullptr) {
    path += '.';
    path += row.pItemNames[row.Item];
    return;
  }
  path += '[';
  path += std::to_string(row.Item);
  path += ']';
}

int64_t Widened(uint32_t bits, int32_t width, bool isSigned) {
  if (!isSigned) return bits;
  const int shift = 64 - 8 * width;
  return static_cast<int64_t>(static_cast<uint64_t>(bits) << shift) >> shift;
}

std::string Hex(uint32_t value) {
  char text[16];
  const int length = std::snprintf(text, sizeof(text), "0x%x", value);
  return std::string(text, static_cast<size_t>(length));
}

// How many characters of `text` the name `pName` takes, in any case of its letters
// (as strncasecmp compares them); -1 when the text does not start with it. Most paths
// are the names as listed: a character at a time, without measuring the name first.
int64_t NameLength(std::string_view text, const char* pName) {
  size_t i = 0;
  for (; pName[i] != '\0'; ++i) {
    if (i == text.size()) return -1;
    const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(pName[i]);
    if (a != b && !((a ^ b) == 0x20 && static_cast<unsigned char>((a | 0x20) - 'a') < 26)) return -1;
  }
  return static_cast<int64_t>(i);
}

bool IsSameName(std::string_view a, const char* pB) { return NameLength(a, pB) == static_cast<int64_t>(a.size()); }

// The names of the set bits of a Flags word; false when a named bit is only partly set.
std::string FlagsText(const CEsmDataLayout& layout, const CEsmFieldDef& word, uint32_t value) {
  std::string text;
  for (int32_t i = 0; i < layout.NumFields; ++i) {
    const CEsmFieldDef& bit = layout.pFields[i];
    const char* pName = RowName(bit);
    if (bit.Kind != EsmFieldKind::Bit || bit.Offset != word.Offset || pName == nullptr) continue;
    if ((value & bit.Mask) != bit.Mask) continue;
    if (!text.empty()) text += ", ";
    text += pName;
    value &= ~bit.Mask;
  }
  if (value != 0) {
    if (!text.empty()) text += ", ";
    text += Hex(value);
  }
  return text;
}

// The text of a named value that sets back the same bytes; false when the bytes have
// no such text (they are then listed as bytes).
bool ValueText(const CEsmDataLayout& layout, const CEsmFieldDef& row, const uint8_t* p, EsmValueKind& kind,
               std::string& text) {
  switch (row.Kind) {
    case EsmFieldKind::Text: {
      const auto* pText = reinterpret_cast<const char*>(p);
      const size_t length = strnlen(pText, row.Width);
      for (size_t i = length; i < row.Width; ++i) {
        if (pText[i] != '\0') return false;
      }
      kind = EsmValueKind::Text;
      text.assign(pText, length);
      return true;
    }
    case EsmFieldKind::Float: {
      // The shortest text to_chars gives reads back as the same float, for every
      // finite one; a float that is no number has no such text.
      const float value = LoadF32(p);
      if (!std::isfinite(value)) return false;
      char number[32];
      text.assign(number, std::to_chars(number, number + sizeof(number), value).ptr);
      kind = EsmValueKind::Float;
      return true;
    }
    case EsmFieldKind::Flags:
      kind = EsmValueKind::Flags;
      text = FlagsText(layout, row, LoadUWidth(p, row.Width));
      return true;
    default: break;
  }
  const uint32_t bits = LoadUWidth(p, row.Width);
  const int64_t value = Widened(bits, row.Width, row.Kind != EsmFieldKind::UInt);
  kind = EsmValueKind::Number;
  if ((row.Kind == EsmFieldKind::Bool || row.Kind == EsmFieldKind::Flag) && (value == 0 || value == 1)) {
    text = EsmYesNo(value != 0);
    return true;
  }
  if (row.Kind == EsmFieldKind::Enum && value >= INT32_MIN && value <= INT32_MAX) {
    const char* pName = GetEsmEnumName(*row.pEnum, static_cast<int32_t>(value));
    if (pName != nullptr && *pName != '\0' && FindEsmEnumValue(*row.pEnum, pName) == value) {
      kind = EsmValueKind::Name;
      text = pName;
      return true;
    }
  }
  text = std::to_string(value);
  return true;
}

// The text of an array's first `count` elements: decimal numbers separated by single
// spaces, built in one string (a landscape block has thousands).
void NumbersText(const CEsmFieldDef& row, const uint8_t* pBlock, int32_t count, std::string& text) {
  text.resize(static_cast<size_t>(count) * EsmNumbersRoom(row));
  text.resize(static_cast<size_t>(WriteEsmNumbers(row, pBlock, count, ' ', text.data()) - text.data()));
}

// Whether `path` names the array `pName`: whole ("Heights", element -1) or one element
// ("Heights[12]").
bool IsNumbersPath(std::string_view path, const char* pName, int32_t& element) {
  const int64_t length = NameLength(path, pName);
  if (length < 0) return false;
  const std::string_view rest = path.substr(static_cast<size_t>(length));
  element = -1;
  if (rest.empty()) return true;
  if (rest.size() < 3 || rest.front() != '[' || rest.back() != ']') return false;
  uint32_t index = 0;
  const char* pEnd = rest.data() + rest.size() - 1;
  const auto result = std::from_chars(rest.data() + 1, pEnd, index);
  if (result.ec != std::errc() || result.ptr != pEnd || index > INT32_MAX) return false;
  element = static_cast<int32_t>(index);
  return true;
}

// A whole number, decimal or 0x hex, with nothing after it.
bool ParseInteger(std::string_view text, int64_t& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  uint64_t magnitude = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  if (magnitude > (uint64_t{1} << 40)) return false;
  value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// A number the width holds, read as signed or as unsigned.
bool Fits(int64_t value, int32_t width) {
  const int64_t low = -(int64_t{1} << (8 * width - 1));
  const int64_t high = (int64_t{1} << (8 * width)) - 1;
  return value >= low && value <= high;
}

std::string SetBytes(CEsmSubRecord* pData, std::string_view path, std::string_view text) {
  int64_t offset = 0;
  if (!ParseInteger(path.substr(1), offset) || offset < 0 || offset >= pData->GetDataSize()) {
    return "the block has no byte " + std::string(path.substr(1));
  }
  std::string bytes;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    uint32_t byte = 0;
    const auto result = std::from_chars(text.data() + i, text.data() + std::min(text.size(), i + 2), byte, 16);
    if (result.ec != std::errc() || result.ptr != text.data() + std::min(text.size(), i + 2) || i + 2 > text.size()) {
      return "'" + std::string(text) + "' is not pairs of hex digits";
    }
    bytes += static_cast<char>(byte);
    i += 2;
  }
  if (offset + static_cast<int64_t>(bytes.size()) > pData->GetDataSize()) {
    return std::to_string(bytes.size()) + " bytes from byte " + std::to_string(offset) + " run past the block";
  }
  std::memcpy(pData->GetData() + offset, bytes.data(), bytes.size());
  return std::string();
}

// The reports of an array's setters: a number past the width of its place, a list of
// another count.
std::string DoesNotFit(std::string_view number, const CEsmFieldDef& row, std::string_view place) {
  return "'" + std::string(number) + "' does not fit the " + std::to_string(row.Width) +
         (row.Width == 1 ? " byte" : " bytes") + " of " + std::string(place);
}
std::string HoldsOther(const char* pName, int32_t count, size_t given) {
  return std::string(pName) + " holds " + std::to_string(count) + " numbers, not " + std::to_string(given);
}

// Sets element `element` of an array, or every element (-1) from a list of exactly as
// many numbers. The list is checked whole before a byte is stored.
std::string SetNumbers(CEsmSubRecord* pData, const CEsmFieldDef& row, const char* pName, int32_t element,
                       std::string_view text) {
  const int32_t count = CountEsmNumbers(row, pData->GetDataSize());
  if (count == 0) return "the block is too short for " + std::string(pName);
  const int32_t stride = EsmNumbersStride(row);
  uint8_t* pFirst = pData->GetData() + row.Offset;
  if (element >= 0) {
    const std::string path = std::string(pName) + "[" + std::to_string(element) + "]";
    if (element >= count) return path + " is past the " + std::to_string(count) + " numbers of " + pName;
    int64_t value = 0;
    if (!ParseInteger(text, value)) return "'" + std::string(text) + "' is not a whole number";
    if (!Fits(value, row.Width)) return DoesNotFit(text, row, path);
    StoreUWidth(pFirst + element * stride, row.Width, static_cast<uint32_t>(value));
    return std::string();
  }
  // One pass that stores as it reads; a refused list puts back the bytes it touched.
  const size_t span = static_cast<size_t>((count - 1) * stride + row.Width);
  thread_local std::vector<uint8_t> t_Saved;
  t_Saved.assign(pFirst, pFirst + span);
  const auto refuse = [&](std::string why) {
    std::memcpy(pFirst, t_Saved.data(), span);
    return why;
  };
  // Plain decimals of up to nine digits, one space apart (as the JSON reader hands
  // them over), are read in one tight pass; any other token as ParseInteger reads it.
  const int64_t low = -(int64_t{1} << (8 * row.Width - 1));
  const int64_t high = (int64_t{1} << (8 * row.Width)) - 1;
  const char* p = text.data();
  const char* const pEnd = p + text.size();
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  int32_t at = 0;
  while (p < pEnd) {
    if (isSpace(*p)) {
      ++p;
      continue;
    }
    const char* const pToken = p;
    const bool negative = *p == '-';
    p += negative ? 1 : 0;
    const char* const pDigits = p;
    int64_t magnitude = 0;
    while (p < pEnd && static_cast<unsigned char>(*p - '0') < 10) magnitude = magnitude * 10 + (*p++ - '0');
    int64_t value = negative ? -magnitude : magnitude;
    if (p == pDigits || p - pDigits > 9 || (p < pEnd && !isSpace(*p))) {
      while (p < pEnd && !isSpace(*p)) ++p;
      const std::string_view number(pToken, static_cast<size_t>(p - pToken));
      if (!ParseInteger(number, value)) {
        return refuse("'" + std::string(number) + "' in " + pName + " is not a whole number");
      }
    }
    if (value < low || value > high) {
      return refuse(DoesNotFit(std::string_view(pToken, static_cast<size_t>(p - pToken)), row,
                               std::string(pName) + "[" + std::to_string(at) + "]"));
    }
    if (at < count) StoreUWidth(pFirst + at * stride, row.Width, static_cast<uint32_t>(value));
    ++at;
  }
  if (at != count) {
    return refuse(HoldsOther(pName, count, static_cast<size_t>(at)));
  }
  return std::string();
}

// The float a plain decimal names ("-1311.1079": an optional minus, digits, and a
// point with digits), for one of at most fifteen digits: the digits as a whole number
// and the power of ten are then doubles exactly, and their quotient, rounded once, is
// the double nearest the decimal. Rounded again to a float it is the float nearest
// the decimal, as from_chars gives it, unless it lies just halfway between two floats
// (a float's halfway points are doubles, so no other lies between the decimal and its
// double): then, and for any other text, false.
bool ReadShortDecimal(std::string_view text, float& value) {
  static constexpr double s_Tens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = text.data();
  const char* const pEnd = p + text.size();
  const bool negative = p != pEnd && *p == '-';
  p += negative ? 1 : 0;
  // The digits before the point, then those after it; fifteen in all at most.
  const char* const pFirst = p;
  uint64_t digits = 0;
  for (unsigned d; p != pEnd && (d = static_cast<unsigned char>(*p) - '0') < 10; ++p) digits = digits * 10 + d;
  const auto before = p - pFirst;
  ptrdiff_t after = 0;
  if (p != pEnd && *p == '.' && before > 0) {
    const char* const pFraction = ++p;
    for (unsigned d; p != pEnd && (d = static_cast<unsigned char>(*p) - '0') < 10; ++p) digits = digits * 10 + d;
    after = p - pFraction;
    if (after == 0) return false;
  }
  if (p != pEnd || before == 0 || before + after > 15) return false;
  const double quotient = static_cast<double>(digits) / s_Tens[after];
  uint64_t bits;
  std::memcpy(&bits, &quotient, sizeof(bits));
  // The 29 bits a float has not: a one and 28 zeros is halfway.
  if ((bits & 0x1FFFFFFF) == 0x10000000) return false;
  value = static_cast<float>(negative ? -quotient : quotient);
  return true;
}

std::string SetValue(CEsmSubRecord* pData, const CEsmDataLayout& layout, const CEsmFieldDef& row, std::string_view path,
                     std::string_view text) {
  uint8_t* p = pData->GetData() + row.Offset;
  // Only a refusal quotes the text.
  const auto quoted = [&] { return "'" + std::string(text) + "'"; };
  switch (row.Kind) {
    case EsmFieldKind::Text:
      if (text.size() > row.Width || text.find('\0') != std::string_view::npos) {
        return std::string(path) + " holds at most " + std::to_string(row.Width) + " characters";
      }
      std::memset(p, 0, row.Width);
      std::memcpy(p, text.data(), text.size());
      return std::string();
    case EsmFieldKind::Float: {
      float value = 0;
      std::string_view number = text;
      while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
      while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
      if (!ReadShortDecimal(number, value)) {
        const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
        if (number.empty() || result.ec != std::errc() || result.ptr != number.data() + number.size() ||
            value != value || value - value != 0) {
          return quoted() + " is not a number " + std::string(path) + " holds";
        }
      }
      StoreF32(p, value);
      return std::string();
    }
    case EsmFieldKind::Flags: {
      uint32_t value = 0;
      size_t at = 0;
      while (at < text.size()) {
        size_t end = text.find_first_of(", ", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view name = text.substr(at, end - at);
        at = end + 1;
        if (name.empty()) continue;
        bool known = false;
        for (int32_t i = 0; i < layout.NumFields && !known; ++i) {
          const CEsmFieldDef& bit = layout.pFields[i];
          const char* pName = RowName(bit);
          if (bit.Kind != EsmFieldKind::Bit || bit.Offset != row.Offset || pName == nullptr) continue;
          if (IsSameName(name, pName)) {
            value |= bit.Mask;
            known = true;
          }
        }
        int64_t number = 0;
        if (!known && ParseInteger(name, number) && number >= 0 && Fits(number, row.Width)) {
          value |= static_cast<uint32_t>(number);
          known = true;
        }
        if (!known) return std::string(path) + " has no flag '" + std::string(name) + "'";
      }
      if (row.Width < 4 && (value >> (8 * row.Width)) != 0)
        return quoted() + " is past the width of " + std::string(path);
      StoreUWidth(p, row.Width, value);
      return std::string();
    }
    default: break;
  }
  int64_t value = 0;
  bool known = ParseInteger(text, value);
  if (!known && (row.Kind == EsmFieldKind::Bool || row.Kind == EsmFieldKind::Flag)) {
    for (const char* pYes : {"yes", "true"}) known = known || IsSameName(text, pYes);
    if (known) value = 1;
    for (const char* pNo : {"no", "false"}) {
      if (IsSameName(text, pNo)) {
        known = true;
        value = 0;
      }
    }
  }
  if (!known && row.Kind == EsmFieldKind::Enum) {
    const std::string name(text);
    const int32_t found = FindEsmEnumValue(*row.pEnum, name.c_str());
    if (found < 0) return std::string(path) + " has no value named " + quoted();
    value = found;
    known = true;
  }
  if (!known) return quoted() + " is not a whole number";
  if (!Fits(value, row.Width))
    return quoted() + " does not fit the " + std::to_string(row.Width) + " bytes of " + std::string(path);
  StoreUWidth(p, row.Width, static_cast<uint32_t>(value));
  return std::string();
}
}  // namespace

int32_t EsmNumbersRoom(const CEsmFieldDef& row) { return row.Width == 1 ? 5 : row.Width == 2 ? 7 : 12; }

char* WriteEsmNumbers(const CEsmFieldDef& row, const uint8_t* pBlock, int32_t count, char separator, char* pOut) {
  const int32_t stride = EsmNumbersStride(row);
  const bool isSigned = row.Kind != EsmFieldKind::UInt;
  const uint8_t* p = pBlock + row.Offset;
  if (row.Width == 1) {
    // A landscape's tens of thousands of bytes: each from a table of the 256 texts.
    struct CByteTexts {
      char Text[2][256][4];
      uint8_t Length[2][256];
      CByteTexts() {
        for (int32_t byte = 0; byte < 256; ++byte) {
          for (int32_t sign = 0; sign < 2; ++sign) {
            const int32_t value = sign != 0 && byte >= 128 ? byte - 256 : byte;
            char* pEnd = std::to_chars(Text[sign][byte], Text[sign][byte] + 4, value).ptr;
            Length[sign][byte] = static_cast<uint8_t>(pEnd - Text[sign][byte]);
          }
        }
      }
    };
    static const CByteTexts s_Bytes;
    const int sign = isSigned ? 1 : 0;
    for (int32_t i = 0; i < count; ++i, p += stride) {
      if (i > 0) *pOut++ = separator;
      std::memcpy(pOut, s_Bytes.Text[sign][*p], 4);
      pOut += s_Bytes.Length[sign][*p];
    }
    return pOut;
  }
  const int32_t room = EsmNumbersRoom(row);
  for (int32_t i = 0; i < count; ++i, p += stride) {
    if (i > 0) *pOut++ = separator;
    pOut = std::to_chars(pOut, pOut + room, Widened(LoadUWidth(p, row.Width), row.Width, isSigned)).ptr;
  }
  return pOut;
}

namespace {
// Walks the rows of a layout over a block of `size` bytes. A row is an array of
// `count` elements `stride` bytes apart (a field is one); each row that shares no
// byte with a row that took its bytes before it is offered to take(row index,
// count), which says whether it takes them. Then each run of bytes no row took goes
// to gap(offset, width), in block order.
template <class Take, class Gap>
void CoverBlock(const CEsmDataLayout& layout, int32_t size, Take take, Gap gap) {
  // A byte a row has taken (bytes, not bits: a landscape block tests thousands).
  thread_local std::vector<uint8_t> t_Covered;
  std::vector<uint8_t>& covered = t_Covered;
  covered.assign(static_cast<size_t>(size), 0);
  for (int32_t r = 0; r < layout.NumFields; ++r) {
    const CEsmFieldDef& row = layout.pFields[r];
    if (RowName(row) == nullptr || row.Kind == EsmFieldKind::Bit) continue;
    const int32_t count = IsEsmNumbersRow(row) ? CountEsmNumbers(row, size) : (row.Offset + row.Width <= size ? 1 : 0);
    const int32_t stride = EsmNumbersStride(row);
    if (count == 0) continue;
    bool free = true;
    for (int32_t i = 0, at = row.Offset; i < count && free; ++i, at += stride) {
      for (int32_t b = at; b < at + row.Width && free; ++b) free = !covered[static_cast<size_t>(b)];
    }
    if (!free || !take(r, count)) continue;
    for (int32_t i = 0, at = row.Offset; i < count; ++i, at += stride) {
      std::memset(covered.data() + at, 1, static_cast<size_t>(row.Width));
    }
  }
  for (int32_t at = 0; at < size;) {
    const auto* pGap = static_cast<const uint8_t*>(std::memchr(covered.data() + at, 0, static_cast<size_t>(size - at)));
    if (pGap == nullptr) break;
    at = static_cast<int32_t>(pGap - covered.data());
    const auto* pEnd = static_cast<const uint8_t*>(std::memchr(pGap, 1, static_cast<size_t>(size - at)));
    const int32_t end = pEnd != nullptr ? static_cast<int32_t>(pEnd - covered.data()) : size;
    gap(at, end - at);
    at = end;
  }
}

// What CoverBlock gives for a layout and a block size when every row takes its
// bytes: the rows with their paths, and the bytes no row takes. It depends on nothing
// else, so a block of a size seen before is listed without walking its bytes.
struct CBlockPlan {
  struct CRow {
    int32_t Index;
    int32_t Count;
    std::string Path;
  };
  std::vector<CRow> Rows;
  std::vector<std::pair<int32_t, int32_t>> Gaps;  // offset, width
};

const CBlockPlan& PlanOf(const CEsmDataLayout& layout, int32_t size) {
  // Per thread, each layout and size planned once; a file of endless sizes (no real
  // one has more than a few per layout) starts the plans afresh now and then.
  struct CKeyHash {
    size_t operator()(const std::pair<const CEsmDataLayout*, int32_t>& key) const {
      return std::hash<const void*>()(key.first) ^ (static_cast<size_t>(key.second) * 0x9e3779b97f4a7c15ULL);
    }
  };
  thread_local std::unordered_map<std::pair<const CEsmDataLayout*, int32_t>, CBlockPlan, CKeyHash> t_Plans;
  const std::pair<const CEsmDataLayout*, int32_t> key(&layout, size);
  if (const auto found = t_Plans.find(key); found != t_Plans.end()) return found->second;
  constexpr size_t MAX_PLANS = 4096;
  if (t_Plans.size() >= MAX_PLANS) t_Plans.clear();
  CBlockPlan& plan = t_Plans[key];
  CoverBlock(
      layout, size,
      [&](int32_t index, int32_t count) {
        const CEsmFieldDef& row = layout.pFields[index];
        plan.Rows.push_back({index, count, std::string()});
        PathOf(row, RowName(row), plan.Rows.back().Path);
        return true;
      },
      [&](int32_t offset, int32_t width) { plan.Gaps.emplace_back(offset, width); });
  return plan;
}

void BytesValue(const uint8_t* pBlock, int32_t offset, int32_t width, CEsmBlockValue& bytes) {
  bytes.Kind = EsmValueKind::Bytes;
  bytes.pRow = nullptr;
  bytes.Path = "@" + std::to_string(offset);
  bytes.Offset = offset;
  bytes.Width = width;
  bytes.Text.clear();
  AppendEsmHexBytes(bytes.Text, pBlock + offset, static_cast<size_t>(width));
}
}  // namespace

void ListEsmBlockValues(const CEsmSubRecord* pData, const CEsmDataLayout& layout, std::vector<CEsmBlockValue>& values,
                        bool numbersText) {
  const int32_t size = pData != nullptr ? pData->GetDataSize() : 0;
  if (size == 0) {
    values.clear();
    return;
  }
  const uint8_t* pBlock = pData->GetData();
  // The entries of the list are reused, their texts' room with them: an export lists
  // hundreds of thousands of blocks into the same list.
  size_t used = 0;
  const auto next = [&]() -> CEsmBlockValue& {
    if (used == values.size()) values.emplace_back();
    return values[used++];
  };
  // The value of a row, or false (nothing listed) when its bytes have no value of its
  // kind (a number no name of the row's names).
  const auto take = [&](int32_t index, int32_t count, const std::string* pPath) {
    const CEsmFieldDef& row = layout.pFields[index];
    CEsmBlockValue& value = next();
    value.pRow = &row;
    if (IsEsmNumbersRow(row)) {
      value.Kind = EsmValueKind::Numbers;
      if (numbersText) {
        NumbersText(row, pBlock, count, value.Text);
      } else {
        value.Text.clear();
      }
    } else if (!ValueText(layout, row, pBlock + row.Offset, value.Kind, value.Text)) {
      --used;
      return false;
    }
    if (pPath != nullptr) {
      value.Path = *pPath;
    } else {
      PathOf(row, RowName(row), value.Path);
    }
    value.Offset = row.Offset;
    value.Width = (count - 1) * EsmNumbersStride(row) + row.Width;
    return true;
  };
  // As planned while every row has its value; walked again when one has none, as
  // the bytes it leaves may go to a row after it.
  const CBlockPlan& plan = PlanOf(layout, size);
  bool planned = true;
  for (const CBlockPlan::CRow& row : plan.Rows) {
    if (!(planned = take(row.Index, row.Count, &row.Path))) break;
  }
  if (planned) {
    for (const auto& [offset, width] : plan.Gaps) BytesValue(pBlock, offset, width, next());
  } else {
    used = 0;
    CoverBlock(
        layout, size, [&](int32_t index, int32_t count) { return take(index, count, nullptr); },
        [&](int32_t offset, int32_t width) { BytesValue(pBlock, offset, width, next()); });
  }
  values.resize(used);
}

void AppendEsmHexBytes(std::string& text, const uint8_t* pBytes, size_t size) {
  static const char s_Digits[] = "0123456789abcdef";
  for (size_t i = 0; i < size; ++i) {
    if (i > 0) text += ' ';
    text += s_Digits[pBytes[i] >> 4];
    text += s_Digits[pBytes[i] & 15];
  }
}

std::string GetEsmFlagsText(const CEsmDataLayout& layout, const CEsmFieldDef& row, uint32_t bits) {
  return FlagsText(layout, row, bits);
}

bool GetEsmBlockValue(const CEsmSubRecord* pData, const CEsmDataLayout& layout, std::string_view path,
                      std::string& text) {
  std::vector<CEsmBlockValue> values;
  ListEsmBlockValues(pData, layout, values);
  for (const CEsmBlockValue& value : values) {
    if (value.Path.size() == path.size() && strncasecmp(value.Path.data(), path.data(), path.size()) == 0) {
      text = value.Text;
      return true;
    }
  }
  // An element of a listed array.
  for (int32_t i = 0; i < layout.NumFields; ++i) {
    const CEsmFieldDef& row = layout.pFields[i];
    const char* pName = RowName(row);
    int32_t element = -1;
    if (pName == nullptr || !IsEsmNumbersRow(row) || !IsNumbersPath(path, pName, element) || element < 0) continue;
    const bool listed = std::any_of(values.begin(), values.end(), [&](const CEsmBlockValue& value) {
      return value.Kind == EsmValueKind::Numbers && IsSameName(value.Path, pName);
    });
    if (!listed || element >= CountEsmNumbers(row, pData->GetDataSize())) return false;
    const uint8_t* p = pData->GetData() + row.Offset + element * EsmNumbersStride(row);
    text = std::to_string(Widened(LoadUWidth(p, row.Width), row.Width, row.Kind != EsmFieldKind::UInt));
    return true;
  }
  return false;
}

namespace {
// Whether `path` names the row, in any letter case: its name, then ".item" or "[i]"
// for an element of an array.
bool IsRowPath(const CEsmFieldDef& row, const char* pName, std::string_view path) {
  const int64_t length = NameLength(path, pName);
  if (length < 0) return false;
  const std::string_view rest = path.substr(static_cast<size_t>(length));
  if (row.Item < 0) return rest.empty();
  if (row.pItemNames != nullptr)
    return rest.size() > 1 && rest[0] == '.' && IsSameName(rest.substr(1), row.pItemNames[row.Item]);
  int32_t item = -1;
  if (rest.size() < 3 || rest.front() != '[' || rest.back() != ']') return false;
  const auto result = std::from_chars(rest.data() + 1, rest.data() + rest.size() - 1, item);
  return result.ec == std::errc() && result.ptr == rest.data() + rest.size() - 1 && item == row.Item;
}
}  // namespace

namespace {
// The row `path` names, -1 for none; `element` is the element it names of an array
// (-1: the whole array). The rows are searched from the one after the last found
// (`pNextRow`, when given, is left after the row found): values set in the order
// they are listed are each found at once.
int32_t FindRow(const CEsmDataLayout& layout, std::string_view path, int32_t* pNextRow, int32_t& element) {
  const int32_t start = pNextRow != nullptr && *pNextRow > 0 && *pNextRow < layout.NumFields ? *pNextRow : 0;
  for (int32_t n = 0; n < layout.NumFields; ++n) {
    const int32_t i = (start + n) % layout.NumFields;
    const CEsmFieldDef& row = layout.pFields[i];
    const char* pName = RowName(row);
    if (pName == nullptr || row.Kind == EsmFieldKind::Bit) continue;
    element = -1;
    if (IsEsmNumbersRow(row) ? IsNumbersPath(path, pName, element) : IsRowPath(row, pName, path)) {
      if (pNextRow != nullptr) *pNextRow = i + 1;
      return i;
    }
  }
  return -1;
}

// Sets the value of the row found from its text.
std::string SetRow(CEsmSubRecord* pData, const CEsmDataLayout& layout, const CEsmFieldDef& row, int32_t element,
                   std::string_view path, std::string_view text) {
  if (IsEsmNumbersRow(row)) return SetNumbers(pData, row, RowName(row), element, text);
  if (row.Offset + row.Width > pData->GetDataSize()) return "the block is too short for " + std::string(path);
  return SetValue(pData, layout, row, path, text);
}

std::string NoValue(std::string_view path) { return "the block has no value '" + std::string(path) + "'"; }
}  // namespace

std::string SetEsmBlockValue(CEsmSubRecord* pData, const CEsmDataLayout& layout, std::string_view path,
                             std::string_view text, int32_t* pNextRow) {
  const int32_t size = pData != nullptr ? pData->GetDataSize() : 0;
  if (size == 0) return "there is no block";
  if (!path.empty() && path.front() == '@') return SetBytes(pData, path, text);
  int32_t element = -1;
  const int32_t found = FindRow(layout, path, pNextRow, element);
  return found < 0 ? NoValue(path) : SetRow(pData, layout, layout.pFields[found], element, path, text);
}

namespace {
// Whether every number lies within [low, high]: four at a time where the bounds are
// of 32 bits (a landscape's tens of thousands are all checked before any is stored).
bool AllFit(const int32_t* pNumbers, size_t count, int64_t low, int64_t high) {
  if (low <= INT32_MIN && high >= INT32_MAX) return true;
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi32(static_cast<int32_t>(low)), above = _mm_set1_epi32(static_cast<int32_t>(high));
  __m128i outside = _mm_setzero_si128();
  for (; k + 4 <= count; k += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pNumbers + k));
    outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmplt_epi32(v, below), _mm_cmpgt_epi32(v, above)));
  }
  if (_mm_movemask_epi8(outside) != 0) return false;
#endif
  for (; k < count; ++k) {
    if (pNumbers[k] < low || pNumbers[k] > high) return false;
  }
  return true;
}
}  // namespace

std::string SetEsmBlockNumbers(CEsmSubRecord* pData, const CEsmDataLayout& layout, std::string_view path,
                               const int32_t* pNumbers, size_t count, int32_t* pNextRow) {
  // The numbers' text, as it would be given, for any value but a whole array.
  const auto asText = [&] {
    std::string text;
    for (size_t k = 0; k < count; ++k) {
      if (k > 0) text += ' ';
      text += std::to_string(pNumbers[k]);
    }
    return text;
  };
  const int32_t size = pData != nullptr ? pData->GetDataSize() : 0;
  if (size == 0 || (!path.empty() && path.front() == '@')) {
    return SetEsmBlockValue(pData, layout, path, asText(), pNextRow);
  }
  int32_t element = -1;
  const int32_t found = FindRow(layout, path, pNextRow, element);
  if (found < 0) return NoValue(path);
  const CEsmFieldDef& row = layout.pFields[found];
  if (!IsEsmNumbersRow(row) || element >= 0) return SetRow(pData, layout, row, element, path, asText());

  const char* pName = RowName(row);
  const int32_t room = CountEsmNumbers(row, size);
  if (room == 0) return "the block is too short for " + std::string(pName);
  // Checked whole before a byte is stored, with the reports of the text's setter.
  const int64_t low = -(int64_t{1} << (8 * row.Width - 1));
  const int64_t high = (int64_t{1} << (8 * row.Width)) - 1;
  if (!AllFit(pNumbers, count, low, high)) {
    size_t k = 0;
    while (pNumbers[k] >= low && pNumbers[k] <= high) ++k;
    return DoesNotFit(std::to_string(pNumbers[k]), row, std::string(pName) + "[" + std::to_string(k) + "]");
  }
  if (count != static_cast<size_t>(room)) return HoldsOther(pName, room, count);
  const auto stride = static_cast<size_t>(EsmNumbersStride(row));
  uint8_t* const p = pData->GetData() + row.Offset;
  const auto store = [&](auto width) {
    for (size_t k = 0; k < count; ++k) {
      const auto value = static_cast<decltype(width)>(pNumbers[k]);
      std::memcpy(p + k * stride, &value, sizeof(value));
    }
  };
  if (row.Width == 1) {
    store(uint8_t{});
  } else if (row.Width == 2) {
    store(uint16_t{});
  } else {
    for (size_t k = 0; k < count; ++k) StoreUWidth(p + k * stride, row.Width, static_cast<uint32_t>(pNumbers[k]));
  }
  return std::string();
}

namespace {
// The blocks of a record with a layout, each with the path that leads to it: the
// reference it is in ("ref[12]." or "") and its own place ("DATA.", "NPCO[2].").
struct CPlacedBlock {
  std::string Ref;
  std::string Place;
  CEsmSubRecord* pBlock;
  std::string Lead() const { return Ref + Place; }
};

void PlaceBlocks(const std::vector<CEsmSubRecord*>& subs, const std::string& ref, std::vector<CPlacedBlock>& out) {
  for (size_t i = 0; i < subs.size(); ++i) {
    CEsmSubRecord* pSub = subs[i];
    if (const int64_t index = pSub->GetReferenceIndex(); index >= 0) {
      std::vector<CEsmSubRecord*> inner;
      pSub->AppendFileSubRecords(inner);
      PlaceBlocks(inner, ref + "ref[" + std::to_string(index) + "].", out);
      continue;
    }
    if (pSub->GetValueLayout() == nullptr) continue;
    // The place among the blocks of its type, and whether the type repeats.
    int32_t place = 0, count = 0;
    for (size_t j = 0; j < subs.size(); ++j) {
      if (subs[j]->GetType() != pSub->GetType() || subs[j]->GetReferenceIndex() >= 0) continue;
      if (j < i) ++place;
      ++count;
    }
    char type[5] = {};
    EsmTypeToBytes(pSub->GetType(), type);
    std::string name = type;
    if (count > 1) name += "[" + std::to_string(place) + "]";
    out.push_back({ref, name + ".", pSub});
  }
}

std::vector<CPlacedBlock> PlacedBlocks(const CEsmRecord* pRecord) {
  std::vector<CPlacedBlock> blocks;
  std::vector<CEsmSubRecord*> subs(pRecord->GetSubRecords().begin(), pRecord->GetSubRecords().end());
  PlaceBlocks(subs, std::string(), blocks);
  return blocks;
}

bool StartsWithName(std::string_view text, std::string_view lead) {
  return text.size() >= lead.size() && strncasecmp(text.data(), lead.data(), lead.size()) == 0;
}

// The blocks a path may lead to: those of the reference it names ("ref[12]."), the
// first with that number, found without placing the blocks of every other reference
// of a cell; else every block of the record. False for a reference the record lacks.
bool CandidateBlocks(const CEsmRecord* pRecord, std::string_view path, std::vector<CPlacedBlock>& blocks) {
  const size_t close = path.find(']');
  int64_t index = -1;
  if (!StartsWithName(path, "ref[") || close == std::string_view::npos || close + 1 >= path.size() ||
      path[close + 1] != '.' ||
      std::from_chars(path.data() + 4, path.data() + close, index).ptr != path.data() + close) {
    blocks = PlacedBlocks(pRecord);
    return true;
  }
  for (CEsmSubRecord* pSub : pRecord->GetSubRecords()) {
    if (pSub->GetReferenceIndex() != index) continue;
    std::vector<CEsmSubRecord*> inner;
    pSub->AppendFileSubRecords(inner);
    PlaceBlocks(inner, std::string(path.substr(0, close + 2)), blocks);
    return true;
  }
  return false;
}

// The block and the value's path inside it for a record's path; null when none.
CEsmSubRecord* FindBlock(const CEsmRecord* pRecord, std::string_view path, std::string_view& inside) {
  std::vector<CPlacedBlock> blocks;
  if (!CandidateBlocks(pRecord, path, blocks)) return nullptr;
  for (const CPlacedBlock& block : blocks) {
    if (!StartsWithName(path, block.Ref)) continue;
    const std::string_view rest = path.substr(block.Ref.size());
    // The block named by its place; the first of a repeating type named without one.
    std::string_view place = block.Place;
    if (StartsWithName(rest, place)) {
      inside = rest.substr(place.size());
      return block.pBlock;
    }
    if (place.size() > 5 && place.substr(4, 4) == "[0]." && StartsWithName(rest, place.substr(0, 4)) &&
        rest.size() > 4 && rest[4] == '.') {
      inside = rest.substr(5);
      return block.pBlock;
    }
  }
  // The value's path alone (after its reference): the first block that has it.
  for (const CPlacedBlock& block : blocks) {
    if (!StartsWithName(path, block.Ref)) continue;
    const std::string_view rest = path.substr(block.Ref.size());
    if (rest.empty() || rest[0] == '@' || StartsWithName(rest, "ref[")) continue;
    std::string text;
    if (GetEsmBlockValue(block.pBlock, *block.pBlock->GetValueLayout(), rest, text)) {
      inside = rest;
      return block.pBlock;
    }
  }
  return nullptr;
}
}  // namespace

void ListEsmRecordValues(const CEsmRecord* pRecord, std::vector<CEsmRecordValue>& values) {
  values.clear();
  std::vector<CEsmBlockValue> inner;
  for (const CPlacedBlock& block : PlacedBlocks(pRecord)) {
    ListEsmBlockValues(block.pBlock, *block.pBlock->GetValueLayout(), inner);
    for (CEsmBlockValue& value : inner) {
      CEsmRecordValue placed;
      static_cast<CEsmBlockValue&>(placed) = std::move(value);
      placed.Path = block.Lead() + placed.Path;
      placed.pBlock = block.pBlock;
      values.push_back(std::move(placed));
    }
  }
}

bool GetEsmRecordValue(const CEsmRecord* pRecord, std::string_view path, std::string& text) {
  std::string_view inside;
  const CEsmSubRecord* pBlock = FindBlock(pRecord, path, inside);
  return pBlock != nullptr && GetEsmBlockValue(pBlock, *pBlock->GetValueLayout(), inside, text);
}

std::string SetEsmRecordValue(CEsmRecord* pRecord, std::string_view path, std::string_view text) {
  std::string_view inside;
  CEsmSubRecord* pBlock = FindBlock(pRecord, path, inside);
  if (pBlock == nullptr) return "the record has no value '" + std::string(path) + "'";
  return SetEsmBlockValue(pBlock, *pBlock->GetValueLayout(), inside, text);
}
