// Byte-level fixtures for record file tests: little builders that lay out records
// and subrecords as the file holds them, and helpers that load such bytes into a
// CEsmFile or a single record and write records and subrecords back to bytes.
//
//   using namespace esmbytes;
//   Bytes file = Cat(Record("WEAP", 0, {Sub("NAME", Z("dagger")), Sub("DATA", Le32(7))}),
//                    Record("MISC", 0x400, {}));
//   CEsmFile esm;
//   bool ok = LoadFile(esm, file);
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "esm/core/EsmFile.h"
#include "esm/core/EsmRecord.h"
#include "support/ErrorHandler.h"
#include "support/GenFile.h"
#include "support/TestFiles.h"

namespace esmbytes {

using Bytes = std::vector<uint8_t>;

// ---- the error registry ----

// The message of the newest reported incident, "" when there is none.
// The dynamic class of a subrecord (a helper, so that the subrecord can come from a
// call without typeid evaluating a call).
inline const std::type_info& KindOf(const CEsmSubRecord* pSubRecord) { return typeid(*pSubRecord); }

inline std::string LastErrorText() {
  const CErrorIncident* pIncident = SystemErrorHandler.GetLastError();
  return pIncident != nullptr && pIncident->pMessage != nullptr ? pIncident->pMessage : "";
}
// The code of the newest reported incident, 0 (ERR_NONE) when there is none.
inline int32_t LastErrorCode() {
  const CErrorIncident* pIncident = SystemErrorHandler.GetLastError();
  return pIncident != nullptr ? pIncident->Code : 0;
}

// ---- values ----

inline Bytes Le32(int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}
inline Bytes Le16(int16_t value) {
  const uint16_t u = static_cast<uint16_t>(value);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)};
}
inline Bytes F32(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return Le32(static_cast<int32_t>(bits));
}
// The characters of a text, without terminator.
inline Bytes Str(const std::string& text) { return Bytes(text.begin(), text.end()); }
// The characters of a text followed by one zero byte.
inline Bytes Z(const std::string& text) {
  Bytes bytes = Str(text);
  bytes.push_back(0);
  return bytes;
}
inline Bytes Zeros(size_t count) { return Bytes(count, 0); }
// The text padded with zero bytes (or cut) to exactly `width` bytes.
inline Bytes Fixed(const std::string& text, size_t width) {
  Bytes bytes = Str(text);
  bytes.resize(width, 0);
  return bytes;
}

inline void Append(Bytes&) {}
template <class... Rest>
void Append(Bytes& out, const Bytes& first, const Rest&... rest) {
  out.insert(out.end(), first.begin(), first.end());
  Append(out, rest...);
}
// The parts one after the other.
template <class... Parts>
Bytes Cat(const Parts&... parts) {
  Bytes out;
  Append(out, parts...);
  return out;
}

// The four bytes of a type code text (must have 4 characters).
inline Bytes Type(const char* type) { return Bytes(type, type + 4); }

// Compares two byte strings and names the first offset where they differ:
//   EXPECT_TRUE(SameBytes(written, expected));
inline ::testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  std::ostringstream out;
  out << "sizes " << actual.size() << " and " << expected.size() << ", first difference at offset " << at;
  if (at < actual.size()) out << ": actual 0x" << std::hex << int(actual[at]);
  if (at < expected.size()) out << ", expected 0x" << std::hex << int(expected[at]);
  return ::testing::AssertionFailure() << out.str();
}

// ---- subrecords and records ----

// A subrecord whose size field is the number of data bytes.
inline Bytes Sub(const char* type, const Bytes& data) {
  return Cat(Type(type), Le32(static_cast<int32_t>(data.size())), data);
}
// A subrecord with any size field (negative, too large, ...) followed by `data`.
inline Bytes SubSized(const char* type, int32_t size, const Bytes& data = {}) {
  return Cat(Type(type), Le32(size), data);
}

// The subrecords laid end to end.
inline Bytes Subs(std::initializer_list<Bytes> subs) {
  Bytes body;
  for (const Bytes& sub : subs) Append(body, sub);
  return body;
}

// A record whose size field is the length of its subrecords; header word 0.
inline Bytes Record(const char* type, int32_t flags, std::initializer_list<Bytes> subs) {
  const Bytes body = Subs(subs);
  return Cat(Type(type), Le32(static_cast<int32_t>(body.size())), Le32(0), Le32(flags), body);
}
// A record with any size field and header word, followed by `body` as given.
inline Bytes RecordSized(const char* type, int32_t size, int32_t header, int32_t flags, const Bytes& body = {}) {
  return Cat(Type(type), Le32(size), Le32(header), Le32(flags), body);
}

// A file's header record: master or plugin, the masters it names (sizes 0) and the
// count of records after it.
inline Bytes FileHeader(bool master, std::initializer_list<const char*> masters, int32_t records) {
  Bytes header = Sub("HEDR", Cat(F32(1.3f), Le32(master ? 1 : 0), Fixed("author", 32), Fixed("", 256), Le32(records)));
  for (const char* pName : masters) Append(header, Sub("MAST", Z(pName)), Sub("DATA", Zeros(8)));
  return Cat(Type("TES3"), Le32(static_cast<int32_t>(header.size())), Le32(0), Le32(0), header);
}

// ---- files ----

// Writes the bytes to a file of that name in the test run's temporary folder and
// returns its path.
inline std::string WriteTemp(const std::string& name, const Bytes& bytes) {
  const std::string path = TempPath(name.c_str());
  WriteFileBytes(path, bytes);
  return path;
}

inline Bytes ReadBytes(const std::string& path) {
  const std::string text = ReadFileText(path);
  return Bytes(text.begin(), text.end());
}

// Loads the bytes as a whole record file into `file`; the result of CEsmFile::Read.
// The temporary file is removed afterwards.
inline bool LoadFile(CEsmFile& file, const Bytes& bytes, const std::string& name = "load.esm") {
  const std::string path = WriteTemp(name, bytes);
  const bool ok = file.Read(path.c_str());
  RemoveFile(path);
  return ok;
}

// Writes the records of `file` with CEsmFile::Write and returns the bytes (empty when
// the write failed).
inline Bytes SaveFile(CEsmFile& file, const std::string& name = "save.esm") {
  const std::string path = TempPath(name.c_str());
  Bytes bytes;
  if (file.Write(path.c_str())) bytes = ReadBytes(path);
  RemoveFile(path);
  return bytes;
}

// A record loaded on its own: the record object (made through the record factory
// table, with no owner file) and the result of its Load.
struct LoadedRecord {
  std::unique_ptr<CEsmRecord> pRecord;
  bool Ok = false;
  // The position of the file after the load, relative to the start of the bytes.
  int64_t EndPosition = -1;
};

// Reads the type code at the start of `bytes`, creates the record of that type and
// loads it from the bytes after the code. Null record when fewer than 4 bytes.
inline LoadedRecord LoadRecord(const Bytes& bytes, const std::string& name = "record.esm") {
  LoadedRecord result;
  if (bytes.size() < 4) return result;
  const std::string path = WriteTemp(name, bytes);
  {
    CGenFile file;
    if (file.Open(path.c_str(), "rb")) {
      char type[4];
      file.Read(type, 4);
      CEsmFile factory;
      result.pRecord.reset(factory.CreateRecord(MakeEsmType(type)));
      result.pRecord->SetFile(nullptr);
      result.Ok = result.pRecord->Load(file);
      result.EndPosition = file.Tell();
    }
  }
  RemoveFile(path);
  return result;
}

// Loads `bytes` (a whole record, type code first) into an existing record object,
// whose class and type code stay as they are. The result of its Load.
inline bool LoadInto(CEsmRecord& record, const Bytes& bytes, const std::string& name = "into.esm") {
  const std::string path = WriteTemp(name, bytes);
  bool ok = false;
  {
    CGenFile file;
    if (file.Open(path.c_str(), "rb") && file.Seek(4)) ok = record.Load(file);
  }
  RemoveFile(path);
  return ok;
}

// Reads one subrecord's data as its record would: the size is set to `size` and the
// subrecord's Read runs on a file holding `data`. The result of Read; the position
// after it goes to `pEnd` when given.
inline bool ReadSub(CEsmSubRecord& sub, int32_t size, const Bytes& data, int64_t* pEnd = nullptr,
                    const std::string& name = "sub.esm") {
  const std::string path = WriteTemp(name, data);
  bool ok = false;
  {
    CGenFile file;
    if (file.Open(path.c_str(), "rb")) {
      sub.SetSize(size);
      ok = sub.Read(file);
      if (pEnd != nullptr) *pEnd = file.Tell();
    }
  }
  RemoveFile(path);
  return ok;
}

// Writes through a CGenFile open on a temporary file and returns what was written.
template <class Writer>
Bytes WriteWith(Writer writer, bool* pOk = nullptr, const std::string& name = "write.esm") {
  const std::string path = TempPath(name.c_str());
  bool ok = false;
  {
    CGenFile file;
    if (file.Open(path.c_str(), "wb")) ok = writer(file);
  }
  if (pOk != nullptr) *pOk = ok;
  Bytes bytes = ReadBytes(path);
  RemoveFile(path);
  return bytes;
}

// The record as written by WriteHeader and Write (the stored size is written as it
// is; call SetSize(CalculateSize()) first for a consistent record).
inline Bytes WriteRecord(CEsmRecord& record, bool* pOk = nullptr) {
  return WriteWith([&](CGenFile& file) { return record.WriteHeader(file) && record.Write(file); }, pOk);
}
// The record's subrecords only, as Write gives them.
inline Bytes WriteRecordBody(CEsmRecord& record, bool* pOk = nullptr) {
  return WriteWith([&](CGenFile& file) { return record.Write(file); }, pOk);
}
// One subrecord as its Write gives it (header and data).
inline Bytes WriteSub(CEsmSubRecord& sub, bool* pOk = nullptr) {
  return WriteWith([&](CGenFile& file) { return sub.Write(file); }, pOk);
}

}  // namespace esmbytes
