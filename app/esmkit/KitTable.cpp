#include "app/esmkit/KitTable.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "app/esmkit/KitBuffer.h"
#include "app/esmkit/KitText.h"

namespace {
constexpr size_t COLUMN_GAP = 2;
// A column is never cut below this many characters to fit a narrow terminal.
constexpr size_t MIN_COLUMN = 6;
// Bytes gathered before they are handed to the stream: large enough that writes are
// few, small enough to stay in the cache.
constexpr size_t OUTPUT_BLOCK = 256 * 1024;

bool IsNumber(std::string_view text) {
  if (text.empty()) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if ((text[i] < '0' || text[i] > '9') && text[i] != '.') return false;
  }
  return true;
}

// What a cell takes on one line: the characters shown (a UTF-8 sequence is one, a
// carriage return none) and whether it holds line breaks or tabs to be blanked.
struct CCellLine {
  size_t Width = 0;
  bool Breaks = false;
};

// Per byte: bit 0 when it starts a shown character (not a UTF-8 continuation byte,
// not a carriage return, which is dropped), bit 1 when it breaks the line (a carriage
// return, a line feed or a tab; the last two are shown as blanks).
constexpr std::array<uint8_t, 256> CELL_BYTES = [] {
  std::array<uint8_t, 256> bytes{};
  for (size_t c = 0; c < 256; ++c) bytes[c] = (c & 0xC0) == 0x80 ? 0 : 1;
  bytes['\r'] = 2;
  bytes['\n'] = bytes['\t'] = 3;
  return bytes;
}();

CCellLine MeasureCell(std::string_view cell) {
  size_t width = 0;
  unsigned breaks = 0;
  for (const char c : cell) {
    const unsigned kind = CELL_BYTES[static_cast<unsigned char>(c)];
    width += kind & 1;
    breaks |= kind;
  }
  CCellLine line;
  line.Width = width;
  line.Breaks = (breaks & 2) != 0;
  return line;
}

// A cell on one line: line breaks and tabs become blanks, so that a text of several
// lines (a book, a description) keeps its row.
std::string_view OneLine(std::string_view cell, std::string& scratch) {
  scratch.clear();
  for (const char c : cell) {
    if (c == '\r') continue;
    scratch += (c == '\n' || c == '\t') ? ' ' : c;
  }
  return scratch;
}

void WriteTable(const std::vector<std::string>& columns, const CKitRows& rows, size_t width, CKitBuffer& output) {
  const size_t count = columns.size();
  const size_t numRows = rows.GetNumRows();
  std::vector<size_t> widths(count);
  std::vector<bool> numeric(count, true);
  std::string cellScratch;
  for (size_t c = 0; c < count; ++c) widths[c] = KitDisplayWidth(columns[c]);
  // The columns are measured first, without keeping any cell.
  for (size_t r = 0; r < numRows; ++r) {
    for (size_t c = 0; c < count; ++c) {
      const std::string_view cell = rows.GetCell(r, c, cellScratch);
      const size_t cellWidth = MeasureCell(cell).Width;
      if (cellWidth > widths[c]) widths[c] = cellWidth;
      if (numeric[c] && !cell.empty() && !IsNumber(cell)) numeric[c] = false;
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

  CKitBuffer& out = output;
  std::string lineScratch;
  std::string truncated;
  auto writeLine = [&](auto cellAt, bool header) {
    const size_t lineStart = out.Size();
    for (size_t c = 0; c < count; ++c) {
      std::string_view cell = cellAt(c);
      const CCellLine line = MeasureCell(cell);
      size_t cellWidth = line.Width;
      if (line.Breaks) cell = OneLine(cell, lineScratch);
      if (cellWidth > widths[c]) {
        truncated = KitTruncate(cell, widths[c]);
        cell = truncated;
        cellWidth = KitDisplayWidth(truncated);
      }
      const size_t pad = widths[c] - cellWidth;
      const bool last = c + 1 == count;
      if (numeric[c] && !header) {
        out.Append(pad, ' ');
        out += cell;
      } else {
        out += cell;
        if (!last) out.Append(pad, ' ');
      }
      if (!last) out.Append(COLUMN_GAP, ' ');
    }
    const std::string_view line = out.View();
    size_t end = line.size();
    while (end > lineStart && line[end - 1] == ' ') --end;
    out.Shrink(end);
    out += '\n';
    output.EndPart();
  };
  writeLine([&](size_t c) { return std::string_view(columns[c]); }, true);
  for (size_t r = 0; r < numRows && !output.Failed(); ++r) {
    writeLine([&](size_t c) { return rows.GetCell(r, c, cellScratch); }, false);
  }
}

void AppendCsvCell(CKitBuffer& out, std::string_view cell) {
  bool quoted = false;
  for (const char c : cell) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') {
      quoted = true;
      break;
    }
  }
  if (!quoted) {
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

void WriteCsv(const std::vector<std::string>& columns, const CKitRows& rows, CKitBuffer& output) {
  CKitBuffer& out = output;
  std::string scratch;
  auto writeLine = [&](auto cellAt) {
    for (size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) out += ',';
      AppendCsvCell(out, cellAt(c));
    }
    out += "\r\n";
    output.EndPart();
  };
  writeLine([&](size_t c) { return std::string_view(columns[c]); });
  for (size_t r = 0; r < rows.GetNumRows() && !output.Failed(); ++r) {
    writeLine([&](size_t c) { return rows.GetCell(r, c, scratch); });
  }
}

// A JSON string. A text of ASCII alone is escaped here; any other goes through the
// JSON library, which also mends a byte that is not UTF-8.
template <class TOut>
void AppendJsonString(TOut& out, std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
  }
  static const char s_Digits[] = "0123456789abcdef";
  out += '"';
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\') continue;
    out += text.substr(start, i - start);
    start = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += s_Digits[(c >> 4) & 0x0F];
        out += s_Digits[c & 0x0F];
    }
  }
  out += text.substr(start);
  out += '"';
}

// Objects of one member per column name, in the order the names first come; a name
// given twice takes the value of its last column.
void WriteJson(const std::vector<std::string>& columns, const CKitRows& rows, bool lines, CKitBuffer& output) {
  std::vector<size_t> keys;
  for (size_t c = 0; c < columns.size(); ++c) {
    bool repeated = false;
    for (size_t& key : keys) {
      if (columns[key] == columns[c]) {
        key = c;
        repeated = true;
      }
    }
    if (!repeated) keys.push_back(c);
  }
  std::vector<std::string> names;
  for (const size_t key : keys) {
    names.emplace_back();
    AppendJsonString(names.back(), columns[key]);
    names.back() += lines ? ":" : ": ";
  }

  CKitBuffer& out = output;
  std::string scratch;
  const size_t numRows = rows.GetNumRows();
  if (!lines) out += numRows == 0 ? "[]" : "[\n";
  for (size_t r = 0; r < numRows && !output.Failed(); ++r) {
    if (!lines) out += ' ';
    out += '{';
    for (size_t k = 0; k < keys.size(); ++k) {
      if (k > 0) out += ',';
      if (!lines) out += "\n  ";
      out += names[k];
      const std::string_view cell = rows.GetCell(r, keys[k], scratch);
      const CKitRows::ECellType type = rows.GetCellType(r, keys[k]);
      const std::string_view typed =
          KitTypedJson(cell, type == CKitRows::ECellType::Number, type == CKitRows::ECellType::YesNo);
      if (type != CKitRows::ECellType::Text && cell.empty()) {
        out += "null";
      } else if (!typed.empty()) {
        out += typed;
      } else {
        AppendJsonString(out, cell);
      }
    }
    if (!lines && !keys.empty()) out += "\n ";
    out += '}';
    if (!lines && r + 1 < numRows) out += ',';
    out += '\n';
    output.EndPart();
  }
  if (!lines) out += numRows == 0 ? "\n" : "]\n";
}

void WriteRows(const std::vector<std::string>& columns, const CKitRows& rows, EKitFormat format, size_t width,
               CKitBuffer& output) {
  switch (format) {
    case EKitFormat::Table: WriteTable(columns, rows, width, output); break;
    case EKitFormat::Csv: WriteCsv(columns, rows, output); break;
    case EKitFormat::Json: WriteJson(columns, rows, false, output); break;
    case EKitFormat::JsonLines: WriteJson(columns, rows, true, output); break;
  }
}
}  // namespace

bool IsJsonNumberText(std::string_view text, bool* pWhole) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  const size_t first = i;
  if (!digits() || (text[first] == '0' && i - first > 1)) return false;
  const size_t integerEnd = i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  if (pWhole != nullptr) *pWhole = i == integerEnd;
  return i == text.size();
}

std::string_view KitTypedJson(std::string_view text, bool number, bool yesNo) {
  if (yesNo && (text == "Yes" || text == "No")) return text == "Yes" ? "true" : "false";
  if (number && IsJsonNumberText(text)) return text;
  return {};
}

bool ParseKitFormat(const std::string& name, EKitFormat& format) {
  if (name == "table") format = EKitFormat::Table;
  else if (name == "csv") format = EKitFormat::Csv;
  else if (name == "json") format = EKitFormat::Json;
  else if (name == "jsonl") format = EKitFormat::JsonLines;
  else return false;
  return true;
}

bool WriteKitRows(FILE* pStream, const std::vector<std::string>& columns, const CKitRows& rows, EKitFormat format,
                  size_t width) {
  CKitBuffer output(pStream, OUTPUT_BLOCK);
  WriteRows(columns, rows, format, width, output);
  return output.Finish();
}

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

std::string CKitTable::Format(EKitFormat format, size_t width) const {
  CKitBuffer output(nullptr);
  WriteRows(m_Columns, *this, format, width, output);
  return output.Text();
}

bool WriteKitOutput(FILE* pStream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), pStream) == text.size() && std::fflush(pStream) == 0;
}
