// Rows of text cells written as a table lined up for a person, or as CSV, JSON or
// JSON lines for programs. Cells hold UTF-8.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

enum class EKitFormat { Table, Csv, Json, JsonLines };

// "table", "csv", "json" or "jsonl"; false for any other name.
bool ParseKitFormat(const std::string& name, EKitFormat& format);

// Where the cells of the rows come from. A table for a person asks for every cell
// twice (once to measure the columns, once to write them), so a cell must read the
// same each time it is asked for.
class CKitRows {
 public:
  virtual ~CKitRows() = default;
  virtual size_t GetNumRows() const = 0;
  // The cell's text. It may be kept in `scratch` and then holds only until the
  // next call with the same scratch.
  virtual std::string_view GetCell(size_t row, size_t column, std::string& scratch) const = 0;
  // What the cell's text stands for, for JSON: a Number cell that reads as a JSON
  // number is written as one, a YesNo cell's "Yes" and "No" as true and false, and
  // anything else as a string; an empty cell of any type but Text is null (the
  // record has no such value).
  enum class ECellType : uint8_t { Text, Number, YesNo, OptionalText };
  virtual ECellType GetCellType(size_t /*row*/, size_t /*column*/) const { return ECellType::Text; }
};

// True when the text is a number as JSON writes one: an optional minus, digits
// without a leading zero, then an optional fraction and exponent; `pWhole`, when
// given, tells whether it has neither.
bool IsJsonNumberText(std::string_view text, bool* pWhole = nullptr);

// The JSON a typed text stands for: "true" or "false" for the "Yes" and "No" of a
// yes/no, the text itself for a number that reads as a JSON number; "" when the
// text is to be written as a string.
std::string_view KitTypedJson(std::string_view text, bool number, bool yesNo);

// Writes the rows under the column names in the format, to the stream as they are
// formed, so that no copy of the whole output is held. A table for a person fits
// `width` characters (0: no limit) by cutting its widest cells; the other formats
// are never cut. False when a write failed.
bool WriteKitRows(FILE* pStream, const std::vector<std::string>& columns, const CKitRows& rows, EKitFormat format,
                  size_t width);

// Rows kept in memory, for outputs whose rows are made one by one.
class CKitTable : public CKitRows {
 public:
  explicit CKitTable(std::vector<std::string> columns) : m_Columns(std::move(columns)) {}

  // A row of as many cells as there are columns (missing cells are empty).
  void AddRow(const std::vector<std::string>& cells);
  void Reserve(size_t rows) {
    m_Ends.reserve(rows * m_Columns.size());
    m_Text.reserve(rows * m_Columns.size() * 16);  // most cells are IDs and short names
  }
  size_t GetNumRows() const override { return m_Columns.empty() ? 0 : m_Ends.size() / m_Columns.size(); }
  std::string_view GetCell(size_t row, size_t column) const;
  std::string_view GetCell(size_t row, size_t column, std::string& /*scratch*/) const override {
    return GetCell(row, column);
  }

  // The whole table in the format, as WriteKitRows writes it.
  std::string Format(EKitFormat format, size_t width) const;

 private:
  std::vector<std::string> m_Columns;
  // Every cell's text one after another, in one block: a table of many rows costs
  // few allocations. m_Ends[i] is where cell i ends.
  std::string m_Text;
  std::vector<size_t> m_Ends;
};

// Writes the bytes to the stream in one call; false when the write failed.
bool WriteKitOutput(FILE* pStream, const std::string& text);
