// The commands of esmkit, callable without the command line: each reads its files,
// writes its data to the context's output stream and its diagnostics to the error
// stream, and returns the process's exit status.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/esmkit/KitLoad.h"
#include "app/esmkit/KitTable.h"
#include "app/esmkit/KitText.h"

enum : int { KIT_EXIT_OK = 0, KIT_EXIT_FAILURE = 1, KIT_EXIT_USAGE = 2 };

struct CKitContext {
  FILE* pOut = stdout;
  FILE* pErr = stderr;
  CKitEncoding Encoding;
  CKitLoadOptions Load;
  // Characters a table for a person may take; 0 for no limit.
  size_t Width = 0;
};

struct CKitListOptions {
  std::vector<std::string> Files;
  std::vector<std::string> Types;
  std::string IDPattern;
  std::vector<std::string> Fields;
  std::vector<std::string> Sort;
  EKitFormat Format = EKitFormat::Table;
};

struct CKitSearchOptions {
  std::vector<std::string> Files;
  // The text searched for (find) or the ID looked for (uses and show), in UTF-8.
  std::string Target;
  std::vector<std::string> Types;
  EKitFormat Format = EKitFormat::Table;
  // show: data blocks as their bytes rather than their named values.
  bool Raw = false;
  // show: a landscape's heights and textures as whole grids.
  bool Full = false;
};

struct CKitConflictsOptions {
  std::vector<std::string> Files;
  // Only the records this plugin (a file name of the load order) defines.
  std::string Plugin;
  // Also the records a single plugin changes (overrides).
  bool All = false;
  EKitFormat Format = EKitFormat::Table;
};

struct CKitMergeOptions {
  std::vector<std::string> Files;
  // The patch to write; none: a report alone.
  std::string Output;
  // Plugins whose changes are not merged (file names).
  std::vector<std::string> Exclude;
  // TYPE or TYPE:ID left out of the merge; the types merged, when given.
  std::vector<std::string> Skip;
  std::vector<std::string> Only;
  // The report of every merged value goes here, in Format.
  std::string Report;
  EKitFormat Format = EKitFormat::Table;
  // The report of one record, printed, instead of a merge.
  std::string ExplainType, ExplainID;
};

// A merged patch of the load order: every record two or more plugins change, merged
// value by value, written to Output; a summary, the report of each value to Report.
int RunKitMerge(CKitContext& context, const CKitMergeOptions& options);

// Takes the merge's --skip (TYPE or TYPE:ID, the ID in UTF-8) and --only (TYPE) values
// into `merge`; "" when all are taken, else what is wrong with the first that is not.
struct CEsmMergeOptions;
std::string ReadKitMergeFilters(const std::vector<std::string>& skip, const std::vector<std::string>& only,
                                const CKitEncoding& encoding, CEsmMergeOptions& merge);

// Writes the patch of a merge through the safe write: a plugin whose header names
// every file of the load order with its size, then the merged records that differ
// from the load order's last version. False (reported to the error registry) when it
// cannot be written.
struct CEsmMergeResult;
struct CEsmOrderFile;
bool WriteKitMergePatch(const std::vector<CEsmOrderFile>& files, const CEsmMergeResult& result,
                        const std::string& path);

struct CKitMapOptions {
  std::vector<std::string> Files;
  std::string Output;
  // Pixels along a cell's side; smaller when the map would grow too large.
  int32_t CellSize = 9;
  // Cells coloured by their region rather than by their land's heights.
  bool Regions = false;
  // Marks the cells of this plugin only (its path or file name); "" for every plugin.
  std::string Plugin;
};

int RunKitInfo(CKitContext& context, const std::vector<std::string>& files);
// The records two or more plugins of the load order define, each with its files in
// order, the winner and every value each file changes against the master's version.
int RunKitConflicts(CKitContext& context, const CKitConflictsOptions& options);
int RunKitList(CKitContext& context, const CKitListOptions& options);
int RunKitShow(CKitContext& context, const CKitSearchOptions& options);
int RunKitFind(CKitContext& context, const CKitSearchOptions& options);
int RunKitUses(CKitContext& context, const CKitSearchOptions& options);
// 0 when the files hold the same records, 1 when they differ, 2 when one of them
// could not be read whole.
int RunKitDiff(CKitContext& context, const std::string& pathA, const std::string& pathB, bool json);
// The field names of the field-id table, one id a line with its other names.
int RunKitFields(CKitContext& context);
// How much of the files' data blocks the layouts name: per record and subrecord type,
// the blocks named whole, those with bytes no value names, those without a layout.
int RunKitStats(CKitContext& context, const std::vector<std::string>& files, EKitFormat format);
// The subrecords a record type holds in file order and the named values of its data
// blocks; without a type, the types with their names.
int RunKitDescribe(CKitContext& context, const std::string& typeName);
// The object list of esm2xml for the file, to the output stream or, when `outPath`
// is not empty, to that file.
int RunKitObjects(CKitContext& context, const std::string& path, const std::string& outPath);
// The exterior cells of the files as a PNG picture: land heights or regions, the cells
// each plugin changes and those two or more change, and a legend.
int RunKitMap(CKitContext& context, const CKitMapOptions& options);

struct CKitHeaderOptions {
  std::string File;
  // Where a changed header goes: -o, or the input itself with --in-place.
  std::string Output;
  bool InPlace = false;
  // Texts to set, in UTF-8.
  std::optional<std::string> Author;
  std::optional<std::string> Description;
  // "plugin" or "master"; empty leaves the file type.
  std::string Type;
  // Record each master's size as the master file found has it.
  bool SyncMasters = false;
  // Files of the load order, or folders holding them, where masters are looked for
  // before the plugin's own folder.
  std::vector<std::string> LoadOrder;
};
// Shows the header, its masters checked against the files found; with a setting,
// writes the file with the header changed. Exit 1 when a master to sync is not found
// (the others are synced and the file written).
int RunKitHeader(CKitContext& context, const CKitHeaderOptions& options);
