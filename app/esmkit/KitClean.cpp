// esmkit clean: the records and references of a plugin that only repeat its masters
// (copies an editor saved by accident), listed, and taken out with -o or --in-place.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/esmkit/KitCommands.h"
#include "app/esmkit/KitRecord.h"
#include "app/esmkit/KitWrite.h"
#include "esm/core/EsmGameConfig.h"
#include "esm/core/EsmOverrides.h"
#include "esm/core/EsmTES3.h"
#include "support/ErrorHandler.h"

namespace fs = std::filesystem;

namespace {
// The path of each master the plugin names: one of the load order's files by name,
// else a file beside the plugin, in any letter case; "" for one not found.
std::vector<std::string> FindMasters(const std::string& pluginPath, const std::vector<std::string>& names,
                                     const std::vector<std::string>& order) {
  CEsmDataFolders beside;
  const fs::path folder = fs::path(pluginPath).parent_path();
  beside.Add(folder.empty() ? "." : folder.string());
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    std::string found;
    for (const std::string& path : order) {
      if (FoldEsmFileName(fs::path(path).filename().string()) == FoldEsmFileName(name)) found = path;
    }
    if (found.empty()) found = beside.Find(name);
    paths.push_back(found);
  }
  return paths;
}

// Copies the plugin beside itself before it is replaced: "NAME.bak", or the first of
// "NAME.bak1" ... that is free.
bool Backup(CKitContext& context, const std::string& path) {
  std::string backup = path + ".bak";
  std::error_code error;
  for (int n = 1; fs::exists(backup, error) && n < 1000; ++n) backup = path + ".bak" + std::to_string(n);
  if (!fs::copy_file(path, backup, error)) {
    std::fprintf(context.pErr, "esmkit: cannot keep a backup of '%s' as '%s': %s; nothing written\n", path.c_str(),
                 backup.c_str(), error.message().c_str());
    return false;
  }
  std::fprintf(context.pErr, "esmkit: the plugin as it was is kept as '%s'\n", backup.c_str());
  return true;
}

// Writes the plugin without the records left out, its header counting those kept.
bool WriteCleaned(CKitContext& context, const CEsmFile& plugin, const std::vector<int32_t>& leftOut,
                  const std::string& path) {
  SystemErrorHandler.ClearErrors();
  if (auto* pHeader = dynamic_cast<CEsmTES3*>(plugin.GetRecord(0)); pHeader != nullptr) {
    pHeader->SetRecordCount(plugin.GetNumRecords() - 1 - static_cast<int32_t>(leftOut.size()));
  }
  CKitOutput output;
  bool written = output.Open(path);
  size_t next = 0;
  for (int32_t i = 0; written && i < plugin.GetNumRecords(); ++i) {
    if (next < leftOut.size() && leftOut[next] == i) {
      ++next;
      continue;
    }
    written = output.WriteRecord(plugin.GetRecord(i));
  }
  if (written && output.Commit()) return true;
  ReportKitWriteFailure(context, path);
  return false;
}
}  // namespace

int RunKitClean(CKitContext& context, const CKitCleanOptions& options) {
  const bool write = options.Target.InPlace || !options.Target.Output.empty();
  std::string outPath;
  if (write && (outPath = ResolveKitTarget(context, options.Target)).empty()) return KIT_EXIT_USAGE;
  const std::string& pluginPath = options.Target.Input;

  // The plugin first, alone: its header names the masters to find.
  bool allRead = true;
  auto sources = LoadKitSources({pluginPath}, context.Load, context.pErr, allRead);
  if (!allRead) {
    std::fprintf(context.pErr, "esmkit: a plugin not read whole is not cleaned\n");
    return KIT_EXIT_FAILURE;
  }
  const std::vector<std::string> names = GetEsmMasterNames(sources[0]->File);
  const std::vector<std::string> paths = FindMasters(pluginPath, names, options.Files);
  bool missing = false;
  for (size_t m = 0; m < names.size(); ++m) {
    if (!paths[m].empty()) continue;
    std::fprintf(context.pErr, "esmkit: master '%s' of '%s' is not in the load order nor beside it\n", names[m].c_str(),
                 pluginPath.c_str());
    missing = true;
  }
  // Without every master, a copy of an earlier master's record may undo a later
  // master's change: nothing is cleaned.
  if (missing) {
    std::fprintf(context.pErr, "esmkit: a plugin is cleaned only against all its masters; nothing cleaned\n");
    return KIT_EXIT_FAILURE;
  }
  auto masters = LoadKitSources(paths, context.Load, context.pErr, allRead);
  if (!allRead) {
    std::fprintf(context.pErr, "esmkit: a master not read whole leaves the plugin as it is\n");
    return KIT_EXIT_FAILURE;
  }
  std::vector<const CEsmFile*> files;
  for (const auto& pMaster : masters) files.push_back(&pMaster->File);
  files.push_back(&sources[0]->File);
  std::vector<CEsmOrderFile> order = DescribeEsmLoadOrder(files);
  const CEsmOrderFile plugin = order.back();
  order.pop_back();
  const std::vector<CEsmCleanItem> items = FindEsmCleanable(plugin, order);

  // The report: each record taken whole, each reference of a cell that stays.
  const CEsmFile& file = sources[0]->File;
  size_t records = 0, references = 0;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  std::string out;
  for (const CEsmCleanItem& item : items) {
    CEsmRecord* pRecord = file.GetRecord(item.Record);
    const std::string& master = order[static_cast<size_t>(item.Master)].Name;
    const std::string label = KitRecordLabel(pRecord, context.Encoding);
    if (item.SubRecord < 0) {
      ++records;
      out += "  " + label + ": identical to " + master + "\n";
    } else {
      ++references;
      out += "  " + label + ": reference " + std::to_string(item.FRMR & 0xFFFFFF) + " identical to " + master + "\n";
    }
    nlohmann::ordered_json entry;
    entry["type"] = KitTypeText(pRecord->GetType());
    entry["id"] = context.Encoding.ToUtf8(KitRecordID(pRecord));
    if (item.SubRecord >= 0) entry["reference"] = item.FRMR & 0xFFFFFF;
    entry["master"] = master;
    list.push_back(std::move(entry));
  }
  if (options.Format == EKitFormat::Json) {
    nlohmann::ordered_json report;
    report["plugin"] = pluginPath;
    report["records"] = records;
    report["references"] = references;
    report["removed"] = std::move(list);
    out = report.dump(2) + "\n";
  } else {
    out = pluginPath + ": " + std::to_string(records) + (records == 1 ? " record" : " records") + " and " +
          std::to_string(references) + (references == 1 ? " reference" : " references") + " only repeat its masters" +
          (items.empty() ? "\n" : ":\n") + out;
    if (!write && !items.empty()) out += "(a report: -o OUT or --in-place writes the plugin without them)\n";
  }
  std::fputs(out.c_str(), context.pOut);
  if (!write) return KIT_EXIT_OK;
  if (options.Target.InPlace && items.empty()) return KIT_EXIT_OK;
  if (options.Target.InPlace && !Backup(context, pluginPath)) return KIT_EXIT_FAILURE;
  const std::vector<int32_t> leftOut = RemoveEsmCleanable(file, items);
  return WriteCleaned(context, file, leftOut, outPath) ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}
