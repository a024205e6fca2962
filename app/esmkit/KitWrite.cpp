/*
 * Edits records of a file held in memory and writes the whole file out again, and checks whether a
 * file read and written back keeps its bytes. An edit settles the output path, loads the source,
 * finds or creates records and applies the changes in memory; saving comes last, so a refused
 * change ends the command with nothing written. Saving brings the header's record count up to
 * date, then sends the records in file order through CKitOutput and commits. Failures inside the
 * library arrive through the global SystemErrorHandler, which is cleared around the calls whose
 * errors matter.
 */
#include "app/esmkit/KitWrite.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/esmkit/KitRecord.h"
#include "esm/core/EsmBytes.h"
#include "esm/core/EsmValues.h"
#include "support/ErrorHandler.h"
#include "support/LargeBlock.h"
#include "support/SafeFile.h"

namespace {
constexpr size_t RECORD_HEADER_SIZE = ESM_RECORD_HEADER_SIZE;
constexpr size_t SUBRECORD_HEADER_SIZE = ESM_SUBRECORD_HEADER_SIZE;
// The record count of the header block.
constexpr size_t WRITE_BUFFER_SIZE = 1 << 20;

// The bytes are copied to a string first because MakeEsmType takes a C string and a view into a
// file has no terminator.
std::string TypeOf(std::string_view bytes) { return KitTypeText(MakeEsmType(std::string(bytes).c_str())); }

// No bound is tested here: the caller must make sure that four bytes follow `offset`.
int32_t ReadSize(std::string_view bytes, size_t offset) {
  return LoadI32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}
}  // namespace

// ---- files and records in memory ----

CKitFileBytes::CKitFileBytes(const std::string& path) {
  // The constructor reports no error. A path that cannot be opened, is not a regular file or has
  // size 0 just leaves the object without bytes read.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    // Kept apart from m_Size because the destructor must free the block with the size it was
    // allocated with, even when fewer bytes could be read.
    m_Allocated = static_cast<size_t>(info.st_size);
    m_pData = AllocateLargeBlock(m_Allocated);
    // A file that shrinks meanwhile gives what it still has; one that grows, what it had.
    while (m_pData != nullptr && m_Size < m_Allocated) {
      const ssize_t got = read(fd, m_pData + m_Size, m_Allocated - m_Size);
      // A read interrupted by a signal is tried again. The end of the file or another error ends
      // the loop and keeps what was read so far.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      m_Size += static_cast<size_t>(got);
    }
  }
  close(fd);
}

CKitFileBytes::~CKitFileBytes() { FreeLargeBlock(m_pData, m_Allocated); }

std::string KitRecordLabel(CEsmRecord* pRecord, const CKitEncoding& encoding) {
  return KitTypeText(pRecord->GetType()) + " '" + encoding.ToUtf8(KitRecordID(pRecord)) + "'";
}

bool IsKnownKitType(EsmType type) {
  const EsmType folded = FoldEsmType(type);
  // These two are accepted whether or not the creation table has a row for them. RunKitNew walks
  // the table itself, so a type known here can still be refused there.
  if (folded == MakeEsmType("LTEX") || folded == MakeEsmType("PGRD")) return true;
  for (const CEsmRecordCreate* pRow = g_EsmRecordCreate; !pRow->Type.IsEnd(); ++pRow) {
    if (pRow->Type.Folded == folded) return true;
  }
  return false;
}

// ---- fields ----

namespace {
// A whole number or a decimal, with nothing after it.
bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* pEnd = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &pEnd);
  while (pEnd != nullptr && *pEnd == ' ') ++pEnd;
  // The errno test refuses numbers outside the range of a double, and isfinite refuses "inf" and
  // "nan", which strtod takes. "12 " passes because spaces at the end are skipped; "12x" does not.
  return pEnd != text.c_str() && *pEnd == '\0' && errno == 0 && std::isfinite(value);
}

bool IsBooleanWord(const std::string& text) {
  static const char* const s_Words[] = {"true", "false", "yes", "no"};
  for (const char* pWord : s_Words) {
    if (strcasecmp(text.c_str(), pWord) == 0) return true;
  }
  // Base 0 lets whole numbers in decimal, octal or hexadecimal count as well, such as "1" or
  // "0x10". For an empty text strtoll stops at the terminator at once, so emptiness needs its own
  // test.
  char* pEnd = nullptr;
  std::strtoll(text.c_str(), &pEnd, 0);
  return !text.empty() && *pEnd == '\0';
}

// True when the field's lookup knows the text as a name of a value that the field
// shows by another name (blood "White" or "Skeleton" for "Skeleton (White)"). Asked
// of fresh records of the type, so that the record being edited is not touched, and
// beside a name no lookup knows: a lookup that reports such a name must not report
// the text; one that does not must set the field otherwise for the text. A number is
// never a name: one that does not read back was cut to the field's width.
bool IsKnownName(EsmType type, int32_t fieldID, const std::string& text) {
  double number = 0;
  if (ParseNumber(text, number)) return false;
  // No lookup knows a control character, and a field that shows it back holds any
  // text, which must read back as given.
  static const char s_Unknown[] = "\x01";
  CEsmFile scratch;
  CEsmRecord* pNamed = scratch.CreateNewRecord(type);
  CEsmRecord* pUnknown = scratch.CreateNewRecord(type);
  if (pNamed == nullptr || pUnknown == nullptr) return false;
  // The handler is cleared before each of the two attempts, so that an error found afterwards
  // comes from that attempt, and once more at the end, so that the caller sees none of them.
  SystemErrorHandler.ClearErrors();
  pNamed->SetFieldValue(fieldID, text.c_str());
  const bool namedReported = SystemErrorHandler.GetLastError() != nullptr;
  SystemErrorHandler.ClearErrors();
  pUnknown->SetFieldValue(fieldID, s_Unknown);
  const bool unknownReported = SystemErrorHandler.GetLastError() != nullptr;
  SystemErrorHandler.ClearErrors();
  if (namedReported) return false;
  // The lookup complains about names it does not know and was silent about the text, so it knows
  // the text.
  if (unknownReported) return true;
  const char* pNamedText = pNamed->GetFieldString(fieldID);
  const std::string named = pNamedText != nullptr ? pNamedText : "";
  const char* pUnknownText = pUnknown->GetFieldString(fieldID);
  const std::string unknown = pUnknownText != nullptr ? pUnknownText : "";
  // Neither attempt was reported, so the values decide. A field that shows the control character
  // back holds free text and has no names; a text that leaves the field just as the unknown name
  // did was not recognized.
  return unknown != s_Unknown && named != unknown;
}
}  // namespace

bool IsSameKitValue(const std::string& given, const std::string& shown) {
  if (given == shown || strcasecmp(given.c_str(), shown.c_str()) == 0) return true;
  // IsBooleanWord goes first, so that a text that is no boolean is refused whatever ParseBoolean
  // would make of it.
  if (shown == "Yes" || shown == "No") return IsBooleanWord(given) && ParseBoolean(given.c_str()) == (shown == "Yes");
  double a = 0, b = 0;
  if (!ParseNumber(given, a) || !ParseNumber(shown, b)) return false;
  if (shown.find_first_of(".eE") != std::string::npos) {
    // A decimal is shown to two places.
    return std::fabs(a - b) <= 0.005 + std::fabs(b) * 1e-6;
  }
  // A negative number may show as the unsigned value of its bits.
  return a == b || (a < 0 && a == std::trunc(a) && a + 4294967296.0 == b);
}

// Returns "" when the field took the value, else the reason for a message. The value is set first
// and judged by reading it back, so after a refusal past that point the record may already be
// changed: the caller must give up the edit rather than save it.
std::string SetKitField(CEsmRecord* pRecord, int32_t fieldID, const std::string& value, const CKitEncoding& encoding) {
  const std::string name = GetEsmFieldName(fieldID);
  if (fieldID == ESM_FIELD_COUNT || fieldID == ESM_FIELD_USERDATA || fieldID == ESM_FIELD_CHANGED) {
    return "field '" + name + "' is not stored in the file";
  }
  const std::string text = encoding.FromUtf8(value);
  // A character that the file's code page lacks does not survive the way there and back, so
  // comparing with the input finds it before the record is touched.
  if (encoding.ToUtf8(text) != value) {
    return "field '" + name + "': '" + value + "' has characters that " + encoding.GetName() + " lacks";
  }
  const bool truth = fieldID == ESM_FIELD_DELETE || fieldID == ESM_FIELD_PERSIST || fieldID == ESM_FIELD_BLOCKED;
  // Checked before the set, so a word that is neither a boolean nor a whole number leaves these
  // flags as they were.
  if (truth && !IsBooleanWord(text)) return "field '" + name + "' takes yes or no, not '" + value + "'";
  SystemErrorHandler.ClearErrors();
  const bool taken = pRecord->SetFieldValue(fieldID, text.c_str());
  SystemErrorHandler.ClearErrors();
  if (!taken) {
    if (fieldID == ESM_FIELD_ID) return "an ID cannot be empty";
    return KitTypeText(pRecord->GetType()) + " records have no field '" + name + "' that can be set";
  }
  if (fieldID == ESM_FIELD_DELETE) {
    // The deletion mark is checked against the record's own state instead of the field's text.
    if (pRecord->IsDeleted() == ParseBoolean(text.c_str())) return std::string();
    return "field '" + name + "' did not take '" + value + "'";
  }
  const std::string shown = pRecord->GetFieldString(fieldID);
  // A true result from SetFieldValue is not enough, as the field may have cut the value or ignored
  // an unknown name. It counts as taken when it reads back the same, or when it is another name
  // for the value now shown. The lookup test is the costly one, since it creates records, and runs
  // only when the plain comparison fails.
  if (IsSameKitValue(text, shown) || IsKnownName(pRecord->GetType(), fieldID, text)) return std::string();
  return "field '" + name + "' does not take '" + value + "' (it would read '" + encoding.ToUtf8(shown) + "')";
}

// ---- writing the result ----

bool CKitOutput::Open(const std::string& path) {
  if (!m_Safe.Open(path.c_str())) return false;
  FILE* const pTarget = m_Safe.GetStream();
  m_pBuffer = std::make_unique_for_overwrite<char[]>(WRITE_BUFFER_SIZE);
  // setvbuf has to come before the first output on the stream. The buffer is a member because the
  // stream goes on using it after this method returns.
  std::setvbuf(pTarget, m_pBuffer.get(), _IOFBF, WRITE_BUFFER_SIZE);
  m_Stream.Attach(pTarget);
  // Records' bytes come fast and are copied once more into the system's cache: blocks
  // of a quarter of the usual size write as fast, and touch fewer fresh pages.
  m_pBytes = std::make_unique<CKitBuffer>(pTarget, CKitBuffer::DEFAULT_SPILL / 4);
  // From here on there are two ways to the same stream, m_Stream for records and m_pBytes for
  // ready bytes. The methods below keep their output in order by flushing the second before the
  // first is used.
  return true;
}

bool CKitOutput::WriteBytes(std::string_view bytes) {
  // The bytes go past the handle to its stream, which is handed out once for a run
  // of such records (handing it out puts it where the handle stands).
  if (m_pLent == nullptr) m_pLent = m_Stream.GetStream();
  if (m_pLent != nullptr && m_pBytes != nullptr) {
    m_pBytes->Append(bytes);
    m_pBytes->EndPart();
    if (!m_pBytes->Failed()) return true;
  }
  // Reached when no stream could be had, when Open has not made the buffer, or when the buffer has
  // failed. The errno passed along lets the final message name the system's reason.
  SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to write section to file, only %u of %u bytes output!", 0u,
                              static_cast<unsigned>(bytes.size()));
  return false;
}

// WriteRecord and Commit call this before they touch the handle; otherwise gathered bytes would
// land behind later records or miss the commit. Without a buffer there is nothing to hand over,
// which counts as success.
bool CKitOutput::HandOverBytes() {
  if (m_pBytes == nullptr || m_pBytes->Flush()) return true;
  SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to write section to file, only %u of %u bytes output!", 0u,
                              0u);
  return false;
}

bool CKitOutput::WriteRecord(CEsmRecord* pRecord) {
  // Bytes gathered for the stream go first: the record writes through the handle.
  if (!HandOverBytes()) return false;
  // The record's own writes move the handle on, so the next WriteBytes must ask for the stream
  // again.
  m_pLent = nullptr;
  // The size has to be set before the header goes out, because an edit may have changed the length
  // of the record.
  pRecord->SetSize(pRecord->CalculateSize());
  return pRecord->WriteHeader(m_Stream) && pRecord->Write(m_Stream);
}

bool CKitOutput::Commit() {
  // The order is fixed: flush the gathered bytes, close the handle, then commit. A failed flush
  // returns before m_Safe.Commit() runs.
  if (!HandOverBytes()) return false;
  m_Stream.Close();
  m_pLent = nullptr;
  return m_Safe.Commit();
}

void ReportKitWriteFailure(CKitContext& context, const std::string& path) {
  std::string why;
  const CErrorIncident* pIncident = SystemErrorHandler.GetLastError();
  if (pIncident != nullptr && pIncident->pMessage != nullptr) why = pIncident->pMessage;
  if (pIncident != nullptr && pIncident->Code == ERR_SYSTEM && pIncident->SecondCode != 0) {
    // The right side is formed before `why` changes, so both tests see the old text: after a
    // message the system's reason stands in parentheses, without one it stands alone.
    why += std::string(why.empty() ? "" : " (") + std::strerror(pIncident->SecondCode) + (why.empty() ? "" : ")");
  }
  // The incident is cleared only now, once its message has been copied into `why`.
  SystemErrorHandler.ClearErrors();
  std::fprintf(context.pErr, "esmkit: cannot write '%s'%s%s\n", path.c_str(), why.empty() ? "" : ": ", why.c_str());
}

bool SaveKitFile(CKitContext& context, CEsmFile& file, const std::string& path) {
  // Errors left by earlier work are dropped, so that the report below names the failure of this
  // save.
  SystemErrorHandler.ClearErrors();
  // The header states the count of the records written after it.
  file.UpdateRecordCount();
  CKitOutput output;
  bool written = output.Open(path);
  // The first record that fails ends the loop, and Commit is then not called.
  for (int32_t i = 0; written && i < file.GetNumRecords(); ++i) written = output.WriteRecord(file.GetRecord(i));
  if (written && output.Commit()) return true;
  ReportKitWriteFailure(context, path);
  return false;
}

// Returns the path to write, or "" after printing why there is none; OpenEdit turns the empty path
// into a usage error. Replacing the input takes an explicit --in-place, so naming the input as the
// output is refused too.
std::string ResolveKitTarget(CKitContext& context, const CKitWriteTarget& target) {
  if (target.InPlace && !target.Output.empty()) {
    std::fprintf(context.pErr, "esmkit: give -o or --in-place, not both\n");
    return std::string();
  }
  if (target.InPlace) return target.Input;
  if (target.Output.empty()) {
    std::fprintf(context.pErr, "esmkit: give -o OUT for the changed file, or --in-place to replace the input\n");
    return std::string();
  }
  std::error_code error;
  // Comparing the names misses another spelling of the path or a link to the same file, which
  // equivalent() finds. For an output that does not exist yet it returns false, and the error code
  // overload keeps it from throwing.
  if (target.Output == target.Input || std::filesystem::equivalent(target.Output, target.Input, error)) {
    std::fprintf(context.pErr, "esmkit: '%s' is the input file; give --in-place to replace it\n",
                 target.Output.c_str());
    return std::string();
  }
  return target.Output;
}

std::unique_ptr<CKitSource> LoadKitForEdit(CKitContext& context, const std::string& path) {
  std::unique_ptr<CKitSource> source = LoadKitSource(path, context.Load);
  // Only a source read to its end is handed out: writing a partly read file would drop the records
  // that were not reached. Otherwise the result is null and the messages are already printed.
  if (source->Complete) return source;
  std::fprintf(context.pErr, "esmkit: %s\n", DescribeKitFailure(*source).c_str());
  if (source->Failure.Opened) std::fprintf(context.pErr, "esmkit: a file not read whole is not written\n");
  return nullptr;
}

namespace {
bool ParseEditType(CKitContext& context, const std::string& name, EsmType& type) {
  if (!ParseKitType(name, type)) {
    std::fprintf(context.pErr, "esmkit: '%s' is not a record type (four characters, as WEAP or NPC_)\n", name.c_str());
    return false;
  }
  if (IsKnownKitType(type)) return true;
  std::fprintf(context.pErr, "esmkit: unknown record type '%s'\n", KitTypeText(type).c_str());
  return false;
}

std::vector<CEsmRecord*> FindRecords(const CEsmFile& file, EsmType type, const std::string& id) {
  std::vector<CEsmRecord*> found;
  for (CEsmRecord* pRecord : file.GetRecords()) {
    // Only the record's type is folded, so `type` must come in folded form. IDs need not be unique
    // here: each match is returned, and an edit then applies to all of them.
    if (FoldEsmType(pRecord->GetType()) == type && pRecord->IsID(id.c_str())) found.push_back(pRecord);
  }
  return found;
}

// The output path of an edit, its file loaded and, when `pRecords` is given, the
// records of the type with the ID found. Returns the exit status when one of them
// fails (after a message), -1 when all are there.
int OpenEdit(CKitContext& context, const CKitEditOptions& options, EsmType type, std::string& path,
             std::unique_ptr<CKitSource>& source, std::vector<CEsmRecord*>* pRecords) {
  // The path is settled before the file is loaded, so a mistake in the options costs no reading.
  path = ResolveKitTarget(context, options.Target);
  if (path.empty()) return KIT_EXIT_USAGE;
  source = LoadKitForEdit(context, options.Target.Input);
  if (source == nullptr) return KIT_EXIT_FAILURE;
  // RunKitNew passes null, because for a new record a match would be an error and not a
  // requirement.
  if (pRecords == nullptr) return -1;
  *pRecords = FindRecords(source->File, type, context.Encoding.FromUtf8(options.ID));
  if (!pRecords->empty()) return -1;
  std::fprintf(context.pErr, "esmkit: no %s record has the ID '%s'; nothing written\n", KitTypeText(type).c_str(),
               options.ID.c_str());
  return KIT_EXIT_FAILURE;
}

// A field by its id, or a value of a data block by its path (FieldID 0).
struct CAssignment {
  int32_t FieldID = 0;
  std::string Path;
  std::string Value;
};

bool ParseAssignments(CKitContext& context, const std::vector<std::string>& texts, std::vector<CAssignment>& out) {
  for (const std::string& text : texts) {
    // The first '=' divides the text, so the value may contain more of them: "a=b=c" gives name
    // "a" and value "b=c". "a=" is valid with an empty value, while "=b" is refused.
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
      std::fprintf(context.pErr, "esmkit: '%s' is not FIELD=VALUE\n", text.c_str());
      return false;
    }
    CAssignment assignment;
    const std::string name = text.substr(0, equals);
    // Not a field: a value of a block, looked for in each record.
    if (!FindEsmFieldID(name.c_str(), assignment.FieldID)) {
      // An unknown field name is no error yet, so the handler is cleared. The id goes back to 0,
      // which is what ApplyAssignments tests to tell a path from a field.
      SystemErrorHandler.ClearErrors();
      assignment.FieldID = 0;
      assignment.Path = name;
    }
    assignment.Value = text.substr(equals + 1);
    out.push_back(std::move(assignment));
  }
  return true;
}

// Sets a value of a block by its path, with its line of what changed; a message and
// false when it is refused.
bool SetKitValue(CKitContext& context, CEsmRecord* pRecord, const std::string& path, const std::string& value) {
  const std::string label = KitRecordLabel(pRecord, context.Encoding);
  std::string before;
  // Reading the old value first also proves that this record has a value at the path, before
  // anything is set.
  if (!GetEsmRecordValue(pRecord, path, before)) {
    std::fprintf(context.pErr,
                 "esmkit: %s: unknown field '%s', and no block holds a value of that name (see 'esmkit fields' "
                 "and 'esmkit show'); nothing written\n",
                 label.c_str(), path.c_str());
    return false;
  }
  const std::string text = context.Encoding.FromUtf8(value);
  std::string why;
  if (context.Encoding.ToUtf8(text) != value) {
    why = "'" + value + "' has characters that " + context.Encoding.GetName() + " lacks";
  } else {
    why = SetEsmRecordValue(pRecord, path, text);
  }
  if (!why.empty()) {
    std::fprintf(context.pErr, "esmkit: %s: %s; nothing written\n", label.c_str(), why.c_str());
    return false;
  }
  std::string after;
  // Read again so that the line printed shows what the record now holds, which may be written
  // otherwise than what the user typed.
  GetEsmRecordValue(pRecord, path, after);
  std::fprintf(context.pOut, "%s: %s '%s' -> '%s'\n", label.c_str(), path.c_str(),
               context.Encoding.ToUtf8(before).c_str(), context.Encoding.ToUtf8(after).c_str());
  return true;
}

// Sets each field in turn; a message and false at the first that is refused.
bool ApplyAssignments(CKitContext& context, CEsmRecord* pRecord, const std::vector<CAssignment>& assignments) {
  for (const CAssignment& assignment : assignments) {
    // Formed anew for each assignment, since the one before may have changed the ID that the label
    // shows.
    const std::string label = KitRecordLabel(pRecord, context.Encoding);
    if (assignment.FieldID == 0) {
      if (!SetKitValue(context, pRecord, assignment.Path, assignment.Value)) return false;
      continue;
    }
    const std::string before = context.Encoding.ToUtf8(pRecord->GetFieldString(assignment.FieldID));
    const std::string error = SetKitField(pRecord, assignment.FieldID, assignment.Value, context.Encoding);
    // Assignments already made stay in the record in memory. Both callers return without saving
    // when this function gives false.
    if (!error.empty()) {
      std::fprintf(context.pErr, "esmkit: %s: %s; nothing written\n", label.c_str(), error.c_str());
      return false;
    }
    std::fprintf(context.pOut, "%s: %s '%s' -> '%s'\n", label.c_str(), GetEsmFieldName(assignment.FieldID),
                 before.c_str(), context.Encoding.ToUtf8(pRecord->GetFieldString(assignment.FieldID)).c_str());
  }
  return true;
}

// Why the record written differs from the file's bytes, "" when it does not.
std::string ExplainDifference(std::string_view original, std::string_view written) {
  if (original == written) return std::string();
  // The header words compared below lie within the first 16 bytes, so a shorter original has to be
  // turned away before they are read.
  if (original.size() < RECORD_HEADER_SIZE) return "the file's record is cut short";
  std::vector<std::string> reasons;
  const int32_t sizeRead = ReadSize(original, 4), sizeWritten = ReadSize(written, 4);
  if (sizeRead != sizeWritten) {
    reasons.push_back("size " + std::to_string(sizeRead) + " in the file, " + std::to_string(sizeWritten) + " written");
  }
  if (original.substr(8, 4) != written.substr(8, 4)) reasons.push_back("the header word differs");
  if (original.substr(12, 4) != written.substr(12, 4)) reasons.push_back("the flags differ");
  std::vector<CEsmSubView> subsRead, subsWritten;
  SplitEsmSubRecords(original, subsRead);
  SplitEsmSubRecords(written, subsWritten);
  // Subrecords are compared in pairs by position, up to the shorter list; a difference in their
  // number is reported separately.
  const size_t common = std::min(subsRead.size(), subsWritten.size());
  for (size_t i = 0; i < common; ++i) {
    const CEsmSubView& a = subsRead[i];
    const CEsmSubView& b = subsWritten[i];
    const std::string place = "subrecord " + std::to_string(i) + " (" + TypeOf(a.Type) + ")";
    if (a.Type != b.Type) {
      reasons.push_back(place + " is written as " + TypeOf(b.Type));
    } else if (a.Size != b.Size) {
      reasons.push_back(place + " has " + std::to_string(a.Size) + " bytes in the file, " + std::to_string(b.Size) +
                        " written");
    } else if (a.Data != b.Data) {
      // Finds the first unequal byte, counted from the start of the subrecord's data: 01 02 03
      // against 01 02 04 differs from byte 2.
      size_t at = 0;
      while (at < a.Data.size() && at < b.Data.size() && a.Data[at] == b.Data[at]) ++at;
      reasons.push_back(place + " differs from byte " + std::to_string(at));
    } else {
      continue;
    }
    break;  // the first subrecord that differs tells why; those after it follow from it
  }
  if (subsRead.size() != subsWritten.size()) {
    reasons.push_back(std::to_string(subsRead.size()) + " subrecords in the file, " +
                      std::to_string(subsWritten.size()) + " written");
  }
  // Bytes of the record that no subrecord header covers.
  size_t covered = RECORD_HEADER_SIZE;
  // Adds up the record header and, for each subrecord, its header and data. What the original has
  // beyond that sum is reported as stray.
  for (const CEsmSubView& sub : subsRead) covered += SUBRECORD_HEADER_SIZE + sub.Data.size();
  if (covered < original.size())
    reasons.push_back(std::to_string(original.size() - covered) + " stray bytes after the last subrecord");
  // The two texts are known to be unequal here, and an empty result would mean that they are the
  // same, so some reason must be given.
  if (reasons.empty()) reasons.push_back("the bytes differ");
  std::string text;
  for (const std::string& reason : reasons) text += (text.empty() ? "" : "; ") + reason;
  return text;
}

// Compares each record of the source written back with its bytes in the file; the
// differences go to `out`. True when every byte would be written back.
bool CompareWrittenBack(CKitContext& context, const CKitSource& source, std::string_view bytes, std::string& out) {
  // Walks the records and the file's bytes side by side: `at` is where the bytes of the current
  // record begin, and `span` is how many belong to it.
  CKitBytes writer;
  const CEsmFile& file = source.File;
  size_t at = 0;
  int32_t differ = 0;
  for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
    CEsmRecord* pRecord = file.GetRecord(i);
    size_t span = 0;
    if (at + RECORD_HEADER_SIZE <= bytes.size()) {
      const int32_t size = ReadSize(bytes, at + 4);
      // The size in the file may be wrong, so a negative one counts as 0 and the span ends with
      // the file. A record at byte 100 that claims 500 bytes in a file of 300 gets 200.
      span = std::min(RECORD_HEADER_SIZE + (size > 0 ? static_cast<size_t>(size) : 0), bytes.size() - at);
    } else {
      // Less than a header is left: the span is the remaining bytes, or 0 when the file has
      // already run out.
      span = bytes.size() - std::min(at, bytes.size());
    }
    const std::string_view original = bytes.substr(std::min(at, bytes.size()), span);
    std::string_view written;
    std::string why;
    if (!writer.OfRecord(pRecord, written)) {
      why = "it cannot be written";
    } else {
      why = ExplainDifference(original, written);
    }
    if (!why.empty()) {
      ++differ;
      out += "~ " + KitRecordLabel(pRecord, context.Encoding) + " (record " + std::to_string(i) + " at byte " +
             std::to_string(at) + "): " + why + "\n";
    }
    // Steps by the file's own size and not by the written one, so a record that comes out longer
    // or shorter does not shift the comparison of those after it.
    at += span;
  }
  bool same = differ == 0;
  // Leftover bytes belong to no record and leave `differ` as it is, so they must clear `same` on
  // their own.
  if (at < bytes.size()) {
    out += "~ " + std::to_string(bytes.size() - at) + " bytes after the last record (at byte " + std::to_string(at) +
           ") are not written\n";
    same = false;
  }
  out += source.Path + ": " + std::to_string(file.GetNumRecords()) + " records, ";
  out += same ? "written back unchanged\n" : std::to_string(differ) + " differ\n";
  return same;
}
}  // namespace

int RunKitRoundtrip(CKitContext& context, const std::vector<std::string>& files, const std::string& outPath) {
  if (!outPath.empty() && files.size() != 1) {
    std::fprintf(context.pErr, "esmkit: -o takes the written copy of one file; %zu were given\n", files.size());
    return KIT_EXIT_USAGE;
  }
  bool allSame = true;
  std::string out;
  for (const std::string& path : files) {
    const std::unique_ptr<CKitSource> source = LoadKitSource(path, context.Load);
    if (!source->Complete) {
      std::fprintf(context.pErr, "esmkit: %s\n", DescribeKitFailure(*source).c_str());
      allSame = false;
      // A file that opened but was not read whole is still compared, as far as its records go; the
      // exit status is already a failure.
      if (!source->Failure.Opened) continue;
    }
    // Compared as written: with the header's count of records as the file has them.
    if (source->Complete) source->File.UpdateRecordCount();
    // The raw bytes are read from the path a second time, independent of the parsed records they
    // are compared with.
    const CKitFileBytes bytes(path);
    // A difference lowers the exit status but does not prevent the copy that -o asks for.
    if (!CompareWrittenBack(context, *source, bytes.Bytes(), out)) allSame = false;
    if (outPath.empty()) continue;
    if (!source->Complete) {
      std::fprintf(context.pErr, "esmkit: '%s' was not read whole: no copy written\n", path.c_str());
      continue;
    }
    std::error_code error;
    if (outPath == path || std::filesystem::equivalent(outPath, path, error)) {
      std::fprintf(context.pErr, "esmkit: '%s' is the input file: no copy written\n", outPath.c_str());
      return KIT_EXIT_USAGE;
    }
    if (!SaveKitFile(context, source->File, outPath)) return KIT_EXIT_FAILURE;
  }
  if (!WriteKitOutput(context.pOut, out)) {
    std::fprintf(context.pErr, "esmkit: cannot write the output: %s\n", std::strerror(errno));
    return KIT_EXIT_FAILURE;
  }
  return allSame ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}

int RunKitSet(CKitContext& context, const CKitEditOptions& options) {
  EsmType type = 0;
  std::vector<CAssignment> assignments;
  if (!ParseEditType(context, options.Type, type) || !ParseAssignments(context, options.Assignments, assignments)) {
    return KIT_EXIT_FAILURE;
  }
  if (assignments.empty()) {
    std::fprintf(context.pErr, "esmkit: give one or more FIELD=VALUE\n");
    return KIT_EXIT_USAGE;
  }
  std::string path;
  std::unique_ptr<CKitSource> source;
  std::vector<CEsmRecord*> records;
  // A status of 0 or more ends the command; -1 means that path, source and records are all filled
  // in.
  if (const int status = OpenEdit(context, options, type, path, source, &records); status >= 0) return status;
  for (CEsmRecord* pRecord : records) {
    if (!ApplyAssignments(context, pRecord, assignments)) return KIT_EXIT_FAILURE;
  }
  // A new ID must not be one that another record of the type has.
  for (CEsmRecord* pRecord : records) {
    // Runs after all assignments, so the IDs compared are the final ones. GetID() is already in
    // the file's encoding and needs no conversion for the search.
    for (CEsmRecord* pOther : FindRecords(source->File, type, pRecord->GetID())) {
      // Records edited in this run are passed over: several that shared an ID before may go on
      // sharing the new one.
      if (pOther == pRecord || std::find(records.begin(), records.end(), pOther) != records.end()) continue;
      std::fprintf(context.pErr, "esmkit: another %s record has the ID '%s'; nothing written\n",
                   KitTypeText(type).c_str(), context.Encoding.ToUtf8(pRecord->GetID()).c_str());
      return KIT_EXIT_FAILURE;
    }
  }
  return SaveKitFile(context, source->File, path) ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}

int RunKitNew(CKitContext& context, const CKitEditOptions& options) {
  EsmType type = 0;
  std::vector<CAssignment> assignments;
  if (!ParseEditType(context, options.Type, type) || !ParseAssignments(context, options.Assignments, assignments)) {
    return KIT_EXIT_FAILURE;
  }
  bool hasClass = false;
  for (const CEsmRecordCreate* pRow = g_EsmRecordCreate; !pRow->Type.IsEnd(); ++pRow) {
    // Being a known type is not enough to make a record: the creation table must have a row for
    // it.
    hasClass = hasClass || pRow->Type.Folded == type;
  }
  if (!hasClass || type == EsmTypes::TES3 || type == EsmTypes::INFO) {
    const char* pWhy = type == EsmTypes::TES3   ? " (a file has one header)"
                       : type == EsmTypes::INFO ? " (a response belongs after its topic)"
                                                : " (not a record type with a class)";
    std::fprintf(context.pErr, "esmkit: esmkit cannot make a new %s record%s\n", KitTypeText(type).c_str(), pWhy);
    return KIT_EXIT_FAILURE;
  }
  if (options.ID.empty()) {
    std::fprintf(context.pErr, "esmkit: a new record needs an ID\n");
    return KIT_EXIT_USAGE;
  }
  std::string path;
  std::unique_ptr<CKitSource> source;
  if (const int status = OpenEdit(context, options, type, path, source, nullptr); status >= 0) return status;
  CEsmFile& file = source->File;

  const std::string id = context.Encoding.FromUtf8(options.ID);
  // Searched before the record is created, since afterwards the search could find the new record
  // itself.
  if (!FindRecords(file, type, id).empty()) {
    std::fprintf(context.pErr, "esmkit: a %s record with the ID '%s' exists already; nothing written\n",
                 KitTypeText(type).c_str(), options.ID.c_str());
    return KIT_EXIT_FAILURE;
  }
  CEsmRecord* pRecord = file.CreateNewRecord(type);
  if (pRecord == nullptr) {
    std::fprintf(context.pErr, "esmkit: cannot add a record to the file\n");
    return KIT_EXIT_FAILURE;
  }
  // The ID is set ahead of the other fields, so that the messages about them can name the record
  // by it.
  const std::string error = SetKitField(pRecord, ESM_FIELD_ID, options.ID, context.Encoding);
  if (!error.empty()) {
    std::fprintf(context.pErr, "esmkit: a new %s record cannot take the ID '%s': %s; nothing written\n",
                 KitTypeText(type).c_str(), options.ID.c_str(), error.c_str());
    return KIT_EXIT_FAILURE;
  }
  if (!ApplyAssignments(context, pRecord, assignments)) return KIT_EXIT_FAILURE;
  // The number counts from 0 and takes the new record to be the last one in the file.
  std::fprintf(context.pOut, "%s: new record %d\n", KitRecordLabel(pRecord, context.Encoding).c_str(),
               file.GetNumRecords() - 1);
  return SaveKitFile(context, file, path) ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}

int RunKitDelete(CKitContext& context, const CKitEditOptions& options) {
  EsmType type = 0;
  if (!ParseEditType(context, options.Type, type)) return KIT_EXIT_FAILURE;
  std::string path;
  std::unique_ptr<CKitSource> source;
  std::vector<CEsmRecord*> records;
  if (const int status = OpenEdit(context, options, type, path, source, &records); status >= 0) return status;
  for (CEsmRecord* pRecord : records) {
    const std::string label = KitRecordLabel(pRecord, context.Encoding);
    // ToggleDelete flips the mark, so a record already in the wanted state must be skipped, or a
    // second delete would restore it. Without Undo a deleted record is skipped, with Undo one that
    // is not deleted.
    if (pRecord->IsDeleted() != options.Undo) {
      std::fprintf(context.pOut, "%s: %s\n", label.c_str(),
                   options.Undo ? "not marked deleted" : "marked deleted already");
      continue;
    }
    pRecord->ToggleDelete();
    std::fprintf(context.pOut, "%s: %s\n", label.c_str(), options.Undo ? "deletion mark cleared" : "marked deleted");
  }
  // Saves even when no record needed a change, so the output file asked for is there in either
  // case.
  return SaveKitFile(context, source->File, path) ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}
