#include "app/esmkit/KitLoad.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "app/esmkit/KitText.h"
#include "support/ErrorHandler.h"

namespace {
struct CProgressBar {
  std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
  double Delay = 0.5;
  std::string Label;
  int Shown = -1;
  bool Drawn = false;

  void Draw(float percent) {
    const int whole = percent < 0 ? 0 : percent > 100 ? 100 : static_cast<int>(percent);
    if (whole == Shown) return;
    if (!Drawn) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - Start;
      if (elapsed.count() < Delay) return;
    }
    Shown = whole;
    Drawn = true;
    constexpr int WIDTH = 30;
    char bar[WIDTH + 1];
    const int filled = whole * WIDTH / 100;
    for (int i = 0; i < WIDTH; ++i) bar[i] = i < filled ? '#' : '.';
    bar[WIDTH] = '\0';
    std::fprintf(stderr, "\r%s [%s] %3d%%", Label.c_str(), bar, whole);
    std::fflush(stderr);
  }
  void Clear() {
    if (!Drawn) return;
    // Blank the line so the next output starts clean.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(Label.size()) + 40, "");
    std::fflush(stderr);
  }
};

int OnProgress(int32_t, const char*, float percent, void* pUserData) {
  static_cast<CProgressBar*>(pUserData)->Draw(percent);
  return 0;
}

}  // namespace

std::unique_ptr<CKitSource> LoadKitSource(const std::string& path, const CKitLoadOptions& options) {
  auto source = std::make_unique<CKitSource>();
  source->Path = path;
  CProgressBar bar;
  bar.Delay = options.Delay;
  bar.Label = path;
  if (options.Progress && isatty(STDERR_FILENO)) source->File.SetCallback(OnProgress, &bar);

  // A folder opens as a stream on this system but holds no bytes to read.
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    source->Failure.Opened = false;
    source->Failure.Message = "it is a folder";
    return source;
  }

  SystemErrorHandler.ClearErrors();
  source->Complete = source->File.Read(path.c_str());
  source->File.SetCallback(nullptr, nullptr);
  bar.Clear();
  if (source->Complete) return source;

  CKitLoadFailure& failure = source->Failure;
  const CErrorIncident* pIncident = SystemErrorHandler.GetLastError();
  if (pIncident != nullptr && pIncident->pMessage != nullptr) failure.Message = pIncident->pMessage;
  // A file that was never opened has no name in the reader.
  failure.Opened = source->File.GetFileName()[0] != '\0';
  // Only a failed open carries a system error of its own; a short read leaves
  // whatever error number came before it.
  if (!failure.Opened && pIncident != nullptr && pIncident->Code == ERR_SYSTEM && pIncident->SecondCode != 0) {
    failure.Message += std::string(" (") + std::strerror(pIncident->SecondCode) + ")";
  }
  if (failure.Opened) TakeKitReadFailure(failure, source->File.GetReadFailure());
  SystemErrorHandler.ClearErrors();
  return source;
}

void TakeKitReadFailure(CKitLoadFailure& failure, const CEsmReadFailure& read) {
  if (read.Fault == EsmReadFault::None) return;
  failure.NotRecordFile = read.Fault == EsmReadFault::NotRecordFile;
  failure.RecordIndex = read.Index;
  if (read.Index >= 0) failure.Type = KitTypeText(read.Type);
  failure.Offset = read.Offset;
  failure.Message = read.Reason.c_str();
}

std::string DescribeKitFailure(const CKitSource& source) {
  const CKitLoadFailure& failure = source.Failure;
  if (!failure.Opened) return "cannot open '" + source.Path + "': " + failure.Message;
  std::string text = "'" + source.Path + "': ";
  if (failure.NotRecordFile) return text + failure.Message;
  if (failure.RecordIndex >= 0) {
    text += "record " + std::to_string(failure.RecordIndex) + " (" + failure.Type + ") at byte " +
            std::to_string(failure.Offset) + " could not be read";
  } else {
    text += "stray bytes at byte " + std::to_string(failure.Offset) + " could not be read";
  }
  if (!failure.Message.empty()) text += ": " + failure.Message;
  return text;
}

std::vector<std::unique_ptr<CKitSource>> LoadKitSources(const std::vector<std::string>& paths,
                                                        const CKitLoadOptions& options, FILE* pErr, bool& allRead) {
  std::vector<std::unique_ptr<CKitSource>> sources;
  allRead = true;
  for (const std::string& path : paths) {
    sources.push_back(LoadKitSource(path, options));
    if (!sources.back()->Complete) {
      allRead = false;
      std::fprintf(pErr, "esmkit: %s\n", DescribeKitFailure(*sources.back()).c_str());
    }
  }
  return sources;
}
