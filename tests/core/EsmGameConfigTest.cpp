// Load orders from the game's configuration: Morrowind.ini's [Game Files] with the
// game's ordering of masters and plugins, and openmw.cfg's data folders and content.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/EsmTinyPlugin.h"
#include "esm/core/EsmGameConfig.h"

namespace fs = std::filesystem;
using namespace esmbytes;

namespace {
std::vector<std::string> Values(const std::vector<CEsmConfigEntry>& entries) {
  std::vector<std::string> values;
  for (const CEsmConfigEntry& entry : entries) values.push_back(entry.Value);
  return values;
}

std::vector<int32_t> Lines(const std::vector<CEsmConfigEntry>& entries) {
  std::vector<int32_t> lines;
  for (const CEsmConfigEntry& entry : entries) lines.push_back(entry.Line);
  return lines;
}

std::vector<std::string> Texts(const std::vector<CEsmConfigWarning>& warnings) {
  std::vector<std::string> texts;
  for (const CEsmConfigWarning& warning : warnings) texts.push_back(warning.Text());
  return texts;
}

std::vector<std::string> Names(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const std::string& path : paths) names.push_back(fs::path(path).filename().string());
  return names;
}

// A fresh folder in the run's temporary folder.
fs::path Folder(const std::string& name) {
  const fs::path path = fs::path(TempPath("gameconfig")) / name;
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

void WriteAt(const fs::path& path, const Bytes& bytes, int seconds) {
  WriteFileBytes(path.string(), bytes);
  // One base for all, so that equal ages are equal times.
  static const fs::file_time_type s_Base = fs::file_time_type::clock::now() - std::chrono::hours(1000);
  fs::last_write_time(path, s_Base + std::chrono::seconds(seconds));
}
}  // namespace

// The ini forms real installations have: a byte order mark, CRLF, comments, sections
// in any case, numbers with gaps, keys in any case, a number that stands twice (the
// first counts) and a name listed twice (loaded once).
TEST(EsmGameConfigTest, IniListsGameFilesByTheirNumbers) {
  struct CCase {
    const char* pName;
    std::string Text;
    std::vector<std::string> Files;
    std::vector<int32_t> Lines;
    std::vector<std::string> Warnings;
  };
  const CCase cases[] = {
      {"gaps in the numbers, CRLF and a byte order mark",
       "\xEF\xBB\xBF[General]\r\nGameFile9=not here.esp\r\n[Game Files]\r\nGameFile10=Last.esp\r\n"
       "GameFile0=Morrowind.esm\r\n; GameFile1=Commented.esp\r\nGameFile2=Tribunal.esm ; a note\r\n",
       {"Morrowind.esm", "Tribunal.esm", "Last.esp"},
       {5, 7, 4},
       {}},
      {"sections and keys in any case, a repeated number and name",
       "[game files]\ngamefile1=b.esp\nGAMEFILE0=a.esm\nGameFile1=other.esp\nGameFile7=A.ESM\n[GAME FILES]\n"
       "GameFile3=c.esp\n",
       {"a.esm", "b.esp", "c.esp"},
       {3, 2, 7},
       {"Morrowind.ini:4: GameFile1 stands again; the first one counts",
        "Morrowind.ini:5: 'A.ESM' is listed twice; loaded once"}},
      {"keys that are no game file",
       "[Game "
       "Files]\nGameFile=x.esp\nGameFile-1=y.esp\nGameFile99999999999999999999=z.esp\nGameFile2=\nGameFile4=ok.esp\n",
       {"ok.esp"},
       {6},
       {"Morrowind.ini:2: the key 'GameFile' is no GameFileN; ignored",
        "Morrowind.ini:3: the key 'GameFile-1' is no GameFileN; ignored",
        "Morrowind.ini:4: the key 'GameFile99999999999999999999' is no GameFileN; ignored",
        "Morrowind.ini:5: 'GameFile2' names no file; ignored"}},
      {"no section",
       "[General]\nx=1\n",
       {},
       {},
       {"Morrowind.ini: has no [Game Files] section with GameFile0=... entries"}},
      {"binary bytes",
       std::string("\x00\xFF[\n\x01=\x02\n", 8),
       {},
       {},
       {"Morrowind.ini: has no [Game Files] section with GameFile0=... entries"}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.pName);
    std::vector<CEsmConfigWarning> warnings;
    const std::vector<CEsmConfigEntry> files = ParseEsmIniGameFiles(c.Text, "Morrowind.ini", warnings);
    EXPECT_EQ(Values(files), c.Files);
    EXPECT_EQ(Lines(files), c.Lines);
    EXPECT_EQ(Texts(warnings), c.Warnings);
  }
}

// A line too long for the parser is skipped whole (its tail is not read as a line of
// its own), with a warning when it named a game file; thousands of entries keep their
// order.
TEST(EsmGameConfigTest, IniSurvivesHugeLinesAndThousandsOfEntries) {
  std::string text = "[Game Files]\nGameFile1=" + std::string(5000, 'x') + "\nGameFile0=a.esm\n";
  text += "Other=" + std::string(5000, 'y') + "GameFile5=hidden.esp\n";
  for (int i = 5000; i > 10; --i) text += "GameFile" + std::to_string(i) + "=f" + std::to_string(i) + ".esp\n";
  std::vector<CEsmConfigWarning> warnings;
  const std::vector<CEsmConfigEntry> files = ParseEsmIniGameFiles(text, "Morrowind.ini", warnings);
  ASSERT_EQ(files.size(), 4991u);
  EXPECT_EQ(files[0].Value, "a.esm");
  EXPECT_EQ(files[1].Value, "f11.esp");
  EXPECT_EQ(files.back().Value, "f5000.esp");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Line, 2);
  EXPECT_NE(warnings[0].Message.find("longer than"), std::string::npos);
}

TEST(EsmGameConfigTest, CfgReadsDataAndContentWithQuotesAndEscapes) {
  const std::string text =
      "# comment\r\n"
      "data=\"/games/Data Files\"\r\n"
      "data=plain folder\n"
      "  data = \"C:&&Mods &\"Best&\" \"\n"
      "fallback=Fonts_Font_0,magic_cards_regular\n"
      "content=Morrowind.esm\n"
      "content=Old.esp\n"
      "replace=content\n"
      "content=New.esp\n"
      "content=\"Quoted.esp\" trailing\n"
      "data=\"unclosed\n"
      "no equals sign\n"
      "content=\n";
  std::vector<CEsmConfigWarning> warnings;
  const CEsmOpenMWConfig config = ParseEsmOpenMWConfig(text, "openmw.cfg", warnings);
  EXPECT_EQ(Values(config.DataFolders),
            (std::vector<std::string>{"/games/Data Files", "plain folder", "C:&Mods \"Best\" "}));
  EXPECT_EQ(Lines(config.DataFolders), (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(Values(config.Content), (std::vector<std::string>{"New.esp", "Quoted.esp"}));
  EXPECT_EQ(Texts(warnings), (std::vector<std::string>{"openmw.cfg:10: text after the closing quote is ignored",
                                                       "openmw.cfg:11: the quote is not closed; skipped",
                                                       "openmw.cfg:12: no key=value: 'no equals sign'; skipped",
                                                       "openmw.cfg:13: content= names nothing; skipped"}));

  warnings.clear();
  const std::string huge = "content=a.esp\ncontent=" + std::string(40000, 'z') + "\ncontent=b.esp\n";
  EXPECT_EQ(Values(ParseEsmOpenMWConfig(huge, "openmw.cfg", warnings).Content),
            (std::vector<std::string>{"a.esp", "b.esp"}));
  EXPECT_EQ(Texts(warnings),
            (std::vector<std::string>{"openmw.cfg:2: the line is longer than 32768 characters; skipped"}));
}

// --data: the ini's files found in any letter case, masters (by extension or by the
// header's flag) before plugins, each oldest first and by name on a tie; the game's
// folder and its "Data Files" folder name the same load order.
TEST(EsmGameConfigTest, GameDataLoadsMastersThenPluginsByTime) {
  const fs::path game = Folder("game");
  const fs::path data = game / "Data Files";
  fs::create_directories(data);
  WriteAt(data / "morrowind.esm", TinyRecordFile(true), 10);
  WriteAt(data / "Tribunal.ESM", TinyRecordFile(true), 5);
  WriteAt(data / "Flagged.esp", TinyRecordFile(true), 50);  // a master by its header
  WriteAt(data / "Early.esp", TinyRecordFile(false), 1);
  WriteAt(data / "b.esp", TinyRecordFile(false), 20);
  WriteAt(data / "A.esp", TinyRecordFile(false), 20);
  WriteAt(data / "Unlisted.esp", TinyRecordFile(false), 0);
  WriteAt(data / "Caf\xC3\xA9.esp", TinyRecordFile(false), 40);  // named in UTF-8 here, in Windows-1252 in the ini
  WriteFileBytes((game / "Morrowind.ini").string(),
                 std::string("\xEF\xBB\xBF[Game Files]\r\nGameFile0=Morrowind.esm\r\nGameFile1=tribunal.esm\r\n"
                             "GameFile4=B.esp\r\nGameFile3=a.esp\r\nGameFile7=Early.esp\r\nGameFile8=Flagged.esp\r\n"
                             "GameFile9=Missing.esp\r\nGameFile10=Caf\xE9.esp\r\n"));
  const std::vector<std::string> expected = {"Tribunal.ESM", "morrowind.esm", "Flagged.esp",    "Early.esp",
                                             "A.esp",        "b.esp",         "Caf\xC3\xA9.esp"};
  for (const fs::path& dir : {game, data}) {
    SCOPED_TRACE(dir.string());
    const CEsmLoadOrder order = ReadEsmGameData(dir.string());
    EXPECT_EQ(Names(order.Paths), expected);
    ASSERT_EQ(order.Warnings.size(), 1u);
    EXPECT_EQ(order.Warnings[0].File, (game / "Morrowind.ini").string());
    EXPECT_EQ(order.Warnings[0].Line, 8);
    EXPECT_NE(order.Warnings[0].Message.find("'Missing.esp' is not in"), std::string::npos);
  }

  const fs::path bare = Folder("bare");
  const CEsmLoadOrder none = ReadEsmGameData(bare.string());
  EXPECT_TRUE(none.Paths.empty());
  EXPECT_EQ(Texts(none.Warnings),
            (std::vector<std::string>{bare.string() + ": neither it nor the folder above it holds Morrowind.ini"}));
}

// openmw.cfg: a later data folder wins a name both hold; folders relative to the cfg,
// quoted with escapes; content in the cfg's order, not by time.
TEST(EsmGameConfigTest, OpenMWConfigTakesEachFileFromTheLastFolderThatHoldsIt) {
  const fs::path root = Folder("openmw");
  const fs::path first = root / "base";
  const fs::path second = root / "Mods \"Q\" & Co";
  fs::create_directories(first);
  fs::create_directories(second);
  WriteAt(first / "Morrowind.esm", TinyRecordFile(true), 5);
  WriteAt(first / "shared.esp", TinyRecordFile(false), 1);
  WriteAt(second / "SHARED.ESP", TinyRecordFile(false), 2);
  WriteAt(second / "late.esp", TinyRecordFile(false), 0);
  const std::string cfg = (root / "openmw.cfg").string();
  WriteFileBytes(cfg, "data=base\ndata=\"" + root.string() +
                          "/Mods &\"Q&\" && Co\"\ndata=absent\ncontent=late.esp\ncontent=Shared.esp\n"
                          "content=morrowind.esm\ncontent=gone.esp\ncontent=scripts.omwscripts\n");
  const CEsmLoadOrder order = ReadEsmOpenMWConfig(cfg);
  EXPECT_EQ(order.Paths, (std::vector<std::string>{(second / "late.esp").string(), (second / "SHARED.ESP").string(),
                                                   (first / "Morrowind.esm").string()}));
  ASSERT_EQ(order.Warnings.size(), 2u);
  EXPECT_EQ(order.Warnings[0].Line, 3);
  EXPECT_NE(order.Warnings[0].Message.find("absent' cannot be listed"), std::string::npos);
  EXPECT_EQ(order.Warnings[1].Text(), cfg + ":7: 'gone.esp' is in no data folder");

  EXPECT_EQ(Texts(ReadEsmOpenMWConfig((root / "none.cfg").string()).Warnings),
            (std::vector<std::string>{(root / "none.cfg").string() + ": cannot be read: No such file or directory"}));
}
