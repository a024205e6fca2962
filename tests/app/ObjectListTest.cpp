// The object list document and the esm2xml tool run end to end in a scratch folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SampleWriter.h"
#include "app/ObjectList.h"
#include "app/ObjectListText.h"
#include "esm/EsmRecordClasses.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
// The head ends with CRLF and the tail has no line end, so an empty list is exactly the two
// joined. Both are arrays, not pointers, so that sizeof(TAIL) gives its length plus the closing
// zero, which the tool tests below rely on.
const char HEAD[] = "<?xml version=\"1.0\" ?>\r\n<ObjectData>\r\n";
const char TAIL[] = "</ObjectData>";

std::string ListOf(const CEsmFile& file) { return ObjectListText(file); }

// A null pName leaves the name field unset, which is not the same as setting it to "". The record
// returned already belongs to the file's list, so a test can go on to change it before listing.
CEsmRecord* AddItem(CEsmFile& file, const char* pType, const char* pID, const char* pName) {
  CEsmRecord* pRecord = file.CreateNewRecord(MakeEsmType(pType));
  pRecord->SetFieldValue(ESM_FIELD_ID, pID);
  if (pName != nullptr) pRecord->SetFieldValue(ESM_FIELD_NAME, pName);
  return pRecord;
}

// Types are added mixed up and "w2" before "w1", so the expected text tells type order from
// creation order and from sorting by ID. The whole document is compared, so a line for the STAT or
// LIGH record would fail it too.
TEST(ObjectList, ListsTheSevenTypesInTypeOrderThenFileOrder) {
  CEsmFile file;
  AddItem(file, "BOOK", "book1", "Book One");
  AddItem(file, "WEAP", "w2", "Second");
  AddItem(file, "STAT", "ignored_static", nullptr);
  AddItem(file, "CLOT", "shirt", "Shirt");
  AddItem(file, "WEAP", "w1", "First");
  AddItem(file, "INGR", "bread", "Bread");
  AddItem(file, "ARMO", "helm", "Helm");
  AddItem(file, "MISC", "cup", "Cup");
  AddItem(file, "CONT", "chest", "Chest");
  AddItem(file, "LIGH", "ignored_light", "Torch");
  EXPECT_EQ(ListOf(file), std::string(HEAD) +
                              "<object id=\"w2\" name=\"Second\" image=\"w2.jpg\"/>\r\n"
                              "<object id=\"w1\" name=\"First\" image=\"w1.jpg\"/>\r\n"
                              "<object id=\"chest\" name=\"Chest\" image=\"chest.jpg\"/>\r\n"
                              "<object id=\"cup\" name=\"Cup\" image=\"cup.jpg\"/>\r\n"
                              "<object id=\"helm\" name=\"Helm\" image=\"helm.jpg\"/>\r\n"
                              "<object id=\"shirt\" name=\"Shirt\" image=\"shirt.jpg\"/>\r\n"
                              "<object id=\"bread\" name=\"Bread\" image=\"bread.jpg\"/>\r\n"
                              "<object id=\"book1\" name=\"Book One\" image=\"book1.jpg\"/>\r\n" +
                              TAIL);
}

// The apostrophe, the greater-than sign and the bytes E9 and 7F pass through unchanged. The image
// value is the ID escaped the same way with ".jpg" added.
TEST(ObjectList, EscapesOnlyAmpersandLessThanAndQuote) {
  CEsmFile file;
  AddItem(file, "MISC", "a&b<c\"d>e'", "N\xE9 \"q\" & <x> \x7F");
  EXPECT_EQ(ListOf(file), std::string(HEAD) +
                              "<object id=\"a&amp;b&lt;c&quot;d>e'\" name=\"N\xE9 &quot;q&quot; &amp; &lt;x> \x7F\" "
                              "image=\"a&amp;b&lt;c&quot;d>e'.jpg\"/>\r\n" +
                              TAIL);
}

TEST(ObjectList, ListsDeletedRecordsAndRecordsWithoutNameOrFnam) {
  CEsmFile file;
  AddItem(file, "WEAP", "gone", "Gone")->ToggleDelete();
  CEsmRecord* pNoName = AddItem(file, "WEAP", "x", nullptr);
  pNoName->DeleteSubRecords(EsmTypes::FNAM);
  // Setting the name reports success although no FNAM is left to hold it, and the list then shows
  // name="". A true result here does not prove that the value was stored.
  EXPECT_TRUE(pNoName->SetFieldValue(ESM_FIELD_NAME, "stored nowhere without FNAM"));
  // Without a NAME the ID is empty, and the image becomes just ".jpg"; the record is still listed.
  AddItem(file, "BOOK", "", "Nameless")->DeleteSubRecords(EsmTypes::NAME);
  // A lower-case type code is read as its type but is not listed.
  AddItem(file, "weap", "lower", "Lower");

  const std::string expected = std::string(HEAD) +
                               "<object id=\"gone\" name=\"Gone\" image=\"gone.jpg\"/>\r\n"
                               "<object id=\"x\" name=\"\" image=\"x.jpg\"/>\r\n"
                               "<object id=\"\" name=\"Nameless\" image=\".jpg\"/>\r\n" +
                               TAIL;
  EXPECT_EQ(ListOf(file), expected);

  // The same records read back from a file list the same.
  const std::string path = TempPath("objectlist_cases.esp");
  // A second file object reads the saved bytes, so the list cannot depend on state that lives only
  // in the records as created.
  ASSERT_TRUE(file.Write(path.c_str()));
  CEsmFile read;
  ASSERT_TRUE(read.Read(path.c_str()));
  EXPECT_EQ(ListOf(read), expected);
}

TEST(ObjectList, EmptyFileGivesOnlyTheFrame) {
  CEsmFile file;
  EXPECT_EQ(ListOf(file), std::string(HEAD) + TAIL);
}

// ---- the tool ----

class Esm2XmlTool : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's in place, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/esm2xml_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Dir = pattern;
  }
  void TearDown() override {
    std::error_code error;
    // Owner rights come back first because remove_all needs them to delete what the folder holds.
    // The error_code forms keep a failed cleanup from throwing out of TearDown.
    fs::permissions(m_Dir, fs::perms::owner_all, error);
    fs::remove_all(m_Dir, error);
  }

  // Runs the tool in the scratch folder; returns its exit status.
  int Run(const char* pArgs = "") {
    // The tool finds its input and output by plain names in the current folder, hence the cd; with
    // && it does not run at all if the cd fails. The redirection belongs to the tool's own
    // command, so stderr.txt lands in the scratch folder too.
    const std::string command = "cd '" + m_Dir.string() + "' && '" ESM2XML_PATH "' " + pArgs + " 2>stderr.txt";
    const int status = std::system(command.c_str());
    // system gives a wait status, not an exit code. A tool ended by a signal gives -1, which can
    // be mistaken for neither 0 nor 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read(const char* pName) {
    std::ifstream in(m_Dir / pName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path m_Dir;
};

TEST_F(Esm2XmlTool, MissingMasterGivesTheEmptyListAndSuccess) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Read("output.xml"), std::string(HEAD) + TAIL);
  EXPECT_EQ(Read("stderr.txt"), "");
}

TEST_F(Esm2XmlTool, ListsTheSampleMasterAndIgnoresArguments) {
  ASSERT_TRUE(WriteSampleMaster((m_Dir / "Morrowind.esm").string().c_str()));
  EXPECT_EQ(Run("--help extra args"), 0);
  const std::string xml = Read("output.xml");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(xml.rfind(HEAD, 0), 0u);
  EXPECT_NE(xml.find("<object id=\"iron dagger\" name=\"Iron Dagger\" image=\"iron dagger.jpg\"/>\r\n"),
            std::string::npos);
  EXPECT_NE(xml.find("name=\"Gold &amp; Silver &lt;Cup>\""), std::string::npos);
  // The last tag is 13 characters and sizeof counts 14 with the closing zero. Any byte after the
  // tag, even a line end, would make the left side larger.
  EXPECT_EQ(xml.size() - xml.rfind(TAIL), sizeof(TAIL) - 1) << "the document ends right after its last tag";
}

TEST_F(Esm2XmlTool, TruncatedMasterListsTheRecordsReadBeforeTheFault) {
  const fs::path master = m_Dir / "Morrowind.esm";
  ASSERT_TRUE(WriteSampleMaster(master.string().c_str()));
  // Three bytes less leaves the last record incomplete while those before it stay whole. The tool
  // must still close the document and exit with 0.
  fs::resize_file(master, fs::file_size(master) - 3);
  EXPECT_EQ(Run(), 0);
  const std::string xml = Read("output.xml");
  EXPECT_NE(xml.find("id=\"iron dagger\""), std::string::npos);
  EXPECT_EQ(xml.substr(xml.size() - sizeof(TAIL) + 1), TAIL);
}

TEST_F(Esm2XmlTool, UnwritableOutputIsReportedWithStatusOne) {
  // A folder in the output's place makes the open fail for every user, root included, which taking
  // away write permission would not.
  fs::create_directory(m_Dir / "output.xml");
  EXPECT_EQ(Run(), 1);
  const std::string error = Read("stderr.txt");
  EXPECT_NE(error.find("output.xml"), std::string::npos);
  EXPECT_NE(error.find("Is a directory"), std::string::npos);
}

TEST_F(Esm2XmlTool, FullDeviceIsReportedWithStatusOne) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_TRUE(WriteSampleMaster((m_Dir / "Morrowind.esm").string().c_str()));
  // Here the open succeeds and the writes fail, the reverse of the test before. With buffered
  // output the fault may appear only when the buffer is flushed or closed, so that result has to
  // be checked as well.
  fs::create_symlink("/dev/full", m_Dir / "output.xml");
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(Read("stderr.txt").find("No space left on device"), std::string::npos);
}
}  // namespace
