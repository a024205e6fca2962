// Tests of the subrecord tables of the record classes: a subrecord of a row's type
// that joins a record is remembered (the last of two, or the first where the class
// keeps the first), its field shows, sets and compares its text, and once it leaves
// the list or the record is destroyed nothing points to it any more.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "EsmTestBytes.h"
#include "esm/EsmRecordClasses.h"
#include "esm/core/EsmSubTable.h"
#include "support/ErrorHandler.h"

using namespace esmbytes;

namespace {

struct SubTableCase {
  const char* pRecordType;
  const char* pSubType;
  int32_t FieldID;
  uint8_t Access;  // ESM_SUB_GET, _SET, _COMPARE and _CASE as the field behaves
  bool KeepsFirst;
};

// clang-format off
const SubTableCase s_Cases[] = {
    // The item bases, through classes that derive from them.
    {"WEAP", "FNAM", ESM_FIELD_NAME,       ESM_SUB_ALL,                     false},
    {"WEAP", "MODL", ESM_FIELD_MODEL,      ESM_SUB_ALL,                     false},
    {"WEAP", "SCRI", ESM_FIELD_SCRIPT,     ESM_SUB_GET | ESM_SUB_COMPARE,   false},
    {"WEAP", "ENAM", ESM_FIELD_ENCHANT,    ESM_SUB_GET | ESM_SUB_COMPARE,   false},
    {"ARMO", "ITEX", ESM_FIELD_ICON,       ESM_SUB_GET | ESM_SUB_COMPARE,   false},
    {"ALCH", "TEXT", ESM_FIELD_ICON,       ESM_SUB_GET | ESM_SUB_COMPARE,   false},
    {"BOOK", "TEXT", ESM_FIELD_TEXT,       ESM_SUB_GET | ESM_SUB_SET,       false},
    {"LIGH", "SNAM", ESM_FIELD_SOUND,      ESM_SUB_GET | ESM_SUB_COMPARE,   false},
    {"STAT", "MODL", ESM_FIELD_MODEL,      ESM_SUB_ALL,                     false},
    // Actors: an NPC's texts compare with letter case, its MODL is its animation.
    {"NPC_", "RNAM", ESM_FIELD_RACE,       ESM_SUB_ALL | ESM_SUB_CASE,      false},
    {"NPC_", "MODL", ESM_FIELD_ANIMATION,  ESM_SUB_GET | ESM_SUB_COMPARE | ESM_SUB_CASE, false},
    {"NPC_", "KNAM", ESM_FIELD_HAIR,       ESM_SUB_GET | ESM_SUB_SET,       false},
    {"CREA", "CNAM", ESM_FIELD_SOUND,      ESM_SUB_GET | ESM_SUB_COMPARE,   false},
    {"BSGN", "TNAM", ESM_FIELD_ICON,       ESM_SUB_ALL,                     false},
    {"BSGN", "DESC", ESM_FIELD_DESC,       ESM_SUB_SET,                     false},
    {"BODY", "MODL", ESM_FIELD_MODEL,      ESM_SUB_ALL,                     false},
    {"CLAS", "FNAM", ESM_FIELD_NAME,       ESM_SUB_ALL,                     false},
    {"FACT", "FNAM", ESM_FIELD_NAME,       ESM_SUB_ALL,                     false},
    {"RACE", "DESC", ESM_FIELD_DESC,       ESM_SUB_SET,                     false},
    {"SKIL", "DESC", ESM_FIELD_DESC,       ESM_SUB_SET,                     false},
    // World records, with the types that stand for the ID.
    {"CELL", "NAME", ESM_FIELD_ID,         ESM_SUB_ALL,                     true},
    {"CELL", "RGNN", ESM_FIELD_REGION,     ESM_SUB_GET | ESM_SUB_COMPARE,   false},
    {"REGN", "BNAM", ESM_FIELD_CREATURE,   ESM_SUB_GET | ESM_SUB_COMPARE,   false},
    {"SNDG", "SNAM", ESM_FIELD_SOUND,      ESM_SUB_ALL,                     false},
    {"SOUN", "FNAM", ESM_FIELD_NAME,       ESM_SUB_ALL,                     false},
    {"SPEL", "FNAM", ESM_FIELD_NAME,       ESM_SUB_GET | ESM_SUB_SET,       false},
    {"SSCR", "DATA", ESM_FIELD_ID,         ESM_SUB_ALL,                     false},
    {"SSCR", "NAME", ESM_FIELD_NAME,       ESM_SUB_ALL,                     false},
    {"INFO", "INAM", ESM_FIELD_ID,         ESM_SUB_ALL,                     false},
    {"INFO", "NAME", ESM_FIELD_NAME,       ESM_SUB_GET | ESM_SUB_COMPARE,   false},
    {"INFO", "ONAM", ESM_FIELD_NPCID,      ESM_SUB_GET | ESM_SUB_COMPARE,   false},
};
// clang-format on

class EsmSubTableTest : public ::testing::TestWithParam<SubTableCase> {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override { SystemErrorHandler.ClearErrors(); }

  // A record of the case's type holding one subrecord of its type per text.
  static std::unique_ptr<CEsmRecord> Holding(std::initializer_list<const char*> texts) {
    Bytes body;
    for (const char* pText : texts) Append(body, Sub(GetParam().pSubType, Z(pText)));
    const int32_t size = static_cast<int32_t>(body.size());
    LoadedRecord loaded = LoadRecord(RecordSized(GetParam().pRecordType, size, 0, 0, body));
    EXPECT_TRUE(loaded.Ok);
    return std::move(loaded.pRecord);
  }
  static bool Can(uint8_t access) { return (GetParam().Access & access) != 0; }
};

std::string TextOf(const CEsmSubRecord* pSubRecord) {
  auto* pName = dynamic_cast<const CEsmSubName*>(pSubRecord);
  return pName != nullptr ? pName->GetName() : "<not a name>";
}

TEST_P(EsmSubTableTest, ARowShowsAndSetsTheSubrecordItRemembers) {
  auto pRecord = Holding({"first", "second"});
  const int32_t kept = GetParam().KeepsFirst ? 0 : 1;
  if (Can(ESM_SUB_GET)) {
    EXPECT_EQ(std::string(pRecord->GetFieldString(GetParam().FieldID)), kept == 0 ? "first" : "second");
  }
  if (!Can(ESM_SUB_SET)) return;
  EXPECT_TRUE(pRecord->SetFieldValue(GetParam().FieldID, "changed"));
  EXPECT_EQ(TextOf(pRecord->GetSubRecord(kept)), "changed");
  EXPECT_EQ(TextOf(pRecord->GetSubRecord(1 - kept)), kept == 0 ? "second" : "first");
  if (Can(ESM_SUB_GET)) {
    EXPECT_STREQ(pRecord->GetFieldString(GetParam().FieldID), "changed");
  }
}

TEST_P(EsmSubTableTest, ARowComparesTheTextsOfTwoRecordsOfItsKind) {
  if (!Can(ESM_SUB_COMPARE)) return;  // the record base compares that field
  auto pLower = Holding({"apple"});
  auto pUpper = Holding({"Banana"});
  // With letter case "B" sorts before "a"; without it "apple" comes first.
  const int32_t order = pLower->CompareFields(GetParam().FieldID, pUpper.get());
  if (Can(ESM_SUB_CASE)) {
    EXPECT_GT(order, 0);
  } else {
    EXPECT_LT(order, 0);
  }
  EXPECT_EQ(pLower->CompareFields(GetParam().FieldID, Holding({"APPLE"}).get()) == 0, !Can(ESM_SUB_CASE));
}

TEST_P(EsmSubTableTest, ASubrecordThatLeavesIsForgotten) {
  auto pRecord = Holding({"first", "second"});
  EXPECT_EQ(pRecord->DeleteSubRecords(MakeEsmType(GetParam().pSubType)), 2);
  if (Can(ESM_SUB_GET)) {
    EXPECT_STREQ(pRecord->GetFieldString(GetParam().FieldID), "");
  }
  if (Can(ESM_SUB_SET)) {
    // Without the subrecord the text goes nowhere, and none is added for it.
    EXPECT_TRUE(pRecord->SetFieldValue(GetParam().FieldID, "changed"));
    EXPECT_EQ(pRecord->GetNumSubRecords(), 0);
  }
  if (Can(ESM_SUB_COMPARE)) {
    EXPECT_LT(pRecord->CompareFields(GetParam().FieldID, Holding({"apple"}).get()), 0);
  }
}

TEST_P(EsmSubTableTest, DestroyForgetsTheRememberedSubrecords) {
  auto pRecord = Holding({"first", "second"});
  pRecord->Destroy();
  if (Can(ESM_SUB_GET)) {
    EXPECT_STREQ(pRecord->GetFieldString(GetParam().FieldID), "");
  }
  if (Can(ESM_SUB_SET)) {
    EXPECT_TRUE(pRecord->SetFieldValue(GetParam().FieldID, "changed"));
  }
  EXPECT_EQ(pRecord->GetNumSubRecords(), 0);
  // A new subrecord of the type is remembered again after the record was emptied.
  auto* pName = dynamic_cast<CEsmSubName*>(pRecord->AddNewSubRecord(MakeEsmType(GetParam().pSubType)));
  ASSERT_NE(pName, nullptr);
  pName->SetName("again");
  if (Can(ESM_SUB_GET)) {
    EXPECT_STREQ(pRecord->GetFieldString(GetParam().FieldID), "again");
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, EsmSubTableTest, ::testing::ValuesIn(s_Cases),
                         [](const ::testing::TestParamInfo<SubTableCase>& info) {
                           std::string name = std::string(info.param.pRecordType) + info.param.pSubType;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = 'x';
                           }
                           return name;
                         });

// The texts of a row compare only with a record of the class's kind: an NPC's race
// orders with letter case against an NPC, and against any other record by the
// record base's rule, which ignores it.
TEST(EsmSubTableKindTest, AnotherKindComparesByTheRecordBase) {
  auto pNpc = LoadRecord(Record("NPC_", 0, {Sub("RNAM", Z("apple"))})).pRecord;
  auto pOther = LoadRecord(Record("NPC_", 0, {Sub("RNAM", Z("Banana"))})).pRecord;
  ASSERT_NE(pNpc, nullptr);
  ASSERT_NE(pOther, nullptr);
  EXPECT_GT(pNpc->CompareFields(ESM_FIELD_RACE, pOther.get()), 0);
  pOther->SetType(MakeEsmType("XXXX"));
  EXPECT_LT(pNpc->CompareFields(ESM_FIELD_RACE, pOther.get()), 0);
}

// Items compare their base's texts with any record of that base, whatever its type.
TEST(EsmSubTableKindTest, ItemTextsCompareAcrossItemTypes) {
  auto pWeapon = LoadRecord(Record("WEAP", 0, {Sub("ENAM", Z("apple"))})).pRecord;
  auto pArmor = LoadRecord(Record("ARMO", 0, {Sub("ENAM", Z("Banana"))})).pRecord;
  auto pDoor = LoadRecord(Record("DOOR", 0, {Sub("FNAM", Z("Banana"))})).pRecord;
  ASSERT_NE(pWeapon, nullptr);
  EXPECT_LT(pWeapon->CompareFields(ESM_FIELD_ENCHANT, pArmor.get()), 0);
  EXPECT_LT(pWeapon->CompareFields(ESM_FIELD_NAME, pDoor.get()), 0);
  EXPECT_GT(pDoor->CompareFields(ESM_FIELD_NAME, pArmor.get()), 0);  // "Banana" against no name
}

}  // namespace
