// Rows of text cells written as a table lined up for a person, or as CSV, JSON or
// JSON lines for programs. Cells hold UTF-8.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

enum class EKitFormat { Table, Csv, Json, JsonLines };

// "table", "csv", "json" or "jsonl"; false for any other name.
bool ParseKitFormat(const std::string& name, EKitFormat& format);

class CKitTable {
 public:
  explicit CKitTable(std::vector<std::string> columns) : m_Columns(std::move(columns)) {}

  // A row of as many cells as there are columns; its cells are moved from.
  void AddRow(std::vector<std::string>& cells) { m_Rows.push_back(std::move(cells)); }
  size_t GetNumRows() const { return m_Rows.size(); }
  std::vector<std::vector<std::string>>& GetRows() { return m_Rows; }

  // The whole table in the format. A table for a person fits `width` characters
  // (0: no limit) by cutting its widest cells; the other formats are never cut.
  std::string Format(EKitFormat format, size_t width) const;

 private:
  std::string FormatTable(size_t width) const;
  std::string FormatCsv() const;
  std::string FormatJson(bool lines) const;

  std::vector<std::string> m_Columns;
  std::vector<std::vector<std::string>> m_Rows;
};

// Writes the bytes to the stream in one call; false when the write failed.
bool WriteKitOutput(FILE* pStream, const std::string& text);
