#include "app/esmkit/KitTable.h"

#include <nlohmann/json.hpp>

#include "app/esmkit/KitText.h"

namespace {
constexpr size_t COLUMN_GAP = 2;
// A column is never cut below this many characters to fit a narrow terminal.
constexpr size_t MIN_COLUMN = 6;

bool IsNumber(const std::string& text) {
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
const std::string& OneLine(const std::string& cell, std::string& scratch) {
  if (cell.find_first_of("\r\n\t") == std::string::npos) return cell;
  scratch.clear();
  for (const char c : cell) {
    if (c == '\r') continue;
    scratch += (c == '\n' || c == '\t') ? ' ' : c;
  }
  return scratch;
}

void AppendCsvCell(std::string& out, const std::string& cell) {
  if (cell.find_first_of(",\"\r\n") == std::string::npos) {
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
  for (const auto& row : m_Rows) {
    for (size_t c = 0; c < count; ++c) {
      const size_t cellWidth = KitDisplayWidth(OneLine(row[c], scratch));
      if (cellWidth > widths[c]) widths[c] = cellWidth;
      if (!row[c].empty() && !IsNumber(row[c])) numeric[c] = false;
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
  auto appendRow = [&](const std::vector<std::string>& cells, bool header) {
    std::string line;
    for (size_t c = 0; c < count; ++c) {
      const std::string cell = KitTruncate(OneLine(cells[c], scratch), widths[c]);
      const size_t pad = widths[c] - KitDisplayWidth(cell);
      const bool last = c + 1 == count;
      if (numeric[c] && !header) {
        line.append(pad, ' ');
        line += cell;
      } else {
        line += cell;
        if (!last) line.append(pad, ' ');
      }
      if (!last) line.append(COLUMN_GAP, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  };
  appendRow(m_Columns, true);
  for (const auto& row : m_Rows) appendRow(row, false);
  return out;
}

std::string CKitTable::FormatCsv() const {
  std::string out;
  auto appendRow = [&](const std::vector<std::string>& cells) {
    for (size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) out += ',';
      AppendCsvCell(out, cells[c]);
    }
    out += "\r\n";
  };
  appendRow(m_Columns);
  for (const auto& row : m_Rows) appendRow(row);
  return out;
}

std::string CKitTable::FormatJson(bool lines) const {
  std::string out;
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const auto& row : m_Rows) {
    nlohmann::ordered_json object;
    for (size_t c = 0; c < m_Columns.size(); ++c) object[m_Columns[c]] = row[c];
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
