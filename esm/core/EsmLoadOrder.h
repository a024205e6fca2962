// Loading a load order: many record files at once, one file per task, on every core.
// Separate CEsmFile objects share nothing that needs the caller's care, so each file
// is read on a thread of its own.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "esm/core/EsmFile.h"

struct CEsmLoadedFile {
  std::unique_ptr<CEsmFile> pFile;  // always set; holds what could be read
  bool Ok = false;                  // the whole file was read
  // The system's error number when the file could not be opened (EISDIR for a
  // folder); 0 when it was opened.
  int32_t OpenError = 0;
};

struct CEsmLoadOptions {
  // 0 uses one thread per core.
  int32_t Threads = 0;
  // Called now and then while reading, with the bytes read so far of all the files and
  // the bytes of all of them: one progress across the whole load order. The calls
  // come from the loading threads, one at a time. A file's own progress callback is
  // taken over while it is read and cleared after.
  std::function<void(int64_t done, int64_t total)> Progress;
};

// Reads every path into a file of its own; the result is in the order of `paths`.
// `threads` 0 uses one thread per core; the larger files are started first, so that
// no core is left with a large file at the end.
std::vector<CEsmLoadedFile> LoadEsmFiles(const std::vector<std::string>& paths, int32_t threads = 0);

// Reads paths[i] into *files[i] (files the caller owns, one per path) on the threads
// the options ask for. Each entry of the result is that file's Ok and OpenError (its
// pFile is not set).
std::vector<CEsmLoadedFile> LoadEsmFilesInto(const std::vector<std::string>& paths, const std::vector<CEsmFile*>& files,
                                             const CEsmLoadOptions& options);

// A master that a file of a load order names in its header (a MAST) but that no file
// of the load order is, matched by file name in any letter case.
struct CEsmMissingMaster {
  size_t File = 0;     // the index of the file that needs it
  std::string Master;  // the name as its header gives it
};

// Every missing master of the loaded files, in load order. `paths` and `files` are
// parallel.
std::vector<CEsmMissingMaster> FindEsmMissingMasters(const std::vector<std::string>& paths,
                                                     const std::vector<const CEsmFile*>& files);
