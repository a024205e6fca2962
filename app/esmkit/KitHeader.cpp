// esmkit header: shows a file's header with its masters checked against the master
// files found, and sets its author, description, file type and the sizes it records
// for its masters.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "app/esmkit/KitCommands.h"
#include "app/esmkit/KitWrite.h"
#include "esm/core/EsmTES3.h"

namespace fs = std::filesystem;

namespace {

// The four-iterator std::equal also compares lengths, so a name that only begins like the other
// does not match. The casts to unsigned char are needed because std::tolower is undefined for the
// negative values a plain char can hold.
bool SameNameAnyCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// The file named `name` (any letter case) in the folder; "" when there is none.
std::string FindInFolder(const fs::path& folder, const std::string& name) {
  std::error_code error;
  const fs::path exact = folder / name;
  // The exact spelling goes first: it spares listing the folder, and where names differing only in
  // case can lie side by side it wins over them.
  if (fs::is_regular_file(exact, error)) return exact.string();
  // A folder that cannot be opened or listed further ends the loop through `error` instead of
  // throwing, and the result is "". Subfolders are not entered. Of several names that differ only
  // in case, the first one listed is taken.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (SameNameAnyCase(it->path().filename().string(), name) && it->is_regular_file(error)) return it->path().string();
  }
  return std::string();
}

// Where a master named by the plugin at `pluginPath` lies: among the files of the
// given load order (or in its folders), else beside the plugin; "" when not found.
std::string FindMaster(const std::string& name, const std::string& pluginPath,
                       const std::vector<std::string>& loadOrder) {
  std::error_code error;
  // Entries are tried in the order given and the first hit wins, so an earlier folder or file
  // hides a later one of the same name. An entry naming a missing file is passed over.
  for (const std::string& entry : loadOrder) {
    const fs::path path(entry);
    if (fs::is_directory(path, error)) {
      std::string found = FindInFolder(path, name);
      if (!found.empty()) return found;
    } else if (SameNameAnyCase(path.filename().string(), name) && fs::is_regular_file(path, error)) {
      return entry;
    }
  }
  // A plugin given as a bare name such as "Mod.esp" has an empty parent path, so "." stands in for
  // the current folder.
  const fs::path folder = fs::path(pluginPath).parent_path();
  return FindInFolder(folder.empty() ? fs::path(".") : folder, name);
}

// The size of the file, -1 when it cannot be read.
int64_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? -1 : static_cast<int64_t>(size);
}

// Builds the whole text before anything is printed. It also takes a source that was not read
// whole, and then describes what was read.
std::string DescribeHeader(CKitContext& context, const CKitSource& source, const CKitHeaderOptions& options) {
  const CKitEncoding& encoding = context.Encoding;
  std::string out = source.Path + "\n";
  // Only the first record can be the header. The cast gives null for a record of another class,
  // and the count is tested first so that an empty file is never asked for record 0.
  auto* pHeader = source.File.GetNumRecords() > 0 ? dynamic_cast<CEsmTES3*>(source.File.GetRecord(0)) : nullptr;
  if (pHeader == nullptr || pHeader->GetHeader() == nullptr) {
    return out + "  header       none (the file does not start with a TES3 record holding a HEDR block)\n";
  }
  const int32_t type = pHeader->GetFileType();
  out += fmt::format("  version      {:.2f}\n", pHeader->GetVersion());
  out += fmt::format("  file type    {} ({})\n", CEsmTES3::FileTypeName(type), type);
  out += "  author       " + encoding.ToUtf8(pHeader->GetAuthor()) + "\n";
  // A description of several lines keeps its lines under the label.
  std::string description = encoding.ToUtf8(pHeader->GetDescription());
  // Lines ending in "\r\n" are reduced to "\n" so that no stray carriage return reaches the
  // output.
  description.erase(std::remove(description.begin(), description.end(), '\r'), description.end());
  // The label "  description  " is 15 characters wide, so each newline is followed by 15 spaces.
  // Stepping 15 on lands on the last of them, past the newline just put in, which find would
  // otherwise meet again without end.
  for (size_t at = 0; (at = description.find('\n', at)) != std::string::npos; at += 15) {
    description.replace(at, 1, "\n               ");
  }
  out += "  description  " + description + "\n";
  // The header record itself is not counted: a file of 10 records shows 9.
  const int32_t records = source.File.GetNumRecords() - 1;
  const bool stated = pHeader->HasRecordCount();
  // Whether the count matches is said only when the file was read whole and the header states one;
  // a partial read would make the comparison meaningless.
  out += fmt::format("  records      {} ({}{})\n", records,
                     stated ? fmt::format("header states {}", pHeader->GetRecordCount())
                            : std::string("the header block ends before its count"),
                     !source.Complete                       ? "; the file was not read whole"
                     : !stated                              ? ""
                     : records == pHeader->GetRecordCount() ? ", matches"
                                                            : ", does not match");
  const std::vector<CEsmMasterEntry> masters = pHeader->GetMasters();
  if (masters.empty()) out += "  masters      none\n";
  size_t width = 0;
  for (const CEsmMasterEntry& master : masters) width = std::max(width, encoding.ToUtf8(master.Name).size());
  for (size_t i = 0; i < masters.size(); ++i) {
    const std::string name = encoding.ToUtf8(masters[i].Name);
    // Two spaces and the 13-wide label column make the same 15 characters as the labels above. The
    // label stands only in the first row, and `width` fills the nested braces so that the sizes
    // line up.
    std::string line = fmt::format("  {:<13}{:<{}}  ", i == 0 ? "masters" : "", name, width);
    line += masters[i].Size >= 0 ? fmt::format("recorded {} bytes", masters[i].Size) : std::string("no size recorded");
    const std::string found = FindMaster(name, source.Path, options.LoadOrder);
    // -1 stands both for a master not found and for one whose size cannot be read; both are shown
    // as not found.
    const int64_t size = found.empty() ? -1 : FileSize(found);
    if (size < 0) {
      line += ", not found";
    } else {
      line += fmt::format(", found {} bytes ({})", size, found);
      // A recorded size below zero means none was recorded, so such a master is marked as
      // differing whenever its file is found.
      if (size != masters[i].Size) line += "  * differs";
    }
    out += line + "\n";
  }
  return out;
}

// A text for a fixed field of the header in the file's code page; a message and
// false when the code page lacks a character or the field cannot hold it.
bool HeaderText(CKitContext& context, const char* pWhat, const std::string& given, size_t room, std::string& text) {
  // The conversion appends, so `text` must come in empty for the length check below to be right.
  if (!context.Encoding.AppendFromUtf8(text, given)) {
    std::fprintf(context.pErr, "esmkit: the %s holds a character that %s lacks; nothing written\n", pWhat,
                 context.Encoding.GetName().c_str());
    return false;
  }
  // The length is checked after the conversion, since the field holds code page bytes: ten
  // Cyrillic letters are 20 bytes in UTF-8 but 10 in win1251. A text of exactly `room` bytes is
  // accepted.
  if (text.size() > room) {
    std::fprintf(context.pErr, "esmkit: the %s is %zu bytes long; the header holds at most %zu; nothing written\n",
                 pWhat, text.size(), room);
    return false;
  }
  return true;
}

// Checks the target and the new texts before loading the file, then changes the loaded header in
// memory. Only SaveKitFile at the end writes, so every earlier return leaves the output unwritten,
// even when some edits have already been reported.
int EditHeader(CKitContext& context, const CKitHeaderOptions& options) {
  const std::string path = ResolveKitTarget(context, {options.File, options.Output, options.InPlace});
  if (path.empty()) return KIT_EXIT_USAGE;
  std::string author, description;
  // These test whether a text was given, not whether it is empty: an empty author is still an
  // edit.
  if ((options.Author && !HeaderText(context, "author", *options.Author, CEsmTES3::AUTHOR_SIZE, author)) ||
      (options.Description &&
       !HeaderText(context, "description", *options.Description, CEsmTES3::DESCRIPTION_SIZE, description))) {
    return KIT_EXIT_FAILURE;
  }
  const std::unique_ptr<CKitSource> source = LoadKitForEdit(context, options.File);
  if (source == nullptr) return KIT_EXIT_FAILURE;
  auto* pHeader = source->File.GetNumRecords() > 0 ? dynamic_cast<CEsmTES3*>(source->File.GetRecord(0)) : nullptr;
  if (pHeader == nullptr || pHeader->GetHeader() == nullptr) {
    std::fprintf(context.pErr, "esmkit: %s has no header (a TES3 record with a HEDR block); nothing written\n",
                 options.File.c_str());
    return KIT_EXIT_FAILURE;
  }
  const CKitEncoding& encoding = context.Encoding;
  // Texts lie in the block's fixed fields; a block cut short has no room for them.
  auto setText = [&](const char* pWhat, std::string_view before, const std::string& text,
                     bool (CEsmTES3::*set)(std::string_view)) {
    // The old text is copied before the setter runs, because `before` may view the very bytes that
    // the setter overwrites.
    const std::string old = encoding.ToUtf8(before);
    if (!(pHeader->*set)(text)) {
      std::fprintf(context.pErr, "esmkit: the header block has no room for the %s; nothing written\n", pWhat);
      return false;
    }
    std::fprintf(context.pOut, "%s: '%s' -> '%s'\n", pWhat, old.c_str(), encoding.ToUtf8(text).c_str());
    return true;
  };
  if (options.Author && !setText("author", pHeader->GetAuthor(), author, &CEsmTES3::SetAuthor)) return KIT_EXIT_FAILURE;
  if (options.Description &&
      !setText("description", pHeader->GetDescription(), description, &CEsmTES3::SetDescription)) {
    return KIT_EXIT_FAILURE;
  }
  if (!options.Type.empty()) {
    const int32_t before = pHeader->GetFileType();
    // Only the exact text "master" gives a master; any other non-empty Type gives a plugin.
    pHeader->SetFileType(options.Type == "master" ? ESM_FILE_MASTER : ESM_FILE_PLUGIN);
    std::fprintf(context.pOut, "file type: %s -> %s\n", CEsmTES3::FileTypeName(before),
                 CEsmTES3::FileTypeName(pHeader->GetFileType()));
  }
  // Cleared by any master that could not be synced. That does not stop the loop or the save; it
  // only changes the exit code.
  bool allFound = true;
  if (options.SyncMasters) {
    for (const CEsmMasterEntry& master : pHeader->GetMasters()) {
      const std::string name = encoding.ToUtf8(master.Name);
      const std::string found = FindMaster(name, options.File, options.LoadOrder);
      const int64_t size = found.empty() ? -1 : FileSize(found);
      if (size < 0) {
        std::fprintf(context.pErr, "esmkit: warning: master '%s' not found; its recorded size is left as it was\n",
                     name.c_str());
        allFound = false;
      } else if (!CEsmTES3::SetMasterSize(master, size)) {
        std::fprintf(context.pErr, "esmkit: warning: master '%s' has no size (DATA) after its name to set\n",
                     name.c_str());
        allFound = false;
      } else if (size != master.Size) {
        // The entry is const and keeps the size it had when the list was made, so the old value
        // can still be compared and printed after the set.
        std::fprintf(context.pOut, "master %s: size %lld -> %lld (%s)\n", name.c_str(),
                     static_cast<long long>(master.Size), static_cast<long long>(size), found.c_str());
      } else {
        std::fprintf(context.pOut, "master %s: size %lld, unchanged\n", name.c_str(), static_cast<long long>(size));
      }
    }
  }
  if (!SaveKitFile(context, source->File, path)) return KIT_EXIT_FAILURE;
  // Failure here can go with a file that was written: the other edits are saved although some
  // master's size was not.
  return allFound ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}

}  // namespace

int RunKitHeader(CKitContext& context, const CKitHeaderOptions& options) {
  // Any one setting makes this an edit; without one the header is only shown.
  if (options.Author || options.Description || !options.Type.empty() || options.SyncMasters) {
    return EditHeader(context, options);
  }
  // Nothing is to be set at this point, so a named output or in-place request is a usage error
  // rather than being silently ignored.
  if (!options.Output.empty() || options.InPlace) {
    std::fprintf(context.pErr,
                 "esmkit: nothing to set: give --author, --description, --type or --sync-masters with -o or "
                 "--in-place\n");
    return KIT_EXIT_USAGE;
  }
  const std::unique_ptr<CKitSource> source = LoadKitSource(options.File, context.Load);
  // A file that opened but was not read whole is reported and still shown; the exit code at the
  // end then tells of the failure.
  if (!source->Complete) std::fprintf(context.pErr, "esmkit: %s\n", DescribeKitFailure(*source).c_str());
  if (!source->Failure.Opened) return KIT_EXIT_FAILURE;
  if (!WriteKitOutput(context.pOut, DescribeHeader(context, *source, options))) {
    std::fprintf(context.pErr, "esmkit: cannot write the output: %s\n", std::strerror(errno));
    return KIT_EXIT_FAILURE;
  }
  return source->Complete ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}
