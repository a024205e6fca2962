/*
 * Reads many record files in parallel and finds the masters they name that are not among them.
 * LoadEsmFilesInto sorts file indexes by size and lets workers claim them from an atomic counter.
 * A worker touches only the result and file of the index it claimed, so the progress sums are the
 * shared state that needs a lock. LoadEsmFiles wraps this with files it creates itself;
 * FindEsmMissingMasters needs files already loaded, as it reads their header records.
 */
#include "esm/core/EsmLoadOrder.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "esm/core/EsmGameConfig.h"
#include "esm/core/EsmSubName.h"
#include "esm/core/EsmTES3.h"

namespace {
// The bytes read of every file, summed as the files report their progress.
struct CLoadProgress {
  // Points into the caller's options. Set calls it unchecked, so the loader tests options.Progress
  // before each use.
  const std::function<void(int64_t, int64_t)>* pReport = nullptr;
  std::vector<int64_t> Sizes;
  std::vector<int64_t> Done;
  int64_t Sum = 0;
  int64_t Total = 0;
  std::mutex Lock;

  void Set(size_t file, int64_t done) {
    // Held through the report as well, so that calls come one at a time and with matching sums.
    const std::lock_guard<std::mutex> lock(Lock);
    // Adds just the change since this file's last report: going from 30 to 50 bytes adds 20, and
    // repeating 50 adds nothing.
    Sum += done - Done[file];
    Done[file] = done;
    (*pReport)(Sum, Total);
  }
};

struct CFileProgress {
  CLoadProgress* pLoad;
  size_t File;
};

int OnFileProgress(int32_t, const char*, float percent, void* pUserData) {
  const auto& file = *static_cast<CFileProgress*>(pUserData);
  const int64_t size = file.pLoad->Sizes[file.File];
  // Turns a percentage into a share from 0 to 1: 25 percent of a 4000-byte file reports 1000
  // bytes.
  const float share = std::clamp(percent, 0.0f, 100.0f) / 100.0f;
  file.pLoad->Set(file.File, static_cast<int64_t>(share * static_cast<float>(size)));
  return 0;
}

// The system's error number when the path does not open as a file to read.
int32_t OpenError(const std::string& path) {
  FILE* pFile = std::fopen(path.c_str(), "rb");
  // ENOENT covers a failure that leaves errno at 0, since a result of 0 means the file opened.
  if (pFile == nullptr) return errno != 0 ? errno : ENOENT;
  // A folder opens as a stream on this system but holds no bytes to read.
  struct stat info;
  const int32_t error = fstat(fileno(pFile), &info) == 0 && S_ISDIR(info.st_mode) ? EISDIR : 0;
  std::fclose(pFile);
  return error;
}
}  // namespace

std::vector<CEsmLoadedFile> LoadEsmFilesInto(const std::vector<std::string>& paths, const std::vector<CEsmFile*>& files,
                                             const CEsmLoadOptions& options) {
  std::vector<CEsmLoadedFile> results(paths.size());
  CLoadProgress progress;
  progress.pReport = &options.Progress;
  progress.Sizes.assign(paths.size(), 0);
  progress.Done.assign(paths.size(), 0);

  // Largest first: the order in which the workers take files.
  for (size_t i = 0; i < paths.size(); ++i) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(paths[i], error);
    // A size that cannot be read counts as 0, which puts the file last and adds nothing to the
    // total; opening it is still tried.
    progress.Sizes[i] = error ? 0 : static_cast<int64_t>(size);
    progress.Total += progress.Sizes[i];
  }
  std::vector<size_t> order(paths.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorts indexes, not paths, so results keep the caller's order. Sizes 10, 50, 20 give the order
  // 1, 2, 0.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return progress.Sizes[a] > progress.Sizes[b]; });

  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t taken = next++; taken < order.size(); taken = next++) {
      const size_t i = order[taken];
      CEsmLoadedFile& result = results[i];
      result.OpenError = OpenError(paths[i]);
      if (result.OpenError != 0) {
        files[i]->Destroy();
        // A file that did not open counts as done in full, so the sum can still reach the total.
        if (options.Progress) progress.Set(i, progress.Sizes[i]);
        continue;
      }
      CFileProgress fileProgress{&progress, i};
      if (options.Progress) files[i]->SetCallback(OnFileProgress, &fileProgress);
      result.Ok = files[i]->Read(paths[i].c_str());
      if (options.Progress) {
        // fileProgress ends with this pass of the loop, so the file must not keep a pointer to it.
        files[i]->SetCallback(nullptr, nullptr);
        progress.Set(i, progress.Sizes[i]);
      }
    }
  };
  size_t count =
      options.Threads > 0 ? static_cast<size_t>(options.Threads) : std::max(1u, std::thread::hardware_concurrency());
  // No more workers than files: 8 threads for 3 files start two and use the caller as the third.
  // Without paths none start.
  count = std::min(count, paths.size());
  std::vector<std::thread> workers;
  for (size_t t = 1; t < count; ++t) workers.emplace_back(work);
  work();  // the calling thread is one of the workers
  // The workers use locals of this function by reference, so all must end before it returns.
  for (std::thread& worker : workers) worker.join();
  return results;
}

std::vector<CEsmLoadedFile> LoadEsmFiles(const std::vector<std::string>& paths, int32_t threads) {
  std::vector<std::unique_ptr<CEsmFile>> owned;
  std::vector<CEsmFile*> files;
  for (size_t i = 0; i < paths.size(); ++i) {
    owned.push_back(std::make_unique<CEsmFile>());
    // Stays valid while `owned` grows, because the pointers move and the files do not.
    files.push_back(owned.back().get());
  }
  CEsmLoadOptions options;
  options.Threads = threads;
  std::vector<CEsmLoadedFile> loaded = LoadEsmFilesInto(paths, files, options);
  for (size_t i = 0; i < paths.size(); ++i) loaded[i].pFile = std::move(owned[i]);
  return loaded;
}

std::vector<CEsmMissingMaster> FindEsmMissingMasters(const std::vector<std::string>& paths,
                                                     const std::vector<const CEsmFile*>& files) {
  std::unordered_set<std::string> present;
  for (const std::string& path : paths) {
    // Folders are dropped before matching, as a header gives a bare name.
    present.insert(FoldEsmFileName(std::filesystem::path(path).filename().string()));
  }
  std::vector<CEsmMissingMaster> missing;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i]->GetNumRecords() == 0) continue;
    const auto* pHeader = dynamic_cast<const CEsmTES3*>(files[i]->GetRecord(0));
    if (pHeader == nullptr) continue;
    int32_t position;
    for (CEsmSubRecord* pSub = pHeader->FindFirstSubRecord(EsmTypes::MAST, position); pSub != nullptr;
         pSub = pHeader->FindNextSubRecord(EsmTypes::MAST, position)) {
      const auto* pName = dynamic_cast<const CEsmSubName*>(pSub);
      // There is no check for repeats: a master that two files lack is listed once for each.
      if (pName == nullptr || present.count(FoldEsmFileName(pName->GetName())) != 0) continue;
      missing.push_back({i, pName->GetName()});
    }
  }
  return missing;
}
