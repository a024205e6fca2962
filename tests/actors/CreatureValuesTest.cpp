// The values of the blocks a creature, an NPC's follow package and a cell reference
// keep raw: their names by path, edits on their bytes, and the raw behaviour (search,
// uses, export form, written bytes) they keep.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "esm/actors/EsmCreature.h"
#include "esm/core/EsmValues.h"
#include "items/ItemTestKit.h"

using namespace itemkit;

namespace {
Bytes Package(const char* pTag, float x, float y, float z, int16_t duration, const char* pTarget) {
  return Sub(pTag, Cat({F32(x), F32(y), F32(z), I16(duration), Padded(pTarget, 32), {1, 0}}));
}

// A creature with every block it keeps raw: wander, travel, escort with its cell,
// follow, activate, a travel destination with its cell, and a scale.
Bytes Creature() {
  return Rec("CREA",
             {Sub("NAME", Text("rat")), Sub("NPDT", Fill(96)), Sub("FLAG", I32(0x48)), Sub("XSCL", F32(1.5f)),
              Sub("AIDT", Fill(12)), Sub("DODT", Cat({F32(-118880), F32(-62016), F32(448), F32(0), F32(0), F32(1.5f)})),
              Sub("DNAM", Text("Balmora")), Sub("AI_W", Cat({I16(512), I16(5), {7, 60, 20, 10, 0, 0, 0, 0, 0, 1}})),
              Sub("AI_T", Cat({F32(1), F32(2), F32(3), I32(1)})), Package("AI_E", 4, 5, 6, 12, "player"),
              Sub("CNDT", Text("Vivec")), Package("AI_F", 7, 8, 9, 24, "fargoth"),
              Sub("AI_A", Cat({Padded("door_01", 32), {1}}))});
}

CEsmSubRecord* FirstOf(const CEsmRecord& record, const char* pTag) {
  int32_t position;
  return record.FindFirstSubRecord(MakeEsmType(pTag), position);
}

std::string ValueOf(const CEsmRecord& record, const char* pPath) {
  std::string text;
  EXPECT_TRUE(GetEsmRecordValue(&record, pPath, text)) << pPath;
  return text;
}
}  // namespace

TEST(CreatureValues, RawBlocksNameTheirValuesAndKeepTheirBytes) {
  const Bytes bytes = Creature();
  Loaded<CEsmCreature> loaded = LoadOne<CEsmCreature>(bytes);
  ASSERT_NE(loaded.Record, nullptr);
  const CEsmCreature& creature = *loaded.Record;
  struct {
    const char* pPath;
    const char* pText;
    // clang-format off
  } cases[] = {
      {"XSCL.Scale", "1.5"},
      {"DODT.Position.X", "-118880"},  {"DODT.Rotation.Z", "1.5"},
      {"AI_W.Distance", "512"},        {"AI_W.Duration", "5"},        {"AI_W.TimeOfDay", "7"},
      {"AI_W.Chances.Idle2", "60"},    {"AI_W.Chances.Idle9", "0"},   {"AI_W.EndMark", "1"},
      {"AI_T.Position.Z", "3"},        {"AI_T.EndMark", "1"},
      {"AI_E.Position.Y", "5"},        {"AI_E.Duration", "12"},       {"AI_E.Target", "player"},
      {"AI_F.Position.X", "7"},        {"AI_F.Duration", "24"},       {"AI_F.Target", "fargoth"},
      {"AI_F.EndMark", "1"},
      {"AI_A.Target", "door_01"},      {"AI_A.EndMark", "1"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pPath);
    EXPECT_EQ(ValueOf(creature, c.pPath), c.pText);
  }
  // Every byte of these blocks has a name: no "@" value is listed (the AI settings
  // keep their padding unnamed).
  std::vector<CEsmRecordValue> values;
  ListEsmRecordValues(&creature, values);
  for (const CEsmRecordValue& value : values) {
    if (value.Path.rfind("AIDT.", 0) == 0) continue;
    EXPECT_EQ(value.Path.find('@'), std::string::npos) << value.Path;
  }

  // Still raw blocks: an export writes them as raw bytes, their bytes answer a search,
  // the activate target is no ID the creature uses, and the file's bytes are written.
  for (const char* pTag : {"XSCL", "DODT", "AI_W", "AI_T", "AI_E", "AI_F", "AI_A", "CNDT", "DNAM"}) {
    SCOPED_TRACE(pTag);
    const CEsmSubRecord* pSub = FirstOf(creature, pTag);
    ASSERT_NE(pSub, nullptr);
    EXPECT_EQ(pSub->GetSubKind(), EsmSubKind::Raw);
  }
  const Bytes x = F32(-118880);
  EXPECT_TRUE(FirstOf(creature, "DODT")->Find({x.data(), 4}));
  EXPECT_FALSE(loaded.Record->IsUsed("door_01"));
  Bytes written;
  for (const WrittenSub& sub : WriteRecord(*loaded.Record)) written = Cat({written, Sub(sub.Type.c_str(), sub.Data)});
  EXPECT_EQ(written, Bytes(bytes.begin() + 16, bytes.end()));
}

TEST(CreatureValues, EditsByPathChangeOnlyTheirBytes) {
  Loaded<CEsmCreature> loaded = LoadOne<CEsmCreature>(Creature());
  ASSERT_NE(loaded.Record, nullptr);
  CEsmCreature& creature = *loaded.Record;
  ASSERT_EQ(SetEsmRecordValue(&creature, "AI_W.Distance", "300"), "");
  EXPECT_EQ(BlockOf(creature, "AI_W"), Cat({I16(300), I16(5), {7, 60, 20, 10, 0, 0, 0, 0, 0, 1}}));
  ASSERT_EQ(SetEsmRecordValue(&creature, "AI_A.Target", "door_02"), "");
  EXPECT_EQ(BlockOf(creature, "AI_A"), Cat({Padded("door_02", 32), {1}}));
  ASSERT_EQ(SetEsmRecordValue(&creature, "XSCL.Scale", "0.5"), "");
  EXPECT_EQ(BlockOf(creature, "XSCL"), F32(0.5f));
  // The AI values a block cannot hold are refused, and the block stays.
  EXPECT_NE(SetEsmRecordValue(&creature, "AI_W.TimeOfDay", "256"), "");
  EXPECT_NE(SetEsmRecordValue(&creature, "AI_E.Target", std::string(33, 'a')), "");
  EXPECT_EQ(ValueOf(creature, "AI_W.TimeOfDay"), "7");
  EXPECT_EQ(ValueOf(creature, "AI_E.Target"), "player");
}

// An NPC's follow package, and a cell reference's owner rank and charge, in the same
// way; a block of another size lists the values that fit and the rest as bytes.
TEST(CreatureValues, FollowPackageOfAnNpcAndOwnerRankAndChargeOfAReference) {
  std::unique_ptr<CEsmFile> file =
      LoadFile(Cat({Rec("NPC_", {Sub("NAME", Text("guard")), Package("AI_F", 1, 2, 3, 4, "guar"), Sub("AI_F", {9, 9})}),
                    Rec("CELL", {Sub("NAME", Text("Vivec")), Sub("DATA", Cat({I32(1), I32(0), I32(0)})),
                                 Sub("FRMR", I32(12)), Sub("NAME", Text("gold_001")), Sub("CNAM", Text("Hlaalu")),
                                 Sub("INDX", I32(-1)), Sub("XCHG", F32(25.5f)), Sub("DATA", Fill(24))})}));
  ASSERT_EQ(file->GetNumRecords(), 2);
  const CEsmRecord& npc = *file->GetRecord(0);
  const CEsmRecord& cell = *file->GetRecord(1);
  EXPECT_EQ(ValueOf(npc, "AI_F.Target"), "guar");
  EXPECT_EQ(ValueOf(npc, "AI_F.Duration"), "4");
  EXPECT_EQ(ValueOf(npc, "AI_F[1].@0"), "09 09");
  EXPECT_EQ(FirstOf(npc, "AI_F")->GetSubKind(), EsmSubKind::Raw);
  EXPECT_EQ(ValueOf(cell, "ref[12].INDX.Rank"), "-1");
  EXPECT_EQ(ValueOf(cell, "ref[12].Charge"), "25.5");
  CEsmRecord& edited = *file->GetRecord(1);
  ASSERT_EQ(SetEsmRecordValue(&edited, "ref[12].Rank", "3"), "");
  EXPECT_EQ(ValueOf(cell, "ref[12].INDX.Rank"), "3");
}

// Every creature block of the sample plugin that was raw has its values, and the
// plugin's packages read as it holds them.
TEST(CreatureValues, SamplePluginPackagesByPath) {
  const std::filesystem::path path =
      std::filesystem::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus" / "all_types.esp";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no sample plugin at " << path;
  CEsmFile file;
  ASSERT_TRUE(file.Read(path.string().c_str()));
  const CEsmRecord* pCreature = nullptr;
  for (const CEsmRecord* pRecord : file.GetRecords()) {
    if (std::string(pRecord->GetID()) == "test_creature") pCreature = pRecord;
  }
  ASSERT_NE(pCreature, nullptr);
  struct {
    const char* pPath;
    const char* pText;
    // clang-format off
  } cases[] = {
      {"XSCL.Scale", "2"},                 {"DODT.Position.X", "-118880"},      {"DODT[1].Position.X", "-672"},
      {"AI_T.Position.Y", "2"},            {"AI_W.Distance", "1"},              {"AI_W.Chances.Idle9", "11"},
      {"AI_E.Position.X", "3.4028235e+38"}, {"AI_E[2].Position.Z", "4"},        {"AI_E.Target", "player"},
      {"AI_F[2].Position.Y", "3"},         {"AI_F.Target", "player"},           {"AI_A.Target", "player"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pPath);
    EXPECT_EQ(ValueOf(*pCreature, c.pPath), c.pText);
  }
  for (const CEsmSubRecord* pSub : pCreature->GetSubRecords()) {
    for (const char* pTag : {"XSCL", "DODT", "AI_W", "AI_T", "AI_E", "AI_F", "AI_A"}) {
      if (pSub->IsType(MakeEsmType(pTag))) {
        EXPECT_NE(pSub->GetValueLayout(), nullptr) << pTag;
      }
    }
  }
}
