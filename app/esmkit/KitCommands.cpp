/*
 * Carries out the commands that read files and report on them. Where a command takes record types
 * or fields, these are checked before any file is loaded; then the records are walked into a
 * table, a set of rows or one text, which is written at the end. Text from the user is brought to
 * the files' code page before it is matched, and record text to UTF-8 before it is shown. The
 * loaded sources own the records while rows and diff entries hold bare pointers, so the sources
 * must outlive them. A file not read whole makes the exit status a failure even when its report is
 * written.
 */
#include "app/esmkit/KitCommands.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "app/ObjectList.h"
#include "app/esmkit/KitBuffer.h"
#include "app/esmkit/KitJsonWriter.h"
#include "app/esmkit/KitRecord.h"
#include "app/esmkit/KitShowLand.h"
#include "app/esmkit/KitShowScript.h"
#include "esm/core/EsmBytes.h"
#include "esm/core/EsmOverrides.h"
#include "esm/core/EsmTES3.h"
#include "esm/core/EsmValues.h"
#include "support/ErrorHandler.h"

namespace {
using CKitSources = std::vector<std::unique_ptr<CKitSource>>;

// Stops at the first bad name. Without names the list stays empty, which HasType takes as every
// type.
bool ParseTypes(CKitContext& context, const std::vector<std::string>& names, std::vector<EsmType>& types) {
  for (const std::string& name : names) {
    EsmType type;
    if (!ParseKitType(name, type)) {
      std::fprintf(context.pErr, "esmkit: '%s' is not a record type (four characters, as WEAP or NPC_)\n",
                   name.c_str());
      return false;
    }
    types.push_back(type);
  }
  return true;
}

// The record's type is folded but the list is compared as it stands, so the list must hold folded
// types.
bool HasType(const std::vector<EsmType>& types, EsmType type) {
  if (types.empty()) return true;
  return std::find(types.begin(), types.end(), FoldEsmType(type)) != types.end();
}

// Field names as the user gave them, with a leading '-' for descending order where
// `signs` is set.
bool ParseFields(CKitContext& context, const std::vector<std::string>& names, bool signs,
                 std::vector<std::pair<int32_t, bool>>& fields) {
  // Taken by value because the sign is cut off before the lookup.
  for (std::string name : names) {
    bool descending = false;
    // With signs set, -name sorts descending while +name and name both sort ascending. Without it,
    // the sign stays part of the name that is looked up.
    if (signs && !name.empty() && (name[0] == '-' || name[0] == '+')) {
      descending = name[0] == '-';
      name.erase(0, 1);
    }
    int32_t id = 0;
    if (!FindEsmFieldID(name.c_str(), id)) {
      std::fprintf(context.pErr, "esmkit: unknown field '%s' (see 'esmkit fields')\n", name.c_str());
      return false;
    }
    fields.emplace_back(id, descending);
  }
  SystemErrorHandler.ClearErrors();
  return true;
}

// A failed write outranks an incomplete read. The reason comes from errno, so nothing that may
// change errno belongs between the write and this call.
int Finished(CKitContext& context, bool written, bool allRead) {
  if (!written) {
    std::fprintf(context.pErr, "esmkit: cannot write the output: %s\n", std::strerror(errno));
    return KIT_EXIT_FAILURE;
  }
  return allRead ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}

int Finish(CKitContext& context, const std::string& text, bool allRead) {
  return Finished(context, WriteKitOutput(context.pOut, text), allRead);
}

// The file column leads every row when several files are read.
std::vector<std::string> RowStart(bool withFile, const CKitSource& source, const CKitEncoding& encoding,
                                  CEsmRecord* pRecord) {
  // The order of these cells must match the headings of ColumnStart; callers append their own
  // cells after them.
  std::vector<std::string> row;
  if (withFile) row.push_back(source.Path);
  row.push_back(KitTypeText(pRecord->GetType()));
  row.push_back(encoding.ToUtf8(KitRecordID(pRecord)));
  return row;
}

// CListRows counts its columns in this same order, so a column added here has to be added there
// and in RowStart as well.
std::vector<std::string> ColumnStart(bool withFile) {
  std::vector<std::string> columns;
  if (withFile) columns.emplace_back("file");
  columns.emplace_back("type");
  columns.emplace_back("id");
  return columns;
}

// ---- info ----

struct CHeaderBlock {
  float Version = 0;
  int32_t FileType = 0;
  std::string Author;
  std::string Description;
  int32_t RecordCount = 0;
};

// The header's version, file type, author, description and count of the records
// after it.
CHeaderBlock ReadHeaderBlock(CEsmTES3* pHeader) {
  CHeaderBlock header;
  // Without a header block the defaults stand: zeros and empty texts.
  if (pHeader == nullptr || pHeader->GetHeader() == nullptr) return header;
  header.Version = pHeader->GetVersion();
  header.FileType = pHeader->GetFileType();
  header.Author = pHeader->GetAuthor();
  header.Description = pHeader->GetDescription();
  header.RecordCount = pHeader->GetRecordCount();
  return header;
}

const char* FileTypeName(int32_t type) {
  switch (type) {
    case 0: return "plugin";
    case 1: return "master";
    case 32: return "saved game";
    default: return "unknown";
  }
}

// A file that could not be opened gets its path and a warning only. One that was read in part is
// described as far as it was read, with the warning last.
void DescribeFile(CKitContext& context, const CKitSource& source, std::string& out) {
  const CKitEncoding& encoding = context.Encoding;
  const CEsmFile& file = source.File;
  out += source.Path + "\n";
  if (!source.Failure.Opened) {
    out += "  warning: " + DescribeKitFailure(source) + "\n";
    return;
  }
  out += "  file size    " + std::to_string(file.GetFileSize()) + " bytes\n";
  // Null for an empty file as well as for one whose first record is of another class; both are
  // described without header lines.
  auto* pHeader = file.GetNumRecords() > 0 ? dynamic_cast<CEsmTES3*>(file.GetRecord(0)) : nullptr;
  if (pHeader != nullptr) {
    const CHeaderBlock header = ReadHeaderBlock(pHeader);
    out += fmt::format("  version      {:.2f}\n", header.Version);
    out +=
        "  file type    " + std::string(FileTypeName(header.FileType)) + " (" + std::to_string(header.FileType) + ")\n";
    out += "  author       " + encoding.ToUtf8(header.Author) + "\n";
    // A description of several lines keeps its lines under the label.
    std::string description = encoding.ToUtf8(header.Description);
    // The step carries the search past the newline just inserted; finding that one again would
    // never end.
    for (size_t at = 0; (at = description.find('\n', at)) != std::string::npos; at += 15) {
      description.replace(at, 1, "\n               ");
    }
    // Carriage returns go after the lines are split, so a CR LF pair gives one break.
    description.erase(std::remove(description.begin(), description.end(), '\r'), description.end());
    out += "  description  " + description + "\n";
    // The header record itself is not counted, which makes the number comparable with the one the
    // header states.
    out += "  records      " + std::to_string(file.GetNumRecords() - 1) + " (header states " +
           std::to_string(header.RecordCount) + ")\n";
    // Each MAST names a master; the DATA behind it holds that master's size.
    int32_t position;
    bool any = false;
    for (CEsmSubRecord* pSub = pHeader->FindFirstSubRecord(EsmTypes::MAST, position); pSub != nullptr;
         pSub = pHeader->FindNextSubRecord(EsmTypes::MAST, position)) {
      const auto* pName = dynamic_cast<const CEsmSubName*>(pSub);
      // The position is that of the MAST just found. When what follows it is not a pair of longs,
      // the name is shown without a size.
      const auto* pSize = dynamic_cast<const CEsmSubLongPair*>(pHeader->GetSubRecord(position + 1));
      std::string line = "  " + std::string(any ? "             " : "masters      ");
      line += encoding.ToUtf8(pName != nullptr ? pName->GetName() : "");
      if (pSize != nullptr) {
        // The low half passes through uint32_t so that its sign does not spread over the high
        // half: a pair of -1 and 0 is 4294967295, not -1.
        const int64_t size = static_cast<int64_t>(static_cast<uint32_t>(pSize->GetFirst())) |
                             static_cast<int64_t>(pSize->GetSecond()) << 32;
        line += " (" + std::to_string(size) + " bytes)";
      }
      out += line + "\n";
      any = true;
    }
    if (!any) out += "  masters      none\n";
  } else {
    out += "  header       none (the file does not start with a TES3 record)\n";
    out += "  records      " + std::to_string(file.GetNumRecords()) + "\n";
  }

  // Counts per type, in the order the types first appear.
  std::vector<std::pair<EsmType, int32_t>> counts;
  // The index of the type counted last. Records of one type tend to lie together, so a run of them
  // needs one comparison each instead of a search.
  size_t last = 0;
  for (const CEsmRecord* pRecord : file.GetRecords()) {
    const EsmType type = pRecord->GetType();
    if (last < counts.size() && counts[last].first == type) {
      ++counts[last].second;
      continue;
    }
    // The type changed: search from the start and append it when it is new. WEAP, WEAP, ARMO, WEAP
    // gives WEAP 3 and ARMO 1, in that order.
    last = 0;
    while (last < counts.size() && counts[last].first != type) ++last;
    if (last == counts.size()) counts.emplace_back(type, 0);
    ++counts[last].second;
  }
  out += "  record types\n";
  for (const auto& [type, count] : counts) {
    out += fmt::format("    {} {:8}\n", KitTypeText(type), count);
  }
  if (!source.Complete) out += "  warning: " + DescribeKitFailure(source) + "\n";
}

// ---- show, find, uses ----

void AppendIndented(std::string& out, const std::string& label, const std::string& text) {
  // The label leads the first line and blanks of the same width lead the later ones. The width is
  // counted in bytes, so labels are expected to be ASCII. An empty text still gives a line with
  // the label.
  out += label;
  size_t start = 0;
  const std::string indent(label.size(), ' ');
  for (;;) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A line that ended in CR LF must not carry its carriage return to the output.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += line + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
    out += indent;
  }
}

// A number subrecord's value (a reference number, a count, a float) as the export
// gives it; false for a subrecord of another kind or size. A byte is left to show
// as what it reads as (a global's type letter).
bool NumberText(const CEsmSubRecord* pSub, std::string_view data, std::string& text) {
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  // The size is checked before each load, since the loads read a fixed number of bytes whatever
  // the data holds. On false the caller goes on to its next way of showing the block.
  switch (pSub->GetSubKind()) {
    case EsmSubKind::Long:
      if (data.size() != 4) return false;
      text = std::to_string(LoadI32(p));
      return true;
    case EsmSubKind::Short:
      if (data.size() != 2) return false;
      // The cast brings back the sign: the bytes FF FF show as -1, not 65535.
      text = std::to_string(static_cast<int16_t>(LoadU16(p)));
      return true;
    case EsmSubKind::Float:
      if (data.size() != 4) return false;
      text = KitFloatText(LoadF32(p));
      // An empty text means that the float has no form to show here, and the block is left to the
      // later choices.
      return !text.empty();
    case EsmSubKind::Pair:
      if (data.size() != 8) return false;
      text = std::to_string(LoadI32(p)) + " " + std::to_string(LoadI32(p + 4));
      return true;
    default: return false;
  }
}

// Picks the first form that fits: script description, land lines, named values, number, text, hex
// dump. The order matters, because a block may fit several. With raw set, only text and the dump
// remain.
void ShowSubRecord(CKitContext& context, CKitBytes& bytes, const CEsmRecord* pRecord, CEsmSubRecord* pSub,
                   const std::string& indent, bool raw, bool full, std::string& out) {
  // A reference is no block of its own: its subrecords are shown one by one, two columns further
  // in.
  if (auto* pGroup = AsKitGroup(pSub)) {
    out += indent + "reference\n";
    for (int32_t i = 0; i < pGroup->GetNumSubRecords(); ++i) {
      ShowSubRecord(context, bytes, pRecord, pGroup->GetSubRecord(i), indent + "  ", raw, full, out);
    }
    return;
  }
  const std::string data = bytes.DataOf(pSub);
  const std::string label = fmt::format("{}{} {:6}  ", indent, KitTypeText(pSub->GetType()), data.size());
  const CEsmDataLayout* pLayout = pSub->GetValueLayout();
  std::string described;
  const EKitScriptShow script = raw ? EKitScriptShow::Other : DescribeKitScriptBlock(pRecord, pSub, described);
  if (script == EKitScriptShow::Described) {
    AppendIndented(out, label, context.Encoding.ToUtf8(described));
  } else if (std::string land; !raw && KitShowBlockLines(*pSub, full, land)) {
    // The Bytes verdict rules out both named values and text, so such a block normally comes down
    // to the dump.
    AppendIndented(out, label, land);
  } else if (script != EKitScriptShow::Bytes && !raw && pLayout != nullptr && !data.empty()) {
    // A block with a layout: its values by name, then the bytes no value covers.
    std::vector<CEsmBlockValue> values;
    ListEsmBlockValues(pSub, *pLayout, values);
    // The longest path sets the column, so the padding below is never less than two blanks.
    size_t width = 0;
    for (const CEsmBlockValue& value : values) width = std::max(width, value.Path.size());
    std::string lines;
    for (const CEsmBlockValue& value : values) {
      if (!lines.empty()) lines += '\n';
      lines += value.Path;
      lines.append(width + 2 - value.Path.size(), ' ');
      // Values of other kinds are taken as they are; only text is in the files' code page.
      lines += value.Kind == EsmValueKind::Text ? context.Encoding.ToUtf8(value.Text) : value.Text;
    }
    AppendIndented(out, label, lines);
  } else if (std::string number; !raw && NumberText(pSub, data, number)) {
    AppendIndented(out, label, number);
  } else if (script != EKitScriptShow::Bytes && IsKitText(data)) {
    // Text is shown up to its first zero byte. Where there is none, find gives npos and the whole
    // of it is taken.
    AppendIndented(out, label, context.Encoding.ToUtf8(std::string_view(data).substr(0, data.find('\0'))));
  } else {
    // Sixteen bytes a line, as far as the first 256.
    std::string dump;
    // A block of 300 bytes gives sixteen full lines and then the dots; one of exactly 256 gives no
    // dots.
    for (size_t at = 0; at < data.size() && at < 256; at += 16) {
      if (at > 0) dump += '\n';
      dump += KitHexDump(std::string_view(data).substr(at, 16), 16);
    }
    if (data.size() > 256) dump += "\n...";
    AppendIndented(out, label, dump);
  }
}

void ShowRecord(CKitContext& context, CKitBytes& bytes, const CKitSource& source, int32_t index, CEsmRecord* pRecord,
                bool raw, bool full, std::string& out) {
  out += fmt::format("== {}: {} record {}, flags 0x{:08x}\n", source.Path, KitTypeText(pRecord->GetType()), index,
                     static_cast<uint32_t>(pRecord->GetFlags()));
  size_t nameWidth = 0;
  // Gathered before anything is printed, because the column width depends on the longest name. The
  // texts are converted into strings at once, as a later GetFieldString may reuse the buffer.
  std::vector<std::pair<const char*, std::string>> fields;
  for (const int32_t id : KitFieldIDs()) {
    const char* pText = pRecord->GetFieldString(id);
    if (pText == nullptr || *pText == '\0') continue;
    fields.emplace_back(GetEsmFieldName(id), context.Encoding.ToUtf8(pText));
    nameWidth = std::max(nameWidth, std::strlen(fields.back().first));
  }
  for (const auto& [name, text] : fields) {
    std::string label = "  " + std::string(name);
    // Two leading blanks and a gap of two make up the 4, so the longest name still stands clear of
    // its text.
    label.append(nameWidth + 4 - label.size(), ' ');
    AppendIndented(out, label, text);
  }
  out += "  subrecords\n";
  for (CEsmSubRecord* pSub : pRecord->GetSubRecords())
    ShowSubRecord(context, bytes, pRecord, pSub, "    ", raw, full, out);
}

// Where the match lies: the subrecord types that answer `test`; a subrecord of a
// reference shows as its place in the cell.
template <class Test>
std::string MatchedSubRecords(CEsmRecord* pRecord, Test test) {
  std::string where;
  std::vector<std::string> seen;
  // Names each place once, in the order of first match: a record with three matching NAME
  // subrecords shows NAME a single time.
  auto add = [&](const std::string& text) {
    if (std::find(seen.begin(), seen.end(), text) != seen.end()) return;
    seen.push_back(text);
    if (!where.empty()) where += ' ';
    where += text;
  };
  for (CEsmSubRecord* pSub : pRecord->GetSubRecords()) {
    if (auto* pGroup = AsKitGroup(pSub)) {
      for (int32_t i = 0; i < pGroup->GetNumSubRecords(); ++i) {
        CEsmSubRecord* pInner = pGroup->GetSubRecord(i);
        // The members of a reference are tested rather than the group, so the result can name the
        // reference and the type within it.
        if (test(pInner)) add("ref " + std::to_string(KitGroupIndex(pGroup)) + ":" + KitTypeText(pInner->GetType()));
      }
    } else if (test(pSub)) {
      add(KitTypeText(pSub->GetType()));
    }
  }
  return where;
}

// Shared by find and uses. The match gets a record and a text to fill; on true, that text becomes
// the row's last cell under the heading pColumn.
template <class Match>
int RunSearch(CKitContext& context, const CKitSearchOptions& options, const char* pColumn, Match match) {
  std::vector<EsmType> types;
  if (!ParseTypes(context, options.Types, types)) return KIT_EXIT_USAGE;
  bool allRead = true;
  const CKitSources sources = LoadKitSources(options.Files, context.Load, context.pErr, allRead);
  // Decided by the number of sources and not by the rows found, so the columns do not depend on
  // the matches.
  const bool withFile = sources.size() > 1;
  std::vector<std::string> columns = ColumnStart(withFile);
  columns.emplace_back(pColumn);
  CKitTable table(std::move(columns));
  for (const auto& source : sources) {
    for (CEsmRecord* pRecord : source->File.GetRecords()) {
      if (!HasType(types, pRecord->GetType())) continue;
      std::string where;
      if (!match(pRecord, where)) continue;
      std::vector<std::string> row = RowStart(withFile, *source, context.Encoding, pRecord);
      row.push_back(std::move(where));
      table.AddRow(row);
    }
  }
  // Only the table form swaps an empty result for a message; the other forms still write their
  // empty output for a program to read. Finding nothing is not a failure in itself.
  if (table.GetNumRows() == 0 && options.Format == EKitFormat::Table) {
    std::fprintf(context.pErr, "esmkit: no record matches\n");
    return allRead ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
  }
  return Finish(context, table.Format(options.Format, context.Width), allRead);
}

// ---- diff ----

struct CDiffEntry {
  CEsmRecord* pRecord = nullptr;
  bool Matched = false;
};

// Records are matched by type and ID ignoring letter case; records without an ID (or
// with one that repeats) by their order among those with the same type and ID.
std::string DiffKey(CEsmRecord* pRecord, std::unordered_map<std::string, int32_t>& seen) {
  std::string key = KitTypeText(pRecord->GetType());
  key += FoldEsmID(KitRecordID(pRecord).c_str());
  // Counted under the key without a suffix, so the map must start empty for each file; otherwise
  // the numbers of two files would not line up.
  const int32_t occurrence = seen[key]++;
  // The zero byte keeps the number apart from the ID: the second record with ID a must not get the
  // key of a record with ID a1.
  if (occurrence > 0) key += '\0' + std::to_string(occurrence);
  return key;
}

// A named value of a data block that differs: its text in A and in B, or none in
// one of them.
struct CValueChange {
  // The two pointers lead into ValuesA and ValuesB of the CRecordChange that holds this entry. A
  // null one means that the record has no value at this path.
  std::string Path;
  const CEsmBlockValue* pA = nullptr;
  const CEsmBlockValue* pB = nullptr;
};

struct CRecordChange {
  std::vector<std::array<std::string, 3>> Fields;  // field, text in A, text in B
  // Filled before Values and left alone afterwards, since growing or copying these lists would
  // leave the pointers in Values behind.
  std::vector<CEsmRecordValue> ValuesA, ValuesB;
  std::vector<CValueChange> Values;
  std::vector<std::array<std::string, 4>> SubRecords;  // place, change, size in A, size in B
  std::string Flags;
};

// Each subrecord's place in its record: its type and which one of that type it is,
// counted from 1 ("NPCO 3"); a reference of a cell by its reference number
// ("ref 33324").
std::vector<std::string> SubRecordPlaces(CEsmRecord* pRecord) {
  std::vector<std::string> places;
  std::unordered_map<std::string, int32_t> seen;
  for (CEsmSubRecord* pSub : pRecord->GetSubRecords()) {
    const CEsmSubCellRef* pGroup = AsKitGroup(pSub);
    std::string place =
        pGroup != nullptr ? "ref " + std::to_string(KitGroupIndex(pGroup)) : KitTypeText(pSub->GetType());
    // The count makes places unique within a record, which lets CompareRecords use them as keys.
    // NPCO, NAME, NPCO becomes NPCO 1, NAME 1, NPCO 2; a reference gets a number only from its
    // second appearance on.
    const int32_t count = ++seen[place];
    if (pGroup == nullptr) {
      place += " " + std::to_string(count);
    } else if (count > 1) {
      place += " (" + std::to_string(count) + ")";
    }
    places.push_back(std::move(place));
  }
  return places;
}

// The named values of the two records' data blocks that differ, matched by their
// paths: those of B in its order, then those only A has.
void CompareValues(const CEsmRecord* pA, const CEsmRecord* pB, CRecordChange& change) {
  ListEsmRecordValues(pA, change.ValuesA);
  ListEsmRecordValues(pB, change.ValuesB);
  // The keys are views of the paths in ValuesA, so that list must be complete before the index is
  // built.
  std::unordered_map<std::string_view, size_t> indexA;
  for (size_t i = 0; i < change.ValuesA.size(); ++i) indexA.emplace(change.ValuesA[i].Path, i);
  std::vector<bool> matchedA(change.ValuesA.size(), false);
  for (const CEsmRecordValue& b : change.ValuesB) {
    const auto found = indexA.find(b.Path);
    if (found == indexA.end()) {
      change.Values.push_back({b.Path, nullptr, &b});
      continue;
    }
    matchedA[found->second] = true;
    const CEsmRecordValue& a = change.ValuesA[found->second];
    // Equality is that of the texts; matched values that read the same are not listed.
    if (a.Text != b.Text) change.Values.push_back({b.Path, &a, &b});
  }
  for (size_t i = 0; i < change.ValuesA.size(); ++i) {
    if (!matchedA[i]) change.Values.push_back({change.ValuesA[i].Path, &change.ValuesA[i], nullptr});
  }
}

// A named value as JSON, typed as the export writes it; null for none.
nlohmann::ordered_json ValueJson(const CEsmBlockValue* pValue, const CKitEncoding& encoding) {
  // Runs the value through the export's own writer into a buffer in memory and parses the result,
  // so both give a value the same JSON type. The last argument makes a text that does not parse a
  // discarded value instead of an exception.
  if (pValue == nullptr) return nullptr;
  CKitBuffer buffer(nullptr);
  CJsonOut out(buffer);
  WriteKitBlockValue(out, *pValue, encoding.Utf8Table());
  return nlohmann::ordered_json::parse(buffer.View(), nullptr, false);
}

// A field's text as JSON, a number or yes/no typed as list gives it.
nlohmann::ordered_json FieldJson(const CEsmRecord* pRecord, const std::string& name, const std::string& text) {
  int32_t id = 0;
  // Change entries carry the field's name, so the ID is looked up again. A name without an ID
  // leaves the text a string.
  if (!FindEsmFieldID(name.c_str(), id)) return text;
  const EsmFieldType type = pRecord->GetFieldType(id);
  const std::string_view typed = KitTypedJson(text, type == EsmFieldType::Number, type == EsmFieldType::YesNo);
  // An empty result means that the text has no number or yes/no form; it is then given as a
  // string.
  return typed.empty() ? nlohmann::ordered_json(text) : nlohmann::ordered_json::parse(typed);
}

// Flags and subrecord bytes decide whether the records differ. Values and fields only explain a
// difference already found, so they are worked out last and skipped for equal records.
bool CompareRecords(CKitContext& context, CKitBytes& bytes, CEsmRecord* pA, CEsmRecord* pB, CRecordChange& change) {
  bool differ = false;
  if (pA->GetFlags() != pB->GetFlags()) {
    change.Flags = fmt::format("0x{:08x} -> 0x{:08x}", static_cast<uint32_t>(pA->GetFlags()),
                               static_cast<uint32_t>(pB->GetFlags()));
    differ = true;
  }
  // Subrecords are matched by their places, so that one added or removed in the
  // middle does not make every later one differ.
  const std::vector<std::string> placesA = SubRecordPlaces(pA);
  const std::vector<std::string> placesB = SubRecordPlaces(pB);
  std::unordered_map<std::string, int32_t> indexA;
  for (size_t i = 0; i < placesA.size(); ++i) indexA.emplace(placesA[i], static_cast<int32_t>(i));
  std::vector<bool> matchedA(placesA.size(), false);
  // Sizes are those of the data, as show gives them; a reference's is all its bytes.
  auto size = [](CEsmSubRecord* pSub, const std::string& written) {
    // The 8 written bytes that are not data are taken off: 20 written bytes count as 12. The test
    // for fewer than 8 keeps the unsigned subtraction from wrapping round.
    return std::to_string(AsKitGroup(pSub) != nullptr || written.size() < 8 ? written.size() : written.size() - 8);
  };
  for (int32_t j = 0; j < static_cast<int32_t>(placesB.size()); ++j) {
    const std::string b = bytes.Of(pB->GetSubRecord(j));
    const auto found = indexA.find(placesB[j]);
    if (found == indexA.end()) {
      // An empty size stands for the side that lacks the subrecord; RunKitDiff turns it into null.
      change.SubRecords.push_back({placesB[j], "added", std::string(), size(pB->GetSubRecord(j), b)});
      differ = true;
      continue;
    }
    matchedA[found->second] = true;
    // Both sides are held in strings of their own, so neither call to Of can disturb the other's
    // result.
    const std::string a = bytes.Of(pA->GetSubRecord(found->second));
    if (a == b) continue;
    change.SubRecords.push_back(
        {placesB[j], "changed", size(pA->GetSubRecord(found->second), a), size(pB->GetSubRecord(j), b)});
    differ = true;
  }
  // What no place in B claimed exists in A only.
  for (size_t i = 0; i < placesA.size(); ++i) {
    if (matchedA[i]) continue;
    CEsmSubRecord* pSubA = pA->GetSubRecord(static_cast<int32_t>(i));
    change.SubRecords.push_back({placesA[i], "removed", size(pSubA, bytes.Of(pSubA)), std::string()});
    differ = true;
  }
  if (!differ) return false;
  CompareValues(pA, pB, change);
  for (const int32_t id : KitFieldIDs()) {
    // A record's texts may share its class's buffer: the first is copied before the
    // second is asked for.
    std::string a = pA->GetFieldString(id);
    const char* pTextB = pB->GetFieldString(id);
    if (a == pTextB) continue;
    change.Fields.push_back({GetEsmFieldName(id), context.Encoding.ToUtf8(a), context.Encoding.ToUtf8(pTextB)});
  }
  return true;
}
// ---- list ----

struct CListRow {
  CEsmRecord* pRecord;
  const CKitSource* pSource;
};

// The cells of a list, formed from the records each time they are asked for: a list
// of a whole master keeps no text of its own.
class CListRows : public CKitRows {
 public:
  // Keeps references to the rows, fields and encoding, so the caller's objects must live as long
  // as this one.
  CListRows(const std::vector<CListRow>& rows, bool withFile, const std::vector<int32_t>& fields,
            const CKitEncoding& encoding)
      : m_Rows(rows), m_WithFile(withFile), m_Fields(fields), m_Encoding(encoding) {}

  size_t GetNumRows() const override { return m_Rows.size(); }

  // The view returned may lie in the record, in the source's path or in scratch, so it has to be
  // used before the next cell is asked for. Once the file column is taken off, 0 is the type, 1
  // the ID and 2 the first field: with files shown, column 3 is the first field.
  std::string_view GetCell(size_t row, size_t column, std::string& scratch) const override {
    const CListRow& line = m_Rows[row];
    if (m_WithFile) {
      if (column == 0) return line.pSource->Path;
      --column;
    }
    if (column == 0) {
      scratch = KitTypeText(line.pRecord->GetType());
      return scratch;
    }
    if (column == 1) {
      // A record that goes by its grid is named here; any other's ID is its own text.
      if (*line.pRecord->GetID() != '\0') return Text(line.pRecord->GetID(), scratch);
      scratch = KitRecordID(line.pRecord);
      return scratch;
    }
    return Text(line.pRecord->GetFieldString(m_Fields[column - 2]), scratch);
  }

  ECellType GetCellType(size_t row, size_t column) const override {
    // With a file column the decrement happens even when the test fails, which brings the later
    // columns to the numbering GetCell uses. Without one, the short circuit leaves the column
    // alone.
    if (m_WithFile && column-- == 0) return ECellType::Text;
    if (column < 2 || column - 2 >= m_Fields.size()) return ECellType::Text;
    switch (m_Rows[row].pRecord->GetFieldType(m_Fields[column - 2])) {
      case EsmFieldType::Number: return ECellType::Number;
      case EsmFieldType::YesNo: return ECellType::YesNo;
      default: return ECellType::OptionalText;
    }
  }

 private:
  // Nearly every text is plain ASCII, the same in UTF-8: it is used where it lies.
  std::string_view Text(const char* pText, std::string& scratch) const {
    if (pText == nullptr) return {};
    size_t size = 0;
    for (; pText[size] != '\0'; ++size) {
      // The first byte outside ASCII sends the whole text through the conversion. Scratch is
      // emptied first because AppendUtf8 adds to what is there.
      if (static_cast<unsigned char>(pText[size]) >= 0x80) {
        scratch.clear();
        m_Encoding.AppendUtf8(scratch, pText);
        return scratch;
      }
    }
    return std::string_view(pText, size);
  }

  const std::vector<CListRow>& m_Rows;
  bool m_WithFile;
  const std::vector<int32_t>& m_Fields;
  const CKitEncoding& m_Encoding;
};
}  // namespace

int RunKitInfo(CKitContext& context, const std::vector<std::string>& files) {
  std::string out;
  bool allRead = true;
  const CKitSources sources = LoadKitSources(files, context.Load, context.pErr, allRead);
  for (size_t i = 0; i < sources.size(); ++i) {
    if (i > 0) out += '\n';
    DescribeFile(context, *sources[i], out);
  }
  return Finish(context, out, allRead);
}

int RunKitList(CKitContext& context, const CKitListOptions& options) {
  std::vector<EsmType> types;
  std::vector<std::pair<int32_t, bool>> fields;
  std::vector<std::pair<int32_t, bool>> sortFields;
  if (!ParseTypes(context, options.Types, types)) return KIT_EXIT_USAGE;
  // Without a choice of fields the name is listed. Signs are accepted in the sort fields only.
  if (!ParseFields(context, options.Fields.empty() ? std::vector<std::string>{"name"} : options.Fields, false,
                   fields) ||
      !ParseFields(context, options.Sort, true, sortFields)) {
    return KIT_EXIT_USAGE;
  }

  // IDs are matched in the files' own code page.
  const std::string pattern = context.Encoding.FromUtf8(options.IDPattern);
  bool allRead = true;
  const CKitSources sources = LoadKitSources(options.Files, context.Load, context.pErr, allRead);
  std::vector<CListRow> rows;
  for (const auto& source : sources) {
    for (CEsmRecord* pRecord : source->File.GetRecords()) {
      if (!HasType(types, pRecord->GetType())) continue;
      // An empty pattern lets every record through.
      if (!pattern.empty() && !MatchKitPattern(pattern, KitRecordID(pRecord).c_str())) continue;
      rows.push_back({pRecord, source.get()});
    }
  }
  if (!sortFields.empty()) {
    // The first field that differs decides, and a descending flag turns round that field alone.
    // Rows equal in each field keep the order of the files because the sort is stable; the
    // comparison must answer false for them.
    std::stable_sort(rows.begin(), rows.end(), [&](const CListRow& a, const CListRow& b) {
      for (const auto& [id, descending] : sortFields) {
        const int32_t order = a.pRecord->CompareFields(id, b.pRecord);
        if (order != 0) return descending ? order > 0 : order < 0;
      }
      return false;
    });
  }

  const bool withFile = sources.size() > 1;
  std::vector<std::string> columns = ColumnStart(withFile);
  std::vector<int32_t> fieldIDs;
  for (const auto& field : fields) {
    columns.emplace_back(GetEsmFieldName(field.first));
    fieldIDs.push_back(field.first);
  }
  // Refers to the local lists above, which is why the rows are written before this function
  // returns.
  const CListRows listRows(rows, withFile, fieldIDs, context.Encoding);
  return Finished(context, WriteKitRows(context.pOut, columns, listRows, options.Format, context.Width), allRead);
}

int RunKitShow(CKitContext& context, const CKitSearchOptions& options) {
  std::vector<EsmType> types;
  if (!ParseTypes(context, options.Types, types)) return KIT_EXIT_USAGE;
  bool allRead = true;
  const CKitSources sources = LoadKitSources(options.Files, context.Load, context.pErr, allRead);
  const std::string id = context.Encoding.FromUtf8(options.Target);
  CKitBytes bytes;
  std::string out;
  for (const auto& source : sources) {
    const CEsmFile& file = source->File;
    // Goes by index because the heading of a shown record states its place in the file.
    for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
      CEsmRecord* pRecord = file.GetRecord(i);
      if (!HasType(types, pRecord->GetType()) || !IsKitShowTarget(*pRecord, id)) continue;
      if (!out.empty()) out += '\n';
      ShowRecord(context, bytes, *source, i, pRecord, options.Raw, options.Full, out);
    }
  }
  // Unlike a search without matches, asking to show an ID that is not there is a failure.
  if (out.empty()) {
    std::fprintf(context.pErr, "esmkit: no record has the ID '%s'\n", options.Target.c_str());
    return KIT_EXIT_FAILURE;
  }
  return Finish(context, out, allRead);
}

int RunKitFind(CKitContext& context, const CKitSearchOptions& options) {
  const std::string text = context.Encoding.FromUtf8(options.Target);
  CEsmFindData data;
  // Points into the text above, which stays alive and unchanged until the search has ended.
  data.pData = reinterpret_cast<const uint8_t*>(text.c_str());
  data.Length = static_cast<int32_t>(text.size());
  return RunSearch(context, options, "matched", [&](CEsmRecord* pRecord, std::string& where) {
    // The record is asked first and its subrecords only after a match, to tell where it lies. When
    // no single subrecord answers, the cell stays empty.
    if (!pRecord->Find(data)) return false;
    where = MatchedSubRecords(pRecord, [&](CEsmSubRecord* pSub) { return pSub->Find(data); });
    return true;
  });
}

int RunKitUses(CKitContext& context, const CKitSearchOptions& options) {
  const std::string id = context.Encoding.FromUtf8(options.Target);
  return RunSearch(context, options, "used in", [&](CEsmRecord* pRecord, std::string& where) {
    // Works as in find, with the test for use of the ID in place of the text search.
    if (!pRecord->IsUsed(id.c_str())) return false;
    where = MatchedSubRecords(pRecord, [&](CEsmSubRecord* pSub) { return pSub->IsUsed(id.c_str()); });
    return true;
  });
}

// The exit status follows diff: OK for equal files, FAILURE for differences, USAGE for trouble.
// Records of A are indexed by key, those of B are looked up in turn, and what is left unmatched in
// A was removed.
int RunKitDiff(CKitContext& context, const std::string& pathA, const std::string& pathB, bool json) {
  const std::unique_ptr<CKitSource> sourceA = LoadKitSource(pathA, context.Load);
  const std::unique_ptr<CKitSource> sourceB = LoadKitSource(pathB, context.Load);
  bool trouble = false;
  // Both files are checked before giving up, so trouble in each is reported in one run.
  for (const CKitSource* pSource : {sourceA.get(), sourceB.get()}) {
    if (pSource->Complete) continue;
    std::fprintf(context.pErr, "esmkit: %s\n", DescribeKitFailure(*pSource).c_str());
    trouble = true;
  }
  // As diff does: a file that cannot be compared whole is trouble, not a difference.
  if (trouble) return KIT_EXIT_USAGE;

  std::unordered_map<std::string, CDiffEntry> inA;
  std::unordered_map<std::string, int32_t> seen;
  // The map has no useful order; this list keeps that of file A for the removed records.
  std::vector<std::string> orderA;
  for (CEsmRecord* pRecord : sourceA->File.GetRecords()) {
    std::string key = DiffKey(pRecord, seen);
    inA[key].pRecord = pRecord;
    orderA.push_back(std::move(key));
  }
  // The repeats in B must be counted from zero again, or its first records would get the keys of
  // repeats and find no partner.
  seen.clear();

  CKitBytes bytes;
  const CKitEncoding& encoding = context.Encoding;
  nlohmann::ordered_json added = nlohmann::ordered_json::array();
  nlohmann::ordered_json removed = nlohmann::ordered_json::array();
  nlohmann::ordered_json changed = nlohmann::ordered_json::array();
  std::string textAdded, textRemoved, textChanged;
  auto label = [&](CEsmRecord* pRecord) {
    return KitTypeText(pRecord->GetType()) + "  " + encoding.ToUtf8(KitRecordID(pRecord));
  };
  auto identity = [&](CEsmRecord* pRecord) {
    return nlohmann::ordered_json{{"type", KitTypeText(pRecord->GetType())},
                                  {"id", encoding.ToUtf8(KitRecordID(pRecord))}};
  };
  for (CEsmRecord* pRecord : sourceB->File.GetRecords()) {
    const auto found = inA.find(DiffKey(pRecord, seen));
    if (found == inA.end()) {
      added.push_back(identity(pRecord));
      textAdded += "+ " + label(pRecord) + "\n";
      continue;
    }
    // Set before the comparison, so that an unchanged record is not taken for a removed one.
    found->second.Matched = true;
    CRecordChange change;
    if (!CompareRecords(context, bytes, found->second.pRecord, pRecord, change)) continue;
    nlohmann::ordered_json entry = identity(pRecord);
    textChanged += "~ " + label(pRecord) + "\n";
    if (!change.Flags.empty()) {
      entry["flags"] = change.Flags;
      textChanged += "    flags: " + change.Flags + "\n";
    }
    entry["fields"] = nlohmann::ordered_json::array();
    for (const auto& [field, a, b] : change.Fields) {
      entry["fields"].push_back(
          {{"field", field}, {"a", FieldJson(found->second.pRecord, field, a)}, {"b", FieldJson(pRecord, field, b)}});
      textChanged += "    " + field + ": " + a + " -> " + b + "\n";
    }
    entry["values"] = nlohmann::ordered_json::array();
    for (const CValueChange& value : change.Values) {
      entry["values"].push_back(
          {{"value", value.Path}, {"a", ValueJson(value.pA, encoding)}, {"b", ValueJson(value.pB, encoding)}});
      const auto text = [&](const CEsmBlockValue* pValue) {
        if (pValue == nullptr) return std::string("(none)");
        // Quotes make an empty value visible and set text apart from numbers.
        const bool quoted = pValue->Kind == EsmValueKind::Text || pValue->Text.empty();
        return quoted ? "'" + encoding.ToUtf8(pValue->Text) + "'" : pValue->Text;
      };
      // A value that is a changed field was given by the field above.
      const size_t dot = value.Path.find('.');
      // Compares what follows the first dot of the path with the names of the changed fields: a
      // path ending in .weight is left out when the field weight is listed. It applies only where
      // both sides have the value, and the JSON entry above is kept in either case.
      const bool asField = std::any_of(change.Fields.begin(), change.Fields.end(), [&](const auto& field) {
        return value.pA != nullptr && value.pB != nullptr && dot != std::string::npos &&
               value.Path.compare(dot + 1, std::string::npos, field[0]) == 0;
      });
      if (asField) continue;
      // Lists of numbers present on both sides go through KitNumbersChange; other values print
      // each side whole.
      if (value.pA != nullptr && value.pB != nullptr && value.pA->Kind == EsmValueKind::Numbers) {
        textChanged += "    " + value.Path + ": " + KitNumbersChange(value.pA->Text, value.pB->Text) + "\n";
      } else {
        textChanged += "    " + value.Path + ": " + text(value.pA) + " -> " + text(value.pB) + "\n";
      }
    }
    entry["subrecords"] = nlohmann::ordered_json::array();
    for (const auto& [place, what, sizeA, sizeB] : change.SubRecords) {
      const auto size = [](const std::string& text) {
        return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(std::stoll(text));
      };
      entry["subrecords"].push_back(
          {{"subrecord", place}, {"change", what}, {"size_a", size(sizeA)}, {"size_b", size(sizeB)}});
      textChanged += "    " + place + " " + what;
      // Only a changed subrecord has both sizes; for one added or removed the text names just the
      // place and the change.
      if (!sizeA.empty() && !sizeB.empty()) textChanged += " (" + sizeA + " -> " + sizeB + " bytes)";
      textChanged += "\n";
    }
    changed.push_back(std::move(entry));
  }
  for (const std::string& key : orderA) {
    // Each key here was put into the map by the loop over A, so this lookup inserts nothing.
    const CDiffEntry& entry = inA[key];
    if (entry.Matched) continue;
    removed.push_back(identity(entry.pRecord));
    textRemoved += "- " + label(entry.pRecord) + "\n";
  }

  // Has to be settled before the arrays are moved into the JSON result, which empties them.
  const bool same = added.empty() && removed.empty() && changed.empty();
  std::string out;
  if (json) {
    nlohmann::ordered_json result{{"a", pathA},
                                  {"b", pathB},
                                  {"added", std::move(added)},
                                  {"removed", std::move(removed)},
                                  {"changed", std::move(changed)}};
    // Bytes that are not valid UTF-8 are replaced; with the default handler, dump would throw on
    // them.
    out = result.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  } else {
    out = "--- " + pathA + "\n+++ " + pathB + "\n" + textRemoved + textAdded + textChanged;
    out += std::to_string(added.size()) + " added, " + std::to_string(removed.size()) + " removed, " +
           std::to_string(changed.size()) + " changed\n";
  }
  if (!WriteKitOutput(context.pOut, out)) {
    std::fprintf(context.pErr, "esmkit: cannot write the output: %s\n", std::strerror(errno));
    // FAILURE already means that the files differ, so a failed write is reported as trouble.
    return KIT_EXIT_USAGE;
  }
  return same ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}

// A source that was read in part is still listed, but the exit status tells of it at the end.
int RunKitObjects(CKitContext& context, const std::string& path, const std::string& outPath) {
  const std::unique_ptr<CKitSource> source = LoadKitSource(path, context.Load);
  if (!source->Complete) std::fprintf(context.pErr, "esmkit: %s\n", DescribeKitFailure(*source).c_str());
  // The list is made as esm2xml makes it, then its texts are brought to UTF-8.
  char* pBuffer = nullptr;
  size_t size = 0;
  FILE* pMemory = open_memstream(&pBuffer, &size);
  if (pMemory == nullptr) {
    std::fprintf(context.pErr, "esmkit: %s\n", std::strerror(errno));
    return KIT_EXIT_FAILURE;
  }
  const bool listed = WriteObjectList(pMemory, source->File);
  // Closing the stream brings pBuffer and size up to date, so it must come before they are read.
  // The buffer belongs to the caller and is freed once the list has its own copy.
  std::fclose(pMemory);
  const std::string list = context.Encoding.ToUtf8(std::string_view(pBuffer, size));
  std::free(pBuffer);
  if (!listed) {
    std::fprintf(context.pErr, "esmkit: cannot make the object list\n");
    return KIT_EXIT_FAILURE;
  }
  bool written;
  if (outPath.empty()) {
    written = WriteKitOutput(context.pOut, list);
  } else {
    FILE* pFile = std::fopen(outPath.c_str(), "wb");
    written = pFile != nullptr && WriteKitOutput(pFile, list);
    // The last bytes may be written only on closing, so a failure there spoils the output too.
    if (pFile != nullptr && std::fclose(pFile) != 0) written = false;
  }
  if (!written) {
    std::fprintf(context.pErr, "esmkit: cannot write '%s': %s\n", outPath.empty() ? "standard output" : outPath.c_str(),
                 std::strerror(errno));
    return KIT_EXIT_FAILURE;
  }
  return source->Complete ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}

int RunKitStats(CKitContext& context, const std::vector<std::string>& files, EKitFormat format) {
  bool allRead = true;
  const CKitSources sources = LoadKitSources(files, context.Load, context.pErr, allRead);
  // Per record and subrecord type: blocks, named whole, partly named (and their
  // bytes without a name), without a layout. A subrecord that is one text or number
  // is its own value and not counted.
  struct CCount {
    // A counted block goes to exactly one of Whole, Partly and Without, so these three add up to
    // Blocks. Unnamed counts bytes, not blocks.
    int64_t Blocks = 0, Whole = 0, Partly = 0, Unnamed = 0, Without = 0;
  };
  std::map<std::string, CCount> counts;
  CCount total;
  std::vector<CEsmSubRecord*> subs;
  std::vector<CEsmBlockValue> values;
  for (const auto& source : sources) {
    for (CEsmRecord* pRecord : source->File.GetRecords()) {
      pRecord->GetFileSubRecords(subs);
      for (CEsmSubRecord* pSub : subs) {
        const EsmSubKind kind = pSub->GetSubKind();
        // Only these kinds hold several values in one block; other subrecords are passed over, as
        // are empty blocks.
        if (kind != EsmSubKind::Data && kind != EsmSubKind::Raw && kind != EsmSubKind::Block) continue;
        if (pSub->GetDataSize() == 0) continue;
        CCount& count = counts[KitTypeText(pRecord->GetType()) + " " + KitTypeText(pSub->GetType())];
        // The row and the total are raised together, so the last line of the table agrees with the
        // sum of the others.
        for (CCount* pCount : {&count, &total}) ++pCount->Blocks;
        const CEsmDataLayout* pLayout = pSub->GetValueLayout();
        if (pLayout == nullptr) {
          for (CCount* pCount : {&count, &total}) ++pCount->Without;
          continue;
        }
        ListEsmBlockValues(pSub, *pLayout, values);
        int64_t unnamed = 0;
        // A path beginning with @ marks bytes without a name. Two of them, 4 and 2 bytes wide, add
        // 6 to the unnamed bytes and make the block partly named.
        for (const CEsmBlockValue& value : values) unnamed += value.Path[0] == '@' ? value.Width : 0;
        for (CCount* pCount : {&count, &total}) {
          ++(unnamed > 0 ? pCount->Partly : pCount->Whole);
          pCount->Unnamed += unnamed;
        }
      }
    }
  }
  CKitTable table({"type", "blocks", "named", "partly", "unnamed bytes", "no layout"});
  auto add = [&](const std::string& name, const CCount& count) {
    table.AddRow({name, std::to_string(count.Blocks), std::to_string(count.Whole), std::to_string(count.Partly),
                  std::to_string(count.Unnamed), std::to_string(count.Without)});
  };
  // The map is ordered, so the rows come sorted by record type and then subrecord type.
  for (const auto& [name, count] : counts) add(name, count);
  add("all", total);
  return Finish(context, table.Format(format, context.Width), allRead);
}

int RunKitFields(CKitContext& context) {
  std::string out;
  for (const int32_t id : KitFieldIDs()) {
    out += GetEsmFieldName(id);
    bool first = true;
    // The table ends at a row with a null name. The first row of an ID is passed over, as the
    // field's name already stands at the start of the line; the rows after it are its further
    // names. This relies on the first row being the one GetEsmFieldName gives.
    for (const SValueName* pRow = g_EsmFieldNames; pRow->pName != nullptr; ++pRow) {
      if (pRow->Value != id) continue;
      if (!first) out += std::string(" ") + pRow->pName;
      first = false;
    }
    out += '\n';
  }
  // No file is read here, so only a failed write can make the status a failure.
  return Finish(context, out, true);
}
