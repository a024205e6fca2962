// Loading a master-sized file, against a plain scan of its record and subrecord
// headers. Set ESM_BENCH_FILE to measure a file of your own; otherwise a generated
// file of about 50 000 records and a million subrecords is used.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SampleWriter.h"
#include "esm/core/EsmBytes.h"
#include "esm/core/EsmFile.h"

namespace {
// The generated file: 50 000 records of 20 subrecords, about 75 MB.
const std::string& BenchFile() {
  static const std::string s_Path = [] {
    if (const char* pPath = std::getenv("ESM_BENCH_FILE")) return std::string(pPath);
    const std::string path = (std::filesystem::temp_directory_path() / "esm_bench_master_v2.esm").string();
    if (!std::filesystem::exists(path)) WriteLargeMaster(path.c_str(), 50000, 20);
    return path;
  }();
  return s_Path;
}

// Reads the file in large blocks and walks record and subrecord headers.
void BM_PlainScan(benchmark::State& state) {
  const size_t fileSize = std::filesystem::file_size(BenchFile());
  std::vector<uint8_t> data(fileSize);
  for (auto _ : state) {
    FILE* pFile = std::fopen(BenchFile().c_str(), "rb");
    const size_t got = std::fread(data.data(), 1, fileSize, pFile);
    std::fclose(pFile);
    if (got != fileSize) state.SkipWithError("short read");
    size_t position = 0, subrecords = 0;
    while (position + 16 <= data.size()) {
      const size_t end = position + 16 + LoadU32(&data[position + 4]);
      for (size_t p = position + 16; p + 8 <= end && p + 8 <= data.size(); p += 8 + LoadU32(&data[p + 4])) ++subrecords;
      position = end;
    }
    benchmark::DoNotOptimize(subrecords);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(BenchFile())));
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

void BM_LoadFile(benchmark::State& state) {
  for (auto _ : state) {
    CEsmFile file;
    if (!file.Read(BenchFile().c_str())) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(file.GetNumRecords());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(BenchFile())));
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
