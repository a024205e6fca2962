// Activators, doors and statics: records without a data block, answering their
// fields through the item base (activator, door) or the record base (static).
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"
#include "support/ErrorHandler.h"

using namespace itemkit;

namespace {

// A new activator already holds NAME, FNAM and MODL, so setting the name and the model fills
// subrecords that exist, while SCRI is made by the set itself and comes last. NewRecord has to
// supply the first three, because a set on a record that lacks FNAM or MODL adds nothing.
TEST(ActivatorFields, NameScriptAndModelThroughTheItemBase) {
  CEsmFile file;
  CEsmRecord* pActivator = NewRecord(file, "ACTI");
  ASSERT_NE(pActivator, nullptr);
  pActivator->SetID("lever");
  EXPECT_TRUE(pActivator->SetFieldValue(ESM_FIELD_NAME, "Lever"));
  EXPECT_TRUE(pActivator->SetFieldValue(ESM_FIELD_MODEL, "lever.nif"));
  EXPECT_TRUE(pActivator->SetFieldValue(ESM_FIELD_SCRIPT, "leverScript"));
  EXPECT_EQ(SubTypes(*pActivator), (std::vector<std::string>{"NAME", "FNAM", "MODL", "SCRI"}));
  EXPECT_STREQ(pActivator->GetFieldString(ESM_FIELD_NAME), "Lever");
  EXPECT_STREQ(pActivator->GetFieldString(ESM_FIELD_SCRIPT), "leverScript");
  // IsUsed compares whole names without regard to case, so the script and the model both match in
  // a spelling other than the stored one.
  EXPECT_TRUE(pActivator->IsUsed("LEVERSCRIPT"));
  EXPECT_TRUE(pActivator->IsUsed("Lever.nif"));
  EXPECT_FALSE(pActivator->IsUsed("lever"));  // its own ID
  // An empty script removes the SCRI instead of leaving an empty text behind, which takes the
  // count from 4 to 3.
  EXPECT_TRUE(pActivator->SetFieldValue(ESM_FIELD_SCRIPT, ""));
  EXPECT_EQ(pActivator->GetNumSubRecords(), 3);

  // An activator has no icon, weight or value.
  SystemErrorHandler.ClearErrors();
  EXPECT_FALSE(pActivator->SetFieldValue(ESM_FIELD_ICON, "i.dds"));
  EXPECT_FALSE(pActivator->SetFieldValue(ESM_FIELD_WEIGHT, "1"));
  // The handler is shared and keeps adding up, hence the clear before the two sets: each refused
  // set adds one error.
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 2);
  SystemErrorHandler.ClearErrors();
  EXPECT_STREQ(pActivator->GetFieldString(ESM_FIELD_WEIGHT), "");
  // A refused set must not leave a subrecord behind, so the count is still 3.
  EXPECT_EQ(pActivator->GetNumSubRecords(), 3);
}

// A true result from SetFieldValue means the record knows the field, not that a value was stored.
// With NAME alone there is no FNAM or MODL to write to, so both sets succeed and change nothing.
TEST(ActivatorFields, NameOfARecordWithoutFnamIsNotCreated) {
  Loaded<CEsmActivator> loaded = LoadOne<CEsmActivator>(Rec("ACTI", {Sub("NAME", Text("a"))}));
  ASSERT_NE(loaded.Record, nullptr);
  EXPECT_TRUE(loaded.Record->SetFieldValue(ESM_FIELD_NAME, "Lever"));
  EXPECT_TRUE(loaded.Record->SetFieldValue(ESM_FIELD_MODEL, "lever.nif"));
  EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_NAME), "");
  EXPECT_EQ(loaded.Record->GetNumSubRecords(), 1);
}

TEST(DoorSounds, AreRememberedByTypeAndUsedButHaveNoFields) {
  // ANAM stands before SNAM here, so a door that told its sounds apart by position instead of by
  // type would swap the two.
  Loaded<CEsmDoor> loaded =
      LoadOne<CEsmDoor>(Rec("DOOR", {Sub("NAME", Text("door_a")), Sub("FNAM", Text("Door")), Sub("MODL", Text("d.nif")),
                                     Sub("ANAM", Text("Door Close")), Sub("SNAM", Text("Door Open"))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmDoor& door = *loaded.Record;
  EXPECT_STREQ(door.GetOpenSound(), "Door Open");
  EXPECT_STREQ(door.GetCloseSound(), "Door Close");
  EXPECT_TRUE(door.IsUsed("door close"));
  EXPECT_TRUE(door.IsUsed("DOOR OPEN"));
  EXPECT_FALSE(door.IsUsed("door_a"));

  // A door answers an unknown field like other records do: reading gives an empty text, setting
  // fails, and the sounds it holds stay as they were.
  EXPECT_STREQ(door.GetFieldString(ESM_FIELD_SOUND), "");
  SystemErrorHandler.ClearErrors();
  EXPECT_FALSE(door.SetFieldValue(ESM_FIELD_SOUND, "x"));
  SystemErrorHandler.ClearErrors();
  EXPECT_STREQ(door.GetOpenSound(), "Door Open");

  const std::vector<WrittenSub> written = WriteRecord(door);
  EXPECT_EQ(Types(written), (std::vector<std::string>{"NAME", "FNAM", "MODL", "ANAM", "SNAM"}));
  // Destroy has to drop the remembered sounds together with the subrecords. The getters then give
  // an empty text, not null, which EXPECT_STREQ would tell apart.
  door.Destroy();
  EXPECT_STREQ(door.GetOpenSound(), "");
  EXPECT_STREQ(door.GetCloseSound(), "");
}

// A static has MODL but nothing of the item fields, so the model is reached by field and by
// GetModel alike, and name and script are refused.
TEST(StaticModel, IsTheOnlyFieldOfItsOwn) {
  CEsmFile file;
  auto* pStatic = dynamic_cast<CEsmStatic*>(NewRecord(file, "STAT"));
  ASSERT_NE(pStatic, nullptr);
  pStatic->SetID("rock_01");
  EXPECT_TRUE(pStatic->SetFieldValue(ESM_FIELD_MODEL, "x\\rock.nif"));
  EXPECT_STREQ(pStatic->GetFieldString(ESM_FIELD_MODEL), "x\\rock.nif");
  EXPECT_STREQ(pStatic->GetModel(), "x\\rock.nif");
  EXPECT_TRUE(pStatic->IsUsed("X\\ROCK.NIF"));
  EXPECT_STREQ(pStatic->GetFieldString(ESM_FIELD_ID), "rock_01");

  // Not an item: no name or script.
  EXPECT_STREQ(pStatic->GetFieldString(ESM_FIELD_NAME), "");
  EXPECT_STREQ(pStatic->GetFieldString(ESM_FIELD_SCRIPT), "");
  SystemErrorHandler.ClearErrors();
  EXPECT_FALSE(pStatic->SetFieldValue(ESM_FIELD_NAME, "Rock"));
  EXPECT_FALSE(pStatic->SetFieldValue(ESM_FIELD_SCRIPT, "s"));
  ASSERT_NE(SystemErrorHandler.GetLastError(), nullptr);
  // The script was the last set to be refused, so the 3 in the message is the number of
  // ESM_FIELD_SCRIPT; renumbering the field ids changes this text.
  EXPECT_STREQ(SystemErrorHandler.GetLastError()->pMessage, "Unknown field ID 3 specified!");
  SystemErrorHandler.ClearErrors();
  EXPECT_EQ(SubTypes(*pStatic), (std::vector<std::string>{"NAME", "MODL"}));
}

// As with the item records, a missing MODL is not made by a set: the call returns true and the
// record keeps its single subrecord.
TEST(StaticModel, AStaticWithoutModelGetsNone) {
  Loaded<CEsmStatic> loaded = LoadOne<CEsmStatic>(Rec("STAT", {Sub("NAME", Text("s"))}));
  ASSERT_NE(loaded.Record, nullptr);
  EXPECT_TRUE(loaded.Record->SetFieldValue(ESM_FIELD_MODEL, "m.nif"));
  EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_MODEL), "");
  EXPECT_EQ(loaded.Record->GetNumSubRecords(), 1);
}

TEST(StaticModel, ModelsOrderStaticsIgnoringCase) {
  std::unique_ptr<CEsmFile> file = LoadFile(
      Cat({Rec("STAT", {Sub("NAME", Text("a")), Sub("MODL", Text("b.nif"))}),
           Rec("STAT", {Sub("NAME", Text("b")), Sub("MODL", Text("A.NIF"))}),
           Rec("STAT", {Sub("NAME", Text("c")), Sub("MODL", Text("B.NIF"))}), Rec("STAT", {Sub("NAME", Text("d"))})}));
  ASSERT_EQ(file->GetNumRecords(), 4);
  // Both directions are checked, so the sign must turn when the two records change places.
  EXPECT_GT(file->GetRecord(0)->CompareFields(ESM_FIELD_MODEL, file->GetRecord(1)), 0);
  EXPECT_LT(file->GetRecord(1)->CompareFields(ESM_FIELD_MODEL, file->GetRecord(0)), 0);
  EXPECT_EQ(file->GetRecord(0)->CompareFields(ESM_FIELD_MODEL, file->GetRecord(2)), 0);
  // The last static has no MODL and sorts before one that has a model.
  EXPECT_GT(file->GetRecord(1)->CompareFields(ESM_FIELD_MODEL, file->GetRecord(3)), 0);
}

}  // namespace
