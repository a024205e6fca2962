// Loading the files named on esmkit's command line or by a game configuration: all
// read at once on every core, with one progress bar on a terminal across them, and
// what went wrong with one that could not be read whole.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "esm/core/EsmFile.h"

// Where reading a file stopped, when it stopped early.
struct CKitLoadFailure {
  bool Opened = true;
  // The record that could not be read: its index in the file and its type; -1 and
  // an empty type when the stop fell between records (stray bytes at the end).
  int32_t RecordIndex = -1;
  std::string Type;
  int64_t Offset = 0;
  std::string Message;
  // The bytes are no record file at all: the message says so.
  bool NotRecordFile = false;
};

struct CKitSource {
  std::string Path;
  CEsmFile File;
  bool Complete = false;
  CKitLoadFailure Failure;
};

struct CKitLoadOptions {
  // Draw the progress bar (standard error, and only when it is a terminal).
  bool Progress = true;
  // Seconds a load runs before the bar shows.
  double Delay = 0.5;
  // Warn of a master that a file's header names but the load order lacks, and count
  // it as a file not read whole.
  bool CheckMasters = false;
};

// Where a command's load order comes from besides the files named on its line.
struct CKitLoadOrder {
  std::string DataDir;       // --data: the game's folder or its "Data Files"
  std::string OpenMWConfig;  // --openmw-cfg: an openmw.cfg
  bool Given() const { return !DataDir.empty() || !OpenMWConfig.empty(); }
};

// Puts the files of the configuration the options name, in the game's order, before
// `files` and writes each of its warnings to `pErr`; false when there was one. The
// load order of a configuration has its masters checked.
bool ResolveKitLoadOrder(const CKitLoadOrder& order, std::vector<std::string>& files, CKitLoadOptions& load,
                         FILE* pErr);

// Reads one file. A file that cannot be opened or read to its end keeps the records
// read before the stop and says where it stopped.
std::unique_ptr<CKitSource> LoadKitSource(const std::string& path, const CKitLoadOptions& options);

// Takes where and why the library's reader stopped into `failure`.
void TakeKitReadFailure(CKitLoadFailure& failure, const CEsmReadFailure& read);

// The line that tells a user why a file was not read whole: the file, and the
// record, its offset and the reader's report.
std::string DescribeKitFailure(const CKitSource& source);

// Reads every file, each on a thread of its own; each failure, and with CheckMasters
// each missing master, is written to `pErr` in the order of the files. The result
// holds every file, read whole or not, in their order.
std::vector<std::unique_ptr<CKitSource>> LoadKitSources(const std::vector<std::string>& paths,
                                                        const CKitLoadOptions& options, FILE* pErr, bool& allRead);
