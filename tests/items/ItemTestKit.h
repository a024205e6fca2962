// Helpers shared by the item and container record tests: building record bytes,
// loading them through CEsmFile, writing a record back and splitting the written
// bytes into subrecords, and reading numbers out of a data block.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "esm/core/EsmFile.h"
#include "esm/core/EsmRecordClasses.h"
#include "support/GenFile.h"
#include "support/TestFiles.h"

namespace itemkit {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
inline Bytes I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
inline Bytes I16(int32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8)}; }
inline Bytes F32(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return U32(bits);
}
inline Bytes Fill(size_t n, uint8_t value = 0) { return Bytes(n, value); }
// The characters of the text with its terminating zero.
inline Bytes Text(const char* p) { return Bytes(p, p + std::strlen(p) + 1); }
// The characters of the text, zero-padded to `size` bytes (cut at `size`).
inline Bytes Padded(const char* p, size_t size) {
  Bytes out(size, 0);
  for (size_t i = 0; i < size && p[i] != '\0'; ++i) out[i] = static_cast<uint8_t>(p[i]);
  return out;
}

// A subrecord: type, 32-bit size and the data.
inline Bytes Sub(const char* type, const Bytes& data) {
  Bytes out(type, type + 4);
  const Bytes size = I32(static_cast<int32_t>(data.size()));
  out.insert(out.end(), size.begin(), size.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A record: type, size of its subrecords, header word 0, flags, then the subrecords.
inline Bytes Rec(const char* type, std::initializer_list<Bytes> subs, int32_t flags = 0) {
  const Bytes body = Cat(subs);
  return Cat({Bytes(type, type + 4), I32(static_cast<int32_t>(body.size())), I32(0), I32(flags), body});
}

inline std::string UniquePath(const char* stem) {
  static int s_Counter = 0;
  return TempPath((std::string(stem) + std::to_string(++s_Counter) + ".esp").c_str());
}

// Loads the bytes as a record file; fails the test when reading fails.
inline std::unique_ptr<CEsmFile> LoadFile(const Bytes& bytes) {
  const std::string path = UniquePath("items_in");
  WriteFileBytes(path, bytes);
  auto file = std::make_unique<CEsmFile>();
  const bool ok = file->Read(path.c_str());
  RemoveFile(path);
  EXPECT_TRUE(ok) << "reading the test file failed";
  return file;
}

// A file holding one record made from the bytes, and that record cast to T.
template <class T>
struct Loaded {
  std::unique_ptr<CEsmFile> File;
  T* Record = nullptr;
};

template <class T>
Loaded<T> LoadOne(const Bytes& recordBytes) {
  Loaded<T> loaded;
  loaded.File = LoadFile(recordBytes);
  if (loaded.File->GetNumRecords() == 1) loaded.Record = dynamic_cast<T*>(loaded.File->GetRecord(0));
  EXPECT_NE(loaded.Record, nullptr) << "the file did not give one record of the expected class";
  return loaded;
}

struct WrittenSub {
  std::string Type;
  Bytes Data;
};

// Writes the record (size brought up to date) and splits what was written into its
// subrecords; checks that the header and the sizes agree with the bytes.
inline std::vector<WrittenSub> WriteRecord(CEsmRecord& record) {
  const std::string path = UniquePath("items_out");
  {
    CGenFile file;
    EXPECT_TRUE(file.Open(path.c_str(), "wb"));
    record.SetSize(record.CalculateSize());
    EXPECT_TRUE(record.WriteHeader(file));
    EXPECT_TRUE(record.Write(file));
  }
  const std::string text = ReadFileText(path);
  RemoveFile(path);
  const Bytes bytes(text.begin(), text.end());
  std::vector<WrittenSub> subs;
  if (bytes.size() < 16) {
    ADD_FAILURE() << "record header missing";
    return subs;
  }
  auto load32 = [&](size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  };
  EXPECT_EQ(load32(4), bytes.size() - 16) << "record size field";
  for (size_t at = 16; at < bytes.size();) {
    if (at + 8 > bytes.size()) {
      ADD_FAILURE() << "truncated subrecord header";
      break;
    }
    const uint32_t size = load32(at + 4);
    if (at + 8 + size > bytes.size()) {
      ADD_FAILURE() << "subrecord runs past the record";
      break;
    }
    subs.push_back({std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                    Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + size))});
    at += 8 + size;
  }
  return subs;
}

inline std::vector<std::string> Types(const std::vector<WrittenSub>& subs) {
  std::vector<std::string> types;
  for (const WrittenSub& sub : subs) types.push_back(sub.Type);
  return types;
}

// The types of the record's subrecords in list order.
inline std::vector<std::string> SubTypes(const CEsmRecord& record) {
  std::vector<std::string> types;
  for (int32_t i = 0; i < record.GetNumSubRecords(); ++i) {
    char type[4];
    EsmTypeToBytes(record.GetSubRecord(i)->GetType(), type);
    types.emplace_back(type, 4);
  }
  return types;
}

// The data block of the record's first subrecord of the type, empty when it has none.
inline Bytes BlockOf(const CEsmRecord& record, const char* type) {
  int32_t position;
  const CEsmSubRecord* pSub = record.FindFirstSubRecord(MakeEsmType(type), position);
  if (pSub == nullptr || pSub->GetData() == nullptr) return {};
  return Bytes(pSub->GetData(), pSub->GetData() + pSub->GetDataSize());
}

inline CEsmRecord* NewRecord(CEsmFile& file, const char* type) { return file.CreateNewRecord(MakeEsmType(type)); }

}  // namespace itemkit
