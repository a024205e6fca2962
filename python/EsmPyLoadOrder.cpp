// The commands over a load order: load_order, conflicts, merge and clean, each returning
// plain Python objects (lists and dicts with the keys the stub documents).
#include <pybind11/stl.h>

#include <algorithm>
#include <filesystem>

#include "EsmPy.h"
#include "app/esmkit/KitRecord.h"
#include "app/esmkit/KitWrite.h"
#include "esm/core/EsmGameConfig.h"
#include "esm/core/EsmMerge.h"
#include "esm/core/EsmOverrides.h"
#include "esm/core/EsmTES3.h"
#include "esm/core/EsmTopicRecord.h"

namespace fs = std::filesystem;
using namespace pybind11::literals;

namespace {
// The files of a load order as Python gives them: Files, or paths (loaded here).
std::vector<CPyFilePtr> TakeFiles(const py::handle& given, const std::string& encoding) {
  // A str is itself iterable, so without this test "a.esp" would be taken as a list of five paths
  // of one character each.
  if (py::isinstance<py::str>(given) || py::hasattr(given, "__fspath__")) {
    throw py::type_error("a load order is a list of Files or paths (load_order reads a configuration)");
  }
  // Files and paths are gathered in separate lists, which loses their order relative to each
  // other; that is why a mix is refused below. An empty input gives an empty list, and callers
  // decide what that means.
  std::vector<CPyFilePtr> files;
  std::vector<std::string> paths;
  for (const py::handle item : given) {
    if (py::isinstance<CPyFile>(item)) {
      files.push_back(item.cast<CPyFilePtr>());
    } else {
      paths.push_back(PyPathText(item));
    }
  }
  if (!files.empty() && !paths.empty()) throw py::type_error("a load order is all Files or all paths");
  // The encoding applies to paths only. Files that are given already loaded keep the code page
  // they were opened with.
  if (!paths.empty()) return LoadPyFiles(paths, encoding, false);
  return files;
}

// The load order as the library's index sees it, named as the Files are.
std::vector<CEsmOrderFile> OrderOf(const std::vector<CPyFilePtr>& files) {
  // Plain pointers are passed on, so the caller has to keep its list of files alive while it uses
  // the order. Entry i of the result describes file i, which the renaming below and all later
  // lookups by index depend on.
  std::vector<const CEsmFile*> loaded;
  for (const CPyFilePtr& pFile : files) loaded.push_back(&pFile->File());
  std::vector<CEsmOrderFile> order = DescribeEsmLoadOrder(loaded);
  for (size_t i = 0; i < order.size(); ++i) order[i].Name = files[i]->Name;
  return order;
}

// Keeps an absent value apart from an empty one: the first becomes None, the second "".
py::object TextOrNone(const CKitEncoding& encoding, bool present, const std::string& text) {
  return present ? py::object(ToPyText(encoding, text)) : py::object(py::none());
}

// Walks the index of the load order record by record: it finds the base version, decides whether
// the record is to be reported, then compares each later version with that base.
py::list Conflicts(const py::handle& given, const std::optional<std::string>& plugin, bool all,
                   const std::string& encoding) {
  const std::vector<CPyFilePtr> files = TakeFiles(given, encoding);
  if (files.empty()) return py::list();
  const std::vector<CEsmOrderFile> order = OrderOf(files);
  // One code page, the first file's, serves for the texts of every file in the order.
  const CKitEncoding& codePage = files.front()->Encoding();
  // Only the file name part of the argument counts, in any letter case, so a path to the plugin
  // matches as well. Without a plugin argument this is false for every file.
  const auto named = [&](const CEsmOrderFile& file) {
    return plugin && FoldEsmID(fs::path(*plugin).filename().string().c_str()) == FoldEsmID(file.Name.c_str());
  };
  if (plugin && std::none_of(order.begin(), order.end(), named)) {
    throw py::value_error("'" + *plugin + "' is not in the load order");
  }
  py::list out;
  std::vector<CEsmValueChange> changes;
  for (const CEsmRecordVersions& record : IndexEsmLoadOrder(order)) {
    if (record.Versions.size() < 2) continue;
    size_t plugins = 0;
    // Without a plugin to filter by, every record counts as touched from the start.
    bool touched = !plugin;
    // The base is the master version the plugins change: the last one before the
    // first plugin's, else the first version.
    size_t base = 0;
    bool mastersOnly = true;
    // For the versions master, master, plugin, plugin, base ends at 1 and plugins at 2. For
    // master, plugin, master it stays at 0, since mastersOnly does not become true again after the
    // first plugin.
    for (size_t v = 0; v < record.Versions.size(); ++v) {
      const CEsmOrderFile& file = order[static_cast<size_t>(record.Versions[v].File)];
      mastersOnly = mastersOnly && file.Master;
      if (mastersOnly) base = v;
      plugins += file.Master ? 0 : 1;
      touched = touched || named(file);
    }
    const bool conflict = plugins >= 2;
    // A conflict takes two plugins. With `all`, records that have several versions but fewer than
    // two plugins are reported too, as "override"; this includes a master that changes another
    // master's record.
    if (!touched || (!conflict && !all)) continue;

    // The last version in the load order wins, and the record is named after it.
    CEsmRecord* pWinner = record.Versions.back().pRecord;
    std::string name = codePage.ToUtf8(GetEsmRecordName(pWinner));
    // A response is named with its topic in front, "topic: response", as its own name does not
    // show which topic it belongs to.
    if (const auto* pResponse = dynamic_cast<const CEsmTopicRecord*>(pWinner);
        pResponse != nullptr && pResponse->GetTopic() != nullptr) {
      name = codePage.ToUtf8(pResponse->GetTopic()->GetID()) + ": " + name;
    }
    const CEsmVersion& baseVersion = record.Versions[base];
    const CEsmOrderFile& baseFile = order[static_cast<size_t>(baseVersion.File)];
    py::list versions;
    for (size_t v = 0; v < record.Versions.size(); ++v) {
      const CEsmVersion& version = record.Versions[v];
      const CEsmOrderFile& file = order[static_cast<size_t>(version.File)];
      py::dict entry("file"_a = file.Name, "master"_a = file.Master);
      // Each version after the base is compared with the base, not with the version before it, so
      // the changes of two plugins can be set side by side. Versions up to and including the base
      // get no "changes" key at all.
      if (v > base) {
        CompareEsmVersions(baseVersion.pRecord, baseFile, version.pRecord, file, changes);
        py::list values;
        for (const CEsmValueChange& change : changes) {
          py::dict value("value"_a = ToPyText(codePage, change.Path));
          value["from"] = TextOrNone(codePage, change.InFrom, change.From);
          value["to"] = TextOrNone(codePage, change.InTo, change.To);
          // These three keys exist only for arrays of numbers, so Python code has to test for them
          // before reading.
          if (change.Numbers) {
            value["count"] = change.Count;
            value["differ"] = change.Differ;
            value["first"] = change.First;
          }
          values.append(std::move(value));
        }
        entry["changes"] = std::move(values);
      }
      versions.append(std::move(entry));
    }
    out.append(py::dict("type"_a = KitTypeText(record.Type), "id"_a = name,
                        "kind"_a = conflict ? "conflict" : "override",
                        "winner"_a = order[static_cast<size_t>(record.Versions.back().File)].Name,
                        "base"_a = baseFile.Name, "files"_a = std::move(versions)));
  }
  return out;
}

// Writes the plugin without the records left out, its header counting those kept.
void WriteWithout(CEsmFile& plugin, const std::vector<int32_t>& leftOut, const std::string& path) {
  if (auto* pHeader = dynamic_cast<CEsmTES3*>(plugin.GetRecord(0)); pHeader != nullptr) {
    // The first record is the header, which does not count itself: with 8 records and 2 left out
    // it states 5.
    pHeader->SetRecordCount(plugin.GetNumRecords() - 1 - static_cast<int32_t>(leftOut.size()));
  }
  CKitOutput output;
  bool written = output.Open(path);
  // Walks the records and leftOut side by side, so leftOut must be in ascending order without
  // duplicates. With {2, 5}, next waits at 2, moves on, then waits at 5; an index that came out of
  // order would never match, and its record would be written. The loop stops at the first failed
  // write.
  for (int32_t i = 0, next = 0; written && i < plugin.GetNumRecords(); ++i) {
    if (static_cast<size_t>(next) < leftOut.size() && leftOut[static_cast<size_t>(next)] == i) {
      ++next;
    } else {
      written = output.WriteRecord(plugin.GetRecord(i));
    }
  }
  // Commit is reached only when every kept record was written; a failure of either step raises.
  if (!(written && output.Commit()))
    ThrowPyEsmError({"cannot write the cleaned plugin to " + path, path, -1, "", -1, ""});
}

// First finds what can go, using the plugin as given, then describes it for Python, and last
// removes it from a copy.
py::dict Clean(const CPyFilePtr& pPlugin, const py::handle& masterList) {
  // Masters given as paths are read in the plugin's code page, so that the texts compared are in
  // the same one.
  const std::vector<CPyFilePtr> masters = TakeFiles(masterList, pPlugin->Encoding().GetName());
  std::vector<CPyFilePtr> files = masters;
  files.push_back(pPlugin);
  std::vector<CEsmOrderFile> order = OrderOf(files);
  // Without every master, a copy of an earlier master's record may undo a later
  // master's change: the plugin is cleaned only against all of them.
  for (const std::string& master : GetEsmMasterNames(pPlugin->File())) {
    // The plugin is the last entry, and end() - 1 leaves it out, so it cannot pass as its own
    // master.
    if (std::none_of(order.begin(), order.end() - 1, [&](const CEsmOrderFile& file) {
          return FoldEsmFileName(file.Name) == FoldEsmFileName(master);
        })) {
      throw py::value_error("master '" + master + "' of '" + pPlugin->Name + "' is not among the masters given");
    }
  }
  // Copied before pop_back removes the entry. From here on, order holds the masters alone, and
  // item.Master is an index into it.
  const CEsmOrderFile plugin = order.back();
  order.pop_back();
  const std::vector<CEsmCleanItem> items = FindEsmCleanable(plugin, order);

  const CKitEncoding& codePage = pPlugin->Encoding();
  py::list removed;
  // Counts whole records only; the references are the rest. With 5 items of which 2 are records,
  // the result states 3 references.
  size_t records = 0;
  for (const CEsmCleanItem& item : items) {
    // The indexes belong to the plugin as given, and nothing has been removed from it, so they can
    // be used directly.
    CEsmRecord* pRecord = pPlugin->File().GetRecord(item.Record);
    py::dict entry("type"_a = KitTypeText(pRecord->GetType()), "id"_a = ToPyText(codePage, KitRecordID(pRecord)));
    if (item.SubRecord >= 0) {
      // Only the low 24 bits are shown: 0x01000005 gives 5.
      entry["reference"] = item.FRMR & 0xFFFFFF;
    } else {
      ++records;
    }
    entry["master"] = order[static_cast<size_t>(item.Master)].Name;
    removed.append(std::move(entry));
  }

  // The cleaned plugin is a copy: taking references out of cells changes records,
  // and the File given stays as it is.
  CPyScratch scratch;
  // The prefix keeps the copy that is read apart from the cleaned file that is written, as both
  // lie in the same scratch place.
  const std::string copyPath = scratch.PathOf("copy-" + pPlugin->Name), cleanPath = scratch.PathOf(pPlugin->Name);
  SavePyFile(*pPlugin, copyPath);
  const CPyFilePtr pCopy = LoadPyScratchFile(copyPath, pPlugin->Name, codePage.GetName());
  // The items were found in the original but are applied to the copy, so saving and loading must
  // keep records and subrecords in their order. RemoveEsmCleanable runs first, as an argument, and
  // gives the indexes of the records that WriteWithout then skips.
  WriteWithout(pCopy->File(), RemoveEsmCleanable(pCopy->File(), items), cleanPath);
  return py::dict("plugin"_a = pPlugin->Name, "records"_a = records, "references"_a = items.size() - records,
                  "removed"_a = std::move(removed),
                  "file"_a = LoadPyScratchFile(cleanPath, pPlugin->Name, codePage.GetName()));
}

// One choice of a merged value as Python sees it: the file and its text (None when
// the file lacks the value).
py::dict MergeChoice(const CKitEncoding& codePage, const std::vector<CEsmOrderFile>& order,
                     const CEsmMergeChoice& choice) {
  return py::dict("file"_a = order[static_cast<size_t>(choice.File)].Name,
                  "value"_a = TextOrNone(codePage, choice.In, choice.Text));
}

py::dict Merge(const py::handle& given, const std::optional<py::object>& output,
               const std::vector<std::string>& exclude, const std::vector<std::string>& skip,
               const std::vector<std::string>& only, const std::string& encoding) {
  const std::vector<CPyFilePtr> files = TakeFiles(given, encoding);
  if (files.empty()) throw py::value_error("a merge needs a load order of at least one file");
  const std::vector<CEsmOrderFile> order = OrderOf(files);
  const CKitEncoding& codePage = files.front()->Encoding();
  CEsmMergeOptions options;
  // One flag for each file, at the same index as in the order.
  options.Excluded.assign(order.size(), false);
  for (const std::string& name : exclude) {
    // As for the plugin in `conflicts`, a path is cut down to its file name. A name that matches
    // no file is an error, so a misspelt exclusion does not pass unnoticed.
    const std::string folded = FoldEsmFileName(fs::path(name).filename().string());
    const auto found = std::find_if(order.begin(), order.end(),
                                    [&](const CEsmOrderFile& file) { return FoldEsmFileName(file.Name) == folded; });
    if (found == order.end()) throw py::value_error("exclude: '" + name + "' is not in the load order");
    options.Excluded[static_cast<size_t>(found - order.begin())] = true;
  }
  // Fills the filters in options and returns a message when one of them is wrong; an empty text
  // means that all were taken.
  if (const std::string wrong = ReadKitMergeFilters(skip, only, codePage, options); !wrong.empty()) {
    throw py::value_error(wrong);
  }
  // The interpreter lock stays held: another Python thread could change these records
  // while they merge (the merge itself runs on every core).
  const CEsmMergeResult result = MergeEsmLoadOrder(order, options);
  py::list records;
  size_t written = 0;
  for (const CEsmMergedRecord& merged : result.Merged) {
    const CEsmRecordVersions& record = *merged.pRecord;
    written += merged.Written ? 1 : 0;
    py::list changers, values;
    // Changers are indexes into this record's versions, not into the load order, so it takes two
    // steps to get from one to a file name.
    for (int32_t v : merged.Changers)
      changers.append(order[static_cast<size_t>(record.Versions[static_cast<size_t>(v)].File)].Name);
    for (const CEsmMergeValue& value : merged.Values) {
      py::list changes;
      for (const CEsmMergeChoice& change : value.Changes) changes.append(MergeChoice(codePage, order, change));
      // Built once and used for two keys below: its value becomes "result" and its file "from".
      // For the reason Bits no single file is named, and "from" is None.
      const py::dict result_choice = MergeChoice(codePage, order, value.Result);
      values.append(py::dict("value"_a = ToPyText(codePage, value.Path),
                             "base"_a = TextOrNone(codePage, value.Base.In, value.Base.Text),
                             "changes"_a = std::move(changes), "result"_a = result_choice["value"],
                             "reason"_a = GetEsmMergeReasonText(value.Reason),
                             "from"_a = value.Reason == EsmMergeReason::Bits ? py::object(py::none())
                                                                             : py::object(result_choice["file"])));
    }
    records.append(
        py::dict("type"_a = KitTypeText(record.Type),
                 "id"_a = ToPyText(codePage, GetEsmRecordName(record.Versions.back().pRecord)),
                 "written"_a = merged.Written, "deleted"_a = merged.Deleted,
                 "base"_a = order[static_cast<size_t>(record.Versions[static_cast<size_t>(merged.Base)].File)].Name,
                 "changed_by"_a = std::move(changers), "values"_a = std::move(values)));
  }
  py::list left;
  for (const CEsmRecordVersions* pRecord : result.LeftOut) {
    py::list names;
    for (const CEsmVersion& version : pRecord->Versions) names.append(order[static_cast<size_t>(version.File)].Name);
    left.append(py::dict("type"_a = KitTypeText(pRecord->Type),
                         "id"_a = ToPyText(codePage, GetEsmRecordName(pRecord->Versions.back().pRecord)),
                         "files"_a = std::move(names), "reason"_a = GetEsmMergeLeftOut(pRecord->Type)));
  }
  py::object patch = py::none();
  // Without an output nothing is written and "file" is None; the report on the records is the same
  // either way.
  if (output && !output->is_none()) {
    const std::string path = PyPathText(*output);
    // Cleared just before the write, so that errors held afterwards come from this call and not
    // from earlier work.
    SystemErrorHandler.ClearErrors();
    if (!WriteKitMergePatch(order, result, path)) {
      ThrowPyEsmError({"cannot write the merged patch to " + path, path, -1, "", -1, ""});
    }
    // The patch is loaded back from the path just written, so the File returned shows what is on
    // disk and knows its path.
    patch = py::cast(LoadPyFiles({path}, codePage.GetName(), false).front());
  }
  return py::dict("records"_a = std::move(records), "left_to_load_order"_a = std::move(left), "written"_a = written,
                  "file"_a = std::move(patch));
}

// The paths of a load order: a list as given, or what a Morrowind.ini (or the game
// folder holding it) or an openmw.cfg names.
std::vector<std::string> OrderPaths(const py::handle& given, bool& configured) {
  // Set on both ways through, because the caller passes it to the loader, where it asks for the
  // check of masters. Only a single path counts as a configuration; a list is taken as it is,
  // without reading any of its files here.
  configured = py::isinstance<py::str>(given) || py::hasattr(given, "__fspath__");
  std::vector<std::string> paths;
  if (!configured) {
    for (const py::handle item : given) paths.push_back(PyPathText(item));
    return paths;
  }
  const std::string path = PyPathText(given);
  const fs::path place(path);
  std::error_code error;
  CEsmLoadOrder found;
  if (FoldEsmFileName(place.extension().string()) == ".cfg") {
    found = ReadEsmOpenMWConfig(path);
  } else {
    const bool ini = FoldEsmFileName(place.extension().string()) == ".ini";
    // The reader takes the game folder, so an .ini path is cut to its parent:
    // "games/mw/Morrowind.ini" gives "games/mw", and a bare "Morrowind.ini" gives ".". Any other
    // path is taken as the folder itself.
    found = ReadEsmGameData(ini ? (place.has_parent_path() ? place.parent_path().string() : ".") : path);
  }
  // An empty result without a warning gets one of its own, so the block below has a single way to
  // report every failure.
  if (found.Paths.empty() && found.Warnings.empty()) found.Warnings.push_back({path, 0, "names no record files"});
  // Any warning stops the load, even when some paths were found. The message joins all of them
  // with "; ", while the error's file and detail come from the first.
  if (!found.Warnings.empty()) {
    std::string message;
    for (const CEsmConfigWarning& warning : found.Warnings) message += (message.empty() ? "" : "; ") + warning.Text();
    const CEsmConfigWarning& first = found.Warnings.front();
    ThrowPyEsmError({message, first.File, -1, "", -1, first.Message});
  }
  return found.Paths;
}
}  // namespace

void BindPyLoadOrder(py::module_& module) {
  module.def(
      "load_order",
      [](const py::object& given, const std::string& encoding) {
        bool configured = false;
        // A statement of its own, because OrderPaths sets `configured` and the loader needs the
        // value after that.
        const std::vector<std::string> paths = OrderPaths(given, configured);
        return LoadPyFiles(paths, encoding, configured);
      },
      py::arg("files"), py::arg("encoding") = "win1252",
      "Loads a load order at once on every core: a list of paths in load order, or a Morrowind.ini, the game's "
      "folder or an openmw.cfg (whose masters are then checked). EsmError when a file cannot be read whole.");
  module.def("conflicts", &Conflicts, py::arg("files"), py::arg("plugin") = py::none(), py::arg("all") = false,
             py::arg("encoding") = "win1252",
             "The records two or more plugins of the load order define (with `all`, also those one plugin "
             "overrides), each with every file's changes against the master's version, as esmkit conflicts.");
  module.def("merge", &Merge, py::arg("files"), py::arg("output") = py::none(),
             py::arg("exclude") = std::vector<std::string>(), py::arg("skip") = std::vector<std::string>(),
             py::arg("only") = std::vector<std::string>(), py::arg("encoding") = "win1252",
             "A merged patch of the load order, as esmkit merge: every record two or more plugins change, merged "
             "value by value and list entry by entry, with the reason for each value. With `output`, the patch is "
             "written there (through the safe write) and returned as a File under the key 'file'.");
  module.def("clean", &Clean, py::arg("plugin"), py::arg("masters"),
             "The records and references of the plugin that only repeat its masters, and the plugin without them "
             "(a new File under the key 'file'), as esmkit clean. The plugin given is unchanged.");
}
