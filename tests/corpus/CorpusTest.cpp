// Every real record file of the corpus: read whole, written back byte for byte,
// copied without change, and listed as a plain reading of the file predicts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <typeinfo>
#include <algorithm>
#include <cctype>
#include <vector>

#include "app/ObjectList.h"
#include "app/ObjectListText.h"
#include "esm/core/EsmBytes.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmSubData.h"

namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<uint8_t>;

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  const fs::path dir = fs::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".esm" || ext == ".esp") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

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

Bytes WithoutTrailingZeros(Bytes bytes) {
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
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

// Raw, number and data subrecords keep their bytes exactly; a text subrecord keeps
// its bytes up to the last non-zero one and writes them with one terminator (none
// for exactly 32 characters), so it differs from the file at most in trailing zeros.
TEST_P(CorpusTest, WritesEveryRecordBackAsRead) {
  for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
    CEsmRecord& record = *file.GetRecord(i);
    const Bytes written = WriteRecord(record);
    const Bytes original(data.begin() + plain[i].Offset, data.begin() + plain[i].Offset + plain[i].Size);
    ASSERT_GE(written.size(), 16u);
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 16, written.begin())) << "header of record " << i;
    if (written == original) continue;
    // Walk both subrecord lists side by side.
    size_t w = 16, o = 16;
    for (int32_t s = 0; s < record.GetNumSubRecords(); ++s) {
      const CEsmSubRecord& sub = *record.GetSubRecord(s);
      ASSERT_LE(o + 8, original.size());
      ASSERT_LE(w + 8, written.size());
      const size_t oSize = LoadU32(&original[o + 4]), wSize = LoadU32(&written[w + 4]);
      const Bytes oData(original.begin() + o + 8, original.begin() + o + 8 + oSize);
      const Bytes wData(written.begin() + w + 8, written.begin() + w + 8 + wSize);
      ASSERT_TRUE(std::equal(original.begin() + o, original.begin() + o + 4, written.begin() + w));
      if (dynamic_cast<const CEsmSubName*>(&sub) != nullptr) {
        EXPECT_EQ(WithoutTrailingZeros(oData), WithoutTrailingZeros(wData)) << "record " << i << " subrecord " << s;
      } else {
        EXPECT_EQ(oData, wData) << "record " << i << " subrecord " << s;
      }
      o += 8 + oSize;
      w += 8 + wSize;
    }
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
