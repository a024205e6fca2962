// Helpers shared by the item and container record tests, on top of the byte
// fixtures of esmbytes: record bytes in the short form these tests use, loading
// one record of an expected class, splitting a written record into its
// subrecords, and reading a data block out of a record.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/EsmTestBytes.h"
#include "esm/EsmRecordClasses.h"
#include "esm/core/EsmFile.h"

namespace itemkit {

using Bytes = esmbytes::Bytes;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes U32(uint32_t v) { return esmbytes::Le32(static_cast<int32_t>(v)); }
inline Bytes I32(int32_t v) { return esmbytes::Le32(v); }
// The low 16 bits of the value.
inline Bytes I16(int32_t v) { return esmbytes::Le16(static_cast<int16_t>(static_cast<uint16_t>(v))); }
inline Bytes F32(float f) { return esmbytes::F32(f); }
inline Bytes Fill(size_t n, uint8_t value = 0) { return Bytes(n, value); }
// The characters of the text with its terminating zero.
inline Bytes Text(const char* p) { return esmbytes::Z(p); }
// The characters of the text, zero-padded to `size` bytes (cut at `size`).
inline Bytes Padded(const char* p, size_t size) { return esmbytes::Fixed(p, size); }

// A subrecord: type, 32-bit size and the data.
inline Bytes Sub(const char* type, const Bytes& data) { return esmbytes::Sub(type, data); }

// A record: type, size of its subrecords, header word 0, flags, then the subrecords.
inline Bytes Rec(const char* type, std::initializer_list<Bytes> subs, int32_t flags = 0) {
  return esmbytes::Record(type, flags, subs);
}

// Loads the bytes as a record file; fails the test when reading fails.
inline std::unique_ptr<CEsmFile> LoadFile(const Bytes& bytes) {
  auto file = std::make_unique<CEsmFile>();
  EXPECT_TRUE(esmbytes::LoadFile(*file, bytes, "items_in.esp")) << "reading the test file failed";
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
  record.SetSize(record.CalculateSize());
  bool ok = false;
  const Bytes bytes = esmbytes::WriteRecord(record, &ok);
  EXPECT_TRUE(ok) << "writing the record failed";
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
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    subs.push_back({std::string(begin, begin + 4), Bytes(begin + 8, begin + 8 + static_cast<std::ptrdiff_t>(size))});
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
