// esmkit conflicts: the records two or more plugins of a load order define, with the
// files that touch each, the one that wins and what each changes, value by value.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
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

bool IsFileNamed(const CEsmOrderFile& file, const std::string& name) {
  if (name.empty()) return false;
  const size_t slash = name.find_last_of('/');
  const std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
  return FoldKitID(bare.c_str()) == FoldKitID(file.Name.c_str());
}

// One record the report lists.
struct CReported {
  const CEsmRecordVersions* pRecord = nullptr;
  bool Conflict = false;  // two or more plugins define it (else a single override)
  size_t Base = 0;        // the version the others are compared with
};

class CConflictReport {
 public:
  CConflictReport(CKitContext& context, const std::vector<CEsmOrderFile>& files) : m_Context(context), m_Files(files) {}

  // The change of each value as a line's text ("NPDT.Skills.Alchemy: 20 -> 50").
  std::string ChangeText(const CEsmValueChange& change) const {
    if (change.Numbers && change.InFrom && change.InTo)
      return change.Path + ": " + KitNumbersChange(change.From, change.To);
    const auto side = [&](bool in, const std::string& text) {
      return in ? Clipped(m_Context.Encoding.ToUtf8(text), 48) : std::string("(none)");
    };
    return change.Path + ": " + side(change.InFrom, change.From) + " -> " + side(change.InTo, change.To);
  }

  void Table(const std::vector<CReported>& reported, std::string& out) {
    std::vector<CEsmValueChange> changes;
    for (const CReported& entry : reported) {
      const CEsmRecordVersions& record = *entry.pRecord;
      const CEsmVersion& winner = record.Versions.back();
      out += KitTypeText(record.Type) + " " + Name(record) + ": " + (entry.Conflict ? "conflict" : "override") + ", " +
             FileName(winner) + " wins\n";
      const CEsmVersion& base = record.Versions[entry.Base];
      for (size_t v = 0; v < record.Versions.size(); ++v) {
        const CEsmVersion& version = record.Versions[v];
        out += "  " + FileName(version);
        if (v < entry.Base) {
          out += " (master, changed by a later master)\n";
          continue;
        }
        if (v == entry.Base) {
          out += m_Files[static_cast<size_t>(version.File)].Master ? " (master)\n" : " (first to define it)\n";
          continue;
        }
        CompareEsmVersions(base.pRecord, m_Files[static_cast<size_t>(base.File)], version.pRecord,
                           m_Files[static_cast<size_t>(version.File)], changes);
        if (changes.empty()) {
          out += ": the same as " + FileName(base) + "\n";
          continue;
        }
        out += "\n";
        for (const CEsmValueChange& change : changes) out += "      " + ChangeText(change) + "\n";
      }
    }
  }

  nlohmann::ordered_json Json(const std::vector<CReported>& reported) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::vector<CEsmValueChange> changes;
    for (const CReported& entry : reported) {
      const CEsmRecordVersions& record = *entry.pRecord;
      nlohmann::ordered_json item;
      item["type"] = KitTypeText(record.Type);
      item["id"] = Name(record);
      item["kind"] = entry.Conflict ? "conflict" : "override";
      item["winner"] = FileName(record.Versions.back());
      item["base"] = FileName(record.Versions[entry.Base]);
      nlohmann::ordered_json files = nlohmann::ordered_json::array();
      const CEsmVersion& base = record.Versions[entry.Base];
      for (size_t v = 0; v < record.Versions.size(); ++v) {
        const CEsmVersion& version = record.Versions[v];
        nlohmann::ordered_json file;
        file["file"] = FileName(version);
        file["master"] = m_Files[static_cast<size_t>(version.File)].Master;
        if (v > entry.Base) {
          CompareEsmVersions(base.pRecord, m_Files[static_cast<size_t>(base.File)], version.pRecord,
                             m_Files[static_cast<size_t>(version.File)], changes);
          nlohmann::ordered_json values = nlohmann::ordered_json::array();
          for (const CEsmValueChange& change : changes) {
            nlohmann::ordered_json value;
            value["value"] = change.Path;
            if (change.Numbers && change.InFrom && change.InTo) {
              value["change"] = KitNumbersChange(change.From, change.To);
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
      list.push_back(std::move(item));
    }
    return list;
  }

 private:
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
  std::string FileName(const CEsmVersion& version) const { return m_Files[static_cast<size_t>(version.File)].Name; }

  CKitContext& m_Context;
  const std::vector<CEsmOrderFile>& m_Files;
};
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
  std::string out;
  if (options.Format == EKitFormat::Json) {
    out = report.Json(reported).dump(2) + "\n";
  } else {
    report.Table(reported, out);
    out += std::to_string(conflicts) + (conflicts == 1 ? " record" : " records") + " defined by two or more plugins";
    out += ", " + std::to_string(overrides) + " more changed by one plugin only" +
           (options.All ? "" : " (--all lists them)") + ", in " + std::to_string(files.size()) + " files\n";
  }
  std::fputs(out.c_str(), context.pOut);
  return allRead ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}
