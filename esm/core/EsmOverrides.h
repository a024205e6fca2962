// One record across the files of a load order: which files hold a version of it, in
// load order (the last one is what the game uses), and how two versions differ, value
// by value. A record is known across files by its type and its identity (see
// GetEsmRecordIdentity); a cell's references by the file that placed them and their
// number, not by their place in the cell's list.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "esm/core/EsmFile.h"

// The text with its letters A-Z in lower case, as identities and keys hold IDs.
std::string FoldEsmID(std::string_view text);

// A block's bytes as two versions are compared: a text block's without the zeros that
// end it (an editor may pad a text with more of them, and the game reads the same text).
std::string_view GetEsmComparedBytes(const CEsmSubRecord* pSub, std::string_view bytes);

// What the record is known by across files, in lower case: records of one type and
// identity are versions of one record. The ID for most records; an exterior cell or a
// landscape goes by its grid "(x, y)", a path grid by its cell's name and grid, a
// skill or magic effect by its name (which its number gives), a response (INFO) by its
// topic and ID.
std::string GetEsmRecordIdentity(CEsmRecord* pRecord);

// What the record is known by across files with its type: the folded type's four
// bytes, then its identity.
std::string GetEsmRecordKey(CEsmRecord* pRecord);

// The name a person knows the record by: its ID, "(x, y)" for an exterior cell or a
// landscape, a skill's or magic effect's name.
std::string GetEsmRecordName(CEsmRecord* pRecord);

// A file of a load order, as the index sees it.
struct CEsmOrderFile {
  const CEsmFile* pFile = nullptr;
  std::string Name;     // the file name without its folder, as masters name it
  bool Master = false;  // the header says master, or the name ends in .esm
};

struct CEsmVersion {
  int32_t File = 0;  // index into the load order
  CEsmRecord* pRecord = nullptr;
};

// Every version of one record, in load order.
struct CEsmRecordVersions {
  EsmType Type = 0;
  std::string Identity;
  std::vector<CEsmVersion> Versions;
};

// The masters a file's header names, in order, their file names as written.
std::vector<std::string> GetEsmMasterNames(const CEsmFile& file);

// The load order's files as the index sees them (name without folder, master or
// plugin).
std::vector<CEsmOrderFile> DescribeEsmLoadOrder(const std::vector<const CEsmFile*>& files);

// Every record of the files (headers left out) grouped by type and identity, in the
// order each first appears; a file that holds a record twice gives two versions.
std::vector<CEsmRecordVersions> IndexEsmLoadOrder(const std::vector<CEsmOrderFile>& files);

// A value that two versions of a record hold differently: its path (as the named
// values give it: "NPDT.Skills.Alchemy", "FNAM", "ref[Morrowind.esm 12].DATA.Position.Z"),
// its text in each, and whether each has it at all.
struct CEsmValueChange {
  std::string Path;
  std::string From, To;
  bool InFrom = true, InTo = true;
  // An array of numbers (a landscape's heights): From and To are its first element
  // that differs; how many it has and how many differ.
  bool Numbers = false;
  int32_t Count = 0, Differ = 0, First = 0;
};

// The values that differ between two versions of a record: the header flags, the
// named values of every block with a layout, texts of text blocks, and the bytes of
// other blocks (as their sizes). Subrecords are matched by type and which one of that
// type they are; a cell's references by the file that placed them and their number
// (the files give their names and masters, to name the placing file). A reference
// the second version does not list is no change: a cell lists only the references
// its file places or changes.
void CompareEsmVersions(CEsmRecord* pFrom, const CEsmOrderFile& fileFrom, CEsmRecord* pTo, const CEsmOrderFile& fileTo,
                        std::vector<CEsmValueChange>& changes);

// True when the two versions hold the same record: the same header flags and the same
// subrecords, a text's trailing zeros (the padding an editor may add) aside, and a
// cell's references matched by the file that placed them and their number.
bool IsSameEsmVersion(CEsmRecord* pA, const CEsmOrderFile& fileA, CEsmRecord* pB, const CEsmOrderFile& fileB);

// What cleaning a plugin against its masters takes out of it: records identical to
// the masters' versions (a cell only when its own subrecords are the master's and every
// reference it holds is), and references identical to the master's in cells that stay.
struct CEsmCleanItem {
  int32_t Record = 0;  // the record's index in the plugin
  int32_t Master = 0;  // the index (in the masters given) of the file whose version it equals
  // A reference of a cell that stays: its subrecord index in the cell and its
  // number as stored (FRMR); -1 for a whole record.
  int32_t SubRecord = -1;
  uint32_t FRMR = 0;
};

// The records and references of `plugin` that equal the last version of the `masters`
// (in load order). It never takes a deleted record, a record whose versions differ in
// anything but a text's trailing zeros, a moved reference (one an MVRF names) nor a
// topic (DIAL) whose responses are not all taken too.
std::vector<CEsmCleanItem> FindEsmCleanable(const CEsmOrderFile& plugin, const std::vector<CEsmOrderFile>& masters);

// Takes the references of the items out of their cells (bringing a cell's count of
// temporary references, NAM0, in line); the whole records of the items are for the
// writer to leave out. Returns the indexes of the records to leave out.
std::vector<int32_t> RemoveEsmCleanable(const CEsmFile& plugin, const std::vector<CEsmCleanItem>& items);
