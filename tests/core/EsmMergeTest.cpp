// The merge of a generated load order in which two to five plugins change each of
// many levelled lists and items their own way: every merged list and value must be
// what the rules give, worked out here from the files' own blocks.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MasterWriter.h"
#include "core/EsmTestBytes.h"
#include "esm/core/EsmMerge.h"
#include "esm/core/EsmRecordReader.h"

namespace fs = std::filesystem;

namespace {
using Blocks = std::vector<std::pair<std::string, std::string>>;

Blocks BlocksOf(std::string_view bytes) {
  std::vector<CEsmSubView> views;
  SplitEsmSubRecords(bytes, views);
  Blocks blocks;
  for (const CEsmSubView& view : views) blocks.emplace_back(std::string(view.Type), std::string(view.Data));
  return blocks;
}

Blocks BlocksOf(CEsmRecord* pRecord) {
  std::string bytes;
  pRecord->WriteTo(bytes);
  return BlocksOf(std::string_view(bytes));
}

// A levelled list's entries: how many times it holds each (ID in lower case, level).
using Counts = std::map<std::pair<std::string, int32_t>, int32_t>;
Counts EntriesOf(const Blocks& blocks) {
  Counts counts;
  std::string object;
  for (const auto& [type, data] : blocks) {
    if (type == "INAM" || type == "CNAM") {
      object = data.substr(0, data.find('\0'));
      for (char& c : object) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (type == "INTV" && data.size() == 2) {
      ++counts[{object, static_cast<int16_t>(static_cast<uint8_t>(data[0]) | static_cast<uint8_t>(data[1]) << 8)}];
    }
  }
  return counts;
}

int32_t ValueOf(const Blocks& blocks, const char* pType) {
  for (const auto& [type, data] : blocks) {
    if (type == pType && data.size() >= 8) {
      int32_t value = 0;
      std::memcpy(&value, data.data() + 4, 4);
      return value;
    }
  }
  return INT32_MIN;
}
}  // namespace

TEST(EsmMerge, GeneratedLoadOrderMergesAsTheRulesSay) {
  const fs::path dir = fs::path(TempPath("esm_merge_order"));
  fs::remove_all(dir);
  CPlantedOrder order;
  order.Count = 12;
  order.MasterScale = 0.05;
  order.Merges = 80;
  const std::vector<std::string> paths = WritePlantedLoadOrder(dir.string().c_str(), order);
  ASSERT_EQ(paths.size(), 13u);
  std::vector<std::unique_ptr<CEsmFile>> loaded;
  std::vector<const CEsmFile*> files;
  for (const std::string& path : paths) {
    loaded.push_back(std::make_unique<CEsmFile>());
    ASSERT_TRUE(loaded.back()->Read(path.c_str())) << path;
    files.push_back(loaded.back().get());
  }
  const std::vector<CEsmOrderFile> described = DescribeEsmLoadOrder(files);
  const CEsmMergeResult result = MergeEsmLoadOrder(described, CEsmMergeOptions());

  size_t lists = 0, items = 0;
  for (const CEsmMergedRecord& merged : result.Merged) {
    const CEsmRecordVersions& record = *merged.pRecord;
    ASSERT_FALSE(record.Versions.empty());
    // The one record new to the load order is checked by the tool's tests.
    if (!described[static_cast<size_t>(record.Versions.front().File)].Master) continue;
    const Blocks base = BlocksOf(record.Versions.front().pRecord);
    std::vector<Blocks> plugins;
    for (size_t v = 1; v < record.Versions.size(); ++v) plugins.push_back(BlocksOf(record.Versions[v].pRecord));
    const Blocks mergedBlocks = BlocksOf(std::string_view(merged.Bytes));
    const std::string type(reinterpret_cast<const char*>(&record.Type), 4);
    if (type == "LEVI" || type == "LEVC") {
      // Of each entry, the number the last plugin that changed it gives.
      const Counts from = EntriesOf(base);
      Counts expected = from;
      for (const Blocks& plugin : plugins) {
        const Counts counts = EntriesOf(plugin);
        Counts keys = from;
        keys.insert(counts.begin(), counts.end());
        for (const auto& [key, unused] : keys) {
          const int32_t b = from.count(key) != 0 ? from.at(key) : 0;
          const int32_t n = counts.count(key) != 0 ? counts.at(key) : 0;
          if (n != b) expected[key] = n;
        }
      }
      for (auto it = expected.begin(); it != expected.end();) it = it->second == 0 ? expected.erase(it) : ++it;
      EXPECT_EQ(EntriesOf(mergedBlocks), expected) << record.Identity;
      ++lists;
    } else if (type == "WEAP" || type == "MISC") {
      const char* pData = type == "WEAP" ? "WPDT" : "MCDT";
      int32_t expected = ValueOf(base, pData);
      for (const Blocks& plugin : plugins) {
        if (ValueOf(plugin, pData) != ValueOf(base, pData)) expected = ValueOf(plugin, pData);
      }
      EXPECT_EQ(ValueOf(mergedBlocks, pData), expected) << record.Identity;
      ++items;
    }
    // A record the merge writes differs from the last version; one it leaves does not.
    std::string last;
    record.Versions.back().pRecord->WriteTo(last);
    EXPECT_EQ(merged.Written, merged.Bytes != last) << record.Identity;
  }
  // Every list of the master was planted (it holds fewer than were asked for) and merged.
  EXPECT_EQ(lists, static_cast<size_t>(MasterShapedCount("LEVI", order.MasterScale) +
                                       MasterShapedCount("LEVC", order.MasterScale)));
  EXPECT_GT(items, 5u);
}
