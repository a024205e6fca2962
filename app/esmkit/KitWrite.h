// The commands of esmkit that write record files: roundtrip (load and write back,
// reporting every record that would change), set, new and delete, and the pieces
// that the JSON import shares with them: records written into memory, fields set
// from text with a check that the value was taken, and the safe writing of the
// result.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/esmkit/KitCommands.h"
#include "esm/core/EsmFile.h"
#include "support/GenFile.h"

// Writes whole records into memory as CEsmFile::Write puts them in a file: the size
// brought up to date, the 16-byte header, then the subrecords. One writer serves
// many records; the bytes of one stay valid until the next is written.
class CKitRecordWriter {
 public:
  CKitRecordWriter() = default;
  CKitRecordWriter(const CKitRecordWriter&) = delete;
  CKitRecordWriter& operator=(const CKitRecordWriter&) = delete;
  ~CKitRecordWriter();

  // False when the record cannot be written.
  bool Write(CEsmRecord* pRecord, std::string_view& bytes);

 private:
  bool Start();
  void Stop();

  FILE* m_pStream = nullptr;
  char* m_pBuffer = nullptr;
  size_t m_Size = 0;
  CGenFile m_File;
};

// A file's bytes, mapped read-only at once; empty when the file cannot be mapped.
class CKitMappedFile {
 public:
  explicit CKitMappedFile(const std::string& path);
  ~CKitMappedFile();
  CKitMappedFile(const CKitMappedFile&) = delete;
  CKitMappedFile& operator=(const CKitMappedFile&) = delete;
  std::string_view Bytes() const { return std::string_view(m_pData, m_Size); }

 private:
  const char* m_pData = nullptr;
  size_t m_Size = 0;
};

// One subrecord as the bytes of a record hold it.
struct CKitSubView {
  std::string_view Type;
  int32_t Size = 0;       // the declared size (may be negative)
  std::string_view Data;  // the bytes behind it
};

// The subrecords of a record's bytes (16-byte header first), as far as they go; a
// declared size past the end takes the bytes that are there.
void SplitKitSubRecords(std::string_view record, std::vector<CKitSubView>& subs);

// The record's subrecords in file order: a cell's references give their own.
void FlatKitSubRecords(const CEsmRecord* pRecord, std::vector<CEsmSubRecord*>& subs);

// "WEAP 'iron dagger'" for messages.
std::string KitRecordLabel(CEsmRecord* pRecord, const CKitEncoding& encoding);

// True when a record of the type has a class of its own or is one of the game's
// types read as plain records (LTEX, PGRD).
bool IsKnownKitType(EsmType type);

// True when the field text the record shows says the same as the value given: equal
// texts (any letter case), the same number, or the same truth value.
bool IsSameKitValue(const std::string& given, const std::string& shown);

// Sets a field of the record from a UTF-8 value. The record must then show the
// value back: a text the code page cannot hold, a number cut to the field's width,
// a name the field does not know or a field the record lacks is refused. Returns ""
// when the value was taken, else why not (the record may be changed either way).
std::string SetKitField(CEsmRecord* pRecord, int32_t fieldID, const std::string& value,
                        const CKitEncoding& encoding);

// Where a changed file goes.
struct CKitWriteTarget {
  std::string Input;
  std::string Output;
  bool InPlace = false;
};

struct CKitEditOptions {
  CKitWriteTarget Target;
  std::string Type;
  std::string ID;
  // FIELD=VALUE, in UTF-8.
  std::vector<std::string> Assignments;
  // delete: clear the mark instead.
  bool Undo = false;
};

// Writes the file to a new file beside the path that then replaces it: through the
// safe write (on disk before the rename) when `durable`, as for a file replaced in
// place. A message and false when it fails. A record with bytes in `pBytes` (by its
// index) is written as those bytes.
bool SaveKitFile(CKitContext& context, CEsmFile& file, const std::string& path, bool durable,
                 const std::vector<std::string_view>* pBytes = nullptr);

int RunKitRoundtrip(CKitContext& context, const std::vector<std::string>& files, const std::string& outPath);
int RunKitSet(CKitContext& context, const CKitEditOptions& options);
int RunKitNew(CKitContext& context, const CKitEditOptions& options);
int RunKitDelete(CKitContext& context, const CKitEditOptions& options);
