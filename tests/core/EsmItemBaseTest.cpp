// Tests of the item bases CEsmItem1, CEsmItem2 and CEsmItem3: remembered subrecords,
// new records, the field ids they answer and the class-type rules of CompareFields.
// Small classes of the tests' own give the bases a subrecord table and numbers.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "EsmTestBytes.h"
#include "esm/EsmRecordClasses.h"
#include "esm/core/EsmItem3.h"
#include "support/ErrorHandler.h"

using namespace esmbytes;
using namespace EsmTypes;

namespace {

// clang-format off
const CEsmSubCreate kItemSubs[] = {
    ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("SCRI"), ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("ENAM"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

template <class Base>
class TTestItem : public Base {
 public:
  // The one table serves every TTestItem, whichever base it wraps. It is why FNAM, MODL, SCRI,
  // ITEX and ENAM load as CEsmSubName objects, which SubText and the exact-type test check with
  // dynamic_cast.
  const CEsmSubCreate* GetSubRecordCreateTable() const override { return kItemSubs; }
};

// Item bases with numbers of their own, as record classes with a data block have.
template <class Base>
class TNumberItem : public TTestItem<Base> {
 public:
  // The number lives in a plain member, not in a subrecord, and is kept exactly as given. Rounding
  // or clamping seen in the tests therefore happens in the bases, before the setter or after the
  // getter.
  float GetWeight() override { return m_Weight; }
  int32_t GetValue() override { return m_Value; }
  void SetWeight(float weight) override { m_Weight = weight; }
  void SetValue(int32_t value) override { m_Value = value; }

 private:
  float m_Weight = 0.0f;
  int32_t m_Value = 0;
};

using CTestItem1 = TTestItem<CEsmItem1>;
using CTestItem2 = TNumberItem<CEsmItem2>;

// Enchant points are added here and not in TNumberItem, because that template also wraps CEsmItem2
// for CTestItem2.
class CTestItem3 : public TNumberItem<CEsmItem3> {
 public:
  int32_t GetEnchantPts() override { return m_Points; }
  void SetEnchantPts(int32_t points) override { m_Points = points; }

 private:
  int32_t m_Points = 0;
};

// The error handler is shared by the whole test program, and some tests here provoke errors on
// purpose. Clearing it on both sides keeps an old error out of LastErrorText() and leaves none
// behind for the next test.
class EsmItemBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override { SystemErrorHandler.ClearErrors(); }

  // A record of class T loaded from the record bytes.
  template <class T>
  static std::unique_ptr<T> Load(const Bytes& bytes) {
    auto pRecord = std::make_unique<T>();
    // A record's bytes begin with its four-letter type, so the type comes from the data itself;
    // bytes must hold at least four bytes. The class is chosen by T alone, so a CTestItem3 can
    // carry the type MISC.
    pRecord->SetType(MakeEsmType(reinterpret_cast<const char*>(bytes.data())));
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failed
    // load the test is marked as failed but still goes on with the record it got.
    EXPECT_TRUE(LoadInto(*pRecord, bytes));
    return pRecord;
  }
  template <class T>
  static std::unique_ptr<T> New(const char* pType = "MISC") {
    // As in Load, pType only sets the record's type while T decides the behaviour. The type is set
    // before CreateNew, so the record already has it when its default subrecords are made.
    auto pRecord = std::make_unique<T>();
    pRecord->SetType(MakeEsmType(pType));
    pRecord->CreateNew(nullptr);
    return pRecord;
  }
};

// Gives the subrecord types in record order with one space between them, such as "NAME FNAM MODL",
// and "" for a record without subrecords. One comparison thus checks count, order and types
// together.
std::string SubTypes(const CEsmRecord& record) {
  std::string types;
  for (int32_t i = 0; i < record.GetNumSubRecords(); ++i) {
    // Four bytes leave no room for a terminating zero, so the string below must be built with an
    // explicit length of 4.
    char bytes[4];
    EsmTypeToBytes(record.GetSubRecord(i)->GetType(), bytes);
    types += std::string(bytes, 4) + (i + 1 < record.GetNumSubRecords() ? " " : "");
  }
  return types;
}

// dynamic_cast gives null both for a null pointer and for a subrecord of another class. Either way
// the marker text makes the comparison fail readably instead of calling GetName() on null.
const char* SubText(const CEsmSubRecord* pSub) {
  auto* pName = dynamic_cast<const CEsmSubName*>(pSub);
  return pName != nullptr ? pName->GetName() : "<not a name>";
}

// Holds each text the three item bases remember. MODL stands before FNAM, unlike in a new item, so
// code that went by position instead of by type would mix up the two.
const Bytes kFullItem = Record("MISC", 0,
                               {Sub("NAME", Z("gem")), Sub("MODL", Z("gem.nif")), Sub("FNAM", Z("Red Gem")),
                                Sub("SCRI", Z("gemScript")), Sub("ITEX", Z("gem.tga")), Sub("ENAM", Z("fireEnchant"))});

// ---- class types ----

TEST_F(EsmItemBaseTest, ClassTypesAddOneBitPerBase) {
  // Each base keeps the bits below it and adds its own: 1, then 1+2=3, 3+4=7 and 7+8=15. An item 3
  // therefore also passes a test for the item-1 or item-2 bit, which CompareFields depends on.
  EXPECT_EQ(CEsmRecord().GetClassType(), 1);
  EXPECT_EQ(CEsmItem1().GetClassType(), 3);
  EXPECT_EQ(CEsmItem2().GetClassType(), 7);
  EXPECT_EQ(CEsmItem3().GetClassType(), 15);
  EXPECT_EQ(CEsmActivator().GetClassType(), 3);
  EXPECT_EQ(CEsmMisc().GetClassType(), 7);
  EXPECT_EQ(CEsmWeapon().GetClassType(), 15);
}

// ---- remembered subrecords and field texts ----

TEST_F(EsmItemBaseTest, FieldTextsComeFromTheRememberedSubrecords) {
  auto pItem = Load<CTestItem3>(kFullItem);
  struct Row {
    int32_t Field;
    const char* pText;
  };
  // The numbers are zero because nothing has set them since construction. Id 150 stands for an id
  // no class answers; it must give an empty text and not null, which EXPECT_STREQ tells apart.
  const Row rows[] = {{ESM_FIELD_ID, "gem"},           {ESM_FIELD_NAME, "Red Gem"}, {ESM_FIELD_MODEL, "gem.nif"},
                      {ESM_FIELD_SCRIPT, "gemScript"}, {ESM_FIELD_ICON, "gem.tga"}, {ESM_FIELD_ENCHANT, "fireEnchant"},
                      {ESM_FIELD_WEIGHT, "0.00"},      {ESM_FIELD_VALUE, "0"},      {ESM_FIELD_ENCHANTPTS, "0"},
                      {ESM_FIELD_ITEMTYPE, "?"},       {ESM_FIELD_PERSIST, "No"},   {150, ""}};
  // Each text is compared before the next one is asked for, since number texts can share one
  // buffer and a kept pointer could change its content.
  for (const Row& row : rows) EXPECT_STREQ(pItem->GetFieldString(row.Field), row.pText) << row.Field;
  EXPECT_STREQ(pItem->GetModel(), "gem.nif");
  EXPECT_STREQ(pItem->GetIcon(), "gem.tga");
  EXPECT_STREQ(pItem->GetEnchant(), "fireEnchant");
}

TEST_F(EsmItemBaseTest, MissingSubrecordsGiveEmptyTexts) {
  auto pItem = Load<CTestItem3>(Record("MISC", 0, {Sub("NAME", Z("bare"))}));
  // The record has only its NAME, so no remembered subrecord is set for these five fields. The
  // getters must cope with that and return "", not null.
  for (int32_t field : {ESM_FIELD_NAME, ESM_FIELD_MODEL, ESM_FIELD_SCRIPT, ESM_FIELD_ICON, ESM_FIELD_ENCHANT}) {
    EXPECT_STREQ(pItem->GetFieldString(field), "") << field;
  }
}

TEST_F(EsmItemBaseTest, OnlyExactTypesAreRememberedAndTheLaterOneWins) {
  auto pItem = Load<CTestItem3>(
      Record("MISC", 0,
             {Sub("fnam", Z("lower")), Sub("FNAM", Z("first")), Sub("FNAM", Z("second")), Sub("Scri", Z("mixed"))}));
  // The count is asserted, as the next check uses the subrecord at index 0.
  ASSERT_EQ(pItem->GetNumSubRecords(), 4);
  EXPECT_NE(dynamic_cast<CEsmSubName*>(pItem->GetSubRecord(0)), nullptr);  // still a text
  EXPECT_STREQ(pItem->GetFieldString(ESM_FIELD_NAME), "second");
  // This check proves the exact match: "Scri" is the only script subrecord, so remembering it
  // would show "mixed". The "fnam" above could not prove it, because the later FNAM subrecords
  // would replace it anyway.
  EXPECT_STREQ(pItem->GetFieldString(ESM_FIELD_SCRIPT), "");
}

TEST_F(EsmItemBaseTest, ReloadAndDestroyForgetTheRememberedSubrecords) {
  auto pItem = Load<CTestItem3>(kFullItem);
  // The second load replaces the subrecords the first one remembered. The new record has none of
  // the five types, so no later subrecord overwrites a stale pointer, and one left behind would
  // show here.
  ASSERT_TRUE(LoadInto(*pItem, Record("MISC", 0, {Sub("NAME", Z("other"))})));
  for (int32_t field : {ESM_FIELD_NAME, ESM_FIELD_MODEL, ESM_FIELD_SCRIPT, ESM_FIELD_ICON, ESM_FIELD_ENCHANT}) {
    EXPECT_STREQ(pItem->GetFieldString(field), "") << field;
  }
  pItem->Destroy();
  EXPECT_STREQ(pItem->GetFieldString(ESM_FIELD_ID), "");
  EXPECT_STREQ(pItem->GetEnchant(), "");
}

TEST_F(EsmItemBaseTest, CopyRemembersTheCopiedSubrecords) {
  auto pSource = Load<CTestItem3>(kFullItem);
  CTestItem3 copy;
  // Copy has to remember the subrecords of the copy itself, for each of the three bases; the
  // checks below cover texts from all of them.
  copy.Copy(pSource.get());
  pSource.reset();  // the copy must not point into the source
  EXPECT_STREQ(copy.GetFieldString(ESM_FIELD_NAME), "Red Gem");
  EXPECT_STREQ(copy.GetFieldString(ESM_FIELD_SCRIPT), "gemScript");
  EXPECT_STREQ(copy.GetFieldString(ESM_FIELD_ICON), "gem.tga");
  EXPECT_STREQ(copy.GetFieldString(ESM_FIELD_ENCHANT), "fireEnchant");
  EXPECT_STREQ(copy.GetModel(), "gem.nif");
}

// ---- new records ----

TEST_F(EsmItemBaseTest, NewItemsHoldTheirEmptyDefaultTexts) {
  // Each base adds its own defaults after those of the base below: item 1 adds FNAM and MODL, item
  // 2 adds ITEX. Script and enchantment are optional and appear only once they are set.
  auto pItem1 = New<CTestItem1>("ACTI");
  EXPECT_EQ(SubTypes(*pItem1), "NAME FNAM MODL");
  auto pItem2 = New<CTestItem2>();
  EXPECT_EQ(SubTypes(*pItem2), "NAME FNAM MODL ITEX");
  auto pItem3 = New<CTestItem3>("WEAP");
  EXPECT_EQ(SubTypes(*pItem3), "NAME FNAM MODL ITEX");  // no enchantment in a new item
  EXPECT_TRUE(SameBytes(WriteRecordBody(*pItem3),
                        Cat(Sub("NAME", Z("")), Sub("FNAM", Z("")), Sub("MODL", Z("")), Sub("ITEX", Z("")))));
  // The new texts are remembered.
  EXPECT_TRUE(pItem3->SetFieldValue(ESM_FIELD_NAME, "Named"));
  // Setting a default text changes the existing subrecord in place. Had CreateNew not remembered
  // it, the icon would be added as a second ITEX, while name and model would stay empty.
  EXPECT_TRUE(pItem3->SetFieldValue(ESM_FIELD_MODEL, "m.nif"));
  EXPECT_TRUE(pItem3->SetFieldValue(ESM_FIELD_ICON, "i.tga"));
  EXPECT_EQ(SubTypes(*pItem3), "NAME FNAM MODL ITEX");
  EXPECT_STREQ(SubText(pItem3->GetSubRecord(1)), "Named");
  EXPECT_STREQ(SubText(pItem3->GetSubRecord(2)), "m.nif");
  EXPECT_STREQ(SubText(pItem3->GetSubRecord(3)), "i.tga");

  // ENAM is not among the defaults, so this first set adds it, at the end of the record.
  EXPECT_TRUE(pItem3->SetFieldValue(ESM_FIELD_ENCHANT, "x"));
  EXPECT_EQ(SubTypes(*pItem3), "NAME FNAM MODL ITEX ENAM");
  EXPECT_STREQ(pItem3->GetEnchant(), "x");
}

// ---- setting fields ----

TEST_F(EsmItemBaseTest, NameAndModelAreSetOnlyWhenPresent) {
  auto pItem = Load<CTestItem1>(Record("ACTI", 0, {Sub("NAME", Z("lever"))}));
  // SetFieldValue returns true although nothing is stored: the result says that the id is known,
  // not that the record changed. Name and model are never added here, unlike script, icon and
  // enchantment.
  EXPECT_TRUE(pItem->SetFieldValue(ESM_FIELD_NAME, "Iron Dagger"));
  EXPECT_TRUE(pItem->SetFieldValue(ESM_FIELD_MODEL, "x.nif"));
  EXPECT_EQ(pItem->GetNumSubRecords(), 1);
  EXPECT_STREQ(pItem->GetFieldString(ESM_FIELD_NAME), "");

  auto pNamed = Load<CTestItem1>(Record("ACTI", 0, {Sub("FNAM", Z("Old")), Sub("MODL", Z("old.nif"))}));
  EXPECT_TRUE(pNamed->SetFieldValue(ESM_FIELD_NAME, "A New Name"));
  EXPECT_TRUE(pNamed->SetFieldValue(ESM_FIELD_MODEL, ""));  // an empty text is kept, not removed
  EXPECT_TRUE(SameBytes(WriteRecordBody(*pNamed), Cat(Sub("FNAM", Z("A New Name")), Sub("MODL", Z("")))));
}

TEST_F(EsmItemBaseTest, OptionalTextsAreAddedChangedAndRemoved) {
  struct Row {
    int32_t Field;
    const char* pType;
  };
  const Row rows[] = {{ESM_FIELD_SCRIPT, "SCRI"}, {ESM_FIELD_ICON, "ITEX"}, {ESM_FIELD_ENCHANT, "ENAM"}};
  for (const Row& row : rows) {
    // Each row starts from a fresh record without the optional subrecord, so the steps run from
    // absent to added, changed, removed and added again.
    auto pItem = Load<CTestItem3>(Record("MISC", 0, {Sub("NAME", Z("n")), Sub("FNAM", Z("f"))}));
    EXPECT_TRUE(pItem->SetFieldValue(row.Field, "first"));
    EXPECT_EQ(SubTypes(*pItem), std::string("NAME FNAM ") + row.pType);
    EXPECT_STREQ(pItem->GetFieldString(row.Field), "first");
    // A second set must reuse the remembered subrecord; the count stays at 3 instead of growing to
    // 4.
    EXPECT_TRUE(pItem->SetFieldValue(row.Field, "second"));
    EXPECT_EQ(pItem->GetNumSubRecords(), 3);
    EXPECT_TRUE(
        SameBytes(WriteRecordBody(*pItem), Cat(Sub("NAME", Z("n")), Sub("FNAM", Z("f")), Sub(row.pType, Z("second")))));

    EXPECT_TRUE(pItem->SetFieldValue(row.Field, ""));
    EXPECT_EQ(SubTypes(*pItem), "NAME FNAM") << row.pType;
    EXPECT_STREQ(pItem->GetFieldString(row.Field), "");
    EXPECT_TRUE(pItem->SetFieldValue(row.Field, ""));  // nothing left to remove
    // Removal must also forget the subrecord. Otherwise this set would write to one that is no
    // longer in the record, and the count would stay at 2.
    EXPECT_TRUE(pItem->SetFieldValue(row.Field, "again"));
    EXPECT_STREQ(pItem->GetFieldString(row.Field), "again");
    EXPECT_EQ(pItem->GetNumSubRecords(), 3);
  }
}

TEST_F(EsmItemBaseTest, ScriptIconAndEnchantSettersFollowTheSameRule) {
  auto pItem = Load<CTestItem3>(kFullItem);
  // Null and "" mean the same to these setters: both remove the subrecord.
  pItem->SetScript(nullptr);
  pItem->SetIcon("");
  pItem->SetEnchant(nullptr);
  EXPECT_EQ(SubTypes(*pItem), "NAME MODL FNAM");
  // New subrecords go to the end in the order of the calls, so ENAM now stands before SCRI
  // although the loaded record had them the other way round.
  pItem->SetEnchant("frost");
  pItem->SetScript("s");
  EXPECT_EQ(SubTypes(*pItem), "NAME MODL FNAM ENAM SCRI");
  EXPECT_STREQ(pItem->GetScript(), "s");
  // Index 3 is the ENAM, and its size is the five letters of "frost", without a terminating zero.
  EXPECT_EQ(pItem->GetSubRecord(3)->GetSize(), 5);
}

TEST_F(EsmItemBaseTest, NumbersAreSetThroughTheVirtualSetters) {
  // One item serves all rows in turn, so a row also shows that the earlier number is replaced:
  // "abc" must give 0.00 and not leave 2.35 standing.
  auto pItem = New<CTestItem3>();
  struct Row {
    int32_t Field;
    const char* pText;
    const char* pAfter;
  };
  // clang-format off
  const Row rows[] = {
      {ESM_FIELD_WEIGHT, " 2.345xyz", "2.35"},
      {ESM_FIELD_WEIGHT, "abc", "0.00"},
      {ESM_FIELD_VALUE, "42", "42"},
      {ESM_FIELD_VALUE, "-1", "4294967295"},  // shown unsigned
      {ESM_FIELD_VALUE, "99999999999", "2147483647"},
      {ESM_FIELD_ENCHANTPTS, "-7", "-7"},
      {ESM_FIELD_ENCHANTPTS, "12.9", "12"},
  };
  // clang-format on
  for (const Row& row : rows) {
    // Parsing skips leading blanks and stops at the first character that does not fit: " 2.345xyz"
    // is read as 2.345 and shown as 2.35, and "12.9" as the integer 12. An integer that is too
    // large is held at INT32_MAX.
    EXPECT_TRUE(pItem->SetFieldValue(row.Field, row.pText)) << row.pText;
    EXPECT_STREQ(pItem->GetFieldString(row.Field), row.pAfter) << row.pText;
  }
}

TEST_F(EsmItemBaseTest, BaseNumbersAreZeroAndIgnoreSetting) {
  // This item has no number overrides, so the bases' own getters and setters run. Setting still
  // returns true, because the id is known even though the value is dropped.
  auto pItem = New<TTestItem<CEsmItem3>>();
  EXPECT_TRUE(pItem->SetFieldValue(ESM_FIELD_WEIGHT, "3.5"));
  EXPECT_TRUE(pItem->SetFieldValue(ESM_FIELD_VALUE, "9"));
  EXPECT_TRUE(pItem->SetFieldValue(ESM_FIELD_ENCHANTPTS, "9"));
  EXPECT_STREQ(pItem->GetFieldString(ESM_FIELD_WEIGHT), "0.00");
  EXPECT_STREQ(pItem->GetFieldString(ESM_FIELD_VALUE), "0");
  EXPECT_STREQ(pItem->GetFieldString(ESM_FIELD_ENCHANTPTS), "0");
}

TEST_F(EsmItemBaseTest, OtherIdsGoToTheRecordBase) {
  auto pItem = Load<CTestItem3>(kFullItem);
  EXPECT_TRUE(pItem->SetFieldValue(ESM_FIELD_ID, "renamed"));
  EXPECT_STREQ(pItem->GetID(), "renamed");
  EXPECT_TRUE(pItem->SetFieldValue(ESM_FIELD_PERSIST, "yes"));
  EXPECT_TRUE(pItem->IsPersist());
  // An id that no base answers reaches the record base, which returns false and reports the id's
  // number, here 13.
  EXPECT_FALSE(pItem->SetFieldValue(ESM_FIELD_QUALITY, "1"));
  EXPECT_EQ(LastErrorText(), "Unknown field ID 13 specified!");
  // An item-1 class does not answer the item-2 and item-3 ids.
  auto pItem1 = Load<CTestItem1>(kFullItem);
  // The loaded bytes do hold an ITEX, but an item-1 class does not remember it. Reading such an id
  // gives "", while setting one fails.
  EXPECT_STREQ(pItem1->GetFieldString(ESM_FIELD_ICON), "");
  EXPECT_FALSE(pItem1->SetFieldValue(ESM_FIELD_ENCHANT, "x"));
}

TEST_F(EsmItemBaseTest, IsUsedSeesTheTextsAndFindSearchesThem) {
  auto pItem = Load<CTestItem3>(kFullItem);
  EXPECT_TRUE(pItem->IsUsed("GEMSCRIPT"));
  EXPECT_TRUE(pItem->IsUsed("fireenchant"));
  // "gem" also begins "gemScript" and "gem.nif", so the false shows that whole texts are compared,
  // not parts of them.
  EXPECT_FALSE(pItem->IsUsed("gem"));  // its own ID
  const Bytes search = Z("red g");
  // The length 5 leaves out the zero that Z appends. With it the search could not match inside
  // "Red Gem", where the text goes on after "Red G".
  EXPECT_TRUE(pItem->Find(CEsmFindData{search.data(), 5}));
}

// ---- ordering ----

TEST_F(EsmItemBaseTest, CompareFieldsOfTheSameKind) {
  auto pA = Load<CTestItem3>(kFullItem);
  auto pB = Load<CTestItem3>(Record(
      "MISC", 0, {Sub("NAME", Z("b")), Sub("FNAM", Z("red gem")), Sub("SCRI", Z("aaa")), Sub("ENAM", Z("zzz"))}));
  // The numbers give results that can be checked exactly: weights differ in hundredths, (1.5 -
  // 1.25) * 100 = 25, and enchant points by 3 - 10 = -7.
  pA->SetWeight(1.5f);
  pB->SetWeight(1.25f);
  pA->SetValue(INT32_MAX);
  pB->SetValue(-1);
  pA->SetEnchantPts(3);
  pB->SetEnchantPts(10);

  EXPECT_EQ(pA->CompareFields(ESM_FIELD_NAME, pB.get()), 0);  // ignoring case
  EXPECT_GT(pA->CompareFields(ESM_FIELD_SCRIPT, pB.get()), 0);
  EXPECT_GT(pA->CompareFields(ESM_FIELD_MODEL, pB.get()), 0);  // "gem.nif" after a missing model
  EXPECT_LT(pB->CompareFields(ESM_FIELD_MODEL, pA.get()), 0);
  EXPECT_GT(pA->CompareFields(ESM_FIELD_ICON, pB.get()), 0);
  EXPECT_LT(pA->CompareFields(ESM_FIELD_ENCHANT, pB.get()), 0);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_WEIGHT, pB.get()), 25);
  EXPECT_EQ(pB->CompareFields(ESM_FIELD_WEIGHT, pA.get()), -25);
  // The true difference, INT32_MAX + 1, would overflow. The positive result also shows that values
  // compare as signed numbers, although -1 is displayed as 4294967295.
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_VALUE, pB.get()), INT32_MAX);  // held to the 32-bit range
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_ENCHANTPTS, pB.get()), -7);
  EXPECT_GT(pA->CompareFields(ESM_FIELD_ID, pB.get()), 0);  // "gem" after "b"
}

TEST_F(EsmItemBaseTest, CompareFieldsWithoutTheClassBitGoesStraightToTheRecordBase) {
  auto pItem3 =
      Load<CTestItem3>(Record("MISC", 0, {Sub("NAME", Z("a")), Sub("FNAM", Z("Alpha")), Sub("ENAM", Z("ench"))}));
  auto pItem2 = Load<CTestItem2>(Record("MISC", 0, {Sub("NAME", Z("b")), Sub("FNAM", Z("beta"))}));
  auto pItem1 = Load<CTestItem1>(Record("ACTI", 0, {Sub("NAME", Z("c")), Sub("FNAM", Z("Gamma"))}));
  // The plain record keeps its FNAM subrecord but does not answer the name field, so "Delta" plays
  // no part and "Gamma" is compared with "".
  auto pPlain = std::make_unique<CEsmRecord>();
  ASSERT_TRUE(LoadInto(*pPlain, Record("MISC", 0, {Sub("NAME", Z("d")), Sub("FNAM", Z("Delta"))})));

  // With 5 and 10 the two ways of comparing disagree: as texts "5" sorts after "10", as numbers it
  // comes first. In the opposite call the item 3 has the item-2 bit (15 contains 4), so numbers
  // are compared and 10 - 5 gives 5.
  pItem3->SetValue(5);
  pItem2->SetValue(10);
  pItem3->SetWeight(1.5f);
  pItem2->SetWeight(1.25f);

  // Item 3 against item 2: the value is compared as the two texts "5" and "10", not
  // as numbers, and the two weight texts share one buffer.
  EXPECT_GT(pItem3->CompareFields(ESM_FIELD_VALUE, pItem2.get()), 0);
  EXPECT_GT(pItem3->CompareFields(ESM_FIELD_WEIGHT, pItem2.get()), 0);
  EXPECT_GT(pItem3->CompareFields(ESM_FIELD_ENCHANT, pItem2.get()), 0);  // "ench" against ""
  EXPECT_LT(pItem3->CompareFields(ESM_FIELD_NAME, pItem2.get()), 0);     // "Alpha" before "beta"
  // Item 2 against item 1: the name texts, and a weight text against "".
  EXPECT_LT(pItem2->CompareFields(ESM_FIELD_NAME, pItem1.get()), 0);
  EXPECT_GT(pItem2->CompareFields(ESM_FIELD_WEIGHT, pItem1.get()), 0);
  // Item 1 against a plain record: its name text against "".
  EXPECT_GT(pItem1->CompareFields(ESM_FIELD_NAME, pPlain.get()), 0);
  // The other way round the item-3 rules apply to an item-3 other only.
  EXPECT_EQ(pItem2->CompareFields(ESM_FIELD_VALUE, pItem3.get()), 5);
}

TEST_F(EsmItemBaseTest, CompareFieldsBetweenRecordClassesOfDifferentBases) {
  CEsmFile file;
  ASSERT_TRUE(LoadFile(file, Cat(Record("MISC", 0, {Sub("NAME", Z("m")), Sub("FNAM", Z("Apple"))}),
                                 Record("ACTI", 0, {Sub("NAME", Z("a")), Sub("FNAM", Z("banana"))}),
                                 Record("WEAP", 0, {Sub("NAME", Z("w")), Sub("FNAM", Z("APPLE"))}))));
  // The three records have class types 7, 3 and 15. They share the item-1 bit, and the name
  // belongs to item 1, so names compare alike in either direction.
  CEsmRecord* pMisc = file.GetRecord(0);
  CEsmRecord* pActivator = file.GetRecord(1);
  CEsmRecord* pWeapon = file.GetRecord(2);
  EXPECT_LT(pMisc->CompareFields(ESM_FIELD_NAME, pActivator), 0);
  EXPECT_GT(pActivator->CompareFields(ESM_FIELD_NAME, pMisc), 0);
  // "APPLE" and "Apple" are equal only when case is ignored; checking both directions shows that
  // neither class falls back to a comparison that minds case.
  EXPECT_EQ(pWeapon->CompareFields(ESM_FIELD_NAME, pMisc), 0);
  EXPECT_EQ(pMisc->CompareFields(ESM_FIELD_NAME, pWeapon), 0);
}

}  // namespace
