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

class CKitTable {
 public:
  explicit CKitTable(std::vector<std::string> columns) : m_Columns(std::move(columns)) {}

  // A row of as many cells as there are columns (missing cells are empty).
  void AddRow(const std::vector<std::string>& cells);
  void Reserve(size_t rows) {
    m_Ends.reserve(rows * m_Columns.size());
    m_Text.reserve(rows * m_Columns.size() * 16);  // most cells are IDs and short names
  }
  size_t GetNumRows() const { return m_Columns.empty() ? 0 : m_Ends.size() / m_Columns.size(); }
  std::string_view GetCell(size_t row, size_t column) const;

  // The whole table in the format. A table for a person fits `width` characters
  // (0: no limit) by cutting its widest cells; the other formats are never cut.
  std::string Format(EKitFormat format, size_t width) const;

 private:
  std::string FormatTable(size_t width) const;
  std::string FormatCsv() const;
  std::string FormatJson(bool lines) const;

  std::vector<std::string> m_Columns;
  // Every cell's text one after another, in one block: a table of many rows costs
  // few allocations. m_Ends[i] is where cell i ends.
  std::string m_Text;
  std::vector<size_t> m_Ends;
};

// Writes the bytes to the stream in one call; false when the write failed.
bool WriteKitOutput(FILE* pStream, const std::string& text);
