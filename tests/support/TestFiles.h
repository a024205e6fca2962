// Small helpers shared by the tests: files in a private temporary folder, reading
// and writing whole files, and capturing what the global log writes.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/LogFile.h"

namespace testfiles {

// One folder under the system's temporary folder for the whole test run, created on
// first use and removed with everything in it when the run ends.
class RunFolder {
 public:
  RunFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "esmtest.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_Path = pattern;
  }
  ~RunFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
  }
  const std::string& Path() const { return m_Path; }

 private:
  std::string m_Path;
};

inline const std::string& RunFolderPath() {
  static RunFolder folder;
  return folder.Path();
}

}  // namespace testfiles

// A path named `name` inside the run's temporary folder. The file is not created.
inline std::string TempPath(const char* name) { return testfiles::RunFolderPath() + "/" + name; }

inline void RemoveFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

// The text split at line feeds; a final line feed ends the last line.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Splits one log line "HH:MM:SS (clock) - message". False when the line does not
// have that form.
inline bool ParseLogLine(const std::string& line, std::string* pTime, long* pClock, std::string* pMessage) {
  static const std::regex form(R"(^(\d\d:\d\d:\d\d) \((-?\d+)\) - (.*)$)");
  std::smatch match;
  if (!std::regex_match(line, match, form)) return false;
  if (pTime != nullptr) *pTime = match[1];
  if (pClock != nullptr) *pClock = std::stol(match[2]);
  if (pMessage != nullptr) *pMessage = match[3];
  return true;
}

// Opens the global log on a temporary file for the life of the object and reads
// the written lines back. The log is closed (and the file removed) on destruction.
class LogCapture {
 public:
  explicit LogCapture(const char* name = "capture.log") : m_Path(TempPath(name)) {
    if (!SystemLog.Open(m_Path.c_str())) throw std::runtime_error("cannot open the log at " + m_Path);
  }
  ~LogCapture() {
    SystemLog.Close();
    RemoveFile(m_Path);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::string& Path() const { return m_Path; }
  // Every raw line written so far.
  std::vector<std::string> RawLines() const { return SplitLines(ReadFileText(m_Path)); }
  // The messages of the lines written so far, without their time prefix. A line
  // without the prefix is returned whole, prefixed by "<bad prefix> ", so that a
  // comparison shows it.
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const std::string& line : RawLines()) {
      std::string message;
      messages.push_back(ParseLogLine(line, nullptr, nullptr, &message) ? message : "<bad prefix> " + line);
    }
    return messages;
  }
  // The messages written after the first `skip` lines.
  std::vector<std::string> MessagesFrom(size_t skip) const {
    std::vector<std::string> all = Messages();
    if (skip >= all.size()) return {};
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(skip), all.end());
  }

 private:
  std::string m_Path;
};
