// Every real record file of the corpus: read whole, written back byte for byte,
// copied without change, and listed as a plain reading of the file predicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/ObjectList.h"
#include "app/ObjectListText.h"
#include "corpus/CorpusFiles.h"
#include "esm/core/EsmBytes.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmSubData.h"

namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A record as a plain walk of the headers finds it.
struct PlainRecord {
  std::string Type;
  size_t Offset;
  size_t Size;  // header included
};

std::vector<PlainRecord> WalkRecords(const Bytes& data) {
  std::vector<PlainRecord> records;
  size_t position = 0;
  while (position + 16 <= data.size()) {
    const size_t size = 16 + LoadU32(&data[position + 4]);
    records.push_back({std::string(reinterpret_cast<const char*>(&data[position]), 4), position, size});
    position += size;
  }
  EXPECT_EQ(position, data.size()) << "the corpus file does not end on a record boundary";
  return records;
}

// The text of the first subrecord of a type in a record, up to its first zero byte.
std::string PlainText(const Bytes& data, const PlainRecord& record, const char* pType) {
  for (size_t p = record.Offset + 16; p + 8 <= record.Offset + record.Size;) {
    const size_t size = LoadU32(&data[p + 4]);
    if (std::string(reinterpret_cast<const char*>(&data[p]), 4) == pType) {
      std::string text(reinterpret_cast<const char*>(&data[p + 8]), size);
      return text.substr(0, text.find('\0'));
    }
    p += 8 + size;
  }
  return "";
}

// Writes with the record's own WriteHeader and Write into memory.
Bytes WriteRecord(CEsmRecord& record) {
  FILE* pStream = std::tmpfile();
  CGenFile file;
  file.Attach(pStream);
  EXPECT_TRUE(record.WriteHeader(file));
  EXPECT_TRUE(record.Write(file));
  std::fflush(pStream);
  std::rewind(pStream);
  Bytes bytes;
  int c;
  while ((c = std::fgetc(pStream)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  file.Close();
  std::fclose(pStream);
  return bytes;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// Each test has the file's bytes, its records by a plain walk of the headers, and
// the file read whole into a CEsmFile with as many records.
class CorpusTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    data = ReadAll(GetParam());
    plain = WalkRecords(data);
    ASSERT_TRUE(file.Read(GetParam().c_str()));
    ASSERT_EQ(file.GetNumRecords(), static_cast<int32_t>(plain.size()));
  }

  Bytes data;
  std::vector<PlainRecord> plain;
  CEsmFile file;
};

TEST_P(CorpusTest, ReadsEveryRecordOfTheFile) {
  for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
    EXPECT_EQ(file.GetRecord(i)->GetSize() + 16, static_cast<int32_t>(plain[i].Size));
  }
}

// Every record writes back the bytes it was read from: texts keep their form (no
// terminator, padding after the text) as long as they are not changed. On a
// difference the first subrecord that differs is named.
TEST_P(CorpusTest, WritesEveryRecordBackAsRead) {
  for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
    CEsmRecord& record = *file.GetRecord(i);
    const Bytes written = WriteRecord(record);
    const Bytes original(data.begin() + plain[i].Offset, data.begin() + plain[i].Offset + plain[i].Size);
    if (written == original) continue;
    size_t position = 16;
    int32_t s = 0;
    while (position + 8 <= original.size() && position + 8 <= written.size() &&
           std::equal(original.begin() + position, original.begin() + position + 8, written.begin() + position)) {
      const size_t next = position + 8 + LoadU32(&original[position + 4]);
      if (next > original.size() || next > written.size() ||
          !std::equal(original.begin() + position, original.begin() + next, written.begin() + position)) {
        break;
      }
      position = next;
      ++s;
    }
    char type[5] = {};
    EsmTypeToBytes(record.GetType(), type);
    ADD_FAILURE() << "record " << i << " (" << type << ") differs at byte " << position << ", subrecord " << s;
  }
}

// A copy of a record writes the same bytes as the record.
TEST_P(CorpusTest, CopiesEveryRecordUnchanged) {
  for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
    CEsmRecord& record = *file.GetRecord(i);
    CEsmRecord* pCopy = file.CreateRecord(record.GetType());
    pCopy->Copy(&record);
    EXPECT_EQ(typeid(*pCopy), typeid(record));
    EXPECT_EQ(WriteRecord(*pCopy), WriteRecord(record)) << "record " << i;
    EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_NAME), record.GetFieldString(ESM_FIELD_NAME));
    delete pCopy;
  }
}

// The object list carries exactly the IDs and names that a plain reading predicts.
TEST_P(CorpusTest, ListsObjectsAsThePlainReadingPredicts) {
  std::string expected = "<?xml version=\"1.0\" ?>\r\n<ObjectData>\r\n";
  for (const char* pType : {"WEAP", "CONT", "MISC", "ARMO", "CLOT", "INGR", "BOOK"}) {
    for (const PlainRecord& record : plain) {
      if (record.Type != pType) continue;
      const std::string id = Escape(PlainText(data, record, "NAME"));
      expected += "<object id=\"" + id + "\" name=\"" + Escape(PlainText(data, record, "FNAM")) + "\" image=\"" + id +
                  ".jpg\"/>\r\n";
    }
  }
  expected += "</ObjectData>";

  EXPECT_EQ(ObjectListText(file), expected);
}

std::string FileLabel(const testing::TestParamInfo<std::string>& info) {
  std::string name = fs::path(info.param).stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, testing::ValuesIn(CorpusFiles()), FileLabel);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusTest);
}  // namespace
