/*
 * Loads record files, each into a source of its own, and words what went wrong for the command
 * line. Both loading functions go through LoadAll, which reads the paths together and leaves
 * Complete and Failure on each source; DescribeKitFailure makes the message from these. When a
 * configuration names the load order, ResolveKitLoadOrder has to run first, since it fills in the
 * file list and the CheckMasters option that LoadKitSources goes by.
 */
#include "app/esmkit/KitLoad.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "app/esmkit/KitText.h"
#include "esm/core/EsmGameConfig.h"
#include "esm/core/EsmLoadOrder.h"
#include "support/ErrorHandler.h"

namespace {
// A bar on stderr that stays away until Delay seconds have passed, so a quick load leaves no
// trace. Shown starts at -1 so that 0 percent counts as a change.
struct CProgressBar {
  std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
  double Delay = 0.5;
  std::string Label;
  int Shown = -1;
  bool Drawn = false;

  void Draw(float percent) {
    const int whole = percent < 0 ? 0 : percent > 100 ? 100 : static_cast<int>(percent);
    // A percent already on the screen is not drawn again. Shown is left alone while the delay
    // runs, so the same percent can still be drawn by a later call.
    if (whole == Shown) return;
    if (!Drawn) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - Start;
      if (elapsed.count() < Delay) return;
    }
    Shown = whole;
    Drawn = true;
    constexpr int WIDTH = 30;
    char bar[WIDTH + 1];
    // Rounded down: 50 percent fills 15 of the 30 places, 99 fills 29, and only 100 fills them
    // all.
    const int filled = whole * WIDTH / 100;
    for (int i = 0; i < WIDTH; ++i) bar[i] = i < filled ? '#' : '.';
    bar[WIDTH] = '\0';
    std::fprintf(stderr, "\r%s [%s] %3d%%", Label.c_str(), bar, whole);
    std::fflush(stderr);
  }
  void Clear() {
    // What Draw writes behind the label is 38 characters wide, so the label's size and 40 cover
    // the whole line.
    if (!Drawn) return;
    // Blank the line so the next output starts clean.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(Label.size()) + 40, "");
    std::fflush(stderr);
  }
};

// Reads every path at once into sources of their own; a bar labelled with the file's
// path, or with the count of files, tracks the bytes of them all.
std::vector<std::unique_ptr<CKitSource>> LoadAll(const std::vector<std::string>& paths,
                                                 const CKitLoadOptions& options) {
  std::vector<std::unique_ptr<CKitSource>> sources;
  std::vector<CEsmFile*> files;
  for (const std::string& path : paths) {
    sources.push_back(std::make_unique<CKitSource>());
    sources.back()->Path = path;
    // The pointer stays good while `sources` grows, because the vector moves the owning pointers
    // and not the sources they own.
    files.push_back(&sources.back()->File);
  }
  CProgressBar bar;
  bar.Delay = options.Delay;
  bar.Label = paths.size() == 1 ? paths[0] : std::to_string(paths.size()) + " files";
  CEsmLoadOptions load;
  // Only a terminal gets the bar; output sent to a file would fill up with its carriage returns.
  if (options.Progress && isatty(STDERR_FILENO)) {
    load.Progress = [&bar](int64_t done, int64_t total) {
      // A total of 0 is shown as 0 percent rather than divided by.
      bar.Draw(total > 0 ? static_cast<float>(static_cast<double>(done) * 100.0 / static_cast<double>(total)) : 0.0f);
    };
  }

  // The reader's reports go to the shared error list as well; each file's own
  // failure is what is reported here.
  SystemErrorHandler.ClearErrors();
  const std::vector<CEsmLoadedFile> results = LoadEsmFilesInto(paths, files, load);
  SystemErrorHandler.ClearErrors();
  bar.Clear();

  for (size_t i = 0; i < sources.size(); ++i) {
    CKitSource& source = *sources[i];
    // Results, paths and sources share one order, so the same index serves for all three.
    source.Complete = results[i].Ok;
    if (source.Complete) continue;
    CKitLoadFailure& failure = source.Failure;
    // A file that was never opened has no name in the reader.
    failure.Opened = results[i].OpenError == 0 && source.File.GetFileName()[0] != '\0';
    if (!failure.Opened) {
      const int32_t error = results[i].OpenError;
      failure.Message = error == EISDIR ? "it is a folder"
                        : error != 0    ? std::strerror(error)
                                        : "it could not be opened";
      continue;
    }
    // The file was opened but not read to its end; the reader's own account says where it stopped.
    TakeKitReadFailure(failure, source.File.GetReadFailure());
  }
  return sources;
}

}  // namespace

std::unique_ptr<CKitSource> LoadKitSource(const std::string& path, const CKitLoadOptions& options) {
  // One path gives one source, so there is a front to take. A failed load still returns a source,
  // with Complete false, and prints nothing.
  return std::move(LoadAll({path}, options).front());
}

void TakeKitReadFailure(CKitLoadFailure& failure, const CEsmReadFailure& read) {
  // Without a fault the failure is left as it was, whatever the caller has put there.
  if (read.Fault == EsmReadFault::None) return;
  failure.NotRecordFile = read.Fault == EsmReadFault::NotRecordFile;
  failure.RecordIndex = read.Index;
  // A negative index means that the fault lies in no record, so there is no type to name;
  // DescribeKitFailure then speaks of stray bytes.
  if (read.Index >= 0) failure.Type = KitTypeText(read.Type);
  failure.Offset = read.Offset;
  failure.Message = read.Reason.c_str();
}

std::string DescribeKitFailure(const CKitSource& source) {
  const CKitLoadFailure& failure = source.Failure;
  // The order of the tests matters: a file that was not opened has no place to report, and for one
  // that is no record file the message says enough.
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
  std::vector<std::unique_ptr<CKitSource>> sources = LoadAll(paths, options);
  // One bad file does not stop the rest: every source is returned, the failed ones too, and
  // `allRead` tells the caller whether anything was reported.
  allRead = true;
  for (const auto& source : sources) {
    if (source->Complete) continue;
    allRead = false;
    std::fprintf(pErr, "esmkit: %s\n", DescribeKitFailure(*source).c_str());
  }
  if (options.CheckMasters) {
    std::vector<const CEsmFile*> files;
    // Kept in the order of `paths`, because missing.File is used below as an index into it.
    for (const auto& source : sources) files.push_back(&source->File);
    for (const CEsmMissingMaster& missing : FindEsmMissingMasters(paths, files)) {
      allRead = false;
      std::fprintf(pErr, "esmkit: '%s' needs the master '%s', which is not in the load order\n",
                   paths[missing.File].c_str(), missing.Master.c_str());
    }
  }
  return sources;
}

bool ResolveKitLoadOrder(const CKitLoadOrder& order, std::vector<std::string>& files, CKitLoadOptions& load,
                         FILE* pErr) {
  // Files named on the line are taken as they are (a plugin or two looked at without
  // their masters); a configuration states the whole load order the game would load.
  load.CheckMasters = order.Given();
  if (!order.Given()) return true;
  const bool data = !order.DataDir.empty();
  // The data folder wins when both it and an OpenMW configuration are given.
  CEsmLoadOrder found = data ? ReadEsmGameData(order.DataDir) : ReadEsmOpenMWConfig(order.OpenMWConfig);
  // A configuration that yields neither files nor warnings gets a warning here, so that it counts
  // as a failure instead of an empty load.
  if (found.Paths.empty() && found.Warnings.empty()) {
    found.Warnings.push_back({data ? order.DataDir : order.OpenMWConfig, 0, "names no record files"});
  }
  for (const CEsmConfigWarning& warning : found.Warnings) std::fprintf(pErr, "esmkit: %s\n", warning.Text().c_str());
  // The configured files go in front: A and B from the configuration with C from the line load as
  // A, B, C. This is done even when there are warnings, though the result is then false.
  files.insert(files.begin(), found.Paths.begin(), found.Paths.end());
  return found.Warnings.empty();
}
