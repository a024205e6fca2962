// Every record of the real files of the corpus, and of a master the benchmark writer
// makes, checked against its type's table of subrecords: the tables fit the real
// files, and the departures of the written master are those its writer's own
// orders make.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "MasterWriter.h"
#include "corpus/CorpusFiles.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmShape.h"
#include "support/TestFiles.h"

namespace {

std::string TypeText(EsmType type) {
  char bytes[4];
  EsmTypeToBytes(type, bytes);
  return std::string(bytes, 4);
}

// Per record type and kind of departure ("ALCH: TEXT out of order"), the records
// that show it; and the records checked per type.
struct CShapeTally {
  std::map<std::string, int> Departures;
  std::map<std::string, int> Records;
  int WithoutTable = 0;

  void Add(const CEsmFile& file) {
    std::vector<CEsmShapeFault> faults;
    for (const CEsmRecord* pRecord : file.GetRecords()) {
      const std::string type = TypeText(pRecord->GetType());
      if (FindEsmRecordShape(pRecord->GetType()) == nullptr) {
        ++WithoutTable;
        continue;
      }
      ++Records[type];
      CheckEsmRecordShape(*pRecord, faults);
      std::set<std::string> kinds;
      for (const CEsmShapeFault& fault : faults) {
        const char* pKind = fault.Kind == EsmShapeFaultKind::Missing   ? "missing"
                            : fault.Kind == EsmShapeFaultKind::Unknown ? "unknown"
                                                                       : "out of order";
        kinds.insert(type + ": " + TypeText(fault.Type) + " " + pKind);
      }
      for (const std::string& kind : kinds) ++Departures[kind];
    }
  }

  // One line per kind of departure, with its count of records.
  std::string Report() const {
    std::string text;
    for (const auto& [kind, count] : Departures) text += kind + " (" + std::to_string(count) + ")\n";
    return text;
  }
  std::set<std::string> Kinds() const {
    std::set<std::string> kinds;
    for (const auto& entry : Departures) kinds.insert(entry.first);
    return kinds;
  }
};

TEST(EsmShapeCorpus, EveryRecordOfTheRealFilesFollowsItsTable) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  CShapeTally tally;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    CEsmFile file;
    ASSERT_TRUE(file.Read(path.c_str()));
    tally.Add(file);
  }
  EXPECT_EQ(tally.Records.size(), 41u);
  EXPECT_TRUE(tally.Departures.empty()) << tally.Report();
}

TEST(EsmShapeCorpus, AWrittenMasterDepartsOnlyWhereItsWriterKeepsOrdersOfItsOwn) {
  const std::string path = TempPath("shape_master.esm");
  ASSERT_TRUE(WriteMasterShaped(path.c_str(), 0.02, 7));
  CEsmFile file;
  ASSERT_TRUE(file.Read(path.c_str()));
  CShapeTally tally;
  tally.Add(file);
  RemoveFile(path);
  EXPECT_EQ(tally.Records.size(), 41u);
  // The writer lays out these subrecords in orders of its own, where the real files
  // agree with each other: the icon last in a potion and a book, the script after
  // the icon in items, the body parts before the icon in armour and clothing, the
  // spells before the texture in a birthsign, the name before the model and the
  // travel destinations after the AI packages in an NPC, an owner after the lock in a
  // reference, the sound after the text and a quest mark before the conditions in a
  // response; and it gives containers an icon, which no real container has.
  // clang-format off
  const std::set<std::string> expected = {
      "ALCH: SCRI out of order", "ALCH: TEXT out of order", "ARMO: ITEX out of order", "BOOK: SCRI out of order",
      "BOOK: TEXT out of order", "BSGN: DESC out of order", "BSGN: TNAM out of order", "CELL: ANAM out of order",
      "CLOT: ITEX out of order", "CLOT: SCRI out of order", "CONT: ITEX unknown",      "INFO: BNAM out of order",
      "INFO: INTV out of order", "INFO: SCVR out of order", "INFO: SNAM out of order", "NPC_: DNAM out of order",
      "NPC_: DODT out of order", "NPC_: MODL out of order", "WEAP: SCRI out of order",
  };
  // clang-format on
  EXPECT_EQ(tally.Kinds(), expected) << tally.Report();
}

}  // namespace
