// Spells, enchantments and magic effects: their data blocks (SPDT, ENDT, MEDT), the
// type name tables, the effect number that identifies a magic effect, and blocks of
// these and the region and levelled list records that are shorter or longer than
// their layouts.
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"

using namespace itemkit;
using esmbytes::Str;

namespace {

// Builds one 24-byte effect entry: a 16-bit index, two bytes of 0xFF that read as -1, then five
// 32-bit numbers. Only the index differs between callers, so the tests can tell entries apart by
// it.
Bytes Effect(int32_t index) { return Cat({I16(index), {0xFF, 0xFF}, I32(2), I32(0), I32(10), I32(5), I32(15)}); }

// The ID is written as the display name too, so a test that compares names orders the records by
// their IDs. SPDT is 12 bytes: type at 0, cost at 4, flags at 8.
Bytes Spell(const char* pID, uint32_t type, int32_t cost, uint32_t flags) {
  return Rec("SPEL",
             {Sub("NAME", Text(pID)), Sub("FNAM", Text(pID)), Sub("SPDT", Cat({U32(type), I32(cost), U32(flags)}))});
}

// ENDT is 16 bytes. autoCalc takes a full 32-bit number rather than a bool, so that a test can
// store a value such as 7 that is neither 0 nor 1.
Bytes Enchant(const char* pID, uint32_t type, int32_t cost, int32_t charge, int32_t autoCalc) {
  return Rec("ENCH", {Sub("NAME", Text(pID)), Sub("ENDT", Cat({U32(type), I32(cost), I32(charge), I32(autoCalc)}))});
}

// Leaves out the text subrecords and fills the rest of the 36-byte MEDT with fixed numbers; the
// comparisons depend on the index, the school at offset 0 and the cost at offset 4.
Bytes MagicEffect(int32_t index, uint32_t school, float cost) {
  const Bytes data = Cat({U32(school), F32(cost), I32(0), I32(1), I32(2), I32(3), F32(1), F32(1), F32(1)});
  return Rec("MGEF", {Sub("INDX", I32(index)), Sub("MEDT", data)});
}

// ---- SPEL ----

TEST(SpellRecord, ANewSpellIsAPlainSpellWithoutCostOrFlags) {
  CEsmFile file;
  auto* pSpell = dynamic_cast<CEsmSpell*>(NewRecord(file, "SPEL"));
  ASSERT_NE(pSpell, nullptr);
  // Written before any field is set, so the result shows what a new record holds by itself.
  const std::vector<WrittenSub> written = WriteRecord(*pSpell);
  EXPECT_EQ(Types(written), (std::vector<std::string>{"NAME", "FNAM", "SPDT"}));
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[2].Data, Fill(12));
  EXPECT_STREQ(pSpell->GetItemType(), "Spell");
  const struct {
    int32_t Field;
    const char* Text;
  } fields[] = {{ESM_FIELD_NAME, ""},
                {ESM_FIELD_TYPE, "Spell"},
                {ESM_FIELD_COST, "0"},
                {ESM_FIELD_AUTOCALC, "No"},
                {ESM_FIELD_PCSTART, "No"}};
  for (const auto& field : fields) EXPECT_STREQ(pSpell->GetFieldString(field.Field), field.Text) << field.Field;

  // The steps build on one another: Block is the whole SPDT after the step, including what earlier
  // rows set. PCStart is bit 2 and autocalc bit 1 of the flags, so they go 0, 2, 3 and, once
  // PCStart is cleared, 1. A change that wiped its neighbours would show in the next row.
  const struct {
    int32_t Field;
    const char* Text;
    const char* Read;
    Bytes Block;
    // clang-format off
  } steps[] = {
      {ESM_FIELD_NAME, "Fireball", "Fireball", Fill(12)},
      {ESM_FIELD_COST, "-7", "-7", Cat({I32(0), I32(-7), I32(0)})},
      {ESM_FIELD_PCSTART, "yes", "Yes", Cat({I32(0), I32(-7), I32(2)})},
      {ESM_FIELD_AUTOCALC, "1", "Yes", Cat({I32(0), I32(-7), I32(3)})},
      {ESM_FIELD_PCSTART, "no", "No", Cat({I32(0), I32(-7), I32(1)})},
      {ESM_FIELD_TYPE, "ability", "Ability", Cat({I32(1), I32(-7), I32(1)})},
      {ESM_FIELD_TYPE, "Spells", "Ability", Cat({I32(1), I32(-7), I32(1)})},
      {ESM_FIELD_TYPE, "POWER", "Power", Cat({I32(5), I32(-7), I32(1)})},
  };
  // clang-format on
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Text);
    // Setting reports true for "Spells" as well, although that is no type name; the type then
    // stays at 1, which the read text and the block both confirm.
    EXPECT_TRUE(pSpell->SetFieldValue(step.Field, step.Text));
    EXPECT_STREQ(pSpell->GetFieldString(step.Field), step.Read);
    EXPECT_EQ(BlockOf(*pSpell, "SPDT"), step.Block);
  }
  // Index 1 is FNAM, after NAME: the name set in the first step went there and not into the ID.
  EXPECT_EQ(WriteRecord(*pSpell)[1].Data, Text("Fireball"));
  EXPECT_EQ(pSpell->GetSpellType(), 5);
  EXPECT_TRUE(pSpell->IsAutoCalc());
  EXPECT_FALSE(pSpell->IsPCStart());
  // 6 is not accepted as a spell type, so the setter leaves the 5 that "POWER" stored.
  pSpell->SetSpellType(6);
  EXPECT_EQ(pSpell->GetSpellType(), 5);
}

TEST(SpellRecord, FieldsCompareByFlagBitsCostAndTypeTexts) {
  // The flags are chosen for their bits: 3 has both, while 0xF2 has bit 2 but not bit 1, so
  // unrelated high bits must not count. Type 9 has no name, and the last record has neither FNAM
  // nor SPDT.
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({
      Spell("a", 0, 10, 3),
      Spell("b", 5, 25, 0xF2),
      Spell("c", 9, 0, 0),
      Rec("SPEL", {Sub("NAME", Text("d"))}),
  }));
  ASSERT_EQ(file->GetNumRecords(), 4);
  CEsmRecord* pA = file->GetRecord(0);
  CEsmRecord* pB = file->GetRecord(1);
  CEsmRecord* pC = file->GetRecord(2);
  CEsmRecord* pD = file->GetRecord(3);
  EXPECT_STREQ(pA->GetFieldString(ESM_FIELD_AUTOCALC), "Yes");
  EXPECT_STREQ(pA->GetFieldString(ESM_FIELD_PCSTART), "Yes");
  EXPECT_STREQ(pB->GetFieldString(ESM_FIELD_AUTOCALC), "No");
  EXPECT_STREQ(pB->GetFieldString(ESM_FIELD_PCSTART), "Yes");
  EXPECT_STREQ(pC->GetFieldString(ESM_FIELD_TYPE), "Unknown");
  // A flag compares as 1 against 0, giving 1 here; both records have PCStart set, so the next
  // comparison gives 0.
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_AUTOCALC, pB), 1);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_PCSTART, pB), 0);
  // Costs compare by their difference: 10 - 25 = -15.
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_COST, pB), -15);
  // "Spell" sorts after "Power": the texts are compared, not the numbers.
  EXPECT_GT(pA->CompareFields(ESM_FIELD_TYPE, pB), 0);
  EXPECT_GT(pC->CompareFields(ESM_FIELD_TYPE, pA), 0);  // "Unknown" after "Spell"
  EXPECT_LT(pA->CompareFields(ESM_FIELD_NAME, pB), 0);

  // Without FNAM and SPDT the fields read as empty and setting changes nothing.
  EXPECT_STREQ(pD->GetFieldString(ESM_FIELD_NAME), "");
  EXPECT_STREQ(pD->GetFieldString(ESM_FIELD_TYPE), "Spell");
  EXPECT_STREQ(pD->GetFieldString(ESM_FIELD_COST), "0");
  // The set calls return true even though there is no subrecord to take the value; the checks that
  // follow prove that none was created.
  for (int32_t field : {ESM_FIELD_NAME, ESM_FIELD_COST, ESM_FIELD_AUTOCALC, ESM_FIELD_TYPE, ESM_FIELD_PCSTART}) {
    EXPECT_TRUE(pD->SetFieldValue(field, "Ability")) << field;
  }
  EXPECT_EQ(pD->GetNumSubRecords(), 1);
  EXPECT_STREQ(pD->GetFieldString(ESM_FIELD_NAME), "");
  // A missing block counts as cost 0, so the difference is 0 - 10.
  EXPECT_EQ(pD->CompareFields(ESM_FIELD_COST, pA), -10);
}

TEST(SpellRecord, EffectEntriesAreKeptAndUseTheirEffects) {
  const Bytes first = Effect(14);
  // An index far above 138, which already reads without a name in the magic effect tests. The
  // entry must still be carried along byte for byte.
  const Bytes second = Effect(600);
  Loaded<CEsmSpell> loaded = LoadOne<CEsmSpell>(
      Rec("SPEL", {Sub("NAME", Text("fire bite")), Sub("FNAM", Text("Fire Bite")),
                   Sub("SPDT", Cat({I32(0), I32(5), I32(1)})), Sub("ENAM", first), Sub("ENAM", second)}));
  ASSERT_NE(loaded.Record, nullptr);
  // Index 3 is the first ENAM, after NAME, FNAM and SPDT. The cast fails if the loader made a
  // generic subrecord instead of the effect class.
  EXPECT_NE(dynamic_cast<CEsmSubENAM*>(loaded.Record->GetSubRecord(3)), nullptr);
  // A spell uses an effect by the effect's name, index 14 being "Fire Damage", and case is
  // ignored. Its own ID does not count as a use.
  EXPECT_TRUE(loaded.Record->IsUsed("fire damage"));
  EXPECT_FALSE(loaded.Record->IsUsed("fire bite"));
  const std::vector<WrittenSub> written = WriteRecord(*loaded.Record);
  ASSERT_EQ(written.size(), 5u);
  EXPECT_EQ(written[3].Data, first);
  EXPECT_EQ(written[4].Data, second);

  CEsmFile other;
  CEsmRecord* pCopy = other.AllocNewRecord(MakeEsmType("SPEL"));
  ASSERT_NE(pCopy, nullptr);
  pCopy->Copy(loaded.Record);
  // Destroys the source record before the copy is read, so a copy that merely pointed into the
  // original's data would not get through the checks below.
  loaded.File.reset();
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_NAME), "Fire Bite");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_COST), "5");
  const std::vector<WrittenSub> copied = WriteRecord(*pCopy);
  ASSERT_EQ(copied.size(), 5u);
  EXPECT_EQ(copied[4].Data, second);
}

// ---- ENCH ----

TEST(EnchantRecord, ANewEnchantmentIsCastOnceAndAutoCalculated) {
  CEsmFile file;
  auto* pEnchant = dynamic_cast<CEsmEnchant*>(NewRecord(file, "ENCH"));
  ASSERT_NE(pEnchant, nullptr);
  const std::vector<WrittenSub> written = WriteRecord(*pEnchant);
  EXPECT_EQ(Types(written), (std::vector<std::string>{"NAME", "ENDT"}));
  ASSERT_EQ(written.size(), 2u);
  // Unlike a new spell, which starts with zeros throughout, a new enchantment starts with its last
  // number, autocalc, at 1.
  EXPECT_EQ(written[1].Data, Cat({I32(0), I32(0), I32(0), I32(1)}));
  EXPECT_STREQ(pEnchant->GetItemType(), "Enchant");
  EXPECT_STREQ(pEnchant->GetFieldString(ESM_FIELD_TYPE), "Cast Once");
  EXPECT_STREQ(pEnchant->GetFieldString(ESM_FIELD_AUTOCALC), "Yes");
  EXPECT_STREQ(pEnchant->GetFieldString(ESM_FIELD_COST), "0");
  EXPECT_STREQ(pEnchant->GetFieldString(ESM_FIELD_CHARGE), "0");

  // Each row starts from the block the row before left. "Cast Sometimes" is no type name and keeps
  // type 3, and "2" for autocalc is stored as 1, not as 2.
  const struct {
    int32_t Field;
    const char* Text;
    const char* Read;
    Bytes Block;
    // clang-format off
  } steps[] = {
      {ESM_FIELD_TYPE, "constant effect", "Constant Effect", Cat({I32(3), I32(0), I32(0), I32(1)})},
      {ESM_FIELD_TYPE, "Cast Sometimes", "Constant Effect", Cat({I32(3), I32(0), I32(0), I32(1)})},
      {ESM_FIELD_COST, "12", "12", Cat({I32(3), I32(12), I32(0), I32(1)})},
      {ESM_FIELD_CHARGE, "400", "400", Cat({I32(3), I32(12), I32(400), I32(1)})},
      {ESM_FIELD_AUTOCALC, "no", "No", Cat({I32(3), I32(12), I32(400), I32(0)})},
      {ESM_FIELD_AUTOCALC, "2", "Yes", Cat({I32(3), I32(12), I32(400), I32(1)})},
  };
  // clang-format on
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Text);
    EXPECT_TRUE(pEnchant->SetFieldValue(step.Field, step.Text));
    EXPECT_STREQ(pEnchant->GetFieldString(step.Field), step.Read);
    EXPECT_EQ(BlockOf(*pEnchant, "ENDT"), step.Block);
  }
  EXPECT_EQ(pEnchant->GetEnchantType(), 3);
  EXPECT_EQ(pEnchant->GetCharge(), 400);
}

TEST(EnchantRecord, FieldsCompareAndAMissingBlockReadsAsDefaults) {
  // The first record has a type without a name and an autocalc of 7, which counts as yes. The
  // third has an effect entry but no ENDT.
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({
      Enchant("a", 9, 5, 100, 7),
      Enchant("b", 2, 8, 40, 0),
      Rec("ENCH", {Sub("NAME", Text("c")), Sub("ENAM", Effect(1))}),
  }));
  ASSERT_EQ(file->GetNumRecords(), 3);
  CEsmRecord* pA = file->GetRecord(0);
  CEsmRecord* pB = file->GetRecord(1);
  CEsmRecord* pC = file->GetRecord(2);
  EXPECT_STREQ(pA->GetFieldString(ESM_FIELD_TYPE), "Unknown");
  EXPECT_STREQ(pA->GetFieldString(ESM_FIELD_AUTOCALC), "Yes");
  // Cost and charge compare by difference, 5 - 8 = -3 and 100 - 40 = 60. Autocalc compares as yes
  // or no, so 7 against 0 gives 1 and not 7.
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_COST, pB), -3);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_CHARGE, pB), 60);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_AUTOCALC, pB), 1);
  EXPECT_GT(pA->CompareFields(ESM_FIELD_TYPE, pB), 0);  // "Unknown" after "Cast When Used"

  // A missing block is not the same as a new one: the type reads as number 0, "Cast Once", but
  // autocalc reads as "No", where a new record says "Yes".
  EXPECT_STREQ(pC->GetFieldString(ESM_FIELD_TYPE), "Cast Once");
  EXPECT_STREQ(pC->GetFieldString(ESM_FIELD_AUTOCALC), "No");
  EXPECT_STREQ(pC->GetFieldString(ESM_FIELD_CHARGE), "0");
  for (int32_t field : {ESM_FIELD_TYPE, ESM_FIELD_COST, ESM_FIELD_CHARGE, ESM_FIELD_AUTOCALC}) {
    EXPECT_TRUE(pC->SetFieldValue(field, "Cast Strikes")) << field;
  }
  EXPECT_STREQ(pC->GetFieldString(ESM_FIELD_TYPE), "Cast Once");
  // Still NAME and ENAM: setting four fields did not add an ENDT.
  EXPECT_EQ(pC->GetNumSubRecords(), 2);
  EXPECT_TRUE(pC->IsUsed("Swift Swim"));
}

// ---- MGEF ----

TEST(MagicEffectRecord, ANewEffectIsWaterBreathingOfAlterationCostingOne) {
  CEsmFile file;
  auto* pEffect = dynamic_cast<CEsmMagicEffect*>(NewRecord(file, "MGEF"));
  ASSERT_NE(pEffect, nullptr);
  const std::vector<WrittenSub> written = WriteRecord(*pEffect);
  EXPECT_EQ(Types(written),
            (std::vector<std::string>{"INDX", "MEDT", "ITEX", "PTEX", "CVFX", "AVFX", "BVFX", "HVFX", "DESC"}));
  ASSERT_EQ(written.size(), 9u);
  EXPECT_EQ(written[0].Data, I32(0));
  // School 0, cost 1, no flags, three colour numbers of 128 and three factors of 1; the index 0
  // stands in INDX, outside this block.
  EXPECT_EQ(written[1].Data, Cat({I32(0), F32(1), I32(0), I32(128), I32(128), I32(128), F32(1), F32(1), F32(1)}));
  // The seven texts exist from the start but are empty, each just its closing zero byte.
  for (size_t i = 2; i < written.size(); ++i) EXPECT_EQ(written[i].Data, Fill(1)) << written[i].Type;
  EXPECT_STREQ(pEffect->GetItemType(), "Magic Effect");
  EXPECT_STREQ(pEffect->GetFieldString(ESM_FIELD_COST), "1.00");
  EXPECT_STREQ(pEffect->GetFieldString(ESM_FIELD_SCHOOL), "Alteration");
  EXPECT_STREQ(pEffect->GetFieldString(ESM_FIELD_ID), "Water Breathing");
  EXPECT_STREQ(pEffect->GetFieldString(ESM_FIELD_NAME), "");
  // A magic effect has no NAME, so its ID is empty. The ID field above shows the name looked up
  // from the effect number instead.
  EXPECT_STREQ(pEffect->GetID(), "");

  // Nothing of its own is set from text.
  EXPECT_FALSE(pEffect->SetFieldValue(ESM_FIELD_COST, "5"));
  EXPECT_STREQ(pEffect->GetFieldString(ESM_FIELD_COST), "1.00");
  // Empties the global error handler after the refused set, so that an error noted there does not
  // carry over into what runs next.
  SystemErrorHandler.ClearErrors();

  pEffect->SetEffectNumber(14);
  pEffect->SetSchool(2);
  pEffect->SetBaseCost(5.5f);
  // A new record has no CSND, so setting this text has to add the subrecord, and it lands at the
  // end of the list checked below.
  pEffect->SetText(ESM_EFFECT_TEXT_CASTSOUND, "destruction cast");
  // A null text removes the subrecord rather than emptying it: DESC is gone from the types written
  // at the end.
  pEffect->SetText(ESM_EFFECT_TEXT_DESCRIPTION, nullptr);
  EXPECT_STREQ(pEffect->GetFieldString(ESM_FIELD_ID), "Fire Damage");
  EXPECT_STREQ(pEffect->GetFieldString(ESM_FIELD_SCHOOL), "Destruction");
  EXPECT_STREQ(pEffect->GetFieldString(ESM_FIELD_COST), "5.50");
  EXPECT_STREQ(pEffect->GetText(ESM_EFFECT_TEXT_CASTSOUND), "destruction cast");
  EXPECT_TRUE(pEffect->IsUsed("Destruction Cast"));
  EXPECT_EQ(Types(WriteRecord(*pEffect)),
            (std::vector<std::string>{"INDX", "MEDT", "ITEX", "PTEX", "CVFX", "AVFX", "BVFX", "HVFX", "CSND"}));
}

TEST(MagicEffectRecord, EffectsCompareByCostSchoolAndEffectName) {
  // Records 0 and 2 share effect 14 but differ in school and cost. Record 1 uses an effect number
  // and a school that have no names, and the last two have neither INDX nor MEDT.
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({
      MagicEffect(14, 2, 1.5f),
      MagicEffect(138, 7, 1.25f),
      MagicEffect(14, 0, 9.0f),
      Rec("MGEF", {Sub("ITEX", Text("a.dds"))}),
      Rec("MGEF", {Sub("PTEX", Text("b.dds"))}),
  }));
  ASSERT_EQ(file->GetNumRecords(), 5);
  CEsmRecord* pA = file->GetRecord(0);
  CEsmRecord* pB = file->GetRecord(1);
  CEsmRecord* pC = file->GetRecord(2);
  CEsmRecord* pD = file->GetRecord(3);
  CEsmRecord* pE = file->GetRecord(4);
  // Costs are compared in hundredths: (1.5 - 1.25) * 100 = 25. Comparing them as whole numbers
  // would make the two equal.
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_COST, pB), 25);
  EXPECT_EQ(pB->CompareFields(ESM_FIELD_COST, pA), -25);
  // A missing MEDT counts as cost 0, so the result is (0 - 1.5) * 100.
  EXPECT_EQ(pD->CompareFields(ESM_FIELD_COST, pA), -150);
  // A number without a name reads as empty text here, where spells and enchantments say "Unknown".
  EXPECT_STREQ(pB->GetFieldString(ESM_FIELD_ID), "");
  EXPECT_STREQ(pB->GetFieldString(ESM_FIELD_SCHOOL), "");
  EXPECT_STREQ(pD->GetFieldString(ESM_FIELD_ID), "");
  EXPECT_STREQ(pD->GetFieldString(ESM_FIELD_SCHOOL), "");
  EXPECT_STREQ(pD->GetFieldString(ESM_FIELD_COST), "0.00");
  // "Fire Damage" sorts after the empty text of effect 138; the school comparison with this record
  // works the same way.
  EXPECT_GT(pA->CompareFields(ESM_FIELD_ID, pB), 0);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_ID, pC), 0);
  EXPECT_GT(pA->CompareFields(ESM_FIELD_SCHOOL, pC), 0);  // "Destruction" after "Alteration"
  EXPECT_GT(pA->CompareFields(ESM_FIELD_SCHOOL, pB), 0);

  // The effect number alone makes two effects the same.
  EXPECT_TRUE(pA->IsSame(pC));
  EXPECT_FALSE(pA->IsSame(pB));
  // Without INDX there is no effect number to compare, so such a record equals nothing, not even
  // itself.
  EXPECT_FALSE(pD->IsSame(pE));
  EXPECT_FALSE(pD->IsSame(pD));
  EXPECT_TRUE(pD->IsUsed("A.DDS"));
}

TEST(MagicEffectRecord, AllNameSubrecordsAreRememberedAndWrittenBack) {
  // The entry at each place here belongs to the one at the same place in `which`; a new text needs
  // a row in both arrays, in the same position.
  const char* const types[] = {"ITEX", "PTEX", "BSND", "CSND", "HSND", "ASND", "CVFX", "BVFX", "HVFX", "AVFX", "DESC"};
  const EsmEffectText which[] = {ESM_EFFECT_TEXT_ICON,       ESM_EFFECT_TEXT_PARTICLE,   ESM_EFFECT_TEXT_BOLTSOUND,
                                 ESM_EFFECT_TEXT_CASTSOUND,  ESM_EFFECT_TEXT_HITSOUND,   ESM_EFFECT_TEXT_AREASOUND,
                                 ESM_EFFECT_TEXT_CASTVISUAL, ESM_EFFECT_TEXT_BOLTVISUAL, ESM_EFFECT_TEXT_HITVISUAL,
                                 ESM_EFFECT_TEXT_AREAVISUAL, ESM_EFFECT_TEXT_DESCRIPTION};
  // MEDT gets its full 36 bytes: school 1, cost 2 and 28 bytes of filling.
  Bytes body = Cat({Sub("INDX", I32(3)), Sub("MEDT", Cat({I32(1), F32(2), Fill(28)}))});
  // Each text contains its own type, as in "t_BSND", so two subrecords swapped on loading would
  // show up by name.
  for (const char* type : types) body = Cat({body, Sub(type, Text((std::string("t_") + type).c_str()))});
  const Bytes record = esmbytes::RecordSized("MGEF", static_cast<int32_t>(body.size()), 0, 0, body);
  Loaded<CEsmMagicEffect> loaded = LoadOne<CEsmMagicEffect>(record);
  ASSERT_NE(loaded.Record, nullptr);
  for (size_t i = 0; i < std::size(types); ++i) {
    EXPECT_STREQ(loaded.Record->GetText(which[i]), (std::string("t_") + types[i]).c_str());
  }
  EXPECT_EQ(loaded.Record->GetEffectNumber(), 3);
  // The record's size is set from its subrecords before writing, because the comparison below
  // includes the header.
  loaded.Record->SetSize(loaded.Record->CalculateSize());
  // Compares the whole record, so the order of the subrecords must survive too, not just their
  // texts.
  EXPECT_TRUE(esmbytes::SameBytes(esmbytes::WriteRecord(*loaded.Record), record));
}

// ---- blocks shorter or longer than their layout ----

// A record of the type holding its identity (NAME "x", or INDX 1 for a magic effect)
// followed by the subrecords.
Bytes OneRecord(const char* type, const Bytes& subs) {
  const Bytes body = Cat({std::string(type) == "MGEF" ? Sub("INDX", I32(1)) : Sub("NAME", Text("x")), subs});
  return esmbytes::RecordSized(type, static_cast<int32_t>(body.size()), 0, 0, body);
}

TEST(WorldDamagedBlocks, FieldsPastTheEndReadAsMissingAndTheSizesAreKept) {
  // Six bytes: the type is whole, but only two of the cost's four bytes are there and the flags
  // are missing altogether.
  const Bytes shortSpell = Sub("SPDT", Cat({I32(1), I16(9)}));
  // Ten bytes: type and cost are whole, the charge is cut after two bytes and autocalc is missing.
  const Bytes shortEnchant = Sub("ENDT", Cat({I32(3), I32(4), I16(5)}));
  // A field that does not fit wholly inside its block reads as its default, and setting it reports
  // true but changes no byte. Bytes beyond the layout are kept: the long SPDT takes the new cost 7
  // at offset 4 and still ends in its four 0xEE bytes.
  const struct {
    const char* Name;
    const char* Type;
    Bytes Subs;
    int32_t Field;
    const char* Before;
    const char* Set;  // null: nothing is set
    const char* After;
    Bytes Written;  // the subrecords written back; empty: as read
    // clang-format off
  } cases[] = {
      {"short WEAT", "REGN", Sub("WEAT", {1, 2, 3}), ESM_FIELD_CREATURE, "", nullptr, "", {}},
      {"long WEAT", "REGN", Sub("WEAT", Fill(12, 9)), ESM_FIELD_NAME, "", nullptr, "", {}},
      {"short SNAM", "REGN", Sub("SNAM", Str("wind")), ESM_FIELD_ID, "x", nullptr, "x", {}},
      {"long SNAM", "REGN", Sub("SNAM", Cat({Padded("wind", 32), Fill(6, 4)})), ESM_FIELD_ID, "x", nullptr, "x", {}},
      {"empty DATA", "LEVI", Sub("DATA", {}), ESM_FIELD_ALLPC, "No", "yes", "No", {}},
      {"empty NNAM", "LEVI", Sub("NNAM", {}), ESM_FIELD_CHANCENONE, "0", "50", "0", {}},
      {"short DATA", "LEVC", Sub("DATA", {3, 0}), ESM_FIELD_ALLPC, "Yes", "no", "Yes", {}},
      {"short INTV", "LEVI", Cat({Sub("INAM", Text("a")), Sub("INTV", {5})}), ESM_FIELD_LIST, "a (5),   ", nullptr,
       "a (5),   ", {}},
      {"empty INTV", "LEVC", Cat({Sub("CNAM", Text("a")), Sub("INTV", {})}), ESM_FIELD_LIST, "a (0), ", nullptr,
       "a (0), ", {}},
      {"entry without level", "LEVI", Sub("INAM", Text("a")), ESM_FIELD_LIST, "", nullptr, "", {}},
      {"short SPDT", "SPEL", shortSpell, ESM_FIELD_COST, "0", "5", "0", {}},
      {"short SPDT flags", "SPEL", shortSpell, ESM_FIELD_AUTOCALC, "No", "yes", "No", {}},
      {"long SPDT", "SPEL", Sub("SPDT", Cat({I32(1), I32(2), I32(3), Fill(4, 0xEE)})), ESM_FIELD_COST, "2", "7", "7",
       Sub("SPDT", Cat({I32(1), I32(7), I32(3), Fill(4, 0xEE)}))},
      {"short ENDT", "ENCH", shortEnchant, ESM_FIELD_CHARGE, "0", "9", "0", {}},
      {"short ENDT autocalc", "ENCH", shortEnchant, ESM_FIELD_AUTOCALC, "No", "yes", "No", {}},
      {"short MEDT", "MGEF", Sub("MEDT", Cat({I32(3), I16(7)})), ESM_FIELD_COST, "0.00", nullptr, "0.00", {}},
      {"long MEDT", "MGEF", Sub("MEDT", Cat({I32(3), F32(2), Fill(34, 0xAB)})), ESM_FIELD_SCHOOL, "Illusion", nullptr,
       "Illusion", {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes record = OneRecord(c.Type, c.Subs);
    std::unique_ptr<CEsmFile> file = LoadFile(record);
    // A block of the wrong length must not make the loader drop the record.
    ASSERT_EQ(file->GetNumRecords(), 1);
    CEsmRecord* pRecord = file->GetRecord(0);
    EXPECT_STREQ(pRecord->GetFieldString(c.Field), c.Before);
    if (c.Set != nullptr) {
      EXPECT_TRUE(pRecord->SetFieldValue(c.Field, c.Set));
    }
    EXPECT_STREQ(pRecord->GetFieldString(c.Field), c.After);
    pRecord->SetSize(pRecord->CalculateSize());
    // With nothing listed as written, the output has to equal the input, so a short block may not
    // be padded to its layout, nor a long one trimmed.
    const Bytes expected = c.Written.empty() ? record : OneRecord(c.Type, c.Written);
    EXPECT_TRUE(esmbytes::SameBytes(esmbytes::WriteRecord(*pRecord), expected));
  }
}

TEST(WorldDamagedBlocks, ShortAndLongSoundEntriesUseOnlyTheirIdBytes) {
  // Sound entries of 4, 37 and 0 bytes. In the second the ID field of 32 bytes is followed by more
  // text.
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({
      Rec("REGN", {Sub("NAME", Text("a")), Sub("SNAM", Str("wind"))}),
      Rec("REGN", {Sub("NAME", Text("b")), Sub("SNAM", Cat({Padded("rain", 32), Str("storm")}))}),
      Rec("REGN", {Sub("NAME", Text("c")), Sub("SNAM", {})}),
  }));
  ASSERT_EQ(file->GetNumRecords(), 3);
  EXPECT_TRUE(file->GetRecord(0)->IsUsed("WIND"));
  EXPECT_TRUE(file->GetRecord(1)->IsUsed("rain"));
  // The five bytes after the 32-byte ID are not joined to it.
  EXPECT_FALSE(file->GetRecord(1)->IsUsed("rainstorm"));
  // An entry without bytes has an empty ID, and an empty search text must not match it.
  EXPECT_FALSE(file->GetRecord(2)->IsUsed(""));
  auto* pShort = dynamic_cast<CEsmSubRegionSNAM*>(file->GetRecord(0)->GetSubRecord(1));
  ASSERT_NE(pShort, nullptr);
  pShort->SetSoundID("thunder");
  // The new ID is cut to the four bytes the block has: "thunder" becomes "thun", and the block
  // does not grow.
  EXPECT_EQ(BlockOf(*file->GetRecord(0), "SNAM"), Str("thun"));
}

}  // namespace
