// The shared subrecord kinds: texts and single numbers. Each keeps its value in a
// field of its own; the raw data block stays empty.
#pragma once
#include <cstdint>
#include <type_traits>

#include "esm/core/EsmSubBase.h"
#include "support/SString.h"

// A text of any length: written with its terminating zero, except that a text of
// exactly 32 characters is written without it. A text read from a file keeps the
// form the file gave it (no terminator, or zero bytes after it) until it is set, so
// an unchanged text is written back as it was read.
//
// The text is the data block. A terminated text read from a file in memory stays in
// the file's bytes, as a raw block does; any other text is a block of its own with
// one zero byte more than the text's form, so that it always ends in a terminator.
class CEsmSubName : public CEsmSubRecord {
 public:
  bool ReadData(CGenFile& file) override;
  bool WriteData(CGenFile& file) override;
  // The text is the value: nothing beside it is cleared.
  void Destroy() override {}
  void Copy(const CEsmSubRecord* pOther) override;
  void SetData(const uint8_t* pData, int32_t size) override;
  void AllocateData(int32_t size) override;
  bool Find(const CEsmFindData& data) override;
  int32_t GetRecordSize() const override;
  bool IsUsed(const char* pID) override;
  void HoldBlock() override;
  EsmSubKind GetSubKind() const override { return EsmSubKind::Name; }

  const char* GetName() const { return m_pData != nullptr ? reinterpret_cast<const char*>(m_pData) : ""; }
  // The text's length; for a text read from a file, up to its last non-zero byte.
  int32_t GetLength() const;
  void SetName(const char* pText);

 protected:
  // Takes `size` bytes as the file form of the text, into a block of its own.
  void TakeFileForm(const uint8_t* pBytes, int32_t size);

  // The text is written in the form it was read: m_FormSize bytes of the block.
  bool m_ReadForm = false;
  int32_t m_FormSize = 0;
};

// A text in a fixed zero-filled buffer of N + 1 characters.
template <int32_t N>
class TEsmSubFixedName : public CEsmSubRecord {
 public:
  TEsmSubFixedName() { Clear(); }
  bool ReadData(CGenFile& file) override;
  bool Find(const CEsmFindData& data) override;
  bool IsUsed(const char* pID) override;
  EsmSubKind GetSubKind() const override { return EsmSubKind::Name; }

  const char* GetName() const { return m_Name; }
  // Copies at most N characters of the text into the cleared buffer.
  void StoreName(const char* pText);

 protected:
  void Clear();
  char m_Name[N + 1];
};

// A text of at most 32 characters, written as 32 bytes. One read from a file keeps
// the size the file gave it (a shorter block) until it is set.
class CEsmSubName32 : public TEsmSubFixedName<32> {
 public:
  CEsmSubName32() { m_RecordSize = 32; }
  bool ReadData(CGenFile& file) override;
  bool WriteData(CGenFile& file) override;
  void Copy(const CEsmSubRecord* pOther) override;
  void CreateNew() override;
  int32_t GetRecordSize() const override { return m_ReadForm ? m_FormSize : 32; }
  void SetName(const char* pText) {
    StoreName(pText);
    m_ReadForm = false;
  }

 private:
  bool m_ReadForm = false;
  int32_t m_FormSize = 32;
};

// A text of at most 512 characters, written as many bytes as its size says: a text
// that is set is written without a terminator.
class CEsmSubName512 : public CEsmSubName {
 public:
  static constexpr int32_t MAX_LENGTH = 512;
  CEsmSubName512() { m_ReadForm = true; }  // a new one is empty and writes no byte
  bool ReadData(CGenFile& file) override;
  void Copy(const CEsmSubRecord* pOther) override;
  void CreateNew() override { SetName(""); }
  void SetName(const char* pText);
};

struct CEsmLongPair {
  int32_t First = 0;
  int32_t Second = 0;
};

// The kind of a number subrecord by its value type.
template <class T>
constexpr EsmSubKind EsmNumberKind() {
  if constexpr (std::is_same_v<T, int32_t>) return EsmSubKind::Long;
  if constexpr (std::is_same_v<T, int16_t>) return EsmSubKind::Short;
  if constexpr (std::is_same_v<T, uint8_t>) return EsmSubKind::Byte;
  if constexpr (std::is_same_v<T, float>) return EsmSubKind::Float;
  if constexpr (std::is_same_v<T, CEsmLongPair>) return EsmSubKind::Pair;
  return EsmSubKind::Block;
}

// A fixed-size number held in its own field: T is the value, N the bytes it has in
// the file. The declared size of a subrecord read from a file does not change N.
template <class T, int32_t N = sizeof(T)>
class TEsmSubNumber : public CEsmSubRecord {
 public:
  TEsmSubNumber() { m_RecordSize = N; }
  bool ReadData(CGenFile& file) override;
  bool WriteData(CGenFile& file) override;
  void Copy(const CEsmSubRecord* pOther) override;
  void CreateNew() override;
  EsmSubKind GetSubKind() const override { return EsmNumberKind<T>(); }

  T GetValue() const { return m_Value; }
  void SetValue(T value) { m_Value = value; }

 protected:
  T m_Value{};
};

class CEsmSubByte : public TEsmSubNumber<uint8_t> {
 public:
  bool ReadData(CGenFile& file) override;
  bool WriteData(CGenFile& file) override;
};
class CEsmSubShort : public TEsmSubNumber<int16_t> {};
class CEsmSubLong : public TEsmSubNumber<int32_t> {};
class CEsmSubFloat : public TEsmSubNumber<float> {};

class CEsmSubLongPair : public TEsmSubNumber<CEsmLongPair, 8> {
 public:
  int32_t GetFirst() const { return m_Value.First; }
  int32_t GetSecond() const { return m_Value.Second; }
  void SetFirst(int32_t value) { m_Value.First = value; }
  void SetSecond(int32_t value) { m_Value.Second = value; }
};
