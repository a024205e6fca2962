// Runs the built esmkit in a folder, as a user would from a shell, for the end-to-end
// tests.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestFiles.h"

struct CKitRun {
  int Status = -1;  // the exit status, -1 when the tool did not end normally
  std::string Out;
  std::string Err;
};

inline std::string QuoteForShell(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs esmkit with the arguments in `dir`, its output not a terminal and, unless
// `columns` is given, no terminal width set, so that tables are never cut. Its
// messages go through the file stderr.txt in `dir`.
inline CKitRun RunEsmkit(const std::filesystem::path& dir, const std::vector<std::string>& arguments,
                         const std::string& columns = "") {
  std::string command =
      "cd " + QuoteForShell(dir.string()) + " && COLUMNS=" + columns + " " + QuoteForShell(ESMKIT_PATH);
  for (const std::string& argument : arguments) command += " " + QuoteForShell(argument);
  command += " 2>stderr.txt </dev/null";
  CKitRun run;
  FILE* pPipe = popen(command.c_str(), "r");
  if (pPipe == nullptr) return run;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pPipe)) > 0;) run.Out.append(buffer, got);
  const int status = pclose(pPipe);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Err = ReadFileText((dir / "stderr.txt").string());
  return run;
}
