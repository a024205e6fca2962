// esmkit merge: a merged patch, one plugin loaded last that holds every record two or
// more plugins change, merged value by value, with a report of why each value won.
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/esmkit/KitCommands.h"
#include "app/esmkit/KitWrite.h"
#include "esm/core/EsmGameConfig.h"
#include "esm/core/EsmMerge.h"
#include "esm/core/EsmOverrides.h"
#include "esm/core/EsmTES3.h"
#include "esm/core/EsmValues.h"
#include "support/ErrorHandler.h"
#include "support/SafeFile.h"

namespace fs = std::filesystem;

namespace {
// Drops the folders of a path. Files are matched by this name alone, so the same file name in two
// folders counts as one file.
std::string BareName(const std::string& path) { return fs::path(path).filename().string(); }

// The report of a merge, as text or JSON, in UTF-8.
class CMergeReport {
 public:
  // Only references are kept, so the context and the file list must outlive the report.
  CMergeReport(const CKitContext& context, const std::vector<CEsmOrderFile>& files)
      : m_Context(context), m_Files(files) {}

  // The name is taken from the last version of the record, so Versions must hold at least one
  // entry.
  std::string Name(const CEsmRecordVersions& record) const {
    return m_Context.Encoding.ToUtf8(GetEsmRecordName(record.Versions.back().pRecord));
  }
  // `file` is an index into the load order. The Base and Changers of a merged record index its
  // Versions instead, so callers go through Versions[v].File first; passing such an index straight
  // in would name the wrong plugin.
  std::string FileName(int32_t file) const { return m_Files[static_cast<size_t>(file)].Name; }
  // Keeps a missing value apart from an empty one: the first shows as (none), the second as a pair
  // of quotes.
  std::string Text(const CEsmMergeChoice& choice) const {
    if (!choice.In) return "(none)";
    return choice.Text.empty() ? std::string("\"\"") : m_Context.Encoding.ToUtf8(choice.Text);
  }

  // "WPDT.Weight = 26  (last change: B.esp; base 24; A.esp 20, B.esp 26)"
  std::string ValueLine(const CEsmMergeValue& value) const {
    // A path holds texts of the files (a list entry's ID).
    std::string line = "  " + m_Context.Encoding.ToUtf8(value.Path) + " = " + Text(value.Result) + "  (" +
                       GetEsmMergeReasonText(value.Reason);
    // A result with the reason Bits is credited to no single file, so no name follows the reason
    // here, and the JSON has null under "from".
    line += value.Reason == EsmMergeReason::Bits ? "" : " " + FileName(value.Result.File);
    line += "; base " + Text(value.Base) + ";";
    for (size_t c = 0; c < value.Changes.size(); ++c) {
      line += (c == 0 ? " " : ", ") + FileName(value.Changes[c].File) + " " + Text(value.Changes[c]);
    }
    return line + ")\n";
  }

  // The opening line of a record's table, as "WEAP 'iron dagger': 2 plugins change it, written to
  // the patch (base A.esm)". Base must not be negative here, since it picks the version whose file
  // is named.
  std::string Heading(const CEsmMergedRecord& merged) const {
    const CEsmRecordVersions& record = *merged.pRecord;
    std::string line = KitTypeText(record.Type) + " '" + Name(record) + "': ";
    if (merged.Deleted) {
      line += "deleted";
    } else {
      line += std::to_string(merged.Changers.size()) +
              (merged.Changers.size() == 1 ? " plugin changes" : " plugins change") + " it";
    }
    line += merged.Written ? ", written to the patch" : ", the same as the last plugin's: not written";
    line += " (base " + FileName(record.Versions[static_cast<size_t>(merged.Base)].File) + ")\n";
    return line;
  }

  std::string Table(const CEsmMergedRecord& merged) const {
    std::string out = Heading(merged);
    for (const CEsmMergeValue& value : merged.Values) out += ValueLine(value);
    return out;
  }

  // The same facts as Table, for programs. The ordered JSON type keeps the keys in the order they
  // are set, so the output reads the same from run to run.
  nlohmann::ordered_json Json(const CEsmMergedRecord& merged) const {
    const CEsmRecordVersions& record = *merged.pRecord;
    nlohmann::ordered_json item;
    item["type"] = KitTypeText(record.Type);
    item["id"] = Name(record);
    item["written"] = merged.Written;
    item["deleted"] = merged.Deleted;
    item["base"] = FileName(record.Versions[static_cast<size_t>(merged.Base)].File);
    nlohmann::ordered_json changers = nlohmann::ordered_json::array();
    for (int32_t v : merged.Changers) changers.push_back(FileName(record.Versions[static_cast<size_t>(v)].File));
    item["changed_by"] = std::move(changers);
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    // A missing value becomes null and an empty one an empty string, the distinction Text makes
    // with (none) and quotes.
    const auto text = [&](const CEsmMergeChoice& choice) {
      return choice.In ? nlohmann::ordered_json(m_Context.Encoding.ToUtf8(choice.Text)) : nlohmann::ordered_json();
    };
    for (const CEsmMergeValue& value : merged.Values) {
      nlohmann::ordered_json entry;
      entry["value"] = m_Context.Encoding.ToUtf8(value.Path);
      entry["base"] = text(value.Base);
      nlohmann::ordered_json changes = nlohmann::ordered_json::array();
      for (const CEsmMergeChoice& change : value.Changes) {
        changes.push_back({{"file", FileName(change.File)}, {"value", text(change)}});
      }
      entry["changes"] = std::move(changes);
      entry["result"] = text(value.Result);
      entry["reason"] = GetEsmMergeReasonText(value.Reason);
      entry["from"] = value.Reason == EsmMergeReason::Bits ? nlohmann::ordered_json()
                                                           : nlohmann::ordered_json(FileName(value.Result.File));
      values.push_back(std::move(entry));
    }
    item["values"] = std::move(values);
    return item;
  }

  // Only for a record whose type GetEsmMergeLeftOut gives a reason for: the function returns null
  // for a type that can be merged, and neither this nor LeftOutLine checks for that.
  nlohmann::ordered_json LeftOutJson(const CEsmRecordVersions& record) const {
    nlohmann::ordered_json item;
    item["type"] = KitTypeText(record.Type);
    item["id"] = Name(record);
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const CEsmVersion& version : record.Versions) files.push_back(FileName(version.File));
    item["files"] = std::move(files);
    item["reason"] = GetEsmMergeLeftOut(record.Type);
    return item;
  }

  // The line starts with two spaces to sit under a heading; --explain cuts them off with
  // substr(2), so the two must change together. Files are listed in version order, and the last
  // one is named as the winner.
  std::string LeftOutLine(const CEsmRecordVersions& record) const {
    std::string line = "  " + KitTypeText(record.Type) + " '" + Name(record) + "': ";
    for (size_t v = 0; v < record.Versions.size(); ++v) {
      line += (v == 0 ? "" : ", ") + FileName(record.Versions[v].File);
    }
    return line + " (" + GetEsmMergeLeftOut(record.Type) + "; " + FileName(record.Versions.back().File) + " wins)\n";
  }

 private:
  const CKitContext& m_Context;
  const std::vector<CEsmOrderFile>& m_Files;
};

// A text written through the safe write: the target is replaced only once it is whole.
bool WriteTextFile(const std::string& path, const std::string& text) {
  CSafeFile file;
  if (!file.Open(path.c_str())) return false;
  // A short write returns before Commit, so a partly written text never takes the target's place.
  if (std::fwrite(text.data(), 1, text.size(), file.GetStream()) != text.size()) return false;
  return file.Commit();
}

// The file a name (or path) given on the line stands for, or -1.
int32_t FindFile(const std::vector<CEsmOrderFile>& files, const std::string& name) {
  // Both names are reduced to the bare file name and folded, so neither a folder nor a difference
  // the folding removes prevents a match. The first match in load order is taken.
  const std::string folded = FoldEsmFileName(BareName(name));
  for (size_t f = 0; f < files.size(); ++f) {
    if (FoldEsmFileName(files[f].Name) == folded) return static_cast<int32_t>(f);
  }
  return -1;
}

}  // namespace

// The patch: a plugin whose header names every file of the load order with its size,
// then the merged records that differ from the load order's last version.
bool WriteKitMergePatch(const std::vector<CEsmOrderFile>& files, const CEsmMergeResult& result,
                        const std::string& path) {
  // This object serves only to build the header record. The merged records do not pass through it;
  // their finished bytes go straight to the output below.
  CEsmFile patch;
  auto* pHeader = dynamic_cast<CEsmTES3*>(patch.CreateNewRecord(EsmTypes::TES3));
  if (pHeader == nullptr) return false;
  SetEsmRecordValue(pHeader, "Version", "1.3");
  pHeader->SetFileType(ESM_FILE_PLUGIN);
  pHeader->SetAuthor("esmkit merge");
  pHeader->SetDescription("Merged patch of " + std::to_string(files.size()) +
                          " files: levelled lists and records merged value by value. Load it last.");
  // Every file is listed, those excluded from the merge too, in load order. The size comes from
  // the disk; the error_code overload does not throw, and when it fails the size held by the
  // loaded file is used.
  for (const CEsmOrderFile& file : files) {
    std::error_code error;
    const auto size = fs::file_size(file.pFile->GetFileName(), error);
    pHeader->AddMaster(file.Name, error ? file.pFile->GetFileSize() : static_cast<int64_t>(size));
  }
  // The header is written first, so the number of records must be known before any of them goes
  // out. Only records marked Written count: with five merged and two equal to the last plugin's
  // version, the header says 3.
  int32_t count = 0;
  for (const CEsmMergedRecord& merged : result.Merged) count += merged.Written ? 1 : 0;
  pHeader->SetRecordCount(count);
  // Old errors are dropped first, so that those found after a failure come from this write.
  SystemErrorHandler.ClearErrors();
  CKitOutput output;
  // `written` carries the first failure through the rest: once it is false no more bytes are
  // written and Commit is not reached.
  bool written = output.Open(path) && output.WriteRecord(pHeader);
  for (const CEsmMergedRecord& merged : result.Merged) {
    if (written && merged.Written) written = output.WriteBytes(merged.Bytes);
  }
  return written && output.Commit();
}
// Returns an empty string on success, else the message for the user. Entries are added to `merge`
// as they are parsed, so after an error it holds a partial list and must not be used.
std::string ReadKitMergeFilters(const std::vector<std::string>& skip, const std::vector<std::string>& only,
                                const CKitEncoding& encoding, CEsmMergeOptions& merge) {
  for (const std::string& text : skip) {
    // The split is at the first colon, so an ID may contain further ones. "WEAP:iron dagger" has
    // it at 4, giving the type WEAP and the ID "iron dagger"; without a colon substr takes the
    // whole text as the type.
    const size_t colon = text.find(':');
    CEsmMergeSkip& entry = merge.Skip.emplace_back();
    if (!ParseKitType(text.substr(0, colon), entry.Type)) {
      return "--skip '" + text + "': give TYPE or TYPE:ID (as WEAP or WEAP:iron dagger)";
    }
    // The ID is brought into the encoding of the game files and folded, the form in which record
    // identities are compared. Without a colon Identity is left unset and the entry names a type
    // alone.
    if (colon != std::string::npos) entry.Identity = FoldEsmID(encoding.FromUtf8(text.substr(colon + 1)).c_str());
  }
  for (const std::string& type : only) {
    if (!ParseKitType(type, merge.Only.emplace_back())) return "--only '" + type + "' is no record type (as LEVI)";
  }
  return std::string();
}

// Runs in stages that each may end it: options, loading, then either the explanation of one record
// or the full merge with its report, summary and patch. Mistakes in the options give the usage
// exit code; failures in reading, finding or writing give the failure code.
int RunKitMerge(CKitContext& context, const CKitMergeOptions& options) {
  // A patch of an earlier merge in the load order is not merged into the new one.
  std::vector<std::string> paths;
  // Stays empty when no output is named, and then no file is filtered out.
  const std::string patchName = options.Output.empty() ? std::string() : FoldEsmFileName(BareName(options.Output));
  for (const std::string& path : options.Files) {
    if (!patchName.empty() && FoldEsmFileName(BareName(path)) == patchName) {
      std::fprintf(context.pErr, "esmkit: '%s' is the patch being written: left out of the merge\n", path.c_str());
      continue;
    }
    paths.push_back(path);
  }
  // The options first: a mistake in them is told before anything loads.
  CEsmMergeOptions merge;
  // Checked against the paths that remain after the patch was dropped, so a misspelt name stops
  // the run instead of quietly excluding nothing.
  for (const std::string& name : options.Exclude) {
    if (std::none_of(paths.begin(), paths.end(), [&](const std::string& path) {
          return FoldEsmFileName(BareName(path)) == FoldEsmFileName(BareName(name));
        })) {
      std::fprintf(context.pErr, "esmkit: --exclude '%s' is not in the load order\n", name.c_str());
      return KIT_EXIT_USAGE;
    }
  }
  if (const std::string wrong = ReadKitMergeFilters(options.Skip, options.Only, context.Encoding, merge);
      !wrong.empty()) {
    std::fprintf(context.pErr, "esmkit: %s\n", wrong.c_str());
    return KIT_EXIT_USAGE;
  }

  // A copy, so that forcing the check for masters does not alter the options in the context.
  CKitLoadOptions load = context.Load;
  load.CheckMasters = true;
  bool allRead = true;
  const auto sources = LoadKitSources(paths, load, context.pErr, allRead);
  // A merge of part of a plugin would undo what the rest of it changes.
  for (const auto& pSource : sources) {
    if (!pSource->Complete) {
      std::fprintf(context.pErr, "esmkit: '%s' was not read whole: nothing merged, nothing written\n",
                   pSource->Path.c_str());
      return KIT_EXIT_FAILURE;
    }
  }
  // Without a plugin's masters its records would be taken for new ones.
  if (!allRead) {
    std::fprintf(context.pErr, "esmkit: a merge needs every master of every plugin: nothing merged, nothing written\n");
    return KIT_EXIT_FAILURE;
  }
  // These pointers lead into `sources`, which must stay alive as long as `files` is used; writing
  // the patch still asks each file for its name and size.
  std::vector<const CEsmFile*> loaded;
  for (const auto& pSource : sources) loaded.push_back(&pSource->File);
  const std::vector<CEsmOrderFile> files = DescribeEsmLoadOrder(loaded);

  // One flag per file, at the same index as in `files`. The names were checked earlier, but only
  // now are there load order indices to mark.
  merge.Excluded.assign(files.size(), false);
  for (const std::string& name : options.Exclude) {
    if (const int32_t file = FindFile(files, name); file >= 0) merge.Excluded[static_cast<size_t>(file)] = true;
  }
  CMergeReport report(context, files);
  // Explaining one record ends the run here: no report file and no patch is written, even when
  // their options are given.
  if (!options.ExplainType.empty()) {
    const std::vector<CEsmRecordVersions> index = IndexEsmLoadOrder(files);
    uint32_t type = 0;
    if (!ParseKitType(options.ExplainType, type)) {
      std::fprintf(context.pErr, "esmkit: --explain '%s' is no record type\n", options.ExplainType.c_str());
      return KIT_EXIT_USAGE;
    }
    const std::string identity = FoldEsmID(context.Encoding.FromUtf8(options.ExplainID).c_str());
    const auto found = std::find_if(index.begin(), index.end(), [&](const CEsmRecordVersions& record) {
      return FoldEsmType(record.Type) == FoldEsmType(type) && record.Identity == identity;
    });
    if (found == index.end()) {
      std::fprintf(context.pErr, "esmkit: no %s '%s' in the load order\n", KitTypeText(type).c_str(),
                   options.ExplainID.c_str());
      return KIT_EXIT_FAILURE;
    }
    std::string out;
    // A null reason means that the type can be merged. This is asked first because a type left to
    // the load order has no merge to show.
    if (const char* pWhy = GetEsmMergeLeftOut(found->Type); pWhy != nullptr) {
      out = report.LeftOutLine(*found).substr(2);
    } else {
      CEsmMergedRecord merged;
      MergeEsmRecord(*found, files, merge, merged);
      // A negative Base means that no version was left to start from, for instance because of
      // excluded files. Json and Table index Versions with Base, so they must not be reached in
      // that case.
      if (merged.Base < 0) {
        out = KitTypeText(found->Type) + " '" + report.Name(*found) + "': no plugin taking part holds it\n";
      } else {
        out = options.Format == EKitFormat::Json ? report.Json(merged).dump(2) + "\n" : report.Table(merged);
        // Added to the text only, since a trailing sentence would make the JSON invalid.
        if (merged.Changers.size() < 2 && options.Format != EKitFormat::Json) {
          out += "(fewer than two plugins change it: a merge leaves it to the load order)\n";
        }
      }
    }
    std::fputs(out.c_str(), context.pOut);
    return KIT_EXIT_OK;
  }

  const CEsmMergeResult result = MergeEsmLoadOrder(files, merge);
  // Deletions are counted only among the written records, so the number is a part of `written` and
  // fits the brackets in the summary.
  size_t written = 0, deleted = 0;
  for (const CEsmMergedRecord& merged : result.Merged) {
    written += merged.Written ? 1 : 0;
    deleted += merged.Deleted && merged.Written ? 1 : 0;
  }

  // The report comes before the patch, and a failure to write it ends the run with no patch
  // written.
  if (!options.Report.empty()) {
    std::string text;
    if (options.Format == EKitFormat::Json) {
      nlohmann::ordered_json json;
      json["patch"] =
          options.Output.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(BareName(options.Output));
      nlohmann::ordered_json order = nlohmann::ordered_json::array();
      for (size_t f = 0; f < files.size(); ++f) {
        order.push_back({{"file", files[f].Name}, {"excluded", static_cast<bool>(merge.Excluded[f])}});
      }
      json["files"] = std::move(order);
      nlohmann::ordered_json records = nlohmann::ordered_json::array();
      for (const CEsmMergedRecord& merged : result.Merged) records.push_back(report.Json(merged));
      json["records"] = std::move(records);
      nlohmann::ordered_json left = nlohmann::ordered_json::array();
      for (const CEsmRecordVersions* pRecord : result.LeftOut) left.push_back(report.LeftOutJson(*pRecord));
      json["left_to_load_order"] = std::move(left);
      text = json.dump(2) + "\n";
    } else {
      for (const CEsmMergedRecord& merged : result.Merged) text += report.Table(merged);
      if (!result.LeftOut.empty()) text += "Left to the load order:\n";
      for (const CEsmRecordVersions* pRecord : result.LeftOut) text += report.LeftOutLine(*pRecord);
    }
    if (!WriteTextFile(options.Report, text)) {
      std::fprintf(context.pErr, "esmkit: cannot write the report '%s'\n", options.Report.c_str());
      return KIT_EXIT_FAILURE;
    }
  }

  // The summary: what the patch holds, what is left to the load order.
  std::string out = std::to_string(result.Merged.size()) + (result.Merged.size() == 1 ? " record" : " records") +
                    " changed by two or more plugins merged: " + std::to_string(written) +
                    " differ from the last plugin's version";
  if (deleted > 0) out += " (" + std::to_string(deleted) + " deleted)";
  out += ", " + std::to_string(result.Merged.size() - written) + " need no patch\n";
  if (!result.LeftOut.empty()) {
    out += std::to_string(result.LeftOut.size()) + " conflicts left to the load order (not merged):\n";
    // The console list is cut to keep it short: with 25 conflicts, 20 are shown and the last line
    // says 5 more. The report file has no such limit.
    constexpr size_t SHOWN = 20;
    for (size_t i = 0; i < result.LeftOut.size() && i < SHOWN; ++i) out += report.LeftOutLine(*result.LeftOut[i]);
    if (result.LeftOut.size() > SHOWN) {
      out += "  ... and " + std::to_string(result.LeftOut.size() - SHOWN) + " more (--report FILE lists each)\n";
    }
  }
  if (options.Output.empty()) {
    out += "(a report only: -o \"Merged Patch.esp\" writes the patch)\n";
  } else {
    out += "patch: " + options.Output + ", " + std::to_string(written) + " records; load it last\n";
  }
  // The summary is printed before the patch is written; the exit code tells whether the writing
  // succeeded.
  std::fputs(out.c_str(), context.pOut);
  if (options.Output.empty()) return KIT_EXIT_OK;
  if (WriteKitMergePatch(files, result, options.Output)) return KIT_EXIT_OK;
  ReportKitWriteFailure(context, options.Output);
  return KIT_EXIT_FAILURE;
}
