// A merged patch: the records that two or more plugins of a load order change, each
// merged into one version that keeps every plugin's change, with the reason for each
// value. The master's version is the base (without one, the first plugin's): of each
// value, the last plugin that changed it against the base wins. Flags merge bit by
// bit; the lists inside a record (a levelled list's entries, an inventory, spells, AI
// packages, travel destinations, worn body parts, magic effects, a region's sounds, a
// faction's reactions) merge entry by entry, so an entry one plugin adds and another
// leaves alone is kept and an entry a plugin removes stays removed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "esm/core/EsmOverrides.h"

// Why a merged value is what it is.
enum class EsmMergeReason : uint8_t {
  LastChange,  // the last plugin that changed it
  Bits,        // flags: each bit from the last plugin that changed that bit
  Added,       // a block or list entry the base lacks, added by a plugin
  Removed,     // a block or list entry of the base, removed by a plugin
  Emptied,     // a list a plugin emptied: the changes of the plugins before it are dropped
  Deleted,     // a plugin deletes the record
  Restored,    // a plugin after the last that deletes it holds the record again
};

// "last change", "bit by bit", "added by", "removed by", "emptied by", "deleted by",
// "restored by".
const char* GetEsmMergeReasonText(EsmMergeReason reason);

// A value as one file holds it: its text (in the file's code page) or nothing.
struct CEsmMergeChoice {
  int32_t File = -1;  // index into the load order
  std::string Text;
  bool In = true;
};

// A value of a merged record that at least one plugin changed against the base:
// "WPDT.Weight", "FLAG", "flags" (the record header's), "items[iron dagger, level 5]"
// (a list entry: its text is how many times the list holds it),
// "inventory[gold_001].NPCO.Count" (a value of an entry), "deleted".
struct CEsmMergeValue {
  std::string Path;
  CEsmMergeChoice Base;
  std::vector<CEsmMergeChoice> Changes;  // each plugin that changed it, in load order
  CEsmMergeChoice Result;                // File: the plugin it is taken from
  EsmMergeReason Reason = EsmMergeReason::LastChange;
};

struct CEsmMergedRecord {
  const CEsmRecordVersions* pRecord = nullptr;
  int32_t Base = -1;              // the base version: index into pRecord->Versions
  std::vector<int32_t> Changers;  // the versions of the plugins that change it
  bool Deleted = false;           // the merge leaves the record deleted
  std::vector<CEsmMergeValue> Values;
  std::string Bytes;     // the merged record as a file holds it, header first
  bool Written = false;  // it differs from the load order's last version
};

struct CEsmMergeSkip {
  EsmType Type = 0;
  std::string Identity;  // as GetEsmRecordIdentity gives it; "" for every record of the type
};

struct CEsmMergeOptions {
  std::vector<bool> Excluded;  // per file of the load order: its versions take no part
  std::vector<CEsmMergeSkip> Skip;
  std::vector<EsmType> Only;  // when not empty, the types merged
};

// Why records of the type are left to the load order, or null for a type the merge
// takes: dialogue, cells and their references, landscapes, path grids and scripts.
const char* GetEsmMergeLeftOut(EsmType type);

enum class EsmMergeTake : uint8_t { No, Merge, LeftOut };

// Whether the merge takes the record: two or more plugins not excluded change it
// against the master's version (or, without one, define it), the options do not
// leave it out, and its type is merged (else LeftOut).
EsmMergeTake GetEsmMergeTake(const CEsmRecordVersions& record, const std::vector<CEsmOrderFile>& files,
                             const CEsmMergeOptions& options);

// Merges the versions of one record.
void MergeEsmRecord(const CEsmRecordVersions& record, const std::vector<CEsmOrderFile>& files,
                    const CEsmMergeOptions& options, CEsmMergedRecord& merged);

struct CEsmMergeResult {
  // The versions of every record two or more plugins hold (that the options take), in
  // the order each first appears; the results point into them.
  std::vector<CEsmRecordVersions> Records;
  std::vector<CEsmMergedRecord> Merged;            // in that order
  std::vector<const CEsmRecordVersions*> LeftOut;  // changed by two or more plugins, not merged
};

// Every record of the load order the merge takes, merged on every core. Only the
// records two or more plugins hold are indexed: a master's other records are passed
// over by their type or their key.
CEsmMergeResult MergeEsmLoadOrder(const std::vector<CEsmOrderFile>& files, const CEsmMergeOptions& options);
