#include "app/esmkit/KitTable.h"

#include <nlohmann/json.hpp>

#include "app/esmkit/KitText.h"

namespace {
constexpr size_t COLUMN_GAP = 2;
// A column is never cut below this many characters to fit a narrow terminal.
constexpr size_t MIN_COLUMN = 6;

bool IsNumber(std::string_view text) {
  if (text.empty()) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if ((text[i] < '0' || text[i] > '9') && text[i] != '.') return false;
  }
  return true;
}

// A cell on one line: line breaks and tabs become blanks, so that a text of several
// lines (a book, a description) keeps its row.
std::string_view OneLine(std::string_view cell, std::string& scratch) {
  if (cell.find_first_of("\r\n\t") == std::string_view::npos) return cell;
  scratch.clear();
  for (const char c : cell) {
    if (c == '\r') continue;
    scratch += (c == '\n' || c == '\t') ? ' ' : c;
  }
  return scratch;
}

void AppendCsvCell(std::string& out, std::string_view cell) {
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += cell;
    return;
  }
  out += '"';
  for (const char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}
}  // namespace

void CKitTable::AddRow(const std::vector<std::string>& cells) {
  for (size_t c = 0; c < m_Columns.size(); ++c) {
    if (c < cells.size()) m_Text += cells[c];
    m_Ends.push_back(m_Text.size());
  }
}

std::string_view CKitTable::GetCell(size_t row, size_t column) const {
  const size_t i = row * m_Columns.size() + column;
  if (column >= m_Columns.size() || i >= m_Ends.size()) return {};
  const size_t start = i > 0 ? m_Ends[i - 1] : 0;
  return std::string_view(m_Text).substr(start, m_Ends[i] - start);
}

bool ParseKitFormat(const std::string& name, EKitFormat& format) {
  if (name == "table") format = EKitFormat::Table;
  else if (name == "csv") format = EKitFormat::Csv;
  else if (name == "json") format = EKitFormat::Json;
  else if (name == "jsonl") format = EKitFormat::JsonLines;
  else return false;
  return true;
}

std::string CKitTable::Format(EKitFormat format, size_t width) const {
  switch (format) {
    case EKitFormat::Table: return FormatTable(width);
    case EKitFormat::Csv: return FormatCsv();
    case EKitFormat::Json: return FormatJson(false);
    case EKitFormat::JsonLines: return FormatJson(true);
  }
  return std::string();
}

std::string CKitTable::FormatTable(size_t width) const {
  const size_t count = m_Columns.size();
  std::vector<size_t> widths(count);
  std::vector<bool> numeric(count, true);
  std::string scratch;
  for (size_t c = 0; c < count; ++c) widths[c] = KitDisplayWidth(m_Columns[c]);
  const size_t rows = GetNumRows();
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < count; ++c) {
      const std::string_view cell = GetCell(r, c);
      const size_t cellWidth = KitDisplayWidth(OneLine(cell, scratch));
      if (cellWidth > widths[c]) widths[c] = cellWidth;
      if (!cell.empty() && !IsNumber(cell)) numeric[c] = false;
    }
  }
  // Too wide for the terminal: the widest column gives way, one character at a time,
  // until the table fits or every column is down to its minimum.
  if (width > 0 && count > 0) {
    size_t total = COLUMN_GAP * (count - 1);
    for (const size_t w : widths) total += w;
    while (total > width) {
      size_t widest = 0;
      for (size_t c = 1; c < count; ++c) {
        if (widths[c] > widths[widest]) widest = c;
      }
      if (widths[widest] <= MIN_COLUMN) break;
      const size_t cut = std::min(total - width, widths[widest] - MIN_COLUMN);
      // Cut no further than the next widest column, so that wide columns share the loss.
      size_t next = 0;
      for (size_t c = 0; c < count; ++c) {
        if (c != widest && widths[c] > next) next = widths[c];
      }
      const size_t step = widths[widest] > next ? std::min(cut, widths[widest] - next) : 1;
      widths[widest] -= step;
      total -= step;
    }
  }

  std::string out;
  size_t lineWidth = COLUMN_GAP * (count > 0 ? count - 1 : 0);
  for (const size_t w : widths) lineWidth += w;
  out.reserve((rows + 1) * (lineWidth + 1));
  std::string truncated;
  auto appendRow = [&](auto cellAt, bool header) {
    const size_t lineStart = out.size();
    for (size_t c = 0; c < count; ++c) {
      std::string_view cell = OneLine(cellAt(c), scratch);
      size_t cellWidth = KitDisplayWidth(cell);
      if (cellWidth > widths[c]) {
        truncated = KitTruncate(cell, widths[c]);
        cell = truncated;
        cellWidth = KitDisplayWidth(truncated);
      }
      const size_t pad = widths[c] - cellWidth;
      const bool last = c + 1 == count;
      if (numeric[c] && !header) {
        out.append(pad, ' ');
        out += cell;
      } else {
        out += cell;
        if (!last) out.append(pad, ' ');
      }
      if (!last) out.append(COLUMN_GAP, ' ');
    }
    while (out.size() > lineStart && out.back() == ' ') out.pop_back();
    out += '\n';
  };
  appendRow([&](size_t c) { return std::string_view(m_Columns[c]); }, true);
  for (size_t r = 0; r < rows; ++r) appendRow([&](size_t c) { return GetCell(r, c); }, false);
  return out;
}

std::string CKitTable::FormatCsv() const {
  std::string out;
  out.reserve(m_Text.size() + m_Ends.size() + GetNumRows() * 2 + 64);
  auto appendRow = [&](auto cellAt) {
    for (size_t c = 0; c < m_Columns.size(); ++c) {
      if (c > 0) out += ',';
      AppendCsvCell(out, cellAt(c));
    }
    out += "\r\n";
  };
  appendRow([&](size_t c) { return std::string_view(m_Columns[c]); });
  for (size_t r = 0; r < GetNumRows(); ++r) appendRow([&](size_t c) { return GetCell(r, c); });
  return out;
}

std::string CKitTable::FormatJson(bool lines) const {
  std::string out;
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (size_t r = 0; r < GetNumRows(); ++r) {
    nlohmann::ordered_json object;
    for (size_t c = 0; c < m_Columns.size(); ++c) object[m_Columns[c]] = std::string(GetCell(r, c));
    if (lines) {
      out += object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      out += '\n';
    } else {
      all.push_back(std::move(object));
    }
  }
  if (!lines) {
    out = all.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += '\n';
  }
  return out;
}

bool WriteKitOutput(FILE* pStream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), pStream) == text.size() && std::fflush(pStream) == 0;
}
