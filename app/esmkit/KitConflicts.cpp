// esmkit conflicts: the records two or more plugins of a load order define, with the
// files that touch each, the one that wins and what each changes, value by value.
#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/esmkit/KitCommands.h"
#include "esm/core/EsmOverrides.h"
#include "esm/core/EsmTopicRecord.h"

namespace {
// A text shortened to fit a line of the table.
std::string Clipped(const std::string& text, size_t most) {
  if (text.size() <= most) return text;
  size_t end = most - 3;
  // Not in the middle of a character's bytes.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

// "3 of 4225 numbers differ, first [12]: 5 -> 7", as diff says it.
std::string NumbersText(const CEsmValueChange& change) {
  return std::to_string(change.Differ) + " of " + std::to_string(change.Count) + " numbers differ, first [" +
         std::to_string(change.First) + "]: " + (change.InFrom ? change.From : "(none)") + " -> " +
         (change.InTo ? change.To : "(none)");
}

bool IsFileNamed(const CEsmOrderFile& file, const std::string& name) {
  if (name.empty()) return false;
  const size_t slash = name.find_last_of('/');
  const std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
  return FoldEsmID(bare.c_str()) == FoldEsmID(file.Name.c_str());
}

// One record the report lists.
struct CReported {
  const CEsmRecordVersions* pRecord = nullptr;
  bool Conflict = false;  // two or more plugins define it (else a single override)
  size_t Base = 0;        // the version the others are compared with
  std::string Name;       // as the report names it ("'dagger'", "'(3, -2)'")
};

// The report of each record, made on every core (a record's versions are its own:
// comparing them touches no other record), put together in order.
class CConflictReport {
 public:
  CConflictReport(CKitContext& context, const std::vector<CEsmOrderFile>& files) : m_Context(context), m_Files(files) {}

  // The change of each value as a line's text ("NPDT.Skills.Alchemy: 20 -> 50").
  std::string ChangeText(const CEsmValueChange& change) const {
    // A path holds texts of the files (a master's name, a list entry's ID).
    const std::string path = m_Context.Encoding.ToUtf8(change.Path);
    if (change.Numbers) return path + ": " + NumbersText(change);
    const auto side = [&](bool in, const std::string& text) {
      return in ? Clipped(m_Context.Encoding.ToUtf8(text), 48) : std::string("(none)");
    };
    return path + ": " + side(change.InFrom, change.From) + " -> " + side(change.InTo, change.To);
  }

  std::string Table(const CReported& entry) const {
    const CEsmRecordVersions& record = *entry.pRecord;
    std::string out = KitTypeText(record.Type) + " " + entry.Name + ": " + (entry.Conflict ? "conflict" : "override") +
                      ", " + FileName(record.Versions.back()) + " wins\n";
    std::vector<CEsmValueChange> changes;
    for (size_t v = 0; v < record.Versions.size(); ++v) {
      const CEsmVersion& version = record.Versions[v];
      out += "  " + FileName(version);
      if (v < entry.Base) {
        out += " (master, changed by a later master)\n";
      } else if (v == entry.Base) {
        out += m_Files[static_cast<size_t>(version.File)].Master ? " (master)\n" : " (first to define it)\n";
      } else if (Compare(entry, version, changes); changes.empty()) {
        out += ": the same as " + FileName(record.Versions[entry.Base]) + "\n";
      } else {
        out += "\n";
        for (const CEsmValueChange& change : changes) out += "      " + ChangeText(change) + "\n";
      }
    }
    return out;
  }

  nlohmann::ordered_json Json(const CReported& entry) const {
    const CEsmRecordVersions& record = *entry.pRecord;
    nlohmann::ordered_json item;
    item["type"] = KitTypeText(record.Type);
    item["id"] = entry.Name;
    item["kind"] = entry.Conflict ? "conflict" : "override";
    item["winner"] = FileName(record.Versions.back());
    item["base"] = FileName(record.Versions[entry.Base]);
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    std::vector<CEsmValueChange> changes;
    for (size_t v = 0; v < record.Versions.size(); ++v) {
      const CEsmVersion& version = record.Versions[v];
      nlohmann::ordered_json file;
      file["file"] = FileName(version);
      file["master"] = m_Files[static_cast<size_t>(version.File)].Master;
      if (v > entry.Base) {
        Compare(entry, version, changes);
        nlohmann::ordered_json values = nlohmann::ordered_json::array();
        for (const CEsmValueChange& change : changes) {
          nlohmann::ordered_json value;
          value["value"] = m_Context.Encoding.ToUtf8(change.Path);
          if (change.Numbers) {
            value["change"] = NumbersText(change);
          } else {
            value["from"] = change.InFrom ? nlohmann::ordered_json(m_Context.Encoding.ToUtf8(change.From)) : nullptr;
            value["to"] = change.InTo ? nlohmann::ordered_json(m_Context.Encoding.ToUtf8(change.To)) : nullptr;
          }
          values.push_back(std::move(value));
        }
        file["changes"] = std::move(values);
      }
      files.push_back(std::move(file));
    }
    item["files"] = std::move(files);
    return item;
  }

  // The name of a record for the report (not on many threads: a record's texts may
  // share its class's buffer).
  std::string Name(const CEsmRecordVersions& record) const {
    CEsmRecord* pRecord = record.Versions.back().pRecord;
    std::string name = m_Context.Encoding.ToUtf8(GetEsmRecordName(pRecord));
    // A response is known by its topic too.
    if (const auto* pResponse = dynamic_cast<const CEsmTopicRecord*>(pRecord);
        pResponse != nullptr && pResponse->GetTopic() != nullptr) {
      name = m_Context.Encoding.ToUtf8(pResponse->GetTopic()->GetID()) + ": " + name;
    }
    return "'" + name + "'";
  }

 private:
  void Compare(const CReported& entry, const CEsmVersion& version, std::vector<CEsmValueChange>& changes) const {
    const CEsmVersion& base = entry.pRecord->Versions[entry.Base];
    CompareEsmVersions(base.pRecord, m_Files[static_cast<size_t>(base.File)], version.pRecord,
                       m_Files[static_cast<size_t>(version.File)], changes);
  }
  std::string FileName(const CEsmVersion& version) const { return m_Files[static_cast<size_t>(version.File)].Name; }

  CKitContext& m_Context;
  const std::vector<CEsmOrderFile>& m_Files;
};

// Calls make(i) for every i below `count` on every core; each result in its place.
template <class Result, class Make>
std::vector<Result> MakeOnEveryCore(size_t count, Make make) {
  std::vector<Result> results(count);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i; (i = next++) < count;) results[i] = make(i);
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < cores && t < count; ++t) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  return results;
}
}  // namespace

int RunKitConflicts(CKitContext& context, const CKitConflictsOptions& options) {
  CKitLoadOptions load = context.Load;
  load.CheckMasters = true;
  bool allRead = true;
  const auto sources = LoadKitSources(options.Files, load, context.pErr, allRead);
  std::vector<const CEsmFile*> loaded;
  for (const auto& pSource : sources) loaded.push_back(&pSource->File);
  const std::vector<CEsmOrderFile> files = DescribeEsmLoadOrder(loaded);
  if (!options.Plugin.empty() && std::none_of(files.begin(), files.end(), [&](const CEsmOrderFile& file) {
        return IsFileNamed(file, options.Plugin);
      })) {
    std::fprintf(context.pErr, "esmkit: '%s' is not in the load order\n", options.Plugin.c_str());
    return KIT_EXIT_USAGE;
  }

  const std::vector<CEsmRecordVersions> records = IndexEsmLoadOrder(files);
  std::vector<CReported> reported;
  size_t conflicts = 0, overrides = 0;
  for (const CEsmRecordVersions& record : records) {
    if (record.Versions.size() < 2) continue;
    size_t plugins = 0;
    bool touched = options.Plugin.empty();
    for (const CEsmVersion& version : record.Versions) {
      const CEsmOrderFile& file = files[static_cast<size_t>(version.File)];
      if (!file.Master) ++plugins;
      touched = touched || IsFileNamed(file, options.Plugin);
    }
    const bool conflict = plugins >= 2;
    (conflict ? conflicts : overrides) += touched ? 1 : 0;
    if (!touched || (!conflict && !options.All)) continue;
    // The base is the master's version the plugins change: the last master version
    // before the first plugin's; without one, the first version.
    CReported& entry = reported.emplace_back();
    entry.pRecord = &record;
    entry.Conflict = conflict;
    for (size_t v = 0; v < record.Versions.size(); ++v) {
      if (!files[static_cast<size_t>(record.Versions[v].File)].Master) break;
      entry.Base = v;
    }
  }

  CConflictReport report(context, files);
  for (CReported& entry : reported) entry.Name = report.Name(*entry.pRecord);
  std::string out;
  if (options.Format == EKitFormat::Json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (nlohmann::ordered_json& item :
         MakeOnEveryCore<nlohmann::ordered_json>(reported.size(), [&](size_t i) { return report.Json(reported[i]); })) {
      list.push_back(std::move(item));
    }
    out = list.dump(2) + "\n";
  } else {
    for (const std::string& text :
         MakeOnEveryCore<std::string>(reported.size(), [&](size_t i) { return report.Table(reported[i]); })) {
      out += text;
    }
    out += std::to_string(conflicts) + (conflicts == 1 ? " record" : " records") + " defined by two or more plugins";
    out += ", " + std::to_string(overrides) + " more changed by one plugin only" +
           (options.All ? "" : " (--all lists them)") + ", in " + std::to_string(files.size()) + " files\n";
  }
  std::fputs(out.c_str(), context.pOut);
  return allRead ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}
