// The JSON text of an import, read with simdjson's On-Demand parser, led by the shape
// the caller expects: it asks for what may come next. The first fault found is kept
// with its line and column.
#pragma once
#include <simdjson.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/LargeBlock.h"

// A string of the JSON text, escapes decoded; it lives until the next record is read.
struct CJsonString {
  std::string_view Raw;
  std::string_view View() const { return Raw; }
};

// A value of the JSON text that is no object or array.
struct CScalar {
  enum class EKind : uint8_t { None, Null, Bool, Integer, Float, String };
  EKind Kind = EKind::None;
  bool Truth = false;
  int64_t Integer = 0;
  double Float = 0;
  CJsonString Text;  // a string's text; a number's token

  bool IsNumber() const { return Kind == EKind::Integer || Kind == EKind::Float; }
};

// Values cut whole out of a JSON text, one after another with the parser's padding
// behind each, for a reader of their own (on another thread), with where the arrays
// in them open. A long array of whole numbers written as the export writes them (no
// spaces, no leading zeros) is lifted out when its piece is opened: its numbers are
// read into Numbers and its text between the brackets is blanked, so that the parser
// passes it at once and no one reads its digits again. The arrays of a few keys read
// element by element are left whole.
struct CJsonPieces {
  // Numbers kept one after another; room is made without setting it first.
  class CNumbers {
   public:
    const int32_t* data() const { return m_pNumbers.get(); }
    size_t size() const { return m_Size; }
    // Room for `count` more behind those kept, to be kept by Keep.
    int32_t* Room(size_t count) {
      if (m_Capacity - m_Size < count) {
        const size_t capacity = std::max(m_Size + count, 2 * m_Capacity);
        auto pWider = std::make_unique_for_overwrite<int32_t[]>(capacity);
        if (m_Size > 0) std::memcpy(pWider.get(), m_pNumbers.get(), m_Size * sizeof(int32_t));
        m_pNumbers = std::move(pWider);
        m_Capacity = capacity;
      }
      return m_pNumbers.get() + m_Size;
    }
    void Keep(size_t count) { m_Size += count; }
    // Lets go of those kept past `size`.
    void Resize(size_t size) { m_Size = std::min(m_Size, size); }
    void clear() { m_Size = 0; }

   private:
    std::unique_ptr<int32_t[]> m_pNumbers;
    size_t m_Size = 0, m_Capacity = 0;
  };

  struct CPiece {
    size_t At = 0, Size = 0;             // its text in Text
    size_t Lines = 0;                    // the line ends before it in the whole text
    size_t Column = 0;                   // and the characters after the last of them
    size_t FirstOpen = 0, NumOpens = 0;  // its arrays in Opens
    size_t FirstLift = 0, NumLifts = 0;  // those lifted, once opened
  };
  struct CLift {
    size_t At = 0;                // its '[' in Text
    size_t First = 0, Count = 0;  // its numbers in Numbers
  };
  // An array is lifted from this many numbers on.
  static constexpr size_t MIN_LIFT = 16;

  std::string Text;
  std::vector<CPiece> Pieces;
  std::vector<size_t> Opens;  // where an array opens, in its piece
  std::vector<CLift> Lifts;
  CNumbers Numbers;

  void Clear() {
    Text.clear();
    Pieces.clear();
    Opens.clear();
    Lifts.clear();
    Numbers.clear();
  }
};

// Reads the text of an array from pStart (behind its '[') as whole numbers of 32 bits
// written as the export writes them (no spaces, no leading zeros, no "-0"), up to its
// ']' (left at pClose); appends them to `numbers` and gives their count, or -1
// (nothing appended) for any other text. The text is padded behind its end. `wide`
// reads with the processor's 64-byte vectors, where HasWideNumberReader says it has
// them; both read the same.
int64_t ReadJsonPlainNumbers(const char* pStart, CJsonPieces::CNumbers& numbers, const char*& pClose, bool wide);
bool HasWideNumberReader();

// The top object and the arrays in it are read here, token by token; each value below
// them (a record, mostly) is handed to the parser as a document of its own. The
// parser's index of a text is four bytes for each of its tokens: over a master's
// whole text that is some 70 MB of fresh pages, which cost more to fault in than the
// parse itself, while one record's index stays in the cache.
//
// A stream is read through a window that moves on between the values of the top
// object and its arrays: a master's text is twice the size of the master, and fresh
// pages for all of it cost more than the parse, while the window's pages stay the
// same. A value larger than the window widens it. Strings handed out live until the
// next value of the top object or its arrays is read.
class CJsonReader {
 public:
  // The whole text in memory; it must stay, with simdjson's padding behind it, while
  // the reader reads.
  explicit CJsonReader(simdjson::padded_string_view text)
      : m_pText(text.data()), m_Size(text.size()), m_Capacity(text.capacity()) {}
  // The text read from the stream as the reader goes; the stream stays the caller's.
  explicit CJsonReader(FILE* pStream) : m_pStream(pStream) {}
  // Reads nothing until Open gives it a piece.
  CJsonReader() = default;
  CJsonReader(const CJsonReader&) = delete;
  CJsonReader& operator=(const CJsonReader&) = delete;

  // The bytes read from the stream at a time, at least: the window, twice that and
  // the padding, fills one huge page (fresh pages cost much more to fault in one by
  // one than to fill).
  static constexpr size_t WINDOW_STEP = (size_t{1} << 20) - simdjson::SIMDJSON_PADDING;

  const std::string& Error() const { return m_Error; }
  // Keeps the first fault, where the reader stands.
  bool Fail(const std::string& message);
  // True when reading the stream failed; the text then ended there.
  bool StreamFailed() const { return m_StreamError != 0; }
  // Why it failed (an errno value), 0 when it did not.
  int StreamError() const { return m_StreamError; }

  // Cuts the value the reader stands at (a value of the top object or an element of
  // an array in it) out whole into `pieces`, to be read by a reader of its own; the
  // parser reads none of it here.
  bool TakeValue(CJsonPieces& pieces);
  // Makes this a reader of piece `index` alone, which it reads as a value of the top
  // object, once its long arrays of numbers are lifted out; faults name their place
  // in the whole text. The pieces stay while it reads.
  void Open(CJsonPieces& pieces, size_t index);

  // True when nothing but white space follows.
  bool AtEnd() {
    SkipSpace();
    return m_At >= m_Size;
  }

  // The members of an object: calls member(key) with the reader at the value.
  template <class Member>
  bool Object(Member member) {
    if (m_Outer == EOuter::Start) return TopObject(member);
    const bool opened = !m_InPiece;
    if (opened && !OpenPiece()) return false;
    simdjson::ondemand::object object;
    simdjson::error_code code = m_ScalarPiece ? simdjson::INCORRECT_TYPE : m_Value.get_object().get(object);
    if (code != simdjson::SUCCESS) return Fail(code, "expected '{'");
    for (auto entry : object) {
      simdjson::ondemand::field field;
      if ((code = std::move(entry).get(field)) != simdjson::SUCCESS) return Fail(code, "expected a string");
      std::string_view key = PlainString(field.key().raw());
      if (key.data() == nullptr && (code = field.unescaped_key().get(key)) != simdjson::SUCCESS) {
        return Fail(code, "expected a string");
      }
      m_Value = field.value();
      if (!member(CJsonString{key})) return false;
    }
    return !opened || ClosePiece();
  }
  // The elements of an array: calls element() with the reader at each.
  template <class Element>
  bool Array(Element element) {
    if (m_Outer == EOuter::Member && !m_InPiece) return OuterArray(element);
    const bool opened = !m_InPiece;
    if (opened && !OpenPiece()) return false;
    simdjson::ondemand::array array;
    simdjson::error_code code = m_ScalarPiece ? simdjson::INCORRECT_TYPE : m_Value.get_array().get(array);
    if (code != simdjson::SUCCESS) return Fail(code, "expected '['");
    for (auto item : array) {
      if ((code = item.get(m_Value)) != simdjson::SUCCESS) return Fail(code, "expected a value");
      if (!element()) return false;
    }
    return !opened || ClosePiece();
  }

  bool String(CJsonString& string) {
    const bool opened = !m_InPiece;
    if (opened && !OpenPiece()) return false;
    const bool read = m_ScalarPiece ? StringOf(m_Document, string) : StringOf(m_Value, string);
    return read && (!opened || ClosePiece());
  }
  // A string, number, true, false or null.
  bool Scalar(CScalar& value);
  // As Scalar, but a number is only checked against the JSON grammar, not converted:
  // its token is its text (Integer or Float by its form, Integer and Float left 0),
  // for a caller that converts the text itself.
  bool ScalarText(CScalar& value);
  // At an array of numbers alone (a landscape's thousands of heights): takes it whole
  // and appends the numbers' tokens to `text`, separated by single spaces; `taken`
  // tells whether it was such an array (else nothing was read, and it is read as any
  // other). A token that is no JSON number is named in `bad` (the reading goes on).
  // An array lifted out when its piece was opened is given as `pLift` instead (its
  // numbers in the pieces' Numbers), nothing appended to `text`.
  bool NumberArray(std::string& text, bool& taken, std::string& bad, const CJsonPieces::CLift*& pLift);
  // What the value the reader stands at is, inside a value of the top object or its
  // arrays (a value it is not read: skipped when the object or array goes on).
  enum class EAt : uint8_t { Scalar, Array, Object };
  EAt At() {
    simdjson::ondemand::json_type type;
    if (!m_InPiece || m_ScalarPiece || m_Value.type().get(type) != simdjson::SUCCESS) return EAt::Scalar;
    if (type == simdjson::ondemand::json_type::array) return EAt::Array;
    return type == simdjson::ondemand::json_type::object ? EAt::Object : EAt::Scalar;
  }

 private:
  enum class EOuter : uint8_t { Start, Member, Element };

  // Steps the parser past the array the reader stands at; `taken` set.
  bool SkipArray(bool& taken);

  // The top object, read here: its values are documents of their own, or arrays read
  // here too.
  template <class Member>
  bool TopObject(Member member) {
    m_Outer = EOuter::Member;
    if (!Expect('{')) return false;
    if (Take('}')) return true;
    do {
      CJsonString key;
      if (!OuterKey(key) || !Expect(':') || !member(key)) return false;
    } while (Take(','));
    return Expect('}');
  }
  // An array that is a member of the top object: each element a document.
  template <class Element>
  bool OuterArray(Element element) {
    if (!Expect('[')) return false;
    if (Take(']')) return true;
    m_Outer = EOuter::Element;
    do {
      if (!element()) return false;
    } while (Take(','));
    m_Outer = EOuter::Member;
    return Expect(']');
  }
  bool OuterKey(CJsonString& key);

  template <class Source>
  bool StringOf(Source& source, CJsonString& string) {
    // A string without escapes is taken where it stands in the text: most of the
    // text is such strings, and copying them would touch as much memory again. Its
    // token runs to the next structural character, so its closing quote is the last
    // character but white space.
    const std::string_view token = TrimSpace(source.raw_json_token());
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"' && !HasBackslash(token)) {
      string.Raw = token.substr(1, token.size() - 2);
      return true;
    }
    const simdjson::error_code code = source.get_string().get(string.Raw);
    return code == simdjson::SUCCESS || Fail(code, "expected a string");
  }
  template <class Source>
  bool ScalarOf(Source& source, CScalar& value);
  template <class Source>
  bool NumberOf(Source& source, CScalar& value);

  // Hands the value that starts here to the parser as a document of its own.
  bool OpenPiece();
  // Steps past the value the parser read.
  bool ClosePiece() {
    m_InPiece = false;
    m_At = m_PieceEnd;
    return true;
  }
  // Where the value that starts at `at` ends, by its brackets and strings alone; the
  // parser checks the rest. The end of the text held when it does not end there.
  // `pOpen`, when given, gets where the arrays in it open.
  size_t ValueEnd(size_t at, std::vector<size_t>* pOpen = nullptr) const;
  // Counts the line ends up to `at` in the window.
  void CountLinesTo(size_t at);
  // Lifts the array that opens at `open` in the piece out of it, when it is one to
  // lift.
  static void Lift(CJsonPieces& pieces, const CJsonPieces::CPiece& piece, size_t open);
  // Reading a stream: drops the text before where the reader stands and reads at
  // least as much again as is held behind it. False when the stream has no more.
  bool More();

  void SkipSpace() {
    do {
      while (m_At < m_Size && IsSpace(m_pText[m_At])) ++m_At;
    } while (m_At >= m_Size && More());
  }
  // Takes the character (after white space) when it comes next.
  bool Take(char c) {
    SkipSpace();
    if (m_At < m_Size && m_pText[m_At] == c) {
      ++m_At;
      return true;
    }
    return false;
  }
  bool Expect(char c) { return Take(c) || Fail(std::string("expected '") + c + "'"); }

  static bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  // The string that starts at p (after its opening quote) when it has no escape;
  // a null view when it has one.
  static std::string_view PlainString(const char* pStart) {
    const char* pEnd = pStart;
    while (*pEnd != '"' && *pEnd != '\\') ++pEnd;
    if (*pEnd == '\\') return std::string_view();
    return std::string_view(pStart, static_cast<size_t>(pEnd - pStart));
  }
  static bool HasBackslash(std::string_view token) {
    // A short token is walked here rather than paying for a call.
    if (token.size() > 32) return std::memchr(token.data(), '\\', token.size()) != nullptr;
    for (const char c : token) {
      if (c == '\\') return true;
    }
    return false;
  }
  static std::string_view TrimSpace(std::string_view token) {
    while (!token.empty() && IsSpace(token.back())) token.remove_suffix(1);
    return token;
  }
  // The parser's report, or `expected` when the value is of another kind.
  bool Fail(simdjson::error_code code, const char* pExpected) {
    return Fail(code == simdjson::INCORRECT_TYPE ? pExpected : simdjson::error_message(code));
  }

  const char* m_pText = nullptr;  // the text held, with simdjson's padding behind it
  size_t m_Size = 0;
  size_t m_Capacity = 0;  // the text and its padding
  size_t m_At = 0;        // where the reader stands outside a document
  // Reading a stream: the window, and where the text dropped before it left the
  // line count.
  FILE* m_pStream = nullptr;
  CHugeBytes m_pWindow;
  size_t m_WindowSize = 0;  // without the padding
  bool m_StreamEnded = false;
  int m_StreamError = 0;
  size_t m_LinesBefore = 0;   // line ends in the dropped text
  size_t m_ColumnBefore = 0;  // characters after the last of them
  // The same up to m_CountedTo in the window, for the pieces cut.
  size_t m_CountedTo = 0;
  size_t m_LinesCounted = 0;
  size_t m_ColumnCounted = 0;
  std::vector<size_t> m_Opens;  // the arrays of the value being cut
  // Reading a piece: the pieces, and the first of its lifted arrays not yet read.
  const CJsonPieces* m_pPieces = nullptr;
  size_t m_NextLift = 0, m_EndLift = 0;
  EOuter m_Outer = EOuter::Start;
  simdjson::ondemand::parser m_Parser;
  simdjson::ondemand::document m_Document;
  simdjson::ondemand::value m_Value;
  bool m_InPiece = false;      // a document is open
  bool m_ScalarPiece = false;  // it is a lone string, number or word
  size_t m_PieceEnd = 0;
  std::string m_Key;  // a key of the top object with escapes, decoded
  std::string m_Error;
};
