// The cell record: its own header subrecords, the references grouped from one FRMR
// to the next, the computed fields (name, region, grid, reference count) and what
// damaged blocks do to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "esm/core/EsmValues.h"
#include "items/ItemTestKit.h"
#include "support/ErrorHandler.h"
#include "support/SharedBlock.h"

using namespace itemkit;

namespace {
// The class of a subrecord (taken apart from the call that finds it, which typeid
// would otherwise evaluate as an operand with side effects).
const std::type_info& ClassOf(const CEsmSubRecord* pSub) { return typeid(*pSub); }

Bytes CellData(int32_t flags, int32_t x, int32_t y) { return Cat({I32(flags), I32(x), I32(y)}); }
Bytes Place(float x) { return Cat({F32(x), Fill(20, 0x11)}); }

// An exterior cell with region, water and two references: the second carries a
// NAME, DATA and DELE of its own, which must stay with it.
// clang-format off
Bytes TwoRefCell() {
  return Rec("CELL", {Sub("NAME", Text("")), Sub("DATA", CellData(2, -3, 7)), Sub("RGNN", Text("Bitter Coast")),
                      Sub("WHGT", F32(-12.5f)), Sub("NAM0", I32(2)),
                      Sub("FRMR", U32(0x01000001)), Sub("NAME", Text("chest_small")), Sub("XSCL", F32(1.5f)),
                      Sub("DATA", Place(1.0f)),
                      Sub("FRMR", U32(2)), Sub("NAME", Text("door_a")), Sub("DATA", CellData(1, 9, 9)),
                      Sub("DNAM", Text("Vivec")), Sub("DODT", Place(2.0f)), Sub("DELE", I32(0)),
                      Sub("NAME", Text("renamed")), Sub("ZZZZ", Fill(3, 0x7F))});
}
// clang-format on

CEsmSubCellRef* RefAt(const CEsmRecord& record, int32_t index) {
  return dynamic_cast<CEsmSubCellRef*>(record.GetSubRecord(index));
}

std::vector<std::string> RefTypes(const CEsmSubCellRef& ref) {
  std::vector<std::string> types;
  for (int32_t i = 0; i < ref.GetNumSubRecords(); ++i) {
    char type[4];
    EsmTypeToBytes(ref.GetSubRecord(i)->GetType(), type);
    types.emplace_back(type, 4);
  }
  return types;
}

const Bytes kCref = esmbytes::Type("CREF");

Bytes Written(CEsmRecord& record) {
  record.SetSize(record.CalculateSize());
  return esmbytes::WriteRecord(record);
}

TEST(CellRead, ReferencesKeepTheirSubrecordsInOrderAndWriteBackExactly) {
  const Bytes file = TwoRefCell();
  Loaded<CEsmCell> loaded = LoadOne<CEsmCell>(file);
  ASSERT_NE(loaded.Record, nullptr);
  CEsmCell& cell = *loaded.Record;

  EXPECT_EQ(SubTypes(cell), (std::vector<std::string>{"NAME", "DATA", "RGNN", "WHGT", "NAM0", "CREF", "CREF"}));
  ASSERT_NE(RefAt(cell, 5), nullptr);
  ASSERT_NE(RefAt(cell, 6), nullptr);
  EXPECT_EQ(RefTypes(*RefAt(cell, 5)), (std::vector<std::string>{"FRMR", "NAME", "XSCL", "DATA"}));
  EXPECT_EQ(RefTypes(*RefAt(cell, 6)),
            (std::vector<std::string>{"FRMR", "NAME", "DATA", "DNAM", "DODT", "DELE", "NAME", "ZZZZ"}));
  // The data kinds by size, wherever they stand.
  EXPECT_EQ(ClassOf(cell.GetDataSub()), typeid(CEsmSubCellDATA));
  EXPECT_EQ(ClassOf(RefAt(cell, 5)->GetSubRecord(3)), typeid(CEsmSubDODT));
  EXPECT_EQ(ClassOf(RefAt(cell, 6)->GetSubRecord(2)), typeid(CEsmSubCellDATA));
  EXPECT_EQ(RefAt(cell, 5)->GetFRMR()->GetIndex(), 1u);
  EXPECT_EQ(RefAt(cell, 5)->GetFRMR()->GetExtra(), 1);
  EXPECT_STREQ(RefAt(cell, 6)->GetObjectID(), "door_a");

  // What follows an FRMR belongs to the reference: no deletion mark, name or grid.
  EXPECT_FALSE(cell.IsDeleted());
  EXPECT_STREQ(cell.GetID(), "");
  EXPECT_STREQ(cell.GetFieldString(ESM_FIELD_GRID), "-3, 7");
  EXPECT_STREQ(cell.GetFieldString(ESM_FIELD_NAME), "Bitter Coast");
  EXPECT_STREQ(cell.GetFieldString(ESM_FIELD_REFCOUNT), "2");
  EXPECT_FLOAT_EQ(cell.GetWaterHeight(), -12.5f);

  // In file order the references give their own subrecords, and the bytes split the same.
  std::vector<CEsmSubRecord*> flat;
  cell.GetFileSubRecords(flat);
  std::vector<CEsmSubView> views;
  SplitEsmSubRecords(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), views);
  ASSERT_EQ(flat.size(), 17u);
  ASSERT_EQ(views.size(), flat.size());
  for (size_t i = 0; i < flat.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(MakeEsmType(std::string(views[i].Type).c_str()), flat[i]->GetType());
    EXPECT_EQ(views[i].Size, flat[i]->GetRecordSize());
  }
  EXPECT_EQ(flat[5], RefAt(cell, 5)->GetSubRecord(0));

  // The record size counts every subrecord of every reference, and nothing more.
  EXPECT_EQ(cell.CalculateSize(), static_cast<int32_t>(file.size()) - 16);
  // Written back, the record is the file's bytes; no CREF appears.
  const Bytes written = Written(cell);
  EXPECT_TRUE(esmbytes::SameBytes(written, file));
  EXPECT_EQ(std::search(written.begin(), written.end(), kCref.begin(), kCref.end()), written.end());

  // A copy has one reference per source reference with the same subrecords.
  CEsmCell copy;
  copy.Copy(&cell);
  EXPECT_EQ(copy.GetRefCount(), 2);
  ASSERT_NE(RefAt(copy, 6), nullptr);
  EXPECT_NE(RefAt(copy, 6)->GetSubRecord(0), RefAt(cell, 6)->GetSubRecord(0));
  EXPECT_EQ(RefTypes(*RefAt(copy, 6)), RefTypes(*RefAt(cell, 6)));
  EXPECT_EQ(ClassOf(RefAt(copy, 5)->GetSubRecord(3)), typeid(CEsmSubDODT));
  EXPECT_TRUE(esmbytes::SameBytes(Written(copy), file));
}

// A subrecord added to a cell that has references goes before them: written after
// the last reference, it would belong to that reference when read again.
TEST(CellEdit, SubrecordsAddedLaterStayTheCells) {
  Loaded<CEsmCell> loaded = LoadOne<CEsmCell>(TwoRefCell());
  ASSERT_NE(loaded.Record, nullptr);
  CEsmCell& cell = *loaded.Record;
  cell.SetDelete(true);
  cell.SetRegion(nullptr);
  cell.SetRegion("Molag Amur");
  EXPECT_EQ(SubTypes(cell), (std::vector<std::string>{"NAME", "DATA", "WHGT", "NAM0", "DELE", "RGNN", "CREF", "CREF"}));

  Loaded<CEsmCell> again = LoadOne<CEsmCell>(Written(cell));
  ASSERT_NE(again.Record, nullptr);
  EXPECT_TRUE(again.Record->IsDeleted());
  EXPECT_STREQ(again.Record->GetRegion(), "Molag Amur");
  EXPECT_EQ(again.Record->GetRefCount(), 2);
  EXPECT_EQ(RefTypes(*RefAt(*again.Record, 6)), RefTypes(*RefAt(cell, 6)));
  EXPECT_TRUE(esmbytes::SameBytes(Written(*again.Record), Written(cell)));
}

TEST(CellRead, ACellWithoutFrmrHasNoReferences) {
  Loaded<CEsmCell> loaded = LoadOne<CEsmCell>(
      Rec("CELL", {Sub("NAME", Text("Balmora")), Sub("DATA", CellData(1, 0, 0)), Sub("DELE", I32(0))}));
  ASSERT_NE(loaded.Record, nullptr);
  EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_REFCOUNT), "0");
  EXPECT_TRUE(loaded.Record->IsDeleted());
  EXPECT_EQ(loaded.Record->GetNumSubRecords(), 3);
}

TEST(CellRead, ReferencesTakeTheFilesActiveFlag) {
  for (bool active : {false, true}) {
    CEsmFile file;
    file.SetActive(active);
    ASSERT_TRUE(esmbytes::LoadFile(file, TwoRefCell()));
    EXPECT_EQ(RefAt(*file.GetRecord(0), 5)->IsActive(), active);
  }
}

// A subrecord the file itself calls CREF is not a reference.
TEST(CellRead, AStoredCrefIsKeptRaw) {
  const Bytes file =
      Rec("CELL", {Sub("NAME", Text("x")), Sub("CREF", Fill(5, 3)), Sub("FRMR", U32(1)), Sub("CREF", Fill(2, 4))});
  Loaded<CEsmCell> loaded = LoadOne<CEsmCell>(file);
  ASSERT_NE(loaded.Record, nullptr);
  EXPECT_EQ(loaded.Record->GetRefCount(), 1);
  EXPECT_EQ(ClassOf(loaded.Record->GetSubRecord(1)), typeid(CEsmSubRecord));
  EXPECT_EQ(RefTypes(*RefAt(*loaded.Record, 2)), (std::vector<std::string>{"FRMR", "CREF"}));
  EXPECT_TRUE(esmbytes::SameBytes(Written(*loaded.Record), file));
  // A copy keeps the stored bytes, not an empty reference in their place.
  CEsmCell copy;
  copy.Copy(loaded.Record);
  EXPECT_EQ(copy.GetRefCount(), 1);
  EXPECT_EQ(ClassOf(copy.GetSubRecord(1)), typeid(CEsmSubRecord));
  EXPECT_TRUE(esmbytes::SameBytes(Written(copy), file));
}

TEST(CellRead, TheFirstNameAndDataCountLaterRegionAndLightReplace) {
  Loaded<CEsmCell> loaded = LoadOne<CEsmCell>(Rec(
      "CELL",
      {Sub("NAME", Text("First")), Sub("DATA", CellData(0, 1, 2)), Sub("RGNN", Text("r1")), Sub("AMBI", Fill(16, 1)),
       Sub("WHGT", F32(1)), Sub("NAM0", I32(1)), Sub("NAME", Text("Second")), Sub("DATA", CellData(1, 5, 5)),
       Sub("RGNN", Text("r2")), Sub("AMBI", Fill(16, 2)), Sub("WHGT", F32(2)), Sub("NAM0", I32(2))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmCell& cell = *loaded.Record;
  EXPECT_EQ(cell.GetNumSubRecords(), 12);
  EXPECT_STREQ(cell.GetID(), "First");
  EXPECT_STREQ(cell.GetFieldString(ESM_FIELD_GRID), "1, 2");
  EXPECT_STREQ(cell.GetRegion(), "r2");
  ASSERT_NE(cell.GetAmbient(), nullptr);
  EXPECT_EQ(cell.GetAmbient()->GetData()[0], 2);
  EXPECT_FLOAT_EQ(cell.GetWaterHeight(), 2.0f);
  EXPECT_EQ(cell.GetNAM0()->GetValue(), 2);
}

TEST(CellFields, NameAndGridFollowTheInteriorBitTheIdAndTheRegion) {
  const struct {
    const char* Label;
    Bytes Record;
    const char* Name;
    const char* Grid;
    const char* Region;
    // clang-format off
  } cases[] = {
      {"interior", Rec("CELL", {Sub("NAME", Text("Vault")), Sub("DATA", CellData(0x81, 4, 5))}), "Vault", "Interior",
       ""},
      {"interior without ID",
       Rec("CELL", {Sub("NAME", Text("")), Sub("DATA", CellData(1, 4, 5)), Sub("RGNN", Text("R"))}), "", "Interior",
       "R"},
      {"named exterior",
       Rec("CELL",
           {Sub("NAME", Text("Seyda Neen")), Sub("DATA", CellData(2, -2, -9)), Sub("RGNN", Text("Bitter Coast"))}),
       "Seyda Neen", "-2, -9", "Bitter Coast"},
      {"exterior by region",
       Rec("CELL", {Sub("NAME", Text("")), Sub("DATA", CellData(0, 3, 0)), Sub("RGNN", Text("Ascadian Isles"))}),
       "Ascadian Isles", "3, 0", "Ascadian Isles"},
      {"exterior without name", Rec("CELL", {Sub("NAME", Text("")), Sub("DATA", CellData(0, 3, 0))}), "", "3, 0", ""},
      {"no DATA, ID", Rec("CELL", {Sub("NAME", Text("Nowhere"))}), "Nowhere", "0, 0", ""},
      {"no DATA, region", Rec("CELL", {Sub("RGNN", Text("West Gash"))}), "West Gash", "0, 0", "West Gash"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    Loaded<CEsmCell> loaded = LoadOne<CEsmCell>(c.Record);
    ASSERT_NE(loaded.Record, nullptr);
    EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_NAME), c.Name);
    EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_GRID), c.Grid);
    EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_REGION), c.Region);
    EXPECT_STREQ(loaded.Record->GetItemType(), "Cell");
    // The cell's fields are read-only.
    EXPECT_FALSE(loaded.Record->SetFieldValue(ESM_FIELD_GRID, "1, 1"));
    EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_GRID), c.Grid);
  }
  SystemErrorHandler.ClearErrors();
}

TEST(CellFields, CompareAndSameness) {
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({
      Rec("CELL", {Sub("NAME", Text("")), Sub("DATA", CellData(0, 1, 0)), Sub("RGNN", Text("b"))}),
      Rec("CELL", {Sub("NAME", Text("")), Sub("DATA", CellData(0, 0, 150)), Sub("RGNN", Text("A")), Sub("FRMR", U32(1)),
                   Sub("NAME", Text("x"))}),
      Rec("CELL", {Sub("NAME", Text("Vault")), Sub("DATA", CellData(1, 1, 0))}),
      Rec("CELL", {Sub("NAME", Text("VAULT")), Sub("DATA", CellData(0, 9, 9))}),
      Rec("CELL", {Sub("NAME", Text(""))}),
      Rec("LAND", {Sub("INTV", Cat({I32(0), I32(1)}))}),
  }));
  ASSERT_EQ(file->GetNumRecords(), 6);
  CEsmRecord *pA = file->GetRecord(0), *pB = file->GetRecord(1), *pVault = file->GetRecord(2);
  CEsmRecord *pUpper = file->GetRecord(3), *pNoData = file->GetRecord(4), *pLand = file->GetRecord(5);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_GRID, pB), -50);
  EXPECT_EQ(pB->CompareFields(ESM_FIELD_GRID, pNoData), 150);
  EXPECT_GT(pA->CompareFields(ESM_FIELD_REGION, pB), 0);
  EXPECT_GT(pA->CompareFields(ESM_FIELD_NAME, pB), 0);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_REFCOUNT, pB), -1);

  const struct {
    CEsmRecord* pThis;
    CEsmRecord* pOther;
    bool Same;
    // clang-format off
  } pairs[] = {
      {pVault, pUpper, true},                        // interior: by ID, ignoring case
      {pUpper, pVault, false},                       // exterior: by grid (9, 9) against (1, 0)
      {pA, pVault, true},                            // exterior (1, 0) against the interior's stored grid
      {pNoData, pNoData, true},                      // no DATA counts as 0, 0
      {pB, pNoData, false},     {pA, pLand, false},  // another record type
  };
  // clang-format on
  for (const auto& pair : pairs) {
    SCOPED_TRACE(std::string(pair.pThis->GetID()) + " / " + pair.pOther->GetID());
    EXPECT_EQ(pair.pThis->IsSame(pair.pOther), pair.Same);
  }
}

TEST(CellFind, ReferencesAreSearchedButNotTheirPlacement) {
  Loaded<CEsmCell> loaded = LoadOne<CEsmCell>(TwoRefCell());
  ASSERT_NE(loaded.Record, nullptr);
  CEsmCell& cell = *loaded.Record;
  auto find = [&](const Bytes& bytes) {
    return cell.Find(CEsmFindData{bytes.data(), static_cast<int32_t>(bytes.size())});
  };
  EXPECT_TRUE(find(Text("small")));
  EXPECT_TRUE(find(Text("vivec")));
  EXPECT_FALSE(find(Fill(4, 0x11)));  // only inside the DODT placements
  EXPECT_TRUE(find(Fill(3, 0x7F)));   // a raw subrecord of a reference
  EXPECT_TRUE(cell.IsUsed("CHEST_SMALL"));
  EXPECT_TRUE(cell.IsUsed("bitter coast"));
  EXPECT_FALSE(cell.IsUsed("chest"));
}

TEST(CellCreate, NewCellAndNewReference) {
  CEsmFile file;
  CEsmRecord* pRecord = NewRecord(file, "CELL");
  auto* pCell = dynamic_cast<CEsmCell*>(pRecord);
  ASSERT_NE(pCell, nullptr);
  const std::vector<WrittenSub> subs = WriteRecord(*pCell);
  EXPECT_EQ(Types(subs), (std::vector<std::string>{"NAME", "DATA", "AMBI", "NAM0"}));
  ASSERT_EQ(subs.size(), 4u);
  EXPECT_EQ(subs[1].Data, CellData(1, 0, 0));
  EXPECT_EQ(subs[2].Data, Fill(16));
  EXPECT_EQ(subs[3].Data, I32(0));
  EXPECT_STREQ(pCell->GetFieldString(ESM_FIELD_GRID), "Interior");
  EXPECT_EQ(pCell->GetRefCount(), 0);

  pCell->SetInterior(false);
  pCell->SetGrid(-4, 12);
  EXPECT_STREQ(pCell->GetFieldString(ESM_FIELD_GRID), "-4, 12");
  pCell->SetRegion("Grazelands");
  EXPECT_STREQ(pCell->GetFieldString(ESM_FIELD_NAME), "Grazelands");

  // A new reference is FRMR 0, an empty NAME and a zero placement.
  auto* pRef = dynamic_cast<CEsmSubCellRef*>(pCell->AddNewSubRecord(MakeEsmType("CREF"), 0));
  ASSERT_NE(pRef, nullptr);
  pRef->CreateNew();
  EXPECT_EQ(pCell->GetRefCount(), 1);
  EXPECT_EQ(esmbytes::WriteSub(*pRef), Cat({Sub("FRMR", I32(0)), Sub("NAME", Fill(1)), Sub("DATA", Fill(24))}));
  const std::vector<WrittenSub> withRef = WriteRecord(*pCell);
  EXPECT_EQ(Types(withRef), (std::vector<std::string>{"NAME", "DATA", "AMBI", "NAM0", "RGNN", "FRMR", "NAME", "DATA"}));
}

TEST(CellRefParts, FrmrHoldsANumberAndAByteAndIsNeverSearched) {
  CEsmSubFRMR frmr;
  frmr.SetType(MakeEsmType("FRMR"));
  ASSERT_TRUE(esmbytes::ReadSub(frmr, 4, U32(0xAB123456)));
  EXPECT_EQ(frmr.GetIndex(), 0x123456u);
  EXPECT_EQ(frmr.GetExtra(), 0xAB);
  frmr.SetIndex(0x1FFFFFF);  // the number keeps 24 bits and leaves the byte alone
  EXPECT_EQ(frmr.GetValue(), static_cast<int32_t>(0xABFFFFFF));
  frmr.SetExtra(1);
  EXPECT_EQ(frmr.GetValue(), 0x01FFFFFF);
  const Bytes search = U32(0x01FFFFFF);
  EXPECT_FALSE(frmr.Find(CEsmFindData{search.data(), 4}));

  // A copy takes the value only from an FRMR; it keeps the other's type and size.
  CEsmSubFRMR copy;
  copy.Copy(&frmr);
  EXPECT_EQ(copy.GetValue(), 0x01FFFFFF);
  CEsmSubLong other;
  other.SetType(MakeEsmType("NAM9"));
  other.SetValue(5);
  copy.Copy(&other);
  EXPECT_EQ(copy.GetValue(), 0);
  EXPECT_TRUE(copy.IsType(MakeEsmType("NAM9")));
  EXPECT_EQ(copy.GetRecordSize(), 4);

  // A reference copied from something that is not one is empty and writes nothing.
  CEsmSubCellRef ref;
  ref.CreateNew();
  ref.Copy(&other);
  EXPECT_EQ(ref.GetNumSubRecords(), 0);
  EXPECT_TRUE(esmbytes::WriteSub(ref).empty());
  EXPECT_EQ(ref.GetWriteSize(), 0);
}

// A reference taken out of its cell, or its cell's copy, outlives the file it came from.
TEST(CellLifetime, ReferencesOutliveTheirFile) {
  const size_t blocksBefore = CountSharedBlocks();
  const Bytes file = TwoRefCell();
  CEsmSubCellRef* pRef = nullptr;
  CEsmCell copy;
  {
    std::unique_ptr<CEsmFile> pFile = LoadFile(file);
    ASSERT_EQ(pFile->GetNumRecords(), 1);
    CEsmRecord* pCell = pFile->GetRecord(0);
    copy.Copy(pCell);
    pRef = RefAt(*pCell, 6);
    ASSERT_NE(pRef, nullptr);
    pCell->RemoveSubRecord(pRef);
    EXPECT_STREQ(pCell->GetFieldString(ESM_FIELD_REFCOUNT), "1");
  }
  EXPECT_EQ(
      esmbytes::WriteSub(*pRef),
      Cat({Sub("FRMR", U32(2)), Sub("NAME", Text("door_a")), Sub("DATA", CellData(1, 9, 9)), Sub("DNAM", Text("Vivec")),
           Sub("DODT", Place(2.0f)), Sub("DELE", I32(0)), Sub("NAME", Text("renamed")), Sub("ZZZZ", Fill(3, 0x7F))}));
  EXPECT_TRUE(esmbytes::SameBytes(Written(copy), file));
  delete pRef;
  EXPECT_EQ(CountSharedBlocks(), blocksBefore);
}

// Damaged blocks: a field past a block's end reads as missing and setting it does
// nothing; the block is written back with the size it was read with.
TEST(CellDamagedBlocks, ShortAndOversizedBlocksKeepTheirSize) {
  const struct {
    const char* Label;
    Bytes Block;        // the subrecord as stored in the cell
    const char* Grid;   // the grid text read from it
    const char* Later;  // the grid text after SetInterior(false) and SetGrid(7, 8)
    // clang-format off
  } cases[] = {
      {"DATA empty", Sub("DATA", {}), "0, 0", "0, 0"},
      {"DATA 4 bytes, interior", Sub("DATA", I32(1)), "Interior", "0, 0"},
      {"DATA 8 bytes", Sub("DATA", Cat({I32(0), I32(-5)})), "-5, 0", "7, 0"},
      {"DATA 11 bytes", Sub("DATA", Cat({I32(0), I32(3), Fill(3, 0xFF)})), "3, 0", "7, 0"},
      {"DATA 13 bytes", Sub("DATA", Cat({CellData(0, 2, 3), Fill(1, 0xAB)})), "2, 3", "7, 8"},
      {"DATA 24 bytes", Sub("DATA", Cat({CellData(0, 6, 6), Fill(12, 0xCD)})), "6, 6", "7, 8"},
      {"AMBI 3 bytes", Sub("AMBI", Fill(3, 9)), "0, 0", "0, 0"},
      {"AMBI 20 bytes", Sub("AMBI", Fill(20, 9)), "0, 0", "0, 0"},
      {"WHGT 2 bytes", Sub("WHGT", Fill(2, 0)), "0, 0", "0, 0"},
      {"WHGT 8 bytes", Sub("WHGT", Cat({F32(3), Fill(4)})), "0, 0", "0, 0"},
      {"NAM0 1 byte", Sub("NAM0", Fill(1, 5)), "0, 0", "0, 0"},
      {"ref FRMR 2 bytes", Cat({Sub("FRMR", Fill(2, 1)), Sub("NAME", Text("a"))}), "0, 0", "0, 0"},
      {"ref FRMR 8 bytes", Cat({Sub("FRMR", Cat({I32(3), Fill(4, 0x5A)})), Sub("NAME", Text("a"))}), "0, 0", "0, 0"},
      {"ref FRMR 0 bytes", Cat({Sub("FRMR", {}), Sub("NAME", Text("a"))}), "0, 0", "0, 0"},
      {"ref DATA 12 bytes", Cat({Sub("FRMR", I32(1)), Sub("DATA", CellData(1, 1, 1))}), "0, 0", "0, 0"},
      {"ref DATA 5 bytes", Cat({Sub("FRMR", I32(1)), Sub("DATA", Fill(5, 2))}), "0, 0", "0, 0"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    const Bytes record = Rec("CELL", {Sub("NAME", Text("")), c.Block});
    Loaded<CEsmCell> loaded = LoadOne<CEsmCell>(record);
    ASSERT_NE(loaded.Record, nullptr);
    CEsmCell& cell = *loaded.Record;
    EXPECT_STREQ(cell.GetFieldString(ESM_FIELD_GRID), c.Grid);
    EXPECT_EQ(cell.CalculateSize(), static_cast<int32_t>(record.size()) - 16);
    EXPECT_TRUE(esmbytes::SameBytes(Written(cell), record));
    CEsmCell copy;
    copy.Copy(&cell);
    EXPECT_EQ(copy.GetRefCount(), cell.GetRefCount());
    EXPECT_TRUE(esmbytes::SameBytes(Written(copy), record));

    cell.SetInterior(false);
    cell.SetGrid(7, 8);
    EXPECT_STREQ(cell.GetFieldString(ESM_FIELD_GRID), c.Later);
    EXPECT_EQ(Written(cell).size(), record.size());
  }
}

// A block that claims more bytes than the file holds stops the read; nothing is
// read past the file and the record keeps what it had.
TEST(CellDamagedBlocks, BlocksLongerThanTheFileFailTheRead) {
  for (const char* type : {"DATA", "AMBI", "FRMR", "NAME"}) {
    SCOPED_TRACE(type);
    const Bytes body = Cat({Sub("NAME", Text("c")), Sub("FRMR", I32(1)), esmbytes::SubSized(type, 1000, Fill(6, 1))});
    const Bytes record = Cat({esmbytes::Type("CELL"), I32(static_cast<int32_t>(body.size())), I32(0), I32(0), body});
    esmbytes::LoadedRecord loaded = esmbytes::LoadRecord(record);
    ASSERT_NE(loaded.pRecord, nullptr);
    EXPECT_FALSE(loaded.Ok);
    EXPECT_LE(loaded.EndPosition, static_cast<int64_t>(record.size()));
    // A damaged FRMR still starts its reference.
    EXPECT_EQ(dynamic_cast<CEsmCell&>(*loaded.pRecord).GetRefCount(), std::string(type) == "FRMR" ? 2 : 1);
  }
  SystemErrorHandler.ClearErrors();
}

}  // namespace

TEST(CellValues, BlocksOfTheCellAndOfEachReferenceByPath) {
  Loaded<CEsmCell> loaded = LoadOne<CEsmCell>(TwoRefCell());
  ASSERT_NE(loaded.Record, nullptr);
  CEsmCell& cell = *loaded.Record;
  std::vector<CEsmRecordValue> values;
  ListEsmRecordValues(&cell, values);
  std::vector<std::pair<std::string, std::string>> listed;
  for (const CEsmRecordValue& value : values) listed.emplace_back(value.Path, value.Text);
  for (const std::pair<std::string, std::string>& expected :
       std::vector<std::pair<std::string, std::string>>{{"DATA.GridX", "-3"},
                                                        {"DATA.Flags", "HasWater"},
                                                        {"ref[1].DATA.Position.X", "1"},
                                                        {"ref[2].DODT.Position.X", "2"}}) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), expected), listed.end()) << expected.first;
  }

  // A value by its whole path, or by its path inside the reference alone.
  std::string text;
  EXPECT_TRUE(GetEsmRecordValue(&cell, "REF[1].data.position.x", text));
  EXPECT_EQ(text, "1");
  EXPECT_TRUE(GetEsmRecordValue(&cell, "ref[2].Position.X", text));
  EXPECT_EQ(text, "2");
  EXPECT_FALSE(GetEsmRecordValue(&cell, "Position.X", text));

  EXPECT_EQ(SetEsmRecordValue(&cell, "ref[1].Position.Z", "-7.25"), "");
  EXPECT_EQ(SetEsmRecordValue(&cell, "Flags", "HasWater, NoSleep"), "");
  const CEsmSubRecord* pPlace = RefAt(cell, 5)->GetSubRecord(3);
  float z = 0;
  std::memcpy(&z, pPlace->GetData() + 8, 4);
  EXPECT_EQ(z, -7.25f);
  EXPECT_EQ(cell.GetDataSub()->GetData()[0], 0x06);
  EXPECT_NE(SetEsmRecordValue(&cell, "ref[3].Position.X", "1"), "");
  EXPECT_NE(SetEsmRecordValue(&cell, "DATA.GridX", "99999999999"), "");
}
