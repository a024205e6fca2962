/*
 * Works out which record files a game setup loads and in what order, from the Morrowind.ini of a
 * game folder or from an openmw.cfg. ReadEsmGameData and ReadEsmOpenMWConfig take the same path:
 * the settings are read whole, a parser turns them into entries that keep their line numbers, and
 * CEsmDataFolders turns the names into paths. They differ at the end: the ini list is sorted with
 * masters first and then by file time, while the cfg list keeps its own order. Name lookups rest
 * on FoldEsmFileName, so stored and sought names must both be folded. Problems become warnings
 * beside whatever paths could still be found.
 */
#include "esm/core/EsmGameConfig.h"

#include <iconv.h>
#include <ini.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <unordered_set>

#include "esm/core/EsmFile.h"
#include "esm/core/EsmRecordReader.h"
#include "esm/core/EsmTES3.h"
#include "support/GenFile.h"

namespace fs = std::filesystem;

namespace {
// A name or value from a file as it may be shown in a message: a control byte (a
// hostile file holds any) as \xNN, and no more than a line's worth.
std::string Shown(std::string_view text) {
  // The limit counts bytes taken from the text, not characters written: a tab is one byte here but
  // comes out as the four characters \x09. Bytes from 0x80 up pass unchanged, so UTF-8 names stay
  // readable.
  constexpr size_t LIMIT = 120;
  std::string shown = "'";
  for (size_t i = 0; i < text.size() && i < LIMIT; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof(code), "\\x%02X", c);
      shown += code;
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (text.size() > LIMIT) shown += "...";
  return shown + "'";
}

// Folding changes letters in place and keeps the length, so names of different sizes are told
// apart without making the two folded copies.
bool EqualFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && FoldEsmFileName(a) == FoldEsmFileName(b);
}

// The result is a view into the same bytes and lives no longer than they do. Carriage return is in
// the set because lines are cut at the line feed alone, which leaves one at the end of each line
// of a Windows file.
std::string_view Trim(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\r\f\v");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t\r\f\v");
  return text.substr(start, end - start + 1);
}

// Reads a whole configuration file; a warning naming it when it cannot be read or is
// too large to be one.
bool ReadConfigText(const std::string& path, std::string& text, std::vector<CEsmConfigWarning>& warnings) {
  FILE* pFile = std::fopen(path.c_str(), "rb");
  if (pFile == nullptr) {
    warnings.push_back({path, 0, std::string("cannot be read: ") + std::strerror(errno)});
    return false;
  }
  // The checks use the stream already open, so the size tested belongs to the file that is then
  // read. Opening a folder for reading can succeed on some systems, which is why the kind is
  // tested as well.
  struct stat info;
  std::string problem;
  if (fstat(fileno(pFile), &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = "is not a file";
  } else if (static_cast<uintmax_t>(info.st_size) > ESM_CONFIG_MAX_SIZE) {
    problem = "is " + std::to_string(info.st_size) + " bytes long, more than a configuration file holds (" +
              std::to_string(ESM_CONFIG_MAX_SIZE) + ")";
  } else {
    // A file of exactly the maximum size is still accepted. An empty one passes too, since zero
    // bytes read equals a size of zero; its lack of entries is left to the parsers.
    text.resize(static_cast<size_t>(info.st_size));
    if (std::fread(text.data(), 1, text.size(), pFile) != text.size()) problem = "could not be read to its end";
  }
  std::fclose(pFile);
  if (problem.empty()) return true;
  warnings.push_back({path, 0, problem});
  return false;
}

// The entry of a folder whose name matches in any letter case: an exact match first,
// then the first in name order, so that the choice does not depend on the listing.
std::string FindInFolder(const fs::path& folder, std::string_view name, bool wantFolder) {
  std::error_code error;
  std::string found;
  const std::string folded = FoldEsmFileName(name);
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (FoldEsmFileName(entry) != folded) continue;
    // An entry whose kind cannot be determined counts as the wrong kind and is passed over. The
    // separate error code keeps that from ending the listing, as the loop stops on `error`.
    std::error_code kindError;
    if ((wantFolder ? it->is_directory(kindError) : it->is_regular_file(kindError)) == false) continue;
    if (entry == name) return it->path().string();
    // Without an exact match the whole folder is gone through and the smallest name by byte value
    // wins: of "morrowind.ini" and "MORROWIND.INI" the second is taken, as capitals sort before
    // small letters.
    if (found.empty() || entry < fs::path(found).filename().string()) found = it->path().string();
  }
  return found;
}

// The ini stores names in the game's Windows code page, this system's folders in
// UTF-8: a name with other than ASCII characters as UTF-8, "" when there is no such form.
std::string Win1252ToUtf8(std::string_view name) {
  // Plain ASCII is the same in both encodings, so a second lookup could find nothing new; the
  // empty result tells the caller to skip it. An empty name ends here too.
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return {};
  const iconv_t convert = iconv_open("UTF-8", "WINDOWS-1252");
  if (convert == reinterpret_cast<iconv_t>(-1)) return {};
  // A Windows-1252 character takes at most three bytes in UTF-8 (the euro sign, 0x80, becomes E2
  // 82 AC), so the output cannot run out of room. What iconv leaves unused is cut off below.
  std::string out(name.size() * 3, '\0');
  char* pIn = const_cast<char*>(name.data());
  size_t inLeft = name.size();
  char* pOut = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(convert, &pIn, &inLeft, &pOut, &outLeft);
  iconv_close(convert);
  if (result == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - outLeft);
  return out;
}

// ---- Morrowind.ini ----

struct CIniRead {
  // The text is a view, and the file name and warnings below are pointers to the caller's objects,
  // so this state must not outlive the ParseEsmIniGameFiles call that sets it up. ReadIniLine and
  // OnIniEntry share it: the first advances Line, the second stamps that line on what it stores.
  std::string_view Text;
  size_t Position = 0;
  int32_t Line = 0;  // the line handed to the parser last
  const std::string* pFileName = nullptr;
  std::vector<CEsmConfigWarning>* pWarnings = nullptr;
  // Set by the first key found in the section, even one that is then ignored. A section header
  // with no keys under it leaves it false.
  bool InGameFiles = false;
  struct CEntry {
    int64_t Number;
    CEsmConfigEntry Entry;
  };
  std::vector<CEntry> Entries;
};

// Hands the parser one line at a time, so that each entry knows its line. A line
// longer than the parser's buffer would reach it in pieces, each read as a line of
// its own: it is handed over empty instead, with a warning when it would have named a
// game file.
char* ReadIniLine(char* pLine, int size, void* pStream) {
  auto& read = *static_cast<CIniRead*>(pStream);
  // Two bytes are the least that works: a line that is too long is replaced by a line feed, which
  // needs its closing zero as well.
  if (read.Position >= read.Text.size() || size < 2) return nullptr;
  size_t end = read.Text.find('\n', read.Position);
  end = end == std::string_view::npos ? read.Text.size() : end + 1;
  std::string_view line = read.Text.substr(read.Position, end - read.Position);
  read.Position = end;
  ++read.Line;
  // The line still includes its line feed, and one byte of the buffer goes to the closing zero.
  // With a buffer of 200 a line may have 199 bytes, which is 198 characters and the line feed,
  // hence the `size - 2` in the message.
  if (line.size() > static_cast<size_t>(size - 1)) {
    const std::string_view start = Trim(line.substr(0, 64));
    if (FoldEsmFileName(start.substr(0, 8)) == "gamefile") {
      read.pWarnings->push_back(
          {*read.pFileName, read.Line, "the line is longer than " + std::to_string(size - 2) + " characters; skipped"});
    }
    line = "\n";
  }
  std::memcpy(pLine, line.data(), line.size());
  pLine[line.size()] = '\0';
  return pLine;
}

// Returns 1 on all paths, because the parser takes 0 for an error and would report the line as a
// bad one. Keys of other sections and ignored entries are therefore no parse errors; the ignored
// ones have their own warnings.
int OnIniEntry(void* pUser, const char* pSection, const char* pName, const char* pValue) {
  auto& read = *static_cast<CIniRead*>(pUser);
  if (!EqualFold(pSection, "Game Files")) return 1;
  read.InGameFiles = true;
  const std::string_view name = pName;
  int64_t number = -1;
  if (FoldEsmFileName(name.substr(0, std::min<size_t>(name.size(), 8))) == "gamefile" && name.size() > 8) {
    const char* pEnd = name.data() + name.size();
    const auto [pStop, error] = std::from_chars(name.data() + 8, pEnd, number);
    // The digits must reach the end of the key. "GameFile12" gives 12, while "GameFile1x",
    // "GameFile-1" and a number too large for 64 bits all end as -1 and are refused below.
    // "GameFile007" gives 7 and so shares its number with "GameFile7".
    if (error != std::errc() || pStop != pEnd || number < 0) number = -1;
  }
  if (number < 0) {
    read.pWarnings->push_back({*read.pFileName, read.Line, "the key " + Shown(name) + " is no GameFileN; ignored"});
    return 1;
  }
  // An entry without a value is dropped before it is stored, so it does not claim its number: a
  // later entry with the same number and a name still counts.
  if (*pValue == '\0') {
    read.pWarnings->push_back({*read.pFileName, read.Line, Shown(name) + " names no file; ignored"});
    return 1;
  }
  read.Entries.push_back({number, {pValue, read.Line}});
  return 1;
}
}  // namespace

// Gives "file:12: message", or "file: message" when the line is 0, which stands for a problem of
// the file as a whole.
std::string CEsmConfigWarning::Text() const {
  std::string text = File;
  if (Line > 0) text += ":" + std::to_string(Line);
  return text + ": " + Message;
}

// Folds the letters A to Z alone, byte by byte and whatever the locale. Other bytes stay as they
// are, so it works on Windows-1252 and UTF-8 names alike, but accented letters that differ in case
// remain different.
std::string FoldEsmFileName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::vector<CEsmConfigEntry> ParseEsmIniGameFiles(std::string_view text, const std::string& fileName,
                                                  std::vector<CEsmConfigWarning>& warnings) {
  CIniRead read;
  read.Text = text;
  read.pFileName = &fileName;
  read.pWarnings = &warnings;
  // The result is 0 for a clean parse, the number of the first bad line when positive, and a
  // failure of the parser itself when negative. A bad line does not discard the entries gathered
  // around it.
  const int result = ini_parse_stream(ReadIniLine, &read, OnIniEntry, &read);
  if (result < 0) warnings.push_back({fileName, 0, "the parser ran out of memory"});

  // In the order of the numbers; the game takes the first of two entries that share
  // a number.
  std::stable_sort(read.Entries.begin(), read.Entries.end(),
                   [](const CIniRead::CEntry& a, const CIniRead::CEntry& b) { return a.Number < b.Number; });
  std::vector<CEsmConfigEntry> files;
  std::unordered_set<std::string> names;
  for (size_t i = 0; i < read.Entries.size(); ++i) {
    const CIniRead::CEntry& entry = read.Entries[i];
    // Sorting put equal numbers side by side in file order, so comparing with the entry before is
    // enough, even when that one was itself skipped. GameFile2=b, GameFile0=a, GameFile2=c gives
    // a, b and a warning for c.
    if (i > 0 && read.Entries[i - 1].Number == entry.Number) {
      warnings.push_back({fileName, entry.Entry.Line,
                          "GameFile" + std::to_string(entry.Number) + " stands again; the first one counts"});
      continue;
    }
    // Runs after the number check, so a name on an entry dropped for its number is not remembered
    // and may still be loaded through another number.
    if (!names.insert(FoldEsmFileName(entry.Entry.Value)).second) {
      warnings.push_back({fileName, entry.Entry.Line, Shown(entry.Entry.Value) + " is listed twice; loaded once"});
      continue;
    }
    files.push_back(entry.Entry);
  }
  if (files.empty() && !read.InGameFiles) {
    std::string message = "has no [Game Files] section with GameFile0=... entries";
    if (result > 0) message += " (line " + std::to_string(result) + " is no ini line)";
    warnings.push_back({fileName, 0, message});
  }
  return files;
}

// ---- openmw.cfg ----

CEsmOpenMWConfig ParseEsmOpenMWConfig(std::string_view text, const std::string& fileName,
                                      std::vector<CEsmConfigWarning>& warnings) {
  // Paths are at most a few hundred characters: a longer line is no setting.
  constexpr size_t MAX_LINE = 32768;
  CEsmOpenMWConfig config;
  int32_t lineNumber = 0;
  for (size_t position = 0; position < text.size();) {
    size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view whole = text.substr(position, end - position);
    // Steps over the line feed. After a last line without one this lands past the end of the text,
    // which the loop condition also takes as the end.
    position = end + 1;
    ++lineNumber;
    auto warn = [&](const std::string& message) { warnings.push_back({fileName, lineNumber, message}); };
    if (whole.size() > MAX_LINE) {
      warn("the line is longer than " + std::to_string(MAX_LINE) + " characters; skipped");
      continue;
    }
    std::string_view line = Trim(whole);
    // A byte order mark before the first line.
    if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line = Trim(line.substr(3));
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      warn("no key=value: " + Shown(line) + "; skipped");
      continue;
    }
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view raw = Trim(line.substr(equals + 1));
    if (key != "data" && key != "content" && key != "replace") continue;

    std::string value;
    // Inside quotes an ampersand makes the next character literal, so "a&"b&&c" is read as a"b&c.
    // Without quotes the trimmed text is taken as it stands, ampersands and inner spaces included.
    if (!raw.empty() && raw[0] == '"') {
      size_t i = 1;
      bool closed = false;
      for (; i < raw.size(); ++i) {
        if (raw[i] == '&' && i + 1 < raw.size()) {
          value += raw[++i];
        } else if (raw[i] == '"') {
          closed = true;
          break;
        } else {
          value += raw[i];
        }
      }
      if (!closed) {
        warn("the quote is not closed; skipped");
        continue;
      }
      if (!Trim(raw.substr(i + 1)).empty()) warn("text after the closing quote is ignored");
    } else {
      value = raw;
    }

    // Clears what the lines above have gathered and leaves later lines alone: data=A,
    // replace=data, data=B ends with B as the one folder. The order of lines therefore matters.
    if (key == "replace") {
      if (value == "data") config.DataFolders.clear();
      if (value == "content") config.Content.clear();
    } else if (value.empty()) {
      warn(std::string(key) + "= names nothing; skipped");
    } else {
      (key == "data" ? config.DataFolders : config.Content).push_back({std::move(value), lineNumber});
    }
  }
  return config;
}

// ---- folders and files ----

bool CEsmDataFolders::Add(const std::string& folder) {
  std::error_code error;
  // Gathered apart from m_Paths so that a listing that breaks off halfway adds nothing.
  std::unordered_map<std::string, std::string> found;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kindError;
    if (!it->is_regular_file(kindError)) continue;
    std::string path = it->path().string();
    std::string& slot = found[FoldEsmFileName(it->path().filename().string())];
    // Two names that differ in case only (possible here, not on Windows): the first
    // in name order, whatever order the listing gives.
    if (slot.empty() || path < slot) slot = std::move(path);
  }
  if (error) return false;
  // Overwrites what an earlier folder gave for the same name, so the folder added last wins.
  // Callers must add folders from lowest to highest priority.
  for (auto& [name, path] : found) m_Paths[name] = std::move(path);
  return true;
}

std::string CEsmDataFolders::Find(std::string_view name) const {
  const auto found = m_Paths.find(FoldEsmFileName(name));
  return found == m_Paths.end() ? std::string() : found->second;
}

// The extension settles it without opening the file; otherwise the lowest bit of the file type in
// the header record decides. A file that cannot be opened, or whose first record is no such
// header, counts as a plugin.
bool IsEsmMasterFile(const std::string& path) {
  const std::string folded = FoldEsmFileName(path);
  if (folded.size() >= 4 && folded.compare(folded.size() - 4, 4, ".esm") == 0) return true;
  // The header record alone is read.
  FILE* pStream = std::fopen(path.c_str(), "rb");
  if (pStream == nullptr) return false;
  struct stat info;
  bool master = false;
  if (fstat(fileno(pStream), &info) == 0 && S_ISREG(info.st_mode)) {
    // The inner block ends the lives of the reader, its owner and the file wrapper before the
    // stream under them is closed.
    CGenFile file;
    file.Attach(pStream);
    CEsmFile owner;
    CEsmRecordReader reader(owner, false);
    reader.Attach(file, info.st_size);
    const auto* pHeader = dynamic_cast<const CEsmTES3*>(reader.Next());
    master = pHeader != nullptr && (pHeader->GetFileType() & 0x1) != 0;
  }
  std::fclose(pStream);
  return master;
}

void SortEsmGameFiles(std::vector<std::string>& paths) {
  // Holds what the order depends on, worked out once per path, since telling a master may mean
  // opening the file and the comparison runs many times.
  struct CKey {
    bool Plugin;
    fs::file_time_type Time;
    std::string Folded;
    std::string Path;
  };
  std::vector<CKey> keys;
  keys.reserve(paths.size());
  for (std::string& path : paths) {
    std::error_code error;
    fs::file_time_type time = fs::last_write_time(path, error);
    // A file whose time cannot be read sorts as the oldest of its group instead of stopping the
    // sort.
    if (error) time = fs::file_time_type::min();
    // The path is moved in the last place on purpose: braced initializers run from left to right,
    // and the ones before it still need the text.
    keys.push_back(
        {!IsEsmMasterFile(path), time, FoldEsmFileName(fs::path(path).filename().string()), std::move(path)});
  }
  // False sorts before true, so masters come first even when a plugin is older. Name and then full
  // path settle equal times, which keeps the result independent of the order the paths came in.
  std::sort(keys.begin(), keys.end(), [](const CKey& a, const CKey& b) {
    return std::tie(a.Plugin, a.Time, a.Folded, a.Path) < std::tie(b.Plugin, b.Time, b.Folded, b.Path);
  });
  for (size_t i = 0; i < keys.size(); ++i) paths[i] = std::move(keys[i].Path);
}

CEsmLoadOrder ReadEsmGameData(const std::string& dir) {
  CEsmLoadOrder order;
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    order.Warnings.push_back({dir, 0, "is not a folder"});
    return order;
  }
  // The game's folder holds Morrowind.ini and "Data Files" (a folder with the ini
  // and no "Data Files" holds the files beside it); otherwise `dir` is the data
  // folder and the ini is in the folder above it.
  std::string ini = FindInFolder(dir, "Morrowind.ini", false);
  std::string data;
  if (!ini.empty()) {
    data = FindInFolder(dir, "Data Files", true);
    if (data.empty()) data = dir;
  } else {
    fs::path parent = fs::absolute(dir, error).lexically_normal();
    // A path such as "/games/Data Files/" has no file name after its last slash, and its parent is
    // the same folder without the slash. Dropping that first makes the next step reach "/games"
    // and not the data folder again.
    if (!parent.has_filename()) parent = parent.parent_path();
    ini = FindInFolder(parent.parent_path(), "Morrowind.ini", false);
    data = dir;
    if (ini.empty()) {
      order.Warnings.push_back({dir, 0, "neither it nor the folder above it holds Morrowind.ini"});
      return order;
    }
  }
  std::string text;
  if (!ReadConfigText(ini, text, order.Warnings)) return order;
  CEsmDataFolders folders;
  if (!folders.Add(data)) {
    order.Warnings.push_back({data, 0, "the folder cannot be listed"});
    return order;
  }
  for (const CEsmConfigEntry& entry : ParseEsmIniGameFiles(text, ini, order.Warnings)) {
    std::string path = folders.Find(entry.Value);
    // The bytes from the ini are tried as they stand first, and the UTF-8 form is used when they
    // match no file.
    if (const std::string utf8 = Win1252ToUtf8(entry.Value); path.empty() && !utf8.empty()) path = folders.Find(utf8);
    if (path.empty()) {
      order.Warnings.push_back({ini, entry.Line, Shown(entry.Value) + " is not in " + Shown(data)});
    } else {
      order.Paths.push_back(std::move(path));
    }
  }
  // The GameFile numbers decide which of several repeated entries counts, but not the load order,
  // which is set here.
  SortEsmGameFiles(order.Paths);
  return order;
}

CEsmLoadOrder ReadEsmOpenMWConfig(const std::string& path) {
  CEsmLoadOrder order;
  std::string text;
  if (!ReadConfigText(path, text, order.Warnings)) return order;
  const CEsmOpenMWConfig config = ParseEsmOpenMWConfig(text, path, order.Warnings);
  const fs::path base = fs::path(path).parent_path();
  CEsmDataFolders folders;
  for (const CEsmConfigEntry& folder : config.DataFolders) {
    // Relative folders are taken from the folder of the configuration file, not from the working
    // directory.
    const fs::path where = fs::path(folder.Value).is_absolute() ? fs::path(folder.Value) : base / folder.Value;
    if (!folders.Add(where.string())) {
      order.Warnings.push_back({path, folder.Line, "the data folder " + Shown(where.string()) + " cannot be listed"});
    }
  }
  std::unordered_set<std::string> names;
  for (const CEsmConfigEntry& content : config.Content) {
    // Lists of Lua scripts are content too, but no record files.
    const std::string folded = FoldEsmFileName(content.Value);
    // Tested before the check for repeats, so script lists are passed over without a warning, even
    // when listed twice.
    if (folded.size() >= 11 && folded.compare(folded.size() - 11, 11, ".omwscripts") == 0) continue;
    if (!names.insert(folded).second) {
      order.Warnings.push_back({path, content.Line, Shown(content.Value) + " is listed twice; loaded once"});
      continue;
    }
    std::string found = folders.Find(content.Value);
    if (found.empty()) {
      order.Warnings.push_back({path, content.Line, Shown(content.Value) + " is in no data folder"});
    } else {
      // Paths are added in the order of the content lines and stay that way, as that order is the
      // load order here.
      order.Paths.push_back(std::move(found));
    }
  }
  return order;
}
