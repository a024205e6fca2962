// Skills (known by number, names from the game's tables), birth signs (texts and
// spells) and body parts (part, kind and flag bytes; the name shown only for skin).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "items/ItemTestKit.h"
#include "support/ErrorHandler.h"

using namespace itemkit;

namespace {

// Expected SKDT block of a freshly made skill, 24 bytes: attribute 0, specialization 0, then four
// use values of 1.0.
const Bytes kNewSkillData = Cat({I32(0), I32(0), F32(1), F32(1), F32(1), F32(1)});

// Writes INDX, SKDT, DESC in that order, which differs from the INDX, DESC, SKDT order of a newly
// made skill. Tests that load this record and index the written list rely on it: entry 1 is the
// data block and entry 2 the description.
Bytes SkillRec(int32_t index, const Bytes& skdt, const char* pDesc = "desc") {
  return Rec("SKIL", {Sub("INDX", I32(index)), Sub("SKDT", skdt), Sub("DESC", Text(pDesc))});
}

// The four use values differ from one another, so a value read or written at a wrong offset shows
// up when the block is compared.
Bytes Skdt(int32_t attribute, int32_t specialization) {
  return Cat({I32(attribute), I32(specialization), F32(1), F32(2), F32(3), F32(4)});
}

// The race goes into FNAM. The BYDT bytes are, in order, the part, a byte these tests only expect
// to be kept, the flags (0x1 female, 0x2 playable) and the kind. FNAM is written as entry 2, which
// the setter test relies on.
Bytes BodyRec(const char* pID, const char* pRace, Bytes bydt, const char* pModel = "b.nif") {
  return Rec("BODY", {Sub("NAME", Text(pID)), Sub("MODL", Text(pModel)), Sub("FNAM", Text(pRace)), Sub("BYDT", bydt)});
}

// Reports of the error registry made while `action` runs, the last one's message.
std::string LastReportOf(const std::function<void()>& action) {
  // Cleared first so that an error left by earlier code cannot pass for one raised by the action.
  // The message is copied into a string before the second clear, so the result does not depend on
  // the incident still existing. With no report the result is an empty string.
  SystemErrorHandler.ClearErrors();
  action();
  const CErrorIncident* pIncident = SystemErrorHandler.GetLastError();
  std::string text = pIncident != nullptr && pIncident->pMessage != nullptr ? pIncident->pMessage : "";
  SystemErrorHandler.ClearErrors();
  return text;
}

// ---- new records ----

TEST(NewCharacterRecords, HoldTheirSubrecordsInOrderWithDefaultBytes) {
  // Subs is the exact order in which a new record writes its subrecords. Data is the expected
  // content of the one named by DataType; the others must hold an empty text, apart from INDX.
  const struct {
    const char* Type;
    std::vector<std::string> Subs;
    const char* DataType;
    Bytes Data;
    const char* ItemType;
    // clang-format off
  } cases[] = {
      {"SKIL", {"INDX", "DESC", "SKDT"}, "SKDT", kNewSkillData, "Skill"},
      {"BSGN", {"NAME", "FNAM", "TNAM", "DESC"}, "DESC", Text(""), "Birth Sign"},
      {"BODY", {"NAME", "FNAM", "MODL", "BYDT"}, "BYDT", Fill(4), "Body Part"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    CEsmFile file;
    CEsmRecord* pRecord = NewRecord(file, c.Type);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(pRecord->GetClassType(), 1);
    EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_ITEMTYPE), c.ItemType);
    const std::vector<WrittenSub> written = WriteRecord(*pRecord);
    EXPECT_EQ(Types(written), c.Subs);
    for (const WrittenSub& sub : written) {
      if (sub.Type == c.DataType) {
        EXPECT_EQ(sub.Data, c.Data);
      } else if (sub.Type != "INDX") {
        // INDX is left out because it holds a binary number and not a text; the next test checks
        // that it is 0.
        EXPECT_EQ(sub.Data, Text("")) << sub.Type;
      }
    }
  }
}

TEST(NewCharacterRecords, ANewSkillIsBlockAndANewBodyPartAMaleSkinHead) {
  CEsmFile file;
  CEsmRecord* pSkill = NewRecord(file, "SKIL");
  CEsmRecord* pPart = NewRecord(file, "BODY");
  ASSERT_TRUE(pSkill != nullptr && pPart != nullptr);
  // A zero in INDX picks the first skill name, and the zeroes in SKDT pick the first
  // specialization and the first attribute, which gives the three names below.
  EXPECT_EQ(WriteRecord(*pSkill)[0].Data, I32(0));
  EXPECT_STREQ(pSkill->GetFieldString(ESM_FIELD_NAME), "Block");
  EXPECT_STREQ(pSkill->GetFieldString(ESM_FIELD_TYPE), "Combat");
  EXPECT_STREQ(pSkill->GetFieldString(ESM_FIELD_ATTRIBUTE), "Strength");
  EXPECT_STREQ(pSkill->GetFieldString(ESM_FIELD_ID), "");
  // All of these follow from four zero bytes: part 0 is Head, kind 0 is Skin, and with both flag
  // bits clear female and playable read "No". The name is shown for skin but is still an empty
  // text here.
  const struct {
    int32_t Field;
    const char* Text;
  } fields[] = {{ESM_FIELD_PART, "Head"},   {ESM_FIELD_TYPE, "Skin"}, {ESM_FIELD_FEMALE, "No"},
                {ESM_FIELD_PLAYABLE, "No"}, {ESM_FIELD_NAME, ""},     {ESM_FIELD_MODEL, ""}};
  for (const auto& f : fields) EXPECT_STREQ(pPart->GetFieldString(f.Field), f.Text) << f.Field;
}

// ---- skills ----

TEST(SkillFields, NamesComeFromTheTablesOfTheStoredNumbers) {
  // The rows sit on both sides of the table ends: skill 26, attribute 7 and specialization 2 still
  // have names, while 27, 8 and 3 do not. A stored specialization outside its table reads
  // "Unknown", but a skill number or attribute outside its table reads as an empty text. In the
  // last row there is no SKDT at all, and then the type is empty too.
  const struct {
    Bytes Record;
    const char* Name;
    const char* Type;
    const char* Attribute;
    // clang-format off
  } cases[] = {
      {SkillRec(26, Skdt(7, 2)), "Hand-to-hand", "Stealth", "Luck"},
      {SkillRec(27, Skdt(8, 3)), "", "Unknown", ""},
      {SkillRec(-1, Skdt(-1, -1)), "", "Unknown", ""},
      {SkillRec(6, Skdt(static_cast<int32_t>(0x80000000), 1)), "Axe", "Magic", ""},
      {Rec("SKIL", {Sub("DESC", Text("no number, no data"))}), "", "", ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    Loaded<CEsmSkill> loaded = LoadOne<CEsmSkill>(c.Record);
    ASSERT_NE(loaded.Record, nullptr);
    CEsmSkill& skill = *loaded.Record;
    SCOPED_TRACE(skill.GetSkillIndex());
    EXPECT_STREQ(skill.GetFieldString(ESM_FIELD_NAME), c.Name);
    EXPECT_STREQ(skill.GetFieldString(ESM_FIELD_TYPE), c.Type);
    EXPECT_STREQ(skill.GetFieldString(ESM_FIELD_ATTRIBUTE), c.Attribute);
    // The description field reads empty even though each of these records holds a DESC text; the
    // stored text is reached through GetDescription.
    EXPECT_STREQ(skill.GetFieldString(ESM_FIELD_DESC), "");
  }
}

TEST(SkillFields, OnlyTheDescriptionCanBeSetFromText) {
  Loaded<CEsmSkill> loaded = LoadOne<CEsmSkill>(SkillRec(3, Skdt(1, 1), "old"));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmSkill& skill = *loaded.Record;
  for (int32_t field : {ESM_FIELD_NAME, ESM_FIELD_TYPE, ESM_FIELD_ATTRIBUTE}) {
    // Starts as true so that the false checked below can only have come from the call.
    bool result = true;
    EXPECT_EQ(LastReportOf([&] { result = skill.SetFieldValue(field, "Combat"); }),
              "Unknown field ID " + std::to_string(field) + " specified!");
    EXPECT_FALSE(result);
  }
  EXPECT_TRUE(skill.SetFieldValue(ESM_FIELD_DESC, "Longer description"));
  EXPECT_STREQ(skill.GetDescription(), "Longer description");
  const std::vector<WrittenSub> written = WriteRecord(skill);
  ASSERT_EQ(written.size(), 3u);
  // The refused calls must leave no trace: the number and the data block are still those loaded,
  // and only the description has changed.
  EXPECT_EQ(written[0].Data, I32(3));
  EXPECT_EQ(written[1].Data, Skdt(1, 1));
  EXPECT_EQ(written[2].Data, Text("Longer description"));

  // Without a DESC subrecord the setter still returns true, but it adds none: the record keeps its
  // single INDX. A true result therefore does not prove that the text was stored.
  Loaded<CEsmSkill> bare = LoadOne<CEsmSkill>(Rec("SKIL", {Sub("INDX", I32(1))}));
  ASSERT_NE(bare.Record, nullptr);
  EXPECT_TRUE(bare.Record->SetFieldValue(ESM_FIELD_DESC, "x"));
  EXPECT_EQ(bare.Record->GetNumSubRecords(), 1);
}

TEST(SkillFields, NamedAccessorsStoreAtTheirOffsets) {
  CEsmFile file;
  auto* pSkill = dynamic_cast<CEsmSkill*>(NewRecord(file, "SKIL"));
  ASSERT_NE(pSkill, nullptr);
  // The number lives in INDX; the rest of the numbers live in SKDT, with the attribute at byte 0,
  // the specialization at 4 and use value i at 8 + 4 * i. Value 3 thus starts at byte 20 and ends
  // the 24-byte block, and an index of 4 would start past it.
  pSkill->SetSkillIndex(20);
  pSkill->SetAttribute(3);
  pSkill->SetSpecialization(2);
  pSkill->SetUseValue(3, 0.5f);
  pSkill->SetUseValue(4, 9.0f);  // no fifth value: nothing written
  pSkill->SetDescription("text");
  EXPECT_EQ(pSkill->GetSkillIndex(), 20);
  EXPECT_STREQ(pSkill->GetName(), "Acrobatics");
  EXPECT_EQ(pSkill->GetAttribute(), 3);
  EXPECT_EQ(pSkill->GetSpecialization(), 2);
  EXPECT_EQ(pSkill->GetUseValue(0), 1.0f);
  EXPECT_EQ(pSkill->GetUseValue(3), 0.5f);
  // An index outside the four values reads as 0, which differs from the default of 1, so this
  // cannot be a stored value.
  EXPECT_EQ(pSkill->GetUseValue(-1), 0.0f);
  EXPECT_EQ(BlockOf(*pSkill, "SKDT"), Cat({I32(3), I32(2), F32(1), F32(1), F32(1), F32(0.5f)}));
  EXPECT_EQ(WriteRecord(*pSkill)[0].Data, I32(20));
  EXPECT_STREQ(pSkill->GetFieldString(ESM_FIELD_ATTRIBUTE), "Agility");
}

TEST(SkillCompare, NamesSortAlphabeticallyAndOtherKindsGoToTheBase) {
  // The numbers are picked so that sorting by number would fail: skill 0 is less than 6, yet
  // "Block" comes after "Axe", and attribute 0 is less than 5, yet "Strength" comes after
  // "Endurance". The third record shares number 0 with the first but has no SKDT, and the birth
  // sign bears the same name as skill 0.
  std::unique_ptr<CEsmFile> file =
      LoadFile(Cat({SkillRec(0, Skdt(0, 0)), SkillRec(6, Skdt(5, 2)), Rec("SKIL", {Sub("INDX", I32(0))}),
                    Rec("BSGN", {Sub("NAME", Text("b")), Sub("FNAM", Text("Block"))})}));
  ASSERT_EQ(file->GetNumRecords(), 4);
  CEsmRecord* pBlock = file->GetRecord(0);
  CEsmRecord* pAxe = file->GetRecord(1);
  CEsmRecord* pNoData = file->GetRecord(2);
  CEsmRecord* pSign = file->GetRecord(3);
  EXPECT_GT(pBlock->CompareFields(ESM_FIELD_NAME, pAxe), 0);       // "Block" after "Axe"
  EXPECT_LT(pBlock->CompareFields(ESM_FIELD_TYPE, pAxe), 0);       // "Combat" before "Stealth"
  EXPECT_GT(pBlock->CompareFields(ESM_FIELD_ATTRIBUTE, pAxe), 0);  // "Strength" after "Endurance"
  // The name depends on INDX alone, so the missing data block makes no difference here.
  EXPECT_EQ(pBlock->CompareFields(ESM_FIELD_NAME, pNoData), 0);
  EXPECT_GT(pBlock->CompareFields(ESM_FIELD_TYPE, pNoData), 0);  // a missing SKDT is ""
  EXPECT_LT(pNoData->CompareFields(ESM_FIELD_ATTRIBUTE, pBlock), 0);
  EXPECT_EQ(pBlock->CompareFields(ESM_FIELD_DESC, pAxe), 0);  // neither answers a text
  // Against a birth sign the base compares the two field texts.
  EXPECT_EQ(pBlock->CompareFields(ESM_FIELD_NAME, pSign), 0);
  EXPECT_GT(pBlock->CompareFields(ESM_FIELD_ITEMTYPE, pSign), 0);  // "Skill" after "Birth Sign"
}

TEST(SkillIsSame, SkillsAreTheSameByNumberAlone) {
  std::unique_ptr<CEsmFile> file =
      LoadFile(Cat({SkillRec(4, Skdt(0, 0), "first"), SkillRec(4, Skdt(1, 1), "second"), SkillRec(5, Skdt(0, 0)),
                    Rec("SKIL", {Sub("DESC", Text("a"))}), Rec("SKIL", {Sub("DESC", Text("b"))}),
                    Rec("SKIL", {Sub("INDX", I32(-1))}), Rec("BSGN", {Sub("NAME", Text("x"))})}));
  ASSERT_EQ(file->GetNumRecords(), 7);
  auto at = [&](int32_t i) { return file->GetRecord(i); };
  // The two differ in attribute, specialization and description, and still count as the same
  // because both hold number 4.
  EXPECT_TRUE(at(0)->IsSame(at(1)));
  EXPECT_FALSE(at(0)->IsSame(at(2)));
  EXPECT_TRUE(at(3)->IsSame(at(4)));  // neither has a number: both count as -1
  // A stored -1 cannot be told apart from a missing number.
  EXPECT_TRUE(at(3)->IsSame(at(5)));
  // Tried in both directions, because each call is answered by a different class.
  EXPECT_FALSE(at(0)->IsSame(at(6)));
  EXPECT_FALSE(at(6)->IsSame(at(0)));
}

// ---- birth signs ----

Bytes SignRec() {
  // The first NPCS entry equals the record's own NAME apart from case, which lets the use test
  // check that a record's own ID does not count as a use. Each entry is a text padded to 32 bytes.
  return Rec("BSGN", {Sub("NAME", Text("Lady's Favor")), Sub("FNAM", Text("The Lady")),
                      Sub("TNAM", Text("birthsigns\\lady.dds")), Sub("DESC", Text("Lady sign")),
                      Sub("NPCS", Padded("lady's favor", 32)), Sub("NPCS", Padded("lady's grace", 32))});
}

TEST(BirthSignFields, TextsAreReadSetAndComparedByTheirSubrecords) {
  // The second sign has no FNAM, TNAM or DESC, so it shows how the fields behave when their
  // subrecords are absent.
  std::unique_ptr<CEsmFile> file =
      LoadFile(Cat({SignRec(), Rec("BSGN", {Sub("NAME", Text("bare")), Sub("NPCS", Padded("s", 32))})}));
  ASSERT_EQ(file->GetNumRecords(), 2);
  auto* pSign = dynamic_cast<CEsmBirthSign*>(file->GetRecord(0));
  CEsmRecord* pBare = file->GetRecord(1);
  ASSERT_NE(pSign, nullptr);
  int32_t inventory = 0;
  // The field found under the name "Inventory" and the icon field must both read the TNAM text.
  ASSERT_TRUE(FindEsmFieldID("Inventory", inventory));
  EXPECT_STREQ(pSign->GetFieldString(inventory), "birthsigns\\lady.dds");
  EXPECT_STREQ(pSign->GetFieldString(ESM_FIELD_ICON), "birthsigns\\lady.dds");
  EXPECT_STREQ(pSign->GetFieldString(ESM_FIELD_NAME), "The Lady");
  EXPECT_STREQ(pSign->GetFieldString(ESM_FIELD_DESC), "");
  EXPECT_STREQ(pSign->GetDescription(), "Lady sign");

  // As with skills, the description can be set through the field but is read back only through
  // GetDescription. The name is checked afterwards to show that FNAM was not touched.
  EXPECT_TRUE(pSign->SetFieldValue(ESM_FIELD_DESC, "A new description"));
  EXPECT_STREQ(pSign->GetDescription(), "A new description");
  EXPECT_STREQ(pSign->GetName(), "The Lady");
  EXPECT_TRUE(pSign->SetFieldValue(ESM_FIELD_ICON, "b.dds"));
  EXPECT_STREQ(pSign->GetIcon(), "b.dds");

  // A missing text compares as empty, so it sorts before a text that is present. The descriptions
  // compare equal although only one sign has one, since that field reads empty on both.
  EXPECT_GT(pSign->CompareFields(ESM_FIELD_NAME, pBare), 0);
  EXPECT_GT(pSign->CompareFields(ESM_FIELD_ICON, pBare), 0);
  EXPECT_EQ(pSign->CompareFields(ESM_FIELD_DESC, pBare), 0);
  // Setting a field whose subrecord is missing returns true and creates nothing, so the bare sign
  // keeps its NAME and NPCS only.
  for (int32_t field : {ESM_FIELD_NAME, ESM_FIELD_ICON, ESM_FIELD_DESC}) {
    EXPECT_TRUE(pBare->SetFieldValue(field, "ignored"));
    EXPECT_STREQ(pBare->GetFieldString(field), "");
  }
  EXPECT_EQ(pBare->GetNumSubRecords(), 2);

  const std::vector<WrittenSub> written = WriteRecord(*pSign);
  EXPECT_EQ(Types(written), (std::vector<std::string>{"NAME", "FNAM", "TNAM", "DESC", "NPCS", "NPCS"}));
  ASSERT_EQ(written.size(), 6u);
  EXPECT_EQ(written[2].Data, Text("b.dds"));
  EXPECT_EQ(written[3].Data, Text("A new description"));
  // Both NPCS entries must survive in their loaded order, the second one last.
  EXPECT_EQ(written[5].Data, Padded("lady's grace", 32));
}

TEST(CharacterRecordUse, EachRecordUsesTheIdsItsTextsName) {
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({SignRec(), SkillRec(1, Skdt(0, 0), "some_id"),
                                                 BodyRec("b_n_dark elf_m_neck", "Dark Elf", {2, 0, 0, 0}, "n.nif")}));
  ASSERT_EQ(file->GetNumRecords(), 3);
  CEsmRecord* pSign = file->GetRecord(0);
  CEsmRecord* pSkill = file->GetRecord(1);
  CEsmRecord* pPart = file->GetRecord(2);
  // An ID must match a whole text, with case ignored: "LADY'S GRACE" matches the second NPCS
  // entry, while "lady's" is only the start of one and does not count.
  EXPECT_TRUE(pSign->IsUsed("LADY'S GRACE"));
  EXPECT_TRUE(pSign->IsUsed("the lady"));
  EXPECT_FALSE(pSign->IsUsed("lady's"));
  // This text is in an NPCS entry, but it is refused because it names the record itself.
  EXPECT_FALSE(pSign->IsUsed("lady's favor"));  // also its own ID
  // The description of a skill counts as an ID it uses. Its table name does not, since that text
  // is not stored in the record.
  EXPECT_TRUE(pSkill->IsUsed("Some_ID"));
  EXPECT_FALSE(pSkill->IsUsed("Block"));
  EXPECT_TRUE(pPart->IsUsed("dark elf"));
  EXPECT_TRUE(pPart->IsUsed("N.NIF"));
  EXPECT_FALSE(pPart->IsUsed("b_n_dark elf_m_neck"));

  // Find, unlike IsUsed, accepts a piece of a text: "grace" lies inside "lady's grace". The search
  // data points into this string's own buffer, so the string must outlive both Find calls.
  const std::string text = "grace";
  CEsmFindData find;
  find.pData = reinterpret_cast<const uint8_t*>(text.c_str());
  find.Length = static_cast<int32_t>(text.size());
  auto* pBirthSign = dynamic_cast<CEsmBirthSign*>(pSign);
  ASSERT_NE(pBirthSign, nullptr);
  EXPECT_TRUE(pBirthSign->Find(find));
  EXPECT_FALSE(pSkill->Find(find));
}

// ---- body parts ----

TEST(BodyPartFields, PartAndKindAreNamesFromTheirTables) {
  // Rows two to four show the rules that are easiest to break. Part 5 has the playable bit set and
  // still reads "No". In 0xFE bit 0x1 is clear and 0x2 is set, so it reads not female but
  // playable. The race in FNAM shows only for kind 0, so clothing and armor give an empty name.
  // Part 15 and kind 3 lie just past their tables.
  const struct {
    Bytes Data;
    const char* Part;
    const char* Type;
    const char* Female;
    const char* Playable;
    const char* Name;
    // clang-format off
  } cases[] = {
      {{1, 0, 0x2, 0}, "Hair", "Skin", "No", "Yes", "Nord"},
      {{5, 0, 0x3, 0}, "Hand", "Skin", "Yes", "No", "Nord"},
      {{0, 0, 0xFE, 1}, "Head", "Clothing", "No", "Yes", ""},
      {{14, 7, 0x1, 2}, "Tail", "Armor", "Yes", "No", ""},
      {{15, 0, 0, 3}, "Unknown", "Unknown", "No", "No", ""},
      {{0xFF, 0, 0x2, 0xFF}, "Unknown", "Unknown", "No", "No", ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Part + std::string("/") + c.Type);
    Loaded<CEsmBodyPart> loaded = LoadOne<CEsmBodyPart>(BodyRec("p", "Nord", c.Data));
    ASSERT_NE(loaded.Record, nullptr);
    CEsmBodyPart& part = *loaded.Record;
    EXPECT_STREQ(part.GetFieldString(ESM_FIELD_PART), c.Part);
    EXPECT_STREQ(part.GetFieldString(ESM_FIELD_TYPE), c.Type);
    EXPECT_STREQ(part.GetFieldString(ESM_FIELD_FEMALE), c.Female);
    EXPECT_STREQ(part.GetFieldString(ESM_FIELD_PLAYABLE), c.Playable);
    EXPECT_STREQ(part.GetFieldString(ESM_FIELD_NAME), c.Name);
    // Name and race are two fields for the same FNAM text, hidden under the same condition.
    EXPECT_STREQ(part.GetFieldString(ESM_FIELD_RACE), c.Name);
    // The getters return the raw byte even when no table entry exists for it: 0xFF comes back as
    // 255, while -1 is kept for a missing block.
    EXPECT_EQ(part.GetPart(), c.Data[0]);
    EXPECT_EQ(part.GetPartType(), c.Data[3]);
  }
}

TEST(BodyPartFields, SettersChangeOnlyTheirBitsAndBytes) {
  // The steps run on one record, so each After builds on the row before it. Starting from 0xF4,
  // female yes gives 0xF5, playable yes gives 0xF7, female no gives 0xF6 and playable no returns
  // to 0xF4. The other flag bits and the 9 in byte 1 must never move. Names not in the tables,
  // such as "Upper arm" with a space, an empty text or "Robe", return true and change nothing.
  const struct {
    int32_t Field;
    const char* Text;
    Bytes After;
    // clang-format off
  } steps[] = {
      {ESM_FIELD_PART, "upperarm", {8, 9, 0xF4, 0}},  {ESM_FIELD_PART, "Upper arm", {8, 9, 0xF4, 0}},
      {ESM_FIELD_PART, "", {8, 9, 0xF4, 0}},          {ESM_FIELD_TYPE, "ARMOR", {8, 9, 0xF4, 2}},
      {ESM_FIELD_TYPE, "Robe", {8, 9, 0xF4, 2}},      {ESM_FIELD_FEMALE, "yes", {8, 9, 0xF5, 2}},
      {ESM_FIELD_PLAYABLE, "true", {8, 9, 0xF7, 2}},  {ESM_FIELD_FEMALE, "0", {8, 9, 0xF6, 2}},
      {ESM_FIELD_PLAYABLE, "no", {8, 9, 0xF4, 2}},    {ESM_FIELD_NAME, "Breton", {8, 9, 0xF4, 2}},
  };
  // clang-format on
  Loaded<CEsmBodyPart> loaded = LoadOne<CEsmBodyPart>(BodyRec("p", "Nord", {5, 9, 0xF4, 0}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmBodyPart& part = *loaded.Record;
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.Field) + " <- " + step.Text);
    EXPECT_TRUE(part.SetFieldValue(step.Field, step.Text));
    EXPECT_EQ(BlockOf(part, "BYDT"), step.After);
  }
  // The name of an armor part is hidden but set all the same.
  EXPECT_STREQ(part.GetFieldString(ESM_FIELD_NAME), "");
  EXPECT_EQ(WriteRecord(part)[2].Data, Text("Breton"));
  // Turning the kind back to skin makes the hidden race visible again, which proves it was stored
  // all along.
  part.SetPartType(ESM_BODYPART_SKIN);
  EXPECT_STREQ(part.GetRaceName(), "Breton");
  // Playable on a hand: the bit is written, the field still reads "No".
  part.SetPart(5);
  part.SetPlayable(true);
  EXPECT_EQ(BlockOf(part, "BYDT"), (Bytes{5, 9, 0xF6, 0}));
  EXPECT_STREQ(part.GetFieldString(ESM_FIELD_PLAYABLE), "No");
  // Numbers outside the tables are ignored: parts end at 14 and kinds at 2, so these three calls
  // leave the block as it was.
  part.SetPart(15);
  part.SetPart(-1);
  part.SetPartType(3);
  EXPECT_EQ(BlockOf(part, "BYDT"), (Bytes{5, 9, 0xF6, 0}));
  EXPECT_TRUE(part.SetFieldValue(ESM_FIELD_MODEL, "other.nif"));
  EXPECT_STREQ(part.GetModel(), "other.nif");
  // Lookups ignore case but need the whole name, so a trailing space fails. "Unknown" is only what
  // an unnamed number reads as, not a table entry, so looking it up gives -1.
  EXPECT_EQ(FindPart("CLAVICLE"), 13);
  EXPECT_EQ(FindPart("Clavicle "), -1);
  EXPECT_EQ(FindPartType("clothing"), 1);
  EXPECT_EQ(FindPartType("Unknown"), -1);
}

TEST(BodyPartFields, WithoutDataEverythingReadsAsMissingAndSettersReturnTrue) {
  // There is neither BYDT nor MODL here, only an ID and a race.
  Loaded<CEsmBodyPart> loaded = LoadOne<CEsmBodyPart>(Rec("BODY", {Sub("NAME", Text("p")), Sub("FNAM", Text("Nord"))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmBodyPart& part = *loaded.Record;
  const struct {
    int32_t Field;
    const char* Text;
  } fields[] = {{ESM_FIELD_PART, "Unknown"}, {ESM_FIELD_TYPE, "Unknown"}, {ESM_FIELD_FEMALE, "No"},
                {ESM_FIELD_PLAYABLE, "No"},  {ESM_FIELD_NAME, ""},        {ESM_FIELD_MODEL, ""}};
  for (const auto& f : fields) {
    // The part needs a name from its table; with "yes" it would be refused for that reason and the
    // row would say nothing about the missing block.
    EXPECT_TRUE(part.SetFieldValue(f.Field, f.Field == ESM_FIELD_PART ? "Hair" : "yes"));
    // The name still reads empty after being set, because without BYDT the part does not count as
    // skin. The FNAM check below shows that the text did arrive.
    EXPECT_STREQ(part.GetFieldString(f.Field), f.Text) << f.Field;
  }
  EXPECT_EQ(part.GetPart(), -1);
  EXPECT_FALSE(part.IsPlayable());
  EXPECT_EQ(WriteRecord(part)[1].Data, Text("yes"));  // FNAM set through Name
  EXPECT_EQ(part.GetNumSubRecords(), 2);
}

TEST(BodyPartCompare, ByNamesFlagsAndTheShownRace) {
  // The first three parts are armor, skin and clothing, so only the second shows its race. The
  // fourth has no data, race or model, and the clothing item is there to compare a body part with
  // another kind of record.
  std::unique_ptr<CEsmFile> file =
      LoadFile(Cat({BodyRec("a", "Argonian", {3, 0, 0x3, 2}), BodyRec("b", "Breton", {1, 0, 0x2, 0}),
                    BodyRec("c", "Argonian", {0, 0, 0x0, 1}), Rec("BODY", {Sub("NAME", Text("d"))}),
                    Rec("CLOT", {Sub("NAME", Text("e")), Sub("MODL", Text("a.nif"))})}));
  ASSERT_EQ(file->GetNumRecords(), 5);
  auto at = [&](int32_t i) { return file->GetRecord(i); };
  EXPECT_LT(at(0)->CompareFields(ESM_FIELD_TYPE, at(1)), 0);  // "Armor" before "Skin"
  EXPECT_LT(at(2)->CompareFields(ESM_FIELD_TYPE, at(1)), 0);  // "Clothing" before "Skin"
  EXPECT_LT(at(0)->CompareFields(ESM_FIELD_PART, at(1)), 0);  // "Chest" before "Hair"
  EXPECT_GT(at(3)->CompareFields(ESM_FIELD_PART, at(1)), 0);  // "Unknown" after "Hair"
  // The flags are compared as yes or no with an exact result of 1 or -1, unlike the text fields,
  // where only the sign is checked.
  EXPECT_EQ(at(0)->CompareFields(ESM_FIELD_FEMALE, at(1)), 1);
  EXPECT_EQ(at(3)->CompareFields(ESM_FIELD_FEMALE, at(0)), -1);
  EXPECT_EQ(at(0)->CompareFields(ESM_FIELD_PLAYABLE, at(1)), -1);  // the chest's bit counts for nothing
  EXPECT_LT(at(0)->CompareFields(ESM_FIELD_NAME, at(1)), 0);       // "" (armor) before "Breton"
  EXPECT_LT(at(2)->CompareFields(ESM_FIELD_RACE, at(1)), 0);       // "" (clothing) before "Breton"
  // The fourth record has no MODL, so its empty text sorts before "b.nif".
  EXPECT_LT(at(3)->CompareFields(ESM_FIELD_MODEL, at(0)), 0);
  EXPECT_GT(at(0)->CompareFields(ESM_FIELD_MODEL, at(4)), 0);  // against clothing: the two model texts
}

// ---- blocks of other sizes ----

TEST(CharacterDataBlocks, FieldsPastTheEndReadAsMissingAndSizesAreKept) {
  // Read is the field's text as loaded, SetText is then stored through the field, and After is the
  // resulting block. A value counts as present only if all its bytes are: with 6 bytes of SKDT the
  // attribute is readable, but the specialization has only two of its four bytes and reads empty.
  // Likewise a 3-byte BYDT takes the playable flag at byte 2 but not the kind at byte 3. Extra
  // bytes at the end must be kept.
  const struct {
    const char* Type;
    const char* DataType;
    Bytes Data;
    int32_t Field;
    const char* Read;
    // Null for skills, whose numbers cannot be set from text; they go through the named setters in
    // the loop instead.
    const char* SetText;
    Bytes After;
    // clang-format off
  } cases[] = {
      {"SKIL", "SKDT", {}, ESM_FIELD_ATTRIBUTE, "", nullptr, {}},
      {"SKIL", "SKDT", {6, 0}, ESM_FIELD_ATTRIBUTE, "", nullptr, {6, 0}},
      {"SKIL", "SKDT", Cat({I32(6), I16(2)}), ESM_FIELD_ATTRIBUTE, "Personality", nullptr, Cat({I32(6), I16(2)})},
      {"SKIL", "SKDT", Cat({I32(6), I16(2)}), ESM_FIELD_TYPE, "", nullptr, Cat({I32(6), I16(2)})},
      {"SKIL", "SKDT", Cat({I32(6), I32(1)}), ESM_FIELD_TYPE, "Magic", nullptr, Cat({I32(6), I32(1)})},
      {"SKIL", "SKDT", Cat({Skdt(2, 2), Fill(6, 0xAA)}), ESM_FIELD_TYPE, "Stealth", nullptr,
       Cat({Skdt(2, 2), Fill(6, 0xAA)})},
      {"BODY", "BYDT", {}, ESM_FIELD_PART, "Unknown", "Neck", {}},
      {"BODY", "BYDT", {4}, ESM_FIELD_PART, "Groin", "Neck", {2}},
      {"BODY", "BYDT", {4}, ESM_FIELD_TYPE, "Unknown", "Armor", {4}},
      {"BODY", "BYDT", {1, 0}, ESM_FIELD_PLAYABLE, "No", "yes", {1, 0}},
      {"BODY", "BYDT", {1, 0, 0}, ESM_FIELD_PLAYABLE, "No", "yes", {1, 0, 2}},
      {"BODY", "BYDT", {1, 0, 0}, ESM_FIELD_TYPE, "Unknown", "Armor", {1, 0, 0}},
      {"BODY", "BYDT", {1, 0, 1, 1, 0xEE, 0xFF}, ESM_FIELD_TYPE, "Clothing", "Armor", {1, 0, 1, 2, 0xEE, 0xFF}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " " + std::to_string(c.Data.size()) + " bytes, field " +
                 std::to_string(c.Field));
    // Loaded as the base class because the rows mix two record types. Every record gets a NAME
    // first, so the data block is always entry 1 of what is written.
    Loaded<CEsmRecord> loaded = LoadOne<CEsmRecord>(Rec(c.Type, {Sub("NAME", Text("n")), Sub(c.DataType, c.Data)}));
    ASSERT_NE(loaded.Record, nullptr);
    CEsmRecord& record = *loaded.Record;
    EXPECT_STREQ(record.GetFieldString(c.Field), c.Read);
    if (c.SetText != nullptr) {
      EXPECT_TRUE(record.SetFieldValue(c.Field, c.SetText));
    }
    if (auto* pSkill = dynamic_cast<CEsmSkill*>(&record)) {
      pSkill->SetAttribute(1);
      pSkill->SetSpecialization(0);
      for (int32_t i = 0; i < CEsmSkill::USE_VALUE_COUNT; ++i) pSkill->SetUseValue(i, 5.0f);
      // Builds the block the setters should leave, replacing each 4-byte value only where it fits
      // completely. For 6 bytes only the first four change, giving 1, 0, 0, 0, 2, 0. For 30 bytes
      // the use values are replaced at 8, 12, 16 and 20, and the six 0xAA bytes from 24 on stay.
      Bytes expected = c.After;
      if (expected.size() >= 4) std::copy_n(I32(1).begin(), 4, expected.begin());
      if (expected.size() >= 8) std::copy_n(I32(0).begin(), 4, expected.begin() + 4);
      for (size_t at = 8; at + 4 <= expected.size() && at < 24; at += 4)
        std::copy_n(F32(5).begin(), 4, expected.begin() + at);
      EXPECT_EQ(BlockOf(record, c.DataType), expected);
    } else {
      EXPECT_EQ(BlockOf(record, c.DataType), c.After);
    }
    const std::vector<WrittenSub> written = WriteRecord(record);
    ASSERT_EQ(written.size(), 2u);
    // No setter may grow or shrink a block, whatever size it was loaded with.
    EXPECT_EQ(written[1].Data.size(), c.Data.size());
  }
}

// ---- copies ----

TEST(CharacterRecordCopy, ACopyWritesTheSameBytesAndAnswersFromItsOwnSubrecords) {
  const Bytes records[] = {SkillRec(9, Skdt(4, 1), "copied"), SignRec(), BodyRec("p", "Imperial", {6, 1, 3, 0})};
  for (const Bytes& bytes : records) {
    auto first = LoadFile(bytes);
    ASSERT_EQ(first->GetNumRecords(), 1);
    CEsmRecord* pOriginal = first->GetRecord(0);
    CEsmFile second;
    // The copy is allocated in a second file, so it can outlive the file of the original.
    CEsmRecord* pCopy = second.AllocNewRecord(pOriginal->GetType());
    ASSERT_NE(pCopy, nullptr);
    pCopy->Copy(pOriginal);
    // The expected names and bytes are taken as copies now, because the original's own strings
    // cannot be read after its file is destroyed.
    const std::string name = pOriginal->GetFieldString(ESM_FIELD_NAME);
    const std::string type = pOriginal->GetFieldString(ESM_FIELD_TYPE);
    const std::vector<WrittenSub> before = WriteRecord(*pOriginal);
    // The original's file goes away before the copy is read. A copy that still leaned on the
    // original's subrecords would be using freed memory from here on.
    first.reset();
    const std::vector<WrittenSub> copied = WriteRecord(*pCopy);
    ASSERT_EQ(copied.size(), before.size());
    for (size_t i = 0; i < copied.size(); ++i) {
      // Compared position by position, so the copy must keep the original's order as well,
      // including the skill's loaded order and the sign's repeated NPCS entries.
      EXPECT_EQ(copied[i].Type, before[i].Type);
      EXPECT_EQ(copied[i].Data, before[i].Data);
    }
    EXPECT_EQ(pCopy->GetFieldString(ESM_FIELD_NAME), name);
    EXPECT_EQ(pCopy->GetFieldString(ESM_FIELD_TYPE), type);
  }
}

}  // namespace
