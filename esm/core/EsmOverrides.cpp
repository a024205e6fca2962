#include "esm/core/EsmOverrides.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "esm/core/EsmBytes.h"
#include "esm/core/EsmFields.h"
#include "esm/core/EsmRecordReader.h"
#include "esm/core/EsmSubData.h"
#include "esm/core/EsmSubName.h"
#include "esm/core/EsmTES3.h"
#include "esm/core/EsmTopicRecord.h"
#include "esm/core/EsmValues.h"

std::string FoldEsmID(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::string_view GetEsmComparedBytes(const CEsmSubRecord* pSub, std::string_view bytes) {
  if (dynamic_cast<const CEsmSubName*>(pSub) == nullptr) return bytes;
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  return bytes;
}

namespace {
// "(x, y)" from the grid text a cell or landscape answers ("x, y"); "" for none (an
// interior cell answers "Interior").
std::string GridName(CEsmRecord* pRecord) {
  const char* pGrid = pRecord->GetFieldString(ESM_FIELD_GRID);
  if (pGrid == nullptr || *pGrid == '\0' || std::strchr(pGrid, ',') == nullptr) return std::string();
  return "(" + std::string(pGrid) + ")";
}

std::string FileNameOf(const char* pPath) {
  const std::string path = pPath != nullptr ? pPath : "";
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::string GetEsmRecordName(CEsmRecord* pRecord) {
  // An exterior cell goes by its grid even when it has a name: many cells share one.
  if (pRecord->IsType(EsmTypes::CELL) || pRecord->IsType(EsmTypes::LAND)) {
    if (std::string grid = GridName(pRecord); !grid.empty()) return grid;
  }
  if (*pRecord->GetID() != '\0') return pRecord->GetID();
  // A skill or magic effect has no ID: its number gives its name.
  const char* pName = pRecord->GetFieldString(ESM_FIELD_NAME);
  return pName != nullptr ? pName : "";
}

std::string GetEsmRecordIdentity(CEsmRecord* pRecord) {
  if (pRecord->IsType(MakeEsmType("PGRD"))) {
    // Many exterior path grids carry one name (their region's): the grid tells them
    // apart.
    std::string x, y;
    GetEsmRecordValue(pRecord, "DATA.GridX", x);
    GetEsmRecordValue(pRecord, "DATA.GridY", y);
    return FoldEsmID(std::string(pRecord->GetID()) + " (" + x + ", " + y + ")");
  }
  if (const auto* pResponse = pRecord->IsType(EsmTypes::INFO) ? dynamic_cast<const CEsmTopicRecord*>(pRecord) : nullptr;
      pResponse != nullptr) {
    const CEsmRecord* pTopic = pResponse->GetTopic();
    return FoldEsmID(std::string(pTopic != nullptr ? pTopic->GetID() : "") + '\n' + pRecord->GetID());
  }
  return FoldEsmID(GetEsmRecordName(pRecord));
}

std::string GetEsmRecordKey(CEsmRecord* pRecord) {
  const EsmType type = FoldEsmType(pRecord->GetType());
  return std::string(reinterpret_cast<const char*>(&type), sizeof(type)) + GetEsmRecordIdentity(pRecord);
}

std::vector<std::string> GetEsmMasterNames(const CEsmFile& file) {
  std::vector<std::string> names;
  CEsmRecord* pHeader = file.GetNumRecords() > 0 ? file.GetRecord(0) : nullptr;
  if (pHeader == nullptr || !pHeader->IsType(EsmTypes::TES3)) return names;
  int32_t position;
  for (CEsmSubRecord* pSub = pHeader->FindFirstSubRecord(EsmTypes::MAST, position); pSub != nullptr;
       pSub = pHeader->FindNextSubRecord(EsmTypes::MAST, position)) {
    const auto* pName = dynamic_cast<const CEsmSubName*>(pSub);
    names.emplace_back(pName != nullptr ? pName->GetName() : "");
  }
  return names;
}

std::vector<CEsmOrderFile> DescribeEsmLoadOrder(const std::vector<const CEsmFile*>& files) {
  std::vector<CEsmOrderFile> order;
  for (const CEsmFile* pFile : files) {
    CEsmOrderFile& entry = order.emplace_back();
    entry.pFile = pFile;
    entry.Name = FileNameOf(pFile->GetFileName());
    const auto* pHeader = pFile->GetNumRecords() > 0 ? dynamic_cast<const CEsmTES3*>(pFile->GetRecord(0)) : nullptr;
    const bool esm = entry.Name.size() > 4 && strcasecmp(entry.Name.c_str() + entry.Name.size() - 4, ".esm") == 0;
    entry.Master = esm || (pHeader != nullptr && pHeader->GetFileType() == 1);
  }
  return order;
}

std::vector<CEsmRecordVersions> IndexEsmLoadOrder(const std::vector<CEsmOrderFile>& files) {
  size_t total = 0;
  for (const CEsmOrderFile& file : files) total += static_cast<size_t>(file.pFile->GetNumRecords());
  std::vector<CEsmRecordVersions> records;
  records.reserve(total);
  std::unordered_map<std::string, size_t> index;
  index.reserve(total);
  for (int32_t f = 0; f < static_cast<int32_t>(files.size()); ++f) {
    const CEsmFile& file = *files[static_cast<size_t>(f)].pFile;
    for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
      CEsmRecord* pRecord = file.GetRecord(i);
      if (pRecord->IsType(EsmTypes::TES3)) continue;
      std::string key = GetEsmRecordKey(pRecord);
      const auto [found, added] = index.emplace(key, records.size());
      if (added) {
        CEsmRecordVersions& entry = records.emplace_back();
        entry.Type = pRecord->GetType();
        entry.Identity = key.substr(sizeof(EsmType));
      }
      records[found->second].Versions.push_back({f, pRecord});
    }
  }
  return records;
}

namespace {
// A subrecord in its place: where it stands in the record ("NPCO 2", a reference's
// "ref[morrowind.esm 12] DATA 1") and its bytes.
struct CPlaced {
  std::string Key;   // the place, in lower case where a file name is in it
  std::string Path;  // the place as a value's path shows it
  CEsmSubRecord* pSub = nullptr;
  std::string_view Bytes;
  int32_t Top = 0;      // the record's own subrecord it is (a reference: the whole group)
  bool Ref = false;     // part of a reference
  uint32_t FRMR = 0;    // the reference's number as stored, when part of one
  bool Number = false;  // the FRMR itself: what it says is in the key
};

// The file that placed a reference: its number's high byte counts the masters of the
// file it is in from 1, 0 for the file itself.
std::string PlacingFile(uint32_t frmr, const CEsmOrderFile& file, const std::vector<std::string>& masters) {
  const uint32_t master = frmr >> 24;
  if (master == 0) return file.Name;
  return master <= masters.size() ? masters[master - 1] : "master " + std::to_string(master);
}

// The subrecords of a record in their places, from its bytes (`bytes` must outlive
// the result).
void PlaceSubRecords(CEsmRecord* pRecord, const CEsmOrderFile& file, std::string& bytes, std::vector<CPlaced>& out) {
  out.clear();
  bytes.clear();
  if (!pRecord->WriteTo(bytes)) return;
  std::vector<CEsmSubView> views;
  SplitEsmSubRecords(bytes, views);
  std::vector<CEsmSubRecord*> objects;
  pRecord->GetFileSubRecords(objects);
  if (objects.size() != views.size()) objects.assign(views.size(), nullptr);
  const std::vector<std::string> masters =
      file.pFile != nullptr ? GetEsmMasterNames(*file.pFile) : std::vector<std::string>();
  // Which of the record's own subrecords each flat one belongs to.
  std::vector<int32_t> tops;
  for (int32_t t = 0; t < pRecord->GetNumSubRecords(); ++t) {
    std::vector<CEsmSubRecord*> inner;
    CEsmSubRecord* pTop = pRecord->GetSubRecord(t);
    if (pTop->GetReferenceIndex() >= 0) {
      pTop->AppendFileSubRecords(inner);
      tops.insert(tops.end(), inner.size(), t);
    } else {
      tops.push_back(t);
    }
  }
  if (tops.size() != views.size()) tops.assign(views.size(), -1);
  std::unordered_map<std::string, int32_t> seen;
  std::string group, groupKey;
  uint32_t frmr = 0;
  for (size_t i = 0; i < views.size(); ++i) {
    const std::string type(views[i].Type);
    if (type == "FRMR" && views[i].Data.size() == 4) {
      frmr = LoadU32(reinterpret_cast<const uint8_t*>(views[i].Data.data()));
      const std::string placer = PlacingFile(frmr, file, masters);
      group = "ref[" + placer + " " + std::to_string(frmr & 0xFFFFFF) + "].";
      groupKey = "ref[" + FoldEsmID(placer) + " " + std::to_string(frmr & 0xFFFFFF) + "].";
    }
    const std::string place = group + type;
    const int32_t count = ++seen[groupKey + type];
    CPlaced& placed = out.emplace_back();
    placed.Key = groupKey + type + " " + std::to_string(count);
    placed.Path = count > 1 ? place + "[" + std::to_string(count - 1) + "]" : place;
    placed.pSub = objects[i];
    placed.Bytes = views[i].Data;
    placed.Top = tops[i];
    placed.Ref = !group.empty();
    placed.FRMR = frmr;
    placed.Number = type == "FRMR";
  }
}

// The reference a placed subrecord is part of: "ref[file n]" in lower case.
std::string_view GroupKey(const CPlaced& placed) {
  const std::string_view key = placed.Key;
  return key.substr(0, key.find("]."));
}

std::string_view Unpadded(const CPlaced& placed) { return GetEsmComparedBytes(placed.pSub, placed.Bytes); }

// Two subrecords in the same place hold the same: the same bytes, a text's padding
// aside. A reference's number says the same in the words of its own file (its master
// counted in that file's list), and that is its key, matched already.
bool IsSame(const CPlaced& a, const CPlaced& b) { return a.Number || Unpadded(a) == Unpadded(b); }

std::string TextOf(const CPlaced& placed) {
  if (dynamic_cast<const CEsmSubName*>(placed.pSub) != nullptr) {
    std::string_view text = Unpadded(placed);
    return std::string(text.substr(0, text.find('\0')));
  }
  return std::to_string(placed.Bytes.size()) + " bytes";
}

// The values of a placed block with a layout, under its path; an array of numbers
// without its text (see NumbersChange).
bool BlockValues(const CPlaced& placed, std::vector<CEsmBlockValue>& values) {
  const CEsmDataLayout* pLayout = placed.pSub != nullptr ? placed.pSub->GetValueLayout() : nullptr;
  if (pLayout == nullptr || placed.pSub->GetDataSize() != static_cast<int32_t>(placed.Bytes.size())) return false;
  ListEsmBlockValues(placed.pSub, *pLayout, values, false);
  return true;
}

// An array's numbers one by one from the bytes of its block.
int64_t NumberAt(const CEsmFieldDef& row, const CPlaced& placed, int32_t index) {
  const auto* p = reinterpret_cast<const uint8_t*>(placed.Bytes.data()) + row.Offset + index * EsmNumbersStride(row);
  const uint32_t bits = LoadUWidth(p, row.Width);
  if (row.Kind == EsmFieldKind::UInt) return bits;
  const int shift = 32 - 8 * row.Width;
  return static_cast<int64_t>(static_cast<int32_t>(bits << shift) >> shift);
}

// How an array of numbers differs between two blocks, read from their bytes: false
// when it does not.
bool NumbersChange(const CEsmFieldDef& row, const CPlaced& from, const CPlaced& to, CEsmValueChange& change) {
  const int32_t countFrom = CountEsmNumbers(row, static_cast<int32_t>(from.Bytes.size()));
  const int32_t countTo = CountEsmNumbers(row, static_cast<int32_t>(to.Bytes.size()));
  change.Numbers = true;
  change.Count = std::max(countFrom, countTo);
  change.Differ = 0;
  // The elements both hold, compared as bytes; the first that differs read as a number.
  const int32_t stride = EsmNumbersStride(row);
  const int32_t both = std::min(countFrom, countTo);
  const auto* pA = reinterpret_cast<const uint8_t*>(from.Bytes.data()) + row.Offset;
  const auto* pB = reinterpret_cast<const uint8_t*>(to.Bytes.data()) + row.Offset;
  int32_t first = -1;
  if (both > 0 && std::memcmp(pA, pB, static_cast<size_t>((both - 1) * stride + row.Width)) != 0) {
    for (int32_t i = 0, at = 0; i < both; ++i, at += stride) {
      if (LoadUWidth(pA + at, row.Width) == LoadUWidth(pB + at, row.Width)) continue;
      if (first < 0) first = i;
      ++change.Differ;
    }
  }
  if (first >= 0) {
    change.First = first;
    change.From = std::to_string(NumberAt(row, from, first));
    change.To = std::to_string(NumberAt(row, to, first));
  }
  // Those only one of them holds.
  for (int32_t i = both; i < change.Count; ++i) {
    const bool inFrom = i < countFrom, inTo = i < countTo;
    const int64_t a = inFrom ? NumberAt(row, from, i) : 0, b = inTo ? NumberAt(row, to, i) : 0;
    if (inFrom == inTo && a == b) continue;
    if (change.Differ++ == 0) {
      change.First = i;
      change.InFrom = inFrom;
      change.InTo = inTo;
      change.From = inFrom ? std::to_string(a) : "";
      change.To = inTo ? std::to_string(b) : "";
    }
  }
  return change.Differ > 0;
}

void CompareBlocks(const CPlaced* pFrom, const CPlaced* pTo, std::vector<CEsmValueChange>& changes) {
  std::vector<CEsmBlockValue> from, to;
  const bool fromValues = pFrom != nullptr && BlockValues(*pFrom, from);
  const bool toValues = pTo != nullptr && BlockValues(*pTo, to);
  const std::string& path = pTo != nullptr ? pTo->Path : pFrom->Path;
  if ((pFrom == nullptr || fromValues) && (pTo == nullptr || toValues)) {
    // Value by value, matched by their paths.
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < from.size(); ++i) index.emplace(from[i].Path, i);
    std::vector<bool> matched(from.size(), false);
    for (const CEsmBlockValue& value : to) {
      const auto found = index.find(value.Path);
      CEsmValueChange change;
      change.Path = path + "." + value.Path;
      change.To = value.Text;
      change.InFrom = found != index.end();
      if (found != index.end()) {
        matched[found->second] = true;
        const CEsmBlockValue& old = from[found->second];
        if (value.Kind == EsmValueKind::Numbers && old.Kind == EsmValueKind::Numbers) {
          if (NumbersChange(*value.pRow, *pFrom, *pTo, change)) changes.push_back(std::move(change));
          continue;
        }
        if (old.Text == value.Text) continue;
        change.From = old.Text;
      } else if (value.Kind == EsmValueKind::Numbers) {
        // A whole array the first block lacks.
        if (NumbersChange(*value.pRow, CPlaced(), *pTo, change)) changes.push_back(std::move(change));
        continue;
      }
      changes.push_back(std::move(change));
    }
    for (size_t i = 0; i < from.size(); ++i) {
      if (!matched[i]) {
        CEsmValueChange change;
        change.Path = path + "." + from[i].Path;
        change.From = from[i].Text;
        change.InTo = false;
        if (from[i].Kind == EsmValueKind::Numbers && !NumbersChange(*from[i].pRow, *pFrom, CPlaced(), change)) continue;
        changes.push_back(std::move(change));
      }
    }
    return;
  }
  CEsmValueChange change;
  change.Path = path;
  change.InFrom = pFrom != nullptr;
  change.InTo = pTo != nullptr;
  if (pFrom != nullptr) change.From = TextOf(*pFrom);
  if (pTo != nullptr) change.To = TextOf(*pTo);
  if (change.From == change.To && change.InFrom && change.InTo) change.From += " (other bytes)";
  changes.push_back(std::move(change));
}

// Walks the places of two versions: each place of `to` with its match in `from` (or
// none), then the places only `from` has.
template <class Visit>
void MatchPlaces(const std::vector<CPlaced>& from, const std::vector<CPlaced>& to, Visit visit) {
  std::unordered_map<std::string_view, size_t> index;
  for (size_t i = 0; i < from.size(); ++i) index.emplace(from[i].Key, i);
  std::vector<bool> matched(from.size(), false);
  for (const CPlaced& placed : to) {
    const auto found = index.find(placed.Key);
    if (found != index.end()) matched[found->second] = true;
    visit(found != index.end() ? &from[found->second] : nullptr, &placed);
  }
  for (size_t i = 0; i < from.size(); ++i) {
    if (!matched[i]) visit(&from[i], nullptr);
  }
}
}  // namespace

void CompareEsmVersions(CEsmRecord* pFrom, const CEsmOrderFile& fileFrom, CEsmRecord* pTo, const CEsmOrderFile& fileTo,
                        std::vector<CEsmValueChange>& changes) {
  changes.clear();
  if (pFrom->GetFlags() != pTo->GetFlags()) {
    const auto hex = [](int32_t flags) {
      char text[16];
      std::snprintf(text, sizeof(text), "0x%08x", static_cast<uint32_t>(flags));
      return std::string(text);
    };
    CEsmValueChange& change = changes.emplace_back();
    change.Path = "flags";
    change.From = hex(pFrom->GetFlags());
    change.To = hex(pTo->GetFlags());
  }
  std::string bytesFrom, bytesTo;
  std::vector<CPlaced> from, to;
  PlaceSubRecords(pFrom, fileFrom, bytesFrom, from);
  PlaceSubRecords(pTo, fileTo, bytesTo, to);
  // The references the first version holds: one only the second holds is added
  // whole, in one change named by its object.
  std::unordered_map<std::string_view, bool> groups;
  for (const CPlaced& placed : from) {
    if (placed.Ref) groups.emplace(GroupKey(placed), true);
  }
  MatchPlaces(from, to, [&](const CPlaced* pA, const CPlaced* pB) {
    if (pA != nullptr && pB != nullptr && IsSame(*pA, *pB)) return;
    // A cell lists only the references its file places or changes: one it leaves out
    // stays as it was.
    if (pB == nullptr && pA->Ref) return;
    if (pA == nullptr && pB->Ref && groups.count(GroupKey(*pB)) == 0) {
      if (pB->pSub == nullptr || !pB->pSub->IsType(EsmTypes::NAME)) return;
      CEsmValueChange& change = changes.emplace_back();
      change.Path = pB->Path.substr(0, pB->Path.find("].") + 1);
      change.InFrom = false;
      change.To = "added: " + TextOf(*pB);
      return;
    }
    CompareBlocks(pA, pB, changes);
  });
}

bool IsSameEsmVersion(CEsmRecord* pA, const CEsmOrderFile& fileA, CEsmRecord* pB, const CEsmOrderFile& fileB) {
  if (pA->GetFlags() != pB->GetFlags() || FoldEsmType(pA->GetType()) != FoldEsmType(pB->GetType())) return false;
  std::string bytesA, bytesB;
  std::vector<CPlaced> a, b;
  PlaceSubRecords(pA, fileA, bytesA, a);
  PlaceSubRecords(pB, fileB, bytesB, b);
  if (a.size() != b.size()) return false;
  // In the same order, each in the same place with the same bytes.
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Key != b[i].Key || !IsSame(a[i], b[i])) return false;
  }
  return true;
}

namespace {
constexpr EsmType TYPE_MVRF = MakeEsmType("MVRF");
constexpr EsmType TYPE_NAM0 = MakeEsmType("NAM0");

// A reference's subrecords: their places and bytes, in order.
using CGroup = std::vector<const CPlaced*>;

bool IsSameGroup(const CGroup& a, const CGroup& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i]->Key != b[i]->Key || !IsSame(*a[i], *b[i])) return false;
  }
  return true;
}

// The references of a cell by their key ("ref[file n]"), each its subrecords.
std::unordered_map<std::string, CGroup> GroupsOf(const std::vector<CPlaced>& places) {
  std::unordered_map<std::string, CGroup> groups;
  for (const CPlaced& placed : places) {
    if (placed.Ref) groups[placed.Key.substr(0, placed.Key.find("]."))].push_back(&placed);
  }
  return groups;
}

// A plugin's cell against the master's: the references to take out, or the whole
// cell (`whole`) when its own subrecords are the master's and every reference goes.
void CleanCell(CEsmRecord* pCell, const CEsmOrderFile& plugin, CEsmRecord* pMasterCell, const CEsmOrderFile& master,
               int32_t index, int32_t masterIndex, std::vector<CEsmCleanItem>& items) {
  if (pCell->GetFlags() != pMasterCell->GetFlags()) return;
  std::string bytes, masterBytes;
  std::vector<CPlaced> places, masterPlaces;
  PlaceSubRecords(pCell, plugin, bytes, places);
  PlaceSubRecords(pMasterCell, master, masterBytes, masterPlaces);
  if (places.empty() || masterPlaces.empty()) return;
  // Its own subrecords, in order.
  std::vector<const CPlaced*> own, masterOwn;
  for (const CPlaced& placed : places) {
    if (!placed.Ref) own.push_back(&placed);
  }
  for (const CPlaced& placed : masterPlaces) {
    if (!placed.Ref) masterOwn.push_back(&placed);
  }
  const bool ownSame = IsSameGroup(own, masterOwn);
  // The references an MVRF names have moved: never taken.
  std::vector<uint32_t> moved;
  for (const CPlaced& placed : places) {
    if (placed.pSub != nullptr && placed.pSub->IsType(TYPE_MVRF) && placed.Bytes.size() == 4) {
      moved.push_back(LoadU32(reinterpret_cast<const uint8_t*>(placed.Bytes.data())));
    }
  }
  const std::unordered_map<std::string, CGroup> masterGroups = GroupsOf(masterPlaces);
  std::vector<CEsmCleanItem> refs;
  bool allRefsGo = true;
  for (const auto& [key, group] : GroupsOf(places)) {
    const auto found = masterGroups.find(key);
    const uint32_t frmr = group.front()->FRMR;
    const bool take = found != masterGroups.end() && IsSameGroup(group, found->second) &&
                      std::find(moved.begin(), moved.end(), frmr) == moved.end() && group.front()->Top >= 0;
    if (!take) {
      allRefsGo = false;
      continue;
    }
    refs.push_back({index, masterIndex, group.front()->Top, frmr});
  }
  if (ownSame && allRefsGo) {
    items.push_back({index, masterIndex, -1, 0});
    return;
  }
  // In file order.
  std::sort(refs.begin(), refs.end(),
            [](const CEsmCleanItem& a, const CEsmCleanItem& b) { return a.SubRecord < b.SubRecord; });
  items.insert(items.end(), refs.begin(), refs.end());
}
}  // namespace

std::vector<CEsmCleanItem> FindEsmCleanable(const CEsmOrderFile& plugin, const std::vector<CEsmOrderFile>& masters) {
  std::vector<CEsmCleanItem> items;
  // The last version of each record among the masters.
  std::unordered_map<std::string, std::pair<int32_t, CEsmRecord*>> last;
  for (int32_t m = 0; m < static_cast<int32_t>(masters.size()); ++m) {
    const CEsmFile& file = *masters[static_cast<size_t>(m)].pFile;
    for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
      CEsmRecord* pRecord = file.GetRecord(i);
      if (pRecord->IsType(EsmTypes::TES3)) continue;
      last[GetEsmRecordKey(pRecord)] = {m, pRecord};
    }
  }
  const CEsmFile& file = *plugin.pFile;
  for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
    CEsmRecord* pRecord = file.GetRecord(i);
    if (pRecord->IsType(EsmTypes::TES3) || pRecord->IsDeleted()) continue;
    const auto found = last.find(GetEsmRecordKey(pRecord));
    if (found == last.end() || found->second.second->IsDeleted()) continue;
    const auto [masterIndex, pMaster] = found->second;
    const CEsmOrderFile& master = masters[static_cast<size_t>(masterIndex)];
    if (pRecord->IsType(EsmTypes::CELL)) {
      CleanCell(pRecord, plugin, pMaster, master, i, masterIndex, items);
    } else if (IsSameEsmVersion(pRecord, plugin, pMaster, master)) {
      items.push_back({i, masterIndex, -1, 0});
    }
  }
  // A topic stays while any of its responses stays: they follow it in the file.
  std::vector<bool> taken(static_cast<size_t>(file.GetNumRecords()), false);
  for (const CEsmCleanItem& item : items) {
    if (item.SubRecord < 0) taken[static_cast<size_t>(item.Record)] = true;
  }
  std::vector<bool> keepTopic(taken.size(), false);
  for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
    const auto* pResponse = dynamic_cast<const CEsmTopicRecord*>(file.GetRecord(i));
    if (pResponse == nullptr || taken[static_cast<size_t>(i)] || pResponse->GetTopic() == nullptr) continue;
    for (int32_t t = i - 1; t >= 0; --t) {
      if (file.GetRecord(t) == pResponse->GetTopic()) {
        keepTopic[static_cast<size_t>(t)] = true;
        break;
      }
    }
  }
  std::erase_if(items, [&](const CEsmCleanItem& item) {
    return item.SubRecord < 0 && keepTopic[static_cast<size_t>(item.Record)];
  });
  return items;
}

std::vector<int32_t> RemoveEsmCleanable(const CEsmFile& plugin, const std::vector<CEsmCleanItem>& items) {
  std::vector<int32_t> whole;
  // The references of each cell, from the last so that the indexes before stay.
  for (size_t n = items.size(); n-- > 0;) {
    const CEsmCleanItem& item = items[n];
    CEsmRecord* pCell = plugin.GetRecord(item.Record);
    if (item.SubRecord < 0) {
      whole.push_back(item.Record);
      continue;
    }
    // A count of temporary references before the reference counts one less.
    for (int32_t t = item.SubRecord - 1; t >= 0; --t) {
      CEsmSubRecord* pTop = pCell->GetSubRecord(t);
      std::vector<CEsmSubRecord*> inner;
      if (pTop->GetReferenceIndex() >= 0) {
        pTop->AppendFileSubRecords(inner);
      } else {
        inner.push_back(pTop);
      }
      CEsmSubLong* pCount = nullptr;
      for (CEsmSubRecord* pSub : inner) {
        if (pSub->IsType(TYPE_NAM0)) pCount = dynamic_cast<CEsmSubLong*>(pSub);
      }
      if (pCount != nullptr) {
        pCount->SetValue(pCount->GetValue() - 1);
        break;
      }
    }
    pCell->DeleteSubRecord(pCell->GetSubRecord(item.SubRecord));
  }
  std::sort(whole.begin(), whole.end());
  return whole;
}
