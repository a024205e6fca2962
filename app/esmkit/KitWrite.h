// The commands of esmkit that write record files: roundtrip (load and write back,
// reporting every record that would change), set, new and delete, and the pieces
// that the JSON form shares with them: files and records in memory, fields set from
// text with a check that the value was taken, and the writing of a result to a new
// file that takes the target's place once complete.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/esmkit/KitBuffer.h"
#include "app/esmkit/KitCommands.h"
#include "esm/core/EsmFile.h"
#include "support/GenFile.h"
#include "support/SafeFile.h"

// A file's bytes, read whole into memory of the process's own; empty when the file
// cannot be read. The bytes may be written to (records read from them keep their
// blocks there). Read, not mapped: a mapped file that another program shortens
// while it is in use would end the process.
class CKitFileBytes {
 public:
  explicit CKitFileBytes(const std::string& path);
  ~CKitFileBytes();
  CKitFileBytes(const CKitFileBytes&) = delete;
  CKitFileBytes& operator=(const CKitFileBytes&) = delete;
  std::string_view Bytes() const { return std::string_view(reinterpret_cast<const char*>(m_pData), m_Size); }

 private:
  uint8_t* m_pData = nullptr;
  size_t m_Allocated = 0;
  size_t m_Size = 0;
};

// "WEAP 'iron dagger'" for messages.
std::string KitRecordLabel(CEsmRecord* pRecord, const CKitEncoding& encoding);

// True when a record of the type has a class of its own or is one of the game's
// types read as plain records (LTEX, PGRD).
bool IsKnownKitType(EsmType type);

// True when the field text the record shows says the same as the value given: equal
// texts (any letter case), the same number, or the same truth value.
bool IsSameKitValue(const std::string& given, const std::string& shown);

// Sets a field of the record from a UTF-8 value. The record must then show the
// value back, or the field's lookup must know it as another name of what it shows
// (blood "White" for "Skeleton (White)"): a text the code page cannot hold, a number
// cut to the field's width, a name the lookup does not know or a field the record
// lacks is refused. Returns "" when the value was taken, else why not (the record
// may be changed either way).
std::string SetKitField(CEsmRecord* pRecord, int32_t fieldID, const std::string& value, const CKitEncoding& encoding);

// Where a changed file goes.
struct CKitWriteTarget {
  std::string Input;
  std::string Output;
  bool InPlace = false;
};

// The path the result of an edit goes to, "" (after a message) when the options do
// not say one or would replace the input without --in-place.
std::string ResolveKitTarget(CKitContext& context, const CKitWriteTarget& target);

struct CKitEditOptions {
  CKitWriteTarget Target;
  std::string Type;
  std::string ID;
  // FIELD=VALUE, in UTF-8.
  std::vector<std::string> Assignments;
  // delete: clear the mark instead.
  bool Undo = false;
};

// A record file written record by record through the safe write: records given as
// bytes gather in the one buffered output (KitBuffer), records that write themselves
// go through the library's file handle with a stream buffer large enough for few
// calls. Both go to a new file beside its path, flushed to disk and renamed over
// the path at Commit. Dropped without Commit it leaves nothing.
// Failures are reported to the error registry.
class CKitOutput {
 public:
  CKitOutput() = default;
  // The buffered output's writing thread stops before the stream is closed.
  ~CKitOutput() { m_pBytes.reset(); }
  CKitOutput(const CKitOutput&) = delete;
  CKitOutput& operator=(const CKitOutput&) = delete;

  bool Open(const std::string& path);
  // A record as its bytes, type code first.
  bool WriteBytes(std::string_view bytes);
  // A record as it writes itself, its size brought up to date.
  bool WriteRecord(CEsmRecord* pRecord);
  bool Commit();

 private:
  // Hands the gathered bytes to the stream; false (reported) when they cannot be.
  bool HandOverBytes();

  // The buffers outlive the stream, which an abandoned file closes on its way out. The
  // stream's own is not set first: only records that write themselves touch it.
  std::unique_ptr<char[]> m_pBuffer;
  std::unique_ptr<CKitBuffer> m_pBytes;
  CSafeFile m_Safe;
  CGenFile m_Stream;
  FILE* m_pLent = nullptr;
};

// Loads the one file an edit changes; null (after a message) for a file not read
// whole, which is not written back.
std::unique_ptr<CKitSource> LoadKitForEdit(CKitContext& context, const std::string& path);

// "esmkit: cannot write PATH: why", from the error registry's last report.
void ReportKitWriteFailure(CKitContext& context, const std::string& path);

// Writes every record of the file through a CKitOutput; a message and false when it
// fails.
bool SaveKitFile(CKitContext& context, CEsmFile& file, const std::string& path);

int RunKitRoundtrip(CKitContext& context, const std::vector<std::string>& files, const std::string& outPath);
int RunKitSet(CKitContext& context, const CKitEditOptions& options);
int RunKitNew(CKitContext& context, const CKitEditOptions& options);
int RunKitDelete(CKitContext& context, const CKitEditOptions& options);

struct CKitCleanOptions {
  // The plugin, and where the cleaned plugin goes (a report alone without either).
  CKitWriteTarget Target;
  // The load order the masters are looked for in (else beside the plugin).
  std::vector<std::string> Files;
  EKitFormat Format = EKitFormat::Table;
};

// The records and references of a plugin identical to its masters' versions, as a
// report, or taken out into -o OUT or in place (the plugin kept beside as a backup).
int RunKitClean(CKitContext& context, const CKitCleanOptions& options);
