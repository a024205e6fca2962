#include "esm/core/EsmLoadOrder.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <numeric>
#include <system_error>
#include <thread>

std::vector<CEsmLoadedFile> LoadEsmFiles(const std::vector<std::string>& paths, int32_t threads) {
  std::vector<CEsmLoadedFile> files(paths.size());
  for (CEsmLoadedFile& file : files) file.pFile = std::make_unique<CEsmFile>();

  // Largest first: the order in which the workers take files.
  std::vector<uintmax_t> sizes(paths.size(), 0);
  for (size_t i = 0; i < paths.size(); ++i) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(paths[i], error);
    sizes[i] = error ? 0 : size;
  }
  std::vector<size_t> order(paths.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });

  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t taken = next++; taken < order.size(); taken = next++) {
      const size_t i = order[taken];
      files[i].Ok = files[i].pFile->Read(paths[i].c_str());
    }
  };
  size_t count = threads > 0 ? static_cast<size_t>(threads) : std::max(1u, std::thread::hardware_concurrency());
  count = std::min(count, paths.size());
  std::vector<std::thread> workers;
  for (size_t t = 1; t < count; ++t) workers.emplace_back(work);
  work();  // the calling thread is one of the workers
  for (std::thread& worker : workers) worker.join();
  return files;
}
