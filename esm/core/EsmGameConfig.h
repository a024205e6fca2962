// Where a load order comes from when it is not a list of paths: the game's own
// Morrowind.ini (its [Game Files] section, with the "Data Files" folder beside it) or
// an openmw.cfg (data folders and content files). The readers give the paths in the
// order the game loads them and a warning, naming the file and line, for each entry
// they could not take; a hostile file gives warnings, never more.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct CEsmConfigWarning {
  std::string File;  // the configuration file or record file the warning is about
  int32_t Line = 0;  // its line, counted from 1; 0 when the warning is about no line
  std::string Message;
  // "FILE:LINE: MESSAGE", or "FILE: MESSAGE" without a line.
  std::string Text() const;
};

struct CEsmLoadOrder {
  std::vector<std::string> Paths;  // in load order
  std::vector<CEsmConfigWarning> Warnings;
};

// A value read from a configuration file, with the line it stands on.
struct CEsmConfigEntry {
  std::string Value;
  int32_t Line = 0;
};

// Configuration files larger than this are refused rather than read: a real one is a
// few kilobytes.
constexpr size_t ESM_CONFIG_MAX_SIZE = 16u << 20;

// The names under [Game Files] (GameFile0=Morrowind.esm, ...), ordered by their
// numbers, which need not follow each other. Section and key match in any letter case;
// a number or a name that stands twice keeps its first entry, as the game does.
// `fileName` names the text in warnings.
std::vector<CEsmConfigEntry> ParseEsmIniGameFiles(std::string_view text, const std::string& fileName,
                                                  std::vector<CEsmConfigWarning>& warnings);

struct CEsmOpenMWConfig {
  std::vector<CEsmConfigEntry> DataFolders;  // as written; a later one takes precedence
  std::vector<CEsmConfigEntry> Content;      // the file names in load order
};

// The data= and content= lines of an openmw.cfg. A value in double quotes may hold
// `&"` and `&&` (a `&` takes the character after it as it is); `#` starts a comment
// line; other keys are ignored; replace=data and replace=content forget the entries
// read so far.
CEsmOpenMWConfig ParseEsmOpenMWConfig(std::string_view text, const std::string& fileName,
                                      std::vector<CEsmConfigWarning>& warnings);

// The files of one or more folders, found by name in any letter case (the game's
// files come from Windows, where `morrowind.esm` is `Morrowind.esm`). A folder added
// later takes precedence for a name both hold.
class CEsmDataFolders {
 public:
  // False (and nothing added) when the folder cannot be listed.
  bool Add(const std::string& folder);
  // The path of the file with the name, "" when no folder holds one.
  std::string Find(std::string_view name) const;

 private:
  std::unordered_map<std::string, std::string> m_Paths;  // folded name -> path
};

// A name in lower case (ASCII letters only, as the game's files are named).
std::string FoldEsmFileName(std::string_view name);

// True when the file is a master: its name ends in .esm, or its header's flags say so.
bool IsEsmMasterFile(const std::string& path);

// Puts paths in the order the game loads them: masters first, then plugins, each by
// modification time, oldest first, and by name when two times are equal.
void SortEsmGameFiles(std::vector<std::string>& paths);

// The load order of a game installation: `dir` is its "Data Files" folder or the
// folder holding that and Morrowind.ini.
CEsmLoadOrder ReadEsmGameData(const std::string& dir);

// The load order an openmw.cfg states: each content file from the last data folder
// that holds it; relative folders are taken from the configuration file's folder.
CEsmLoadOrder ReadEsmOpenMWConfig(const std::string& path);
