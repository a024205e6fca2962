// Loading a load order: many record files at once, one file per task, on every core.
// Separate CEsmFile objects share nothing that needs the caller's care, so each file
// is read on a thread of its own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "esm/core/EsmFile.h"

struct CEsmLoadedFile {
  std::unique_ptr<CEsmFile> pFile;  // always set; holds what could be read
  bool Ok = false;                  // the whole file was read
};

// Reads every path into a file of its own; the result is in the order of `paths`.
// `threads` 0 uses one thread per core; the larger files are started first, so that
// no core is left with a large file at the end.
std::vector<CEsmLoadedFile> LoadEsmFiles(const std::vector<std::string>& paths, int32_t threads = 0);
