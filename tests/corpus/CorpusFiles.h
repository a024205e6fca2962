// The real record files of the corpus beside the project (../shared/corpus), for the
// tests that read them; none when that folder is absent.
#pragma once
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The paths of its masters and plugins, in name order.
inline std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  const std::filesystem::path dir = std::filesystem::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!std::filesystem::is_directory(dir)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".esm" || ext == ".esp") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}
