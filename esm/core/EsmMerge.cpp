#include "esm/core/EsmMerge.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "esm/core/EsmBytes.h"
#include "esm/core/EsmRecordReader.h"
#include "esm/core/EsmSubData.h"
#include "esm/core/EsmSubName.h"
#include "esm/core/EsmValues.h"

namespace {
// ---- The lists inside records ----

// A part of what a list entry is known by: bytes of one of its blocks (a text up to
// its first zero, in any letter case, or a number), shown after its label.
struct CKeyPart {
  const char* Type = nullptr;
  int16_t Offset = 0;
  int16_t Width = 0;  // 0: to the block's end
  bool Text = false;
  const char* Label = "";
};

// A list inside records of some types: its entries start at a block of one of the
// Starts types and take the blocks of the Follows types after it.
struct CListShape {
  const char* Records;  // the record types, separated by spaces
  const char* Name;     // as the report names it
  const char* Starts;
  const char* Follows;
  CKeyPart Key[3];    // none: an entry is known by all its bytes
  const char* Count;  // the block that holds the number of entries, or null
  bool ByLevel;       // a levelled list: its entries in order of level (INTV)
};

// clang-format off
constexpr CListShape s_Lists[] = {
    {"LEVI",                "items",     "INAM", "INTV", {{"INAM", 0, 0, true}, {"INTV", 0, 2, false, "level "}}, "INDX", true},
    {"LEVC",                "creatures", "CNAM", "INTV", {{"CNAM", 0, 0, true}, {"INTV", 0, 2, false, "level "}}, "INDX", true},
    {"CONT NPC_ CREA",      "inventory", "NPCO", "",     {{"NPCO", 4, 32, true}},                                 nullptr, false},
    {"NPC_ CREA RACE BSGN", "spells",    "NPCS", "",     {{"NPCS", 0, 32, true}},                                 nullptr, false},
    {"NPC_ CREA",           "travel",    "DODT", "DNAM", {},                                                      nullptr, false},
    {"NPC_ CREA",           "packages",  "AI_W AI_T AI_F AI_E AI_A", "CNDT", {},                                  nullptr, false},
    {"ARMO CLOT",           "parts",     "INDX", "BNAM CNAM", {{"INDX", 0, 1, false, "slot "}},                   nullptr, false},
    {"ALCH ENCH SPEL",      "effects",   "ENAM", "",     {{"ENAM", 0, 2, false}, {"ENAM", 2, 1, false, "skill "},
                                                          {"ENAM", 3, 1, false, "attribute "}},                   nullptr, false},
    {"REGN",                "sounds",    "SNAM", "",     {{"SNAM", 0, 32, true}},                                 nullptr, false},
    {"FACT",                "reactions", "ANAM", "INTV", {{"ANAM", 0, 0, true}},                                  nullptr, false},
};
// clang-format on

// Blocks whose value is taken whole from the last plugin that changed it, not bit by
// bit: a levelled list's flags follow one plugin.
struct CWholeBlocks {
  const char* Records;
  const char* Types;
};
constexpr CWholeBlocks s_Whole[] = {{"LEVI LEVC", "DATA"}};

// Types a merge leaves to the load order.
struct CLeftOut {
  const char* Type;
  const char* Why;
};
constexpr CLeftOut s_LeftOut[] = {
    {"DIAL", "dialogue is not merged"},
    {"INFO", "dialogue is not merged"},
    {"CELL", "cells and their references are not merged"},
    {"LAND", "landscapes are not merged"},
    {"PGRD", "path grids are not merged"},
    {"SCPT", "a script is compiled whole: its parts cannot be merged"},
};

// True when the words (four-letter codes separated by spaces) hold the code.
bool HasWord(const char* pWords, std::string_view code) {
  for (std::string_view words = pWords; words.size() >= 4;) {
    if (words.substr(0, 4) == code) return true;
    words.remove_prefix(std::min<size_t>(5, words.size()));
  }
  return false;
}

std::string_view TypeText(const EsmType& type) { return std::string_view(reinterpret_cast<const char*>(&type), 4); }

constexpr uint32_t DELETED_FLAG = 0x20;

// ---- A version of a record, taken apart ----

struct CSub {
  std::string_view Type;
  std::string_view Data;
  CEsmSubRecord* pSub = nullptr;
};

struct CEntry {
  std::string Key;  // in lower case
  std::vector<int32_t> Subs;
};

struct CVersion {
  int32_t Index = 0;  // into the record's versions
  int32_t File = 0;
  std::string Bytes;
  std::vector<CSub> Subs;
  uint32_t Word = 0, Flags = 0;
  bool Deleted = false;
  std::vector<std::pair<std::string, int32_t>> Places;  // "TYPE#n" and its block, outside lists
  std::vector<std::vector<CEntry>> Lists;               // per list shape of the type
  std::vector<std::string> Slots;                       // places and lists ("*n"), in file order

  std::unordered_map<std::string, int32_t> PlaceIndex;

  const CSub* Place(const std::string& key) const {
    const auto found = PlaceIndex.find(key);
    return found != PlaceIndex.end() ? &Subs[static_cast<size_t>(found->second)] : nullptr;
  }
};

std::string_view TextPart(std::string_view data) { return data.substr(0, data.find('\0')); }

// The block of the entry of the type, or null.
const CSub* EntryBlock(const CVersion& version, const CEntry& entry, std::string_view type) {
  for (int32_t sub : entry.Subs) {
    if (version.Subs[static_cast<size_t>(sub)].Type == type) return &version.Subs[static_cast<size_t>(sub)];
  }
  return nullptr;
}

std::string_view KeyBytes(const CSub* pSub, const CKeyPart& part) {
  if (pSub == nullptr) return {};
  std::string_view data = pSub->Data;
  if (part.Offset >= static_cast<int32_t>(data.size())) return {};
  data.remove_prefix(static_cast<size_t>(part.Offset));
  if (part.Width > 0) data = data.substr(0, static_cast<size_t>(part.Width));
  return part.Text ? TextPart(data) : data;
}

std::string EntryKey(const CVersion& version, const CEntry& entry, const CListShape& shape) {
  std::string key;
  if (shape.Key[0].Type == nullptr) {
    for (int32_t sub : entry.Subs) {
      const CSub& block = version.Subs[static_cast<size_t>(sub)];
      key.append(block.Type);
      key += std::to_string(block.Data.size()) + ':';
      key.append(block.Data);
    }
    return key;
  }
  for (const CKeyPart& part : shape.Key) {
    if (part.Type == nullptr) break;
    const std::string_view bytes = KeyBytes(EntryBlock(version, entry, part.Type), part);
    key += part.Text ? FoldEsmID(bytes) : std::string(bytes);
    key += '\x1f';
  }
  return key;
}

// The value a block lists at the offset (a number's name, as "Fortify Attribute"), or
// its number.
std::string NumberText(const CSub* pSub, const CKeyPart& part) {
  const std::string_view bytes = KeyBytes(pSub, part);
  if (bytes.empty()) return "(none)";
  if (const CEsmDataLayout* pLayout = pSub->pSub != nullptr ? pSub->pSub->GetValueLayout() : nullptr;
      pLayout != nullptr) {
    std::vector<CEsmBlockValue> values;
    ListEsmBlockValues(pSub->pSub, *pLayout, values);
    for (const CEsmBlockValue& value : values) {
      if (value.Offset == part.Offset && value.Width == static_cast<int32_t>(bytes.size())) return value.Text;
    }
  }
  const int32_t width = static_cast<int32_t>(bytes.size());
  if (width > 4) return std::to_string(width) + " bytes";
  const uint32_t bits = LoadUWidth(reinterpret_cast<const uint8_t*>(bytes.data()), width);
  const int shift = 32 - 8 * width;
  return std::to_string(static_cast<int32_t>(bits << shift) >> shift);
}

// The text of a block: a text block's text, a number's, a few bytes in hex, else its
// size.
std::string BlockText(const CSub& block) {
  const auto* p = reinterpret_cast<const uint8_t*>(block.Data.data());
  const size_t size = block.Data.size();
  const EsmSubKind kind = block.pSub != nullptr ? block.pSub->GetSubKind() : EsmSubKind::Raw;
  if (kind == EsmSubKind::Name) return std::string(TextPart(block.Data));
  if (kind == EsmSubKind::Long && size == 4) return std::to_string(LoadI32(p));
  if (kind == EsmSubKind::Short && size == 2) return std::to_string(static_cast<int16_t>(LoadU16(p)));
  if (kind == EsmSubKind::Byte && size == 1) return std::to_string(p[0]);
  if (kind == EsmSubKind::Pair && size == 8) return std::to_string(LoadI32(p)) + ", " + std::to_string(LoadI32(p + 4));
  if (kind == EsmSubKind::Float && size == 4) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), LoadF32(p));
    return std::string(text, result.ptr);
  }
  if (size > 16) return std::to_string(size) + " bytes";
  std::string text;
  AppendEsmHexBytes(text, p, size);
  return text;
}

// An entry as a person reads it: "iron dagger, level 5", "Fortify Attribute, skill
// -1, attribute Strength".
std::string EntryText(const CVersion& version, const CEntry& entry, const CListShape& shape) {
  std::string text;
  const auto add = [&](const std::string& part) {
    if (!text.empty()) text += ", ";
    text += part;
  };
  if (shape.Key[0].Type == nullptr) {
    for (int32_t sub : entry.Subs) {
      const CSub& block = version.Subs[static_cast<size_t>(sub)];
      const CEsmDataLayout* pLayout = block.pSub != nullptr ? block.pSub->GetValueLayout() : nullptr;
      if (pLayout == nullptr) {
        add(std::string(block.Type) + " " + BlockText(block));
        continue;
      }
      std::vector<CEsmBlockValue> values;
      ListEsmBlockValues(block.pSub, *pLayout, values);
      // Its first few values tell it apart well enough.
      std::string shown(block.Type);
      for (size_t v = 0; v < values.size() && v < 4; ++v) shown += " " + values[v].Text;
      add(shown);
    }
    return text;
  }
  for (const CKeyPart& part : shape.Key) {
    if (part.Type == nullptr) break;
    const CSub* pBlock = EntryBlock(version, entry, part.Type);
    add(std::string(part.Label) + (part.Text ? std::string(KeyBytes(pBlock, part)) : NumberText(pBlock, part)));
  }
  return text;
}

// The list shapes of a record type.
std::vector<const CListShape*> ShapesOf(EsmType type) {
  std::vector<const CListShape*> shapes;
  for (const CListShape& shape : s_Lists) {
    if (HasWord(shape.Records, TypeText(type))) shapes.push_back(&shape);
  }
  return shapes;
}

bool IsWholeBlock(EsmType record, std::string_view type) {
  for (const CWholeBlocks& whole : s_Whole) {
    if (HasWord(whole.Records, TypeText(record)) && HasWord(whole.Types, type)) return true;
  }
  return false;
}

// Takes the version apart: its blocks, those outside lists by place, the entries of
// its lists, the order of both.
void TakeApart(const CEsmVersion& source, int32_t index, const std::vector<const CListShape*>& shapes,
               CVersion& version) {
  version.Index = index;
  version.File = source.File;
  CEsmRecord* pRecord = source.pRecord;
  version.Bytes.clear();
  if (!pRecord->WriteTo(version.Bytes) || version.Bytes.size() < 16) return;
  const auto* pHeader = reinterpret_cast<const uint8_t*>(version.Bytes.data());
  version.Word = LoadU32(pHeader + 8);
  version.Flags = LoadU32(pHeader + 12);
  version.Deleted = pRecord->IsDeleted() || (version.Flags & DELETED_FLAG) != 0;
  std::vector<CEsmSubView> views;
  SplitEsmSubRecords(version.Bytes, views);
  std::vector<CEsmSubRecord*> objects;
  pRecord->GetFileSubRecords(objects);
  if (objects.size() != views.size()) objects.assign(views.size(), nullptr);
  version.Lists.assign(shapes.size(), {});
  std::unordered_map<std::string_view, int32_t> seen;
  int32_t open = -1;  // the list whose entry takes the blocks that follow
  for (size_t i = 0; i < views.size(); ++i) {
    const std::string_view type = views[i].Type;
    version.Subs.push_back({type, views[i].Data, objects[i]});
    const auto sub = static_cast<int32_t>(i);
    int32_t starts = -1;
    for (size_t s = 0; s < shapes.size() && starts < 0; ++s) {
      if (HasWord(shapes[s]->Starts, type)) starts = static_cast<int32_t>(s);
    }
    if (starts >= 0) {
      std::vector<CEntry>& list = version.Lists[static_cast<size_t>(starts)];
      if (list.empty()) version.Slots.push_back("*" + std::to_string(starts));
      list.emplace_back().Subs.push_back(sub);
      open = starts;
      continue;
    }
    if (open >= 0 && HasWord(shapes[static_cast<size_t>(open)]->Follows, type)) {
      version.Lists[static_cast<size_t>(open)].back().Subs.push_back(sub);
      continue;
    }
    open = -1;
    std::string key = std::string(type) + "#" + std::to_string(seen[type]++);
    version.Places.emplace_back(key, sub);
    version.PlaceIndex.emplace(key, sub);
    version.Slots.push_back(std::move(key));
  }
  for (size_t s = 0; s < shapes.size(); ++s) {
    for (CEntry& entry : version.Lists[s]) entry.Key = EntryKey(version, entry, *shapes[s]);
  }
}

// Two blocks hold the same: the same bytes, a text's trailing zeros aside.
bool IsSameBlock(const CSub& a, const CSub& b) {
  return a.Type == b.Type &&
         (a.Data == b.Data || GetEsmComparedBytes(a.pSub, a.Data) == GetEsmComparedBytes(b.pSub, b.Data));
}

bool IsSameVersion(const CVersion& a, const CVersion& b) {
  if (a.Flags != b.Flags || a.Deleted != b.Deleted || a.Subs.size() != b.Subs.size()) return false;
  for (size_t i = 0; i < a.Subs.size(); ++i) {
    if (!IsSameBlock(a.Subs[i], b.Subs[i])) return false;
  }
  return true;
}

// ---- Merging ----

// A block as a version taking part holds it; null where it lacks it.
struct CHeld {
  int32_t File = 0;
  const CSub* pSub = nullptr;
};

std::string Hex(uint32_t value, int32_t width) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%0*x", width * 2, value);
  return text;
}

// The merge of one record: the versions taking part and what it makes.
class CRecordMerge {
 public:
  CRecordMerge(EsmType type, std::vector<CEsmMergeValue>& values) : m_Type(type), m_Values(values) {}

  // Merges one block: the last plugin that changed it (against the base) decides
  // whether it is there; of a block with a layout that every version holds with the
  // same size, each value is merged on its own (a flag word bit by bit, an array of
  // numbers element by element). `pBase` null: the base lacks it. False when the
  // merged record lacks it; else its bytes are in `out`.
  bool MergeBlock(const std::string& path, const CHeld& base, const std::vector<CHeld>& plugins, std::string& out) {
    const CSub* pBase = base.pSub;
    const CHeld* pLast = nullptr;
    std::vector<const CHeld*> changers;
    for (const CHeld& held : plugins) {
      const bool changed =
          (held.pSub == nullptr) != (pBase == nullptr) || (held.pSub != nullptr && !IsSameBlock(*held.pSub, *pBase));
      if (changed) {
        pLast = &held;
        changers.push_back(&held);
      }
    }
    if (pLast == nullptr) {
      if (pBase != nullptr) out.assign(pBase->Data);
      return pBase != nullptr;
    }
    if (pLast->pSub == nullptr) {
      Whole(path, base, changers, *pLast, EsmMergeReason::Removed);
      return false;
    }
    // The versions holding it, the first of them the base of its values when the
    // base lacks it.
    std::vector<const CHeld*> holders;
    for (const CHeld& held : plugins) {
      if (held.pSub != nullptr) holders.push_back(&held);
    }
    const CHeld& valueBase = pBase != nullptr ? base : *holders.front();
    const CSub& first = *valueBase.pSub;
    const CEsmDataLayout* pLayout = first.pSub != nullptr ? first.pSub->GetValueLayout() : nullptr;
    bool byValue = pLayout != nullptr && !IsWholeBlock(m_Type, first.Type) &&
                   first.pSub->GetDataSize() == static_cast<int32_t>(first.Data.size());
    for (const CHeld* pHeld : holders) {
      byValue = byValue && pHeld->pSub->Data.size() == first.Data.size() && pHeld->pSub->pSub != nullptr &&
                pHeld->pSub->pSub->GetValueLayout() == pLayout;
    }
    if (!byValue) {
      Whole(path, base, changers, *pLast, pBase == nullptr ? EsmMergeReason::Added : EsmMergeReason::LastChange);
      out.assign(pLast->pSub->Data);
      return true;
    }
    if (pBase == nullptr) Whole(path, base, {holders.front()}, *holders.front(), EsmMergeReason::Added);
    out.assign(first.Data);
    std::vector<const CHeld*> others;
    for (const CHeld* pHeld : holders) {
      if (pHeld != &valueBase) others.push_back(pHeld);
    }
    MergeValues(path, valueBase, others, *pLayout, out);
    return true;
  }

  // A value of the report taken whole: each changer's text.
  void Whole(const std::string& path, const CHeld& base, const std::vector<const CHeld*>& changers, const CHeld& winner,
             EsmMergeReason reason) {
    CEsmMergeValue& value = m_Values.emplace_back();
    value.Path = path;
    value.Reason = reason;
    value.Base = Choice(base);
    for (const CHeld* pHeld : changers) {
      CEsmMergeChoice& choice = value.Changes.emplace_back(Choice(*pHeld));
      // Bytes that differ where the text does not (after a fixed text's end).
      if (choice.In && value.Base.In && choice.Text == value.Base.Text) choice.Text += " (other bytes)";
    }
    value.Result = Choice(winner);
    if (value.Result.In && value.Base.In && value.Result.Text == value.Base.Text) value.Result.Text += " (other bytes)";
  }

  static CEsmMergeChoice Choice(const CHeld& held) {
    CEsmMergeChoice choice;
    choice.File = held.File;
    choice.In = held.pSub != nullptr;
    if (choice.In) choice.Text = BlockText(*held.pSub);
    return choice;
  }

  // A report line for a value of lists: an entry's count.
  void Count(const std::string& path, int32_t baseFile, int32_t base,
             const std::vector<std::pair<int32_t, int32_t>>& changes, int32_t result, int32_t winner) {
    CEsmMergeValue& value = m_Values.emplace_back();
    value.Path = path;
    const auto choice = [](int32_t file, int32_t count) {
      CEsmMergeChoice c;
      c.File = file;
      c.In = count > 0;
      if (c.In) c.Text = std::to_string(count);
      return c;
    };
    value.Base = choice(baseFile, base);
    for (const auto& [file, count] : changes) value.Changes.push_back(choice(file, count));
    value.Result = choice(winner, result);
    value.Reason = base == 0     ? EsmMergeReason::Added
                   : result == 0 ? EsmMergeReason::Removed
                                 : EsmMergeReason::LastChange;
  }

  std::vector<CEsmMergeValue>& Values() { return m_Values; }

 private:
  // The values of a block every version holds with one layout and size.
  void MergeValues(const std::string& path, const CHeld& base, const std::vector<const CHeld*>& others,
                   const CEsmDataLayout& layout, std::string& out) {
    std::vector<CEsmBlockValue> units;
    ListEsmBlockValues(base.pSub->pSub, layout, units, false);
    // The listed values of each other version, made when a report needs them.
    std::vector<std::vector<CEsmBlockValue>> listed(others.size());
    std::vector<bool> made(others.size(), false);
    const auto textOf = [&](size_t other, const std::string& valuePath) {
      if (!made[other]) {
        ListEsmBlockValues(others[other]->pSub->pSub, layout, listed[other]);
        made[other] = true;
      }
      for (const CEsmBlockValue& value : listed[other]) {
        if (value.Path == valuePath) return value.Text;
      }
      return std::string("?");
    };
    std::vector<CEsmBlockValue> baseListed;
    bool baseMade = false;
    const auto baseText = [&](const std::string& valuePath) {
      if (!baseMade) {
        ListEsmBlockValues(base.pSub->pSub, layout, baseListed);
        baseMade = true;
      }
      for (const CEsmBlockValue& value : baseListed) {
        if (value.Path == valuePath) return value.Text;
      }
      return std::string("?");
    };
    auto* pOut = reinterpret_cast<uint8_t*>(out.data());
    const auto* pBase = reinterpret_cast<const uint8_t*>(base.pSub->Data.data());
    const auto at = [&](size_t other) { return reinterpret_cast<const uint8_t*>(others[other]->pSub->Data.data()); };
    for (const CEsmBlockValue& unit : units) {
      const std::string fullPath = path + "." + unit.Path;
      if (unit.Kind == EsmValueKind::Flags && unit.Width <= 4) {
        const uint32_t from = LoadUWidth(pBase + unit.Offset, unit.Width);
        uint32_t merged = from;
        std::vector<size_t> changers;
        for (size_t o = 0; o < others.size(); ++o) {
          const uint32_t bits = LoadUWidth(at(o) + unit.Offset, unit.Width);
          const uint32_t differ = bits ^ from;
          if (differ == 0) continue;
          merged = (merged & ~differ) | (bits & differ);
          changers.push_back(o);
        }
        if (changers.empty()) continue;
        StoreUWidth(pOut + unit.Offset, unit.Width, merged);
        CEsmMergeValue& value = Report(fullPath, base.File, baseText(unit.Path), others, changers,
                                       [&](size_t o) { return textOf(o, unit.Path); });
        const uint32_t last = LoadUWidth(at(changers.back()) + unit.Offset, unit.Width);
        if (merged != last && unit.pRow != nullptr) {
          value.Reason = EsmMergeReason::Bits;
          value.Result.Text = GetEsmFlagsText(layout, *unit.pRow, merged);
        }
        continue;
      }
      if (unit.Kind == EsmValueKind::Numbers && unit.pRow != nullptr) {
        const CEsmFieldDef& row = *unit.pRow;
        const int32_t stride = EsmNumbersStride(row);
        const int32_t count = CountEsmNumbers(row, static_cast<int32_t>(out.size()));
        for (int32_t e = 0; e < count; ++e) {
          const int32_t offset = row.Offset + e * stride;
          std::vector<size_t> changers;
          for (size_t o = 0; o < others.size(); ++o) {
            if (std::memcmp(at(o) + offset, pBase + offset, static_cast<size_t>(row.Width)) != 0) changers.push_back(o);
          }
          if (changers.empty()) continue;
          std::memcpy(pOut + offset, at(changers.back()) + offset, static_cast<size_t>(row.Width));
          const auto number = [&](const uint8_t* pBlock) {
            const uint32_t bits = LoadUWidth(pBlock + offset, row.Width);
            if (row.Kind == EsmFieldKind::UInt) return std::to_string(bits);
            const int shift = 32 - 8 * row.Width;
            return std::to_string(static_cast<int32_t>(bits << shift) >> shift);
          };
          Report(fullPath + "[" + std::to_string(e) + "]", base.File, number(pBase), others, changers,
                 [&](size_t o) { return number(at(o)); });
        }
        continue;
      }
      // A value of its bytes: a text up to its first zero.
      const auto bytesOf = [&](const uint8_t* pBlock) {
        std::string_view bytes(reinterpret_cast<const char*>(pBlock) + unit.Offset, static_cast<size_t>(unit.Width));
        return unit.Kind == EsmValueKind::Text ? TextPart(bytes) : bytes;
      };
      std::vector<size_t> changers;
      for (size_t o = 0; o < others.size(); ++o) {
        if (bytesOf(at(o)) != bytesOf(pBase)) changers.push_back(o);
      }
      if (changers.empty()) continue;
      std::memcpy(pOut + unit.Offset, at(changers.back()) + unit.Offset, static_cast<size_t>(unit.Width));
      Report(fullPath, base.File, baseText(unit.Path), others, changers,
             [&](size_t o) { return textOf(o, unit.Path); });
    }
  }

  template <class TextOf>
  CEsmMergeValue& Report(const std::string& path, int32_t baseFile, const std::string& baseText,
                         const std::vector<const CHeld*>& others, const std::vector<size_t>& changers, TextOf textOf) {
    CEsmMergeValue& value = m_Values.emplace_back();
    value.Path = path;
    value.Base.File = baseFile;
    value.Base.Text = baseText;
    for (size_t o : changers) {
      CEsmMergeChoice& choice = value.Changes.emplace_back();
      choice.File = others[o]->File;
      choice.Text = textOf(o);
    }
    value.Result = value.Changes.back();
    return value;
  }

  EsmType m_Type;
  std::vector<CEsmMergeValue>& m_Values;
};
}  // namespace

namespace {
// A block of the merged record.
struct COutBlock {
  std::string Type;
  std::string Data;
};
using COutEntry = std::vector<COutBlock>;

int32_t LevelOf(const COutEntry& entry) {
  for (const COutBlock& block : entry) {
    if (block.Type == "INTV" && block.Data.size() >= 2) {
      return static_cast<int16_t>(LoadU16(reinterpret_cast<const uint8_t*>(block.Data.data())));
    }
  }
  return 0;
}

// The entries of a version's list by key: which of them hold it, in order.
std::unordered_map<std::string_view, std::vector<const CEntry*>> EntriesByKey(const std::vector<CEntry>& list) {
  std::unordered_map<std::string_view, std::vector<const CEntry*>> byKey;
  for (const CEntry& entry : list) byKey[entry.Key].push_back(&entry);
  return byKey;
}

// Merges a list, entry by entry: how many times the list holds an entry follows the
// last plugin that changed it against the base; the blocks of each entry it holds
// merge as the record's own blocks do.
void MergeList(CRecordMerge& merge, const CListShape& shape, size_t s, const CVersion& base,
               const std::vector<const CVersion*>& parts, std::vector<COutEntry>& out) {
  // A plugin that empties a list the base has: the changes of those before it are
  // dropped.
  size_t first = 0;
  const CVersion* pEmptier = nullptr;
  if (!base.Lists[s].empty()) {
    for (size_t p = 0; p < parts.size(); ++p) {
      if (parts[p]->Lists[s].empty()) {
        first = p;
        pEmptier = parts[p];
      }
    }
  }
  if (pEmptier != nullptr) {
    CEsmMergeValue& value = merge.Values().emplace_back();
    value.Path = shape.Name;
    value.Reason = EsmMergeReason::Emptied;
    value.Base.File = base.File;
    value.Base.Text = std::to_string(base.Lists[s].size()) + " entries";
    value.Result.File = pEmptier->File;
    value.Result.Text = "0 entries";
    value.Changes.push_back(value.Result);
  }
  const std::vector<const CVersion*> taking(parts.begin() + static_cast<std::ptrdiff_t>(first), parts.end());
  const CVersion& winner = *parts.back();

  // Every key, in the winner's order, then as the base and the others first hold it.
  std::vector<std::string_view> keys;
  std::unordered_map<std::string_view, bool> known;
  const auto addKeys = [&](const CVersion& version) {
    for (const CEntry& entry : version.Lists[s]) {
      if (known.emplace(entry.Key, true).second) keys.push_back(entry.Key);
    }
  };
  addKeys(winner);
  addKeys(base);
  for (const CVersion* pPart : taking) addKeys(*pPart);
  const auto baseEntries = EntriesByKey(base.Lists[s]);
  std::vector<std::unordered_map<std::string_view, std::vector<const CEntry*>>> partEntries;
  for (const CVersion* pPart : taking) partEntries.push_back(EntriesByKey(pPart->Lists[s]));
  const auto entriesOf = [](const auto& byKey, std::string_view key) -> const std::vector<const CEntry*>* {
    const auto found = byKey.find(key);
    return found != byKey.end() ? &found->second : nullptr;
  };

  for (std::string_view key : keys) {
    const auto* pBaseList = entriesOf(baseEntries, key);
    const auto baseCount = static_cast<int32_t>(pBaseList != nullptr ? pBaseList->size() : 0);
    int32_t count = baseCount, winnerFile = base.File;
    std::vector<std::pair<int32_t, int32_t>> changes;
    std::vector<const std::vector<const CEntry*>*> lists;
    for (size_t p = 0; p < taking.size(); ++p) {
      const auto* pList = entriesOf(partEntries[p], key);
      lists.push_back(pList);
      const auto n = static_cast<int32_t>(pList != nullptr ? pList->size() : 0);
      if (n == baseCount) continue;
      count = n;
      winnerFile = taking[p]->File;
      changes.emplace_back(taking[p]->File, n);
    }
    // The entry as a person reads it, from a version that holds it.
    std::string name;
    if (pBaseList != nullptr) {
      name = EntryText(base, *pBaseList->front(), shape);
    } else {
      for (size_t p = 0; p < taking.size() && name.empty(); ++p) {
        if (lists[p] != nullptr) name = EntryText(*taking[p], *lists[p]->front(), shape);
      }
    }
    const std::string path = std::string(shape.Name) + "[" + name + "]";
    if (!changes.empty()) merge.Count(path, base.File, baseCount, changes, count, winnerFile);
    for (int32_t j = 0; j < count; ++j) {
      // The versions holding the j-th entry of the key; the base's is the base of its
      // values, else the first that holds one.
      std::vector<std::pair<const CVersion*, const CEntry*>> holders;
      for (size_t p = 0; p < taking.size(); ++p) {
        if (lists[p] != nullptr && static_cast<int32_t>(lists[p]->size()) > j) {
          holders.emplace_back(taking[p], (*lists[p])[static_cast<size_t>(j)]);
        }
      }
      std::pair<const CVersion*, const CEntry*> entryBase;
      if (baseCount > j) {
        entryBase = {&base, (*pBaseList)[static_cast<size_t>(j)]};
      } else {
        entryBase = holders.front();
        holders.erase(holders.begin());
      }
      const std::string entryPath =
          j == 0 ? path : path.substr(0, path.size() - 1) + " #" + std::to_string(j + 1) + "]";
      // Its blocks by type and which of that type they are, in the order of the last
      // version that holds it.
      const auto placesOf = [](const CVersion& version, const CEntry& entry) {
        std::vector<std::pair<std::string, const CSub*>> places;
        std::unordered_map<std::string_view, int32_t> seen;
        for (int32_t sub : entry.Subs) {
          const CSub& block = version.Subs[static_cast<size_t>(sub)];
          places.emplace_back(std::string(block.Type) + "#" + std::to_string(seen[block.Type]++), &block);
        }
        return places;
      };
      const auto basePlaces = placesOf(*entryBase.first, *entryBase.second);
      std::vector<std::vector<std::pair<std::string, const CSub*>>> holderPlaces;
      for (const auto& [pVersion, pEntry] : holders) holderPlaces.push_back(placesOf(*pVersion, *pEntry));
      std::vector<std::string> order;
      const auto addOrder = [&](const std::vector<std::pair<std::string, const CSub*>>& places) {
        for (const auto& place : places) {
          if (std::find(order.begin(), order.end(), place.first) == order.end()) order.push_back(place.first);
        }
      };
      if (!holderPlaces.empty()) addOrder(holderPlaces.back());
      addOrder(basePlaces);
      for (const auto& places : holderPlaces) addOrder(places);
      const auto find = [](const std::vector<std::pair<std::string, const CSub*>>& places,
                           const std::string& place) -> const CSub* {
        for (const auto& [name, pSub] : places) {
          if (name == place) return pSub;
        }
        return nullptr;
      };
      COutEntry& entry = out.emplace_back();
      for (const std::string& place : order) {
        const CHeld held{entryBase.first->File, find(basePlaces, place)};
        std::vector<CHeld> plugins;
        for (size_t h = 0; h < holders.size(); ++h)
          plugins.push_back({holders[h].first->File, find(holderPlaces[h], place)});
        std::string data;
        std::string type = place.substr(0, 4);
        if (merge.MergeBlock(entryPath + "." + type, held, plugins, data))
          entry.push_back({std::move(type), std::move(data)});
      }
    }
  }
  // A levelled list whose entries the merge changed keeps them in order of level.
  if (shape.ByLevel) {
    bool same = out.size() == winner.Lists[s].size();
    for (size_t e = 0; same && e < out.size(); ++e) {
      const CEntry& entry = winner.Lists[s][e];
      same = out[e].size() == entry.Subs.size();
      for (size_t b = 0; same && b < out[e].size(); ++b) {
        const CSub& block = winner.Subs[static_cast<size_t>(entry.Subs[b])];
        same = out[e][b].Type == block.Type && out[e][b].Data == block.Data;
      }
    }
    if (!same) {
      std::stable_sort(out.begin(), out.end(),
                       [](const COutEntry& a, const COutEntry& b) { return LevelOf(a) < LevelOf(b); });
    }
  }
}

void AppendBlock(std::string& bytes, std::string_view type, std::string_view data) {
  uint8_t size[4];
  StoreU32(size, static_cast<uint32_t>(data.size()));
  bytes.append(type);
  bytes.append(reinterpret_cast<const char*>(size), 4);
  bytes.append(data);
}

bool IsExcluded(const CEsmMergeOptions& options, int32_t file) {
  return static_cast<size_t>(file) < options.Excluded.size() && options.Excluded[static_cast<size_t>(file)];
}

// The versions a merge takes: the base (the last master version before the first
// plugin's, else the first plugin's, or -1 without any) and the plugins' versions
// after it that are not excluded.
int32_t SplitVersions(const CEsmRecordVersions& record, const std::vector<CEsmOrderFile>& files,
                      const CEsmMergeOptions& options, std::vector<int32_t>& plugins) {
  int32_t base = -1;
  plugins.clear();
  for (int32_t v = 0; v < static_cast<int32_t>(record.Versions.size()); ++v) {
    const int32_t file = record.Versions[static_cast<size_t>(v)].File;
    if (files[static_cast<size_t>(file)].Master) {
      if (plugins.empty()) base = v;
      continue;
    }
    if (!IsExcluded(options, file)) plugins.push_back(v);
  }
  if (base < 0 && !plugins.empty()) {
    base = plugins.front();
    plugins.erase(plugins.begin());
  }
  return base;
}

// A print of a record's key (GetEsmRecordKey) made without building it: the folded
// type and then the identity, FNV-1a. A record known by its ID (most) is printed from
// its ID, folded on the way; the others (cells, landscapes, path grids, responses, a
// record without an ID) from their identity. One key has one print; two keys may share
// one.
uint64_t KeyPrint(CEsmRecord* pRecord) {
  constexpr uint64_t PRIME = 1099511628211ULL;
  uint64_t hash = 14695981039346656037ULL;
  const EsmType type = FoldEsmType(pRecord->GetType());
  for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((type >> shift) & 0xFF)) * PRIME;
  static const EsmType s_ByIdentity[] = {FoldEsmType(EsmTypes::CELL), FoldEsmType(EsmTypes::LAND),
                                         FoldEsmType(MakeEsmType("PGRD")), FoldEsmType(EsmTypes::INFO)};
  const char* pID = pRecord->GetID();
  if (*pID == '\0' || std::find(std::begin(s_ByIdentity), std::end(s_ByIdentity), type) != std::end(s_ByIdentity)) {
    for (const char c : GetEsmRecordIdentity(pRecord)) hash = (hash ^ static_cast<uint8_t>(c)) * PRIME;
    return hash;
  }
  for (const char* p = pID; *p != '\0'; ++p) {
    const char c = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p;
    hash = (hash ^ static_cast<uint8_t>(c)) * PRIME;
  }
  return hash;
}

bool IsTakenType(EsmType record, const CEsmMergeOptions& options) {
  const EsmType type = FoldEsmType(record);
  if (!options.Only.empty() &&
      std::none_of(options.Only.begin(), options.Only.end(), [&](EsmType only) { return FoldEsmType(only) == type; })) {
    return false;
  }
  return std::none_of(options.Skip.begin(), options.Skip.end(), [&](const CEsmMergeSkip& skip) {
    return FoldEsmType(skip.Type) == type && skip.Identity.empty();
  });
}

bool IsTaken(const CEsmRecordVersions& record, const CEsmMergeOptions& options) {
  const EsmType type = FoldEsmType(record.Type);
  return IsTakenType(type, options) &&
         std::none_of(options.Skip.begin(), options.Skip.end(), [&](const CEsmMergeSkip& skip) {
           return FoldEsmType(skip.Type) == type && skip.Identity == record.Identity;
         });
}
}  // namespace

const char* GetEsmMergeReasonText(EsmMergeReason reason) {
  switch (reason) {
    case EsmMergeReason::LastChange: return "last change";
    case EsmMergeReason::Bits: return "bit by bit";
    case EsmMergeReason::Added: return "added by";
    case EsmMergeReason::Removed: return "removed by";
    case EsmMergeReason::Emptied: return "emptied by";
    case EsmMergeReason::Deleted: return "deleted by";
    case EsmMergeReason::Restored: return "restored by";
  }
  return "";
}

const char* GetEsmMergeLeftOut(EsmType type) {
  for (const CLeftOut& left : s_LeftOut) {
    if (FoldEsmType(MakeEsmType(left.Type)) == FoldEsmType(type)) return left.Why;
  }
  return nullptr;
}

EsmMergeTake GetEsmMergeTake(const CEsmRecordVersions& record, const std::vector<CEsmOrderFile>& files,
                             const CEsmMergeOptions& options) {
  if (!IsTaken(record, options)) return EsmMergeTake::No;
  std::vector<int32_t> plugins;
  const int32_t base = SplitVersions(record, files, options, plugins);
  if (base < 0) return EsmMergeTake::No;
  const CEsmVersion& from = record.Versions[static_cast<size_t>(base)];
  const CEsmOrderFile& fromFile = files[static_cast<size_t>(from.File)];
  size_t changers = fromFile.Master ? 0 : 1;
  for (int32_t v : plugins) {
    if (changers >= 2) break;
    const CEsmVersion& version = record.Versions[static_cast<size_t>(v)];
    if (!IsSameEsmVersion(from.pRecord, fromFile, version.pRecord, files[static_cast<size_t>(version.File)])) {
      ++changers;
    }
  }
  if (changers < 2) return EsmMergeTake::No;
  return GetEsmMergeLeftOut(record.Type) != nullptr ? EsmMergeTake::LeftOut : EsmMergeTake::Merge;
}

void MergeEsmRecord(const CEsmRecordVersions& record, const std::vector<CEsmOrderFile>& files,
                    const CEsmMergeOptions& options, CEsmMergedRecord& merged) {
  merged = CEsmMergedRecord();
  merged.pRecord = &record;
  std::vector<int32_t> plugins;
  const int32_t baseIndex = SplitVersions(record, files, options, plugins);
  if (baseIndex < 0) return;
  merged.Base = baseIndex;
  const std::vector<const CListShape*> shapes = ShapesOf(record.Type);
  std::vector<CVersion> taken(1 + plugins.size());
  TakeApart(record.Versions[static_cast<size_t>(baseIndex)], baseIndex, shapes, taken[0]);
  for (size_t p = 0; p < plugins.size(); ++p) {
    TakeApart(record.Versions[static_cast<size_t>(plugins[p])], plugins[p], shapes, taken[p + 1]);
  }
  const CVersion& base = taken[0];
  if (!files[static_cast<size_t>(base.File)].Master) merged.Changers.push_back(baseIndex);
  // No real record has more than a few dozen blocks outside its lists, nor a list
  // entry of more than a few blocks: one that does (a damaged or hostile file) is
  // taken whole from the last plugin, so that matching places never grows with their
  // square.
  constexpr size_t MOST_PLACES = 1024;
  bool tooMany = false;
  for (const CVersion& version : taken) {
    tooMany = tooMany || version.Places.size() > MOST_PLACES;
    for (const std::vector<CEntry>& list : version.Lists) {
      for (const CEntry& entry : list) tooMany = tooMany || entry.Subs.size() > MOST_PLACES;
    }
  }
  for (size_t p = 1; p < taken.size(); ++p) {
    if (!IsSameVersion(base, taken[p])) merged.Changers.push_back(taken[p].Index);
  }
  // Whether the load order's last version says the same.
  const auto finish = [&]() {
    const CEsmVersion& last = record.Versions.back();
    if (last.pRecord == record.Versions[static_cast<size_t>(taken.back().Index)].pRecord) {
      merged.Written = merged.Bytes != taken.back().Bytes;
      return;
    }
    std::string bytes;
    merged.Written = !last.pRecord->WriteTo(bytes) || merged.Bytes != bytes;
  };
  if (taken.size() == 1) {
    merged.Bytes = base.Bytes;
    finish();
    return;
  }
  if (tooMany) {
    CEsmMergeValue& value = merged.Values.emplace_back();
    value.Path = "(the whole record: too many blocks to merge one by one)";
    value.Base = {base.File, std::to_string(base.Subs.size()) + " blocks", true};
    value.Result = {taken.back().File, std::to_string(taken.back().Subs.size()) + " blocks", true};
    value.Changes.push_back(value.Result);
    merged.Bytes = taken.back().Bytes;
    finish();
    return;
  }

  // A plugin that deletes the record deletes it, unless a later plugin holds it again:
  // then the plugins from that one on are merged.
  size_t start = 1, lastDeleted = 0;
  for (size_t p = 1; p < taken.size(); ++p) {
    if (taken[p].Deleted) lastDeleted = p;
  }
  if (lastDeleted > 0) {
    CEsmMergeValue& value = merged.Values.emplace_back();
    value.Path = "deleted";
    const auto choice = [](const CVersion& version) {
      CEsmMergeChoice c;
      c.File = version.File;
      c.Text = version.Deleted ? "yes" : "no";
      return c;
    };
    value.Base = choice(base);
    for (size_t p = 1; p < taken.size(); ++p) {
      if (taken[p].Deleted != base.Deleted || p == lastDeleted + 1) value.Changes.push_back(choice(taken[p]));
    }
    if (lastDeleted + 1 == taken.size()) {
      value.Reason = EsmMergeReason::Deleted;
      value.Result = choice(taken[lastDeleted]);
      merged.Deleted = true;
      merged.Bytes = taken[lastDeleted].Bytes;
      finish();
      return;
    }
    value.Reason = EsmMergeReason::Restored;
    value.Result = choice(taken[lastDeleted + 1]);
    start = lastDeleted + 1;
  }
  std::vector<const CVersion*> parts;
  for (size_t p = start; p < taken.size(); ++p) parts.push_back(&taken[p]);
  const CVersion& winner = *parts.back();
  CRecordMerge merge(record.Type, merged.Values);

  // The header's flags, bit by bit.
  uint32_t flags = base.Flags;
  {
    CEsmMergeValue value;
    for (const CVersion* pPart : parts) {
      const uint32_t differ = pPart->Flags ^ base.Flags;
      if (differ == 0) continue;
      flags = (flags & ~differ) | (pPart->Flags & differ);
      value.Changes.push_back({pPart->File, Hex(pPart->Flags, 4), true});
    }
    if (!value.Changes.empty()) {
      value.Path = "flags";
      value.Base = {base.File, Hex(base.Flags, 4), true};
      value.Result = value.Changes.back();
      // Bits of more than one plugin: the merged word is none of theirs.
      if (flags != std::stoul(value.Result.Text, nullptr, 16)) {
        value.Reason = EsmMergeReason::Bits;
        value.Result.Text = Hex(flags, 4);
      }
      merged.Values.push_back(std::move(value));
    }
  }

  // The blocks outside lists, place by place.
  std::vector<std::string> keys;
  std::unordered_map<std::string_view, bool> keyed;
  const auto addKeys = [&](const CVersion& version) {
    for (const auto& place : version.Places) {
      if (keyed.emplace(place.first, true).second) keys.push_back(place.first);
    }
  };
  addKeys(winner);
  addKeys(base);
  for (const CVersion* pPart : parts) addKeys(*pPart);
  std::unordered_map<std::string, std::string> blocks;  // the merged record's, by place
  for (const std::string& key : keys) {
    const CHeld held{base.File, base.Place(key)};
    std::vector<CHeld> others;
    for (const CVersion* pPart : parts) others.push_back({pPart->File, pPart->Place(key)});
    const size_t hash = key.find('#');
    const std::string number = key.substr(hash + 1);
    const std::string path = key.substr(0, hash) + (number == "0" ? "" : "[" + number + "]");
    std::string data;
    if (merge.MergeBlock(path, held, others, data)) blocks.emplace(key, std::move(data));
  }

  // The lists, entry by entry.
  std::vector<std::vector<COutEntry>> lists(shapes.size());
  for (size_t s = 0; s < shapes.size(); ++s) {
    MergeList(merge, *shapes[s], s, base, parts, lists[s]);
    // The block that counts a list's entries says how many it now has (and is no
    // value a plugin wins).
    if (shapes[s]->Count == nullptr) continue;
    const std::string countKey = std::string(shapes[s]->Count) + "#0";
    merged.Values.erase(std::remove_if(merged.Values.begin(), merged.Values.end(),
                                       [&](const CEsmMergeValue& value) { return value.Path == shapes[s]->Count; }),
                        merged.Values.end());
    const auto found = blocks.find(countKey);
    if (found == blocks.end() && lists[s].empty()) continue;
    std::string& count = found != blocks.end() ? found->second : blocks[countKey];
    if (count.empty()) count.assign(4, '\0');
    if (count.size() == 4) StoreU32(reinterpret_cast<uint8_t*>(count.data()), static_cast<uint32_t>(lists[s].size()));
  }
  // An NPC's auto-calculate flag says which form its data block has: when the merge
  // takes the block from one plugin and the flag from another, the flag follows the
  // block (unless the winner's two disagree already).
  if (FoldEsmType(record.Type) == FoldEsmType(MakeEsmType("NPC_"))) {
    constexpr uint32_t AUTO_CALCULATE = 0x10;
    const auto agrees = [&](std::string_view data, std::string_view flag) {
      return flag.size() != 4 ||
             (data.size() == 12) == ((LoadU32(reinterpret_cast<const uint8_t*>(flag.data())) & AUTO_CALCULATE) != 0);
    };
    const auto data = blocks.find("NPDT#0");
    const auto flag = blocks.find("FLAG#0");
    const CSub* pWinnerData = winner.Place("NPDT#0");
    const CSub* pWinnerFlag = winner.Place("FLAG#0");
    if (data != blocks.end() && flag != blocks.end() && !agrees(data->second, flag->second) && pWinnerData != nullptr &&
        pWinnerFlag != nullptr && agrees(pWinnerData->Data, pWinnerFlag->Data)) {
      auto* pFlag = reinterpret_cast<uint8_t*>(flag->second.data());
      StoreU32(pFlag, LoadU32(pFlag) ^ AUTO_CALCULATE);
    }
  }

  // The order: the winner's, each block it lacks after the one before it in a
  // version that holds it; a list's count before the list.
  const auto present = [&](const std::string& slot) {
    if (slot[0] == '*') return !lists[static_cast<size_t>(std::stoi(slot.substr(1)))].empty();
    return blocks.count(slot) != 0;
  };
  std::vector<std::string> order;
  const auto placed = [&](const std::string& slot) { return std::find(order.begin(), order.end(), slot); };
  for (const std::string& slot : winner.Slots) {
    if (present(slot)) order.push_back(slot);
  }
  const auto insertFrom = [&](const std::vector<std::string>& slots) {
    for (size_t k = 0; k < slots.size(); ++k) {
      if (!present(slots[k]) || placed(slots[k]) != order.end()) continue;
      auto at = order.begin();
      for (size_t m = k; m-- > 0;) {
        if (const auto before = placed(slots[m]); before != order.end()) {
          at = before + 1;
          break;
        }
      }
      order.insert(at, slots[k]);
    }
  };
  insertFrom(base.Slots);
  for (const CVersion* pPart : parts) insertFrom(pPart->Slots);
  for (size_t s = 0; s < shapes.size(); ++s) {
    if (shapes[s]->Count == nullptr) continue;
    const std::string countKey = std::string(shapes[s]->Count) + "#0";
    if (blocks.count(countKey) == 0 || placed(countKey) != order.end()) continue;
    const auto list = placed("*" + std::to_string(s));
    order.insert(list, countKey);
  }

  std::string body;
  for (const std::string& slot : order) {
    if (slot[0] == '*') {
      for (const COutEntry& entry : lists[static_cast<size_t>(std::stoi(slot.substr(1)))]) {
        for (const COutBlock& block : entry) AppendBlock(body, block.Type, block.Data);
      }
      continue;
    }
    AppendBlock(body, std::string_view(slot).substr(0, 4), blocks[slot]);
  }
  merged.Bytes.assign(winner.Bytes, 0, 4);
  uint8_t header[12];
  StoreU32(header, static_cast<uint32_t>(body.size()));
  StoreU32(header + 4, winner.Word);
  StoreU32(header + 8, flags);
  merged.Bytes.append(reinterpret_cast<const char*>(header), sizeof(header));
  merged.Bytes += body;
  finish();
}

CEsmMergeResult MergeEsmLoadOrder(const std::vector<CEsmOrderFile>& files, const CEsmMergeOptions& options) {
  CEsmMergeResult result;
  const auto takesType = [&](EsmType type) {
    return FoldEsmType(type) != FoldEsmType(EsmTypes::TES3) && IsTakenType(type, options);
  };
  // The records the plugins taking part hold, by the print of their key, and how many
  // of those plugins hold each (a plugin holding a record twice counts once).
  struct CHolders {
    int32_t Count = 0;
    size_t Last = SIZE_MAX;  // the last file counted
    EsmType Type = 0;
  };
  std::vector<std::vector<uint64_t>> prints(files.size());
  std::unordered_map<uint64_t, CHolders> holders;
  size_t records = 0;
  for (const CEsmOrderFile& file : files) records += static_cast<size_t>(file.pFile->GetNumRecords());
  holders.reserve(records);
  for (size_t f = 0; f < files.size(); ++f) {
    if (files[f].Master || IsExcluded(options, static_cast<int32_t>(f))) continue;
    const CEsmFile& file = *files[f].pFile;
    prints[f].resize(static_cast<size_t>(file.GetNumRecords()));
    for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
      CEsmRecord* pRecord = file.GetRecord(i);
      if (!takesType(pRecord->GetType())) continue;
      const uint64_t print = prints[f][static_cast<size_t>(i)] = KeyPrint(pRecord);
      CHolders& held = holders[print];
      if (held.Last != f) ++held.Count;
      held.Last = f;
      held.Type = FoldEsmType(pRecord->GetType());
    }
  }
  // The versions of those two or more hold, from every file, grouped by their keys (a
  // print two keys share only makes more to look at); a master's records of no type
  // among them are passed over.
  std::vector<EsmType> types;
  for (const auto& [print, held] : holders) {
    if (held.Count >= 2 && std::find(types.begin(), types.end(), held.Type) == types.end()) types.push_back(held.Type);
  }
  std::unordered_map<std::string, size_t> index;
  for (size_t f = 0; f < files.size() && !types.empty(); ++f) {
    const CEsmFile& file = *files[f].pFile;
    for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
      CEsmRecord* pRecord = file.GetRecord(i);
      if (std::find(types.begin(), types.end(), FoldEsmType(pRecord->GetType())) == types.end()) continue;
      const uint64_t print = !prints[f].empty() ? prints[f][static_cast<size_t>(i)] : KeyPrint(pRecord);
      const auto held = holders.find(print);
      if (held == holders.end() || held->second.Count < 2) continue;
      std::string key = GetEsmRecordKey(pRecord);
      const auto [found, added] = index.try_emplace(std::move(key), result.Records.size());
      if (added) {
        CEsmRecordVersions& record = result.Records.emplace_back();
        record.Type = pRecord->GetType();
        record.Identity = found->first.substr(sizeof(EsmType));
      }
      result.Records[found->second].Versions.push_back({static_cast<int32_t>(f), pRecord});
    }
  }
  // Those the options leave out by their ID.
  std::vector<const CEsmRecordVersions*> candidates;
  for (const CEsmRecordVersions& record : result.Records) {
    if (IsTaken(record, options)) candidates.push_back(&record);
  }
  // Each record merged on its own (its versions are its own), on every core.
  std::vector<CEsmMergedRecord> merged(candidates.size());
  std::vector<uint8_t> take(candidates.size(), 0);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i; (i = next++) < candidates.size();) {
      const CEsmRecordVersions& record = *candidates[i];
      if (GetEsmMergeLeftOut(record.Type) != nullptr) {
        take[i] = GetEsmMergeTake(record, files, options) == EsmMergeTake::LeftOut ? 2 : 0;
        continue;
      }
      MergeEsmRecord(record, files, options, merged[i]);
      take[i] = merged[i].Changers.size() >= 2 ? 1 : 0;
      if (take[i] == 0) merged[i] = CEsmMergedRecord();
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < cores && t < candidates.size(); ++t) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (take[i] == 1) result.Merged.push_back(std::move(merged[i]));
    if (take[i] == 2) result.LeftOut.push_back(candidates[i]);
  }
  return result;
}
