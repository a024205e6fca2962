// Loading record files, measured against a plain scan of the same bytes.
//
// The master is a generated file with the shape of the game's full master (or the
// file named by ESM_BENCH_FILE). At the end the run prints the ratios that matter:
// esm2xml's whole job against a plain scan that writes the same list, the peak
// memory of each over the file size, a load order read on every core against one
// file after another, and the load time per megabyte as the input grows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "MasterWriter.h"
#include "app/ObjectList.h"
#include "esm/core/EsmBytes.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmLoadOrder.h"
#include "esm/core/EsmMerge.h"

namespace fs = std::filesystem;

namespace {
constexpr int LOAD_ORDER_PLUGINS = 200;

fs::path BenchFolder() {
  const fs::path folder = fs::temp_directory_path() / "esm_bench_v3";
  fs::create_directories(folder);
  return folder;
}

// The master-shaped file at `scale` times the game's counts.
std::string MasterFile(int scale = 1) {
  if (const char* pPath = std::getenv("ESM_BENCH_FILE"); pPath != nullptr && scale == 1) return pPath;
  const std::string path = (BenchFolder() / ("master_x" + std::to_string(scale) + ".esm")).string();
  if (!fs::exists(path)) WriteMasterShaped(path.c_str(), scale);
  return path;
}

const std::vector<std::string>& LoadOrder() {
  static const std::vector<std::string> s_Paths = [] {
    const fs::path folder = BenchFolder() / "loadorder";
    std::vector<std::string> paths;
    for (int i = 0; i < LOAD_ORDER_PLUGINS; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "plugin%03d.esp", i);
      paths.push_back((folder / name).string());
    }
    if (!fs::exists(paths.back())) {
      fs::create_directories(folder);
      paths = WriteLoadOrder(folder.string().c_str(), LOAD_ORDER_PLUGINS);
    }
    return paths;
  }();
  return s_Paths;
}

// A planted load order: a master and 200 plugins, 3000 master records (levelled lists,
// items) changed by two to five plugins each, for the merged patch.
const std::vector<std::string>& PlantedOrder() {
  static const std::vector<std::string> s_Paths = [] {
    const fs::path folder = BenchFolder() / "planted";
    CPlantedOrder order;
    order.Count = LOAD_ORDER_PLUGINS;
    order.Merges = 3000;
    return WritePlantedLoadOrder(folder.string().c_str(), order);
  }();
  return s_Paths;
}

// The master's own records spread over 200 files (each with the master's header), so
// that one file and many can be compared byte for byte.
const std::vector<std::string>& SplitMaster() {
  static const std::vector<std::string> s_Paths = [] {
    const fs::path folder = BenchFolder() / "split";
    fs::create_directories(folder);
    std::vector<std::string> paths;
    std::vector<uint8_t> data(fs::file_size(MasterFile()));
    FILE* pIn = std::fopen(MasterFile().c_str(), "rb");
    const size_t got = pIn != nullptr ? std::fread(data.data(), 1, data.size(), pIn) : 0;
    if (pIn != nullptr) std::fclose(pIn);
    if (got != data.size() || data.size() < 16) return paths;
    // Record boundaries, the header first.
    std::vector<size_t> starts;
    for (size_t position = 0; position + 16 <= data.size(); position += 16 + LoadU32(&data[position + 4])) {
      starts.push_back(position);
    }
    starts.push_back(data.size());
    const size_t header = starts[1];
    const size_t perFile = (data.size() - header) / LOAD_ORDER_PLUGINS + 1;
    size_t record = 1;
    for (int i = 0; i < LOAD_ORDER_PLUGINS && record + 1 < starts.size(); ++i) {
      const size_t first = starts[record];
      while (record + 1 < starts.size() && starts[record] - first < perFile) ++record;
      char name[32];
      std::snprintf(name, sizeof(name), "part%03d.esp", i);
      paths.push_back((folder / name).string());
      FILE* pOut = std::fopen(paths.back().c_str(), "wb");
      std::fwrite(data.data(), 1, header, pOut);
      std::fwrite(data.data() + first, 1, starts[record] - first, pOut);
      std::fclose(pOut);
    }
    return paths;
  }();
  return s_Paths;
}

int64_t FileBytes(const std::vector<std::string>& paths) {
  int64_t bytes = 0;
  for (const std::string& path : paths) bytes += static_cast<int64_t>(fs::file_size(path));
  return bytes;
}

std::string OutputPath(const char* pName) { return (BenchFolder() / pName).string(); }

// ---- the plain scan: map the file, walk record and subrecord headers, write the list ----

void WriteEscaped(FILE* pOut, const uint8_t* pText, size_t size) {
  for (size_t i = 0; i < size && pText[i] != 0; ++i) {
    switch (pText[i]) {
      case '&': std::fputs("&amp;", pOut); break;
      case '<': std::fputs("&lt;", pOut); break;
      case '"': std::fputs("&quot;", pOut); break;
      default: std::fputc(pText[i], pOut);
    }
  }
}

struct CPlainObject {
  const uint8_t* pID = nullptr;
  size_t IDSize = 0;
  const uint8_t* pName = nullptr;
  size_t NameSize = 0;
};

// Returns the number of subrecords walked.
size_t PlainScan(const std::string& path, const std::string& outPath) {
  static const char* const s_Types[] = {"WEAP", "CONT", "MISC", "ARMO", "CLOT", "INGR", "BOOK"};
  const int descriptor = open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return 0;
  const size_t size = static_cast<size_t>(fs::file_size(path));
  void* pMap = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
  close(descriptor);
  if (pMap == MAP_FAILED) return 0;
  const uint8_t* pData = static_cast<const uint8_t*>(pMap);

  std::vector<CPlainObject> objects[7];
  size_t position = 0, subrecords = 0;
  while (position + 16 <= size) {
    const size_t end = std::min(size, position + 16 + LoadU32(pData + position + 4));
    int kind = -1;
    for (int k = 0; k < 7; ++k) {
      if (std::memcmp(pData + position, s_Types[k], 4) == 0) kind = k;
    }
    CPlainObject object;
    for (size_t p = position + 16; p + 8 <= end; p += 8 + LoadU32(pData + p + 4)) {
      ++subrecords;
      const size_t subSize = std::min<size_t>(LoadU32(pData + p + 4), end - p - 8);
      if (kind >= 0 && std::memcmp(pData + p, "NAME", 4) == 0) object.pID = pData + p + 8, object.IDSize = subSize;
      if (kind >= 0 && std::memcmp(pData + p, "FNAM", 4) == 0) object.pName = pData + p + 8, object.NameSize = subSize;
    }
    if (kind >= 0) objects[kind].push_back(object);
    position = end;
  }

  FILE* pOut = std::fopen(outPath.c_str(), "wb");
  std::fputs("<?xml version=\"1.0\" ?>\r\n", pOut);
  std::fflush(pOut);
  std::fputs("<ObjectData>\r\n", pOut);
  std::fflush(pOut);
  for (const auto& list : objects) {
    for (const CPlainObject& object : list) {
      std::fputs("<object id=\"", pOut);
      WriteEscaped(pOut, object.pID, object.IDSize);
      std::fputs("\" name=\"", pOut);
      WriteEscaped(pOut, object.pName, object.NameSize);
      std::fputs("\" image=\"", pOut);
      WriteEscaped(pOut, object.pID, object.IDSize);
      std::fputs(".jpg\"/>\r\n", pOut);
      std::fflush(pOut);
    }
  }
  std::fputs("</ObjectData>", pOut);
  std::fclose(pOut);
  munmap(pMap, size);
  return subrecords;
}

// esm2xml's whole job on a file: read it, write the object list.
bool Esm2xmlJob(const std::string& path, const std::string& outPath) {
  CEsmFile file;
  file.Read(path.c_str());
  return WriteObjectList(outPath.c_str(), file);
}

// ---- benchmarks ----

void BM_PlainScan(benchmark::State& state) {
  const std::string path = MasterFile(), out = OutputPath("plain.xml");
  for (auto _ : state) benchmark::DoNotOptimize(PlainScan(path, out));
  state.SetBytesProcessed(state.iterations() * FileBytes({path}));
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Esm2xmlJob(benchmark::State& state) {
  const std::string path = MasterFile(), out = OutputPath("esm2xml.xml");
  for (auto _ : state) {
    if (!Esm2xmlJob(path, out)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * FileBytes({path}));
}
BENCHMARK(BM_Esm2xmlJob)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading `scale` times the master's shape: the time per byte should stay flat.
void BM_LoadFile(benchmark::State& state) {
  const std::string path = MasterFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CEsmFile file;
    if (!file.Read(path.c_str())) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(file.GetNumRecords());
  }
  state.SetBytesProcessed(state.iterations() * FileBytes({path}));
}
BENCHMARK(BM_LoadFile)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plugins of a load order, one file after another (threads 1) or on every core.
void BM_LoadOrder(benchmark::State& state) {
  const std::vector<std::string>& paths = LoadOrder();
  for (auto _ : state) {
    std::vector<CEsmLoadedFile> files = LoadEsmFiles(paths, static_cast<int32_t>(state.range(0)));
    for (const CEsmLoadedFile& file : files) {
      if (!file.Ok) state.SkipWithError("read failed");
    }
    // The load is measured; freeing the files happens on this thread in both runs.
    state.PauseTiming();
    files.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * FileBytes(paths));
}
BENCHMARK(BM_LoadOrder)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The planted load order loaded on every core (Arg 0), and loaded and merged (Arg 1):
// the merge's own cost is the difference.
void BM_MergeLoadOrder(benchmark::State& state) {
  const std::vector<std::string>& paths = PlantedOrder();
  if (paths.empty()) state.SkipWithError("no load order");
  size_t merged = 0;
  for (auto _ : state) {
    std::vector<CEsmLoadedFile> files = LoadEsmFiles(paths, 0);
    std::vector<const CEsmFile*> loaded;
    for (const CEsmLoadedFile& file : files) loaded.push_back(file.pFile.get());
    if (state.range(0) == 1) merged = MergeEsmLoadOrder(DescribeEsmLoadOrder(loaded), CEsmMergeOptions()).Merged.size();
    state.PauseTiming();
    files.clear();
    state.ResumeTiming();
  }
  state.counters["merged"] = static_cast<double>(merged);
  state.SetBytesProcessed(state.iterations() * FileBytes(paths));
}
BENCHMARK(BM_MergeLoadOrder)->Arg(0)->Arg(1)->MinTime(3.0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The master's bytes spread over 200 files, read one after another.
void BM_LoadSplitMaster(benchmark::State& state) {
  const std::vector<std::string>& paths = SplitMaster();
  for (auto _ : state) {
    for (const CEsmLoadedFile& file : LoadEsmFiles(paths, 1)) {
      if (!file.Ok) state.SkipWithError("read failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * FileBytes(paths));
}
BENCHMARK(BM_LoadSplitMaster)->Unit(benchmark::kMillisecond)->UseRealTime();

// Inputs of one shape each (see EInputShape) at 8 and 32 MB: the time per megabyte
// must not grow with the input, whatever its shape.
constexpr int64_t SHAPE_SMALL_MB = 8;
constexpr int64_t SHAPE_LARGE_MB = 32;

std::string ShapeFile(int64_t shape, int64_t megabytes) {
  const std::string path =
      (BenchFolder() / ("shape" + std::to_string(shape) + "_" + std::to_string(megabytes) + "mb.esm")).string();
  if (!fs::exists(path)) WriteInputShape(path.c_str(), ALL_INPUT_SHAPES[shape], megabytes << 20);
  return path;
}

void BM_LoadShape(benchmark::State& state) {
  const std::string path = ShapeFile(state.range(0), state.range(1));
  // One load first, untimed: the first touch of fresh memory is dear here, and a
  // larger input runs fewer times, so without it the first touch would weigh more
  // in the larger input's time.
  {
    CEsmFile warm;
    warm.Read(path.c_str());
  }
  for (auto _ : state) {
    CEsmFile file;
    if (!file.Read(path.c_str())) state.SkipWithError("read failed");
  }
  state.SetLabel(InputShapeName(ALL_INPUT_SHAPES[state.range(0)]));
  state.SetBytesProcessed(state.iterations() * FileBytes({path}));
}
BENCHMARK(BM_LoadShape)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(ALL_INPUT_SHAPES) - 1, 1),
                   {SHAPE_SMALL_MB, SHAPE_LARGE_MB}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- the summary ----

// Keeps every run's real time per iteration, by name.
class CSummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // A single run, or the median of repeated ones.
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      Times[run.run_name.str()] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> Times;  // milliseconds per iteration
};

// The peak resident memory, in bytes, of a fresh process of this program that runs
// one job (`--peak-of plain|esm2xml`) and reports its own high-water mark, so that
// nothing this process holds counts.
int64_t PeakMemory(const char* pJob) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return -1;
  self[length] = '\0';
  const std::string command = std::string("'") + self + "' --peak-of " + pJob;
  FILE* pChild = popen(command.c_str(), "r");
  if (pChild == nullptr) return -1;
  long long kilobytes = -1;
  if (std::fscanf(pChild, "%lld", &kilobytes) != 1) kilobytes = -1;
  return pclose(pChild) == 0 && kilobytes > 0 ? kilobytes * 1024 : -1;
}

// Prints the process's peak resident memory in kilobytes.
void PrintOwnPeak() {
  FILE* pStatus = std::fopen("/proc/self/status", "r");
  if (pStatus == nullptr) return;
  char line[256];
  while (std::fgets(line, sizeof(line), pStatus) != nullptr) {
    long long kilobytes = 0;
    if (std::sscanf(line, "VmHWM: %lld kB", &kilobytes) == 1) std::printf("%lld\n", kilobytes);
  }
  std::fclose(pStatus);
}

int RunJob(const std::string& job) {
  const std::string path = MasterFile();
  bool ok = false;
  if (job == "plain") ok = PlainScan(path, OutputPath("plain.xml")) > 0;
  if (job == "esm2xml") ok = Esm2xmlJob(path, OutputPath("esm2xml.xml"));
  if (ok) PrintOwnPeak();
  return ok ? 0 : 1;
}

std::string ReadAll(const std::string& path) {
  std::string bytes;
  if (FILE* pIn = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pIn)) > 0;) bytes.append(buffer, got);
    std::fclose(pIn);
  }
  return bytes;
}

void PrintRatio(const CSummaryReporter& summary, const char* pLabel, const char* pA, const char* pB) {
  const auto a = summary.Times.find(pA), b = summary.Times.find(pB);
  if (a == summary.Times.end() || b == summary.Times.end() || b->second <= 0) return;
  std::printf("%-44s %6.2fx  (%.1f / %.1f ms)\n", pLabel, a->second / b->second, a->second, b->second);
}

void PrintSummary(const CSummaryReporter& summary) {
  std::printf("\n--- ratios ---\n");
  PrintRatio(summary, "esm2xml job / plain scan (time)", "BM_Esm2xmlJob/real_time", "BM_PlainScan/real_time");
  PrintRatio(summary, "load order one by one / on every core", "BM_LoadOrder/1/real_time", "BM_LoadOrder/0/real_time");
  // Milliseconds per megabyte of a run, 0 when it did not run.
  auto perMegabyte = [&](const char* pName, const std::vector<std::string>& paths) {
    const auto time = summary.Times.find(pName);
    return time == summary.Times.end() ? 0.0 : time->second / (static_cast<double>(FileBytes(paths)) / 1e6);
  };
  const double base = perMegabyte("BM_LoadFile/1/real_time", {MasterFile(1)});
  // clang-format off
  const std::pair<const char*, double> growth[] = {
      {"time per MB, 2x master / 1x", perMegabyte("BM_LoadFile/2/real_time", {MasterFile(2)})},
      {"time per MB, 4x master / 1x", perMegabyte("BM_LoadFile/4/real_time", {MasterFile(4)})},
      {"time per MB, master in 200 files / 1 file", perMegabyte("BM_LoadSplitMaster/real_time", SplitMaster())},
  };
  // clang-format on
  for (const auto& [pLabel, perMB] : growth) {
    if (base > 0 && perMB > 0)
      std::printf("%-44s %6.2fx  (%.2f / %.2f ms per MB)\n", pLabel, perMB / base, perMB, base);
  }

  for (int64_t shape = 0; shape < static_cast<int64_t>(std::size(ALL_INPUT_SHAPES)); ++shape) {
    auto name = [&](int64_t megabytes) {
      return "BM_LoadShape/" + std::to_string(shape) + "/" + std::to_string(megabytes) + "/real_time";
    };
    const double small = perMegabyte(name(SHAPE_SMALL_MB).c_str(), {ShapeFile(shape, SHAPE_SMALL_MB)});
    const double large = perMegabyte(name(SHAPE_LARGE_MB).c_str(), {ShapeFile(shape, SHAPE_LARGE_MB)});
    const std::string label = std::string("time per MB, 4x ") + InputShapeName(ALL_INPUT_SHAPES[shape]) + " / 1x";
    if (small > 0 && large > 0) {
      std::printf("%-44s %6.2fx  (%.2f / %.2f ms per MB)\n", label.c_str(), large / small, large, small);
    }
  }

  const std::string path = MasterFile();
  const double size = static_cast<double>(FileBytes({path}));
  const int64_t plain = PeakMemory("plain");
  const int64_t job = PeakMemory("esm2xml");
  std::printf("%-44s %6.2fx  (%.0f MiB, file %.0f MiB)\n", "esm2xml job peak memory / file size", job / size,
              job / 1048576.0, size / 1048576.0);
  std::printf("%-44s %6.2fx  (%.0f MiB)\n", "plain scan peak memory / file size", plain / size, plain / 1048576.0);
  const bool same = ReadAll(OutputPath("plain.xml")) == ReadAll(OutputPath("esm2xml.xml"));
  std::printf("%-44s %s\n", "esm2xml list equals the plain scan's", same ? "yes" : "NO");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak-of") == 0) return RunJob(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CSummaryReporter summary;
  benchmark::RunSpecifiedBenchmarks(&summary);
  PrintSummary(summary);
  benchmark::Shutdown();
  return 0;
}
