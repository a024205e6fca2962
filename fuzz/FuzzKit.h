// What the fuzz targets that run esmkit's commands share: a scratch file per process
// for the input, and a command context whose messages are kept for a check.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/esmkit/KitCommands.h"

inline std::string FuzzScratchPath(const char* pTarget, const char* pSuffix) {
  return std::string("/tmp/") + pTarget + "_" + std::to_string(getpid()) + pSuffix;
}

// Writes the input to `path`; false when it cannot.
inline bool WriteFuzzInput(const std::string& path, const uint8_t* pData, size_t size) {
  FILE* pOut = std::fopen(path.c_str(), "wb");
  if (pOut == nullptr) return false;
  std::fwrite(pData, 1, size, pOut);
  return std::fclose(pOut) == 0;
}

// A context for one command, its output thrown away and its messages kept; Said()
// once the command ran.
class CFuzzContext {
 public:
  CFuzzContext() {
    static FILE* const s_pNull = std::fopen("/dev/null", "w");
    m_Said[0] = '\0';
    m_pSaid = fmemopen(m_Said, sizeof(m_Said) - 1, "w");
    Context.pOut = s_pNull;
    Context.pErr = m_pSaid != nullptr ? m_pSaid : s_pNull;
    Context.Load.Progress = false;
  }
  ~CFuzzContext() { Close(); }
  CFuzzContext(const CFuzzContext&) = delete;
  CFuzzContext& operator=(const CFuzzContext&) = delete;

  // The messages of the command; null when they could not be kept. Later commands'
  // messages are thrown away.
  const char* Said() {
    const bool kept = m_pSaid != nullptr;
    Close();
    Context.pErr = Context.pOut;
    return kept ? m_Said : nullptr;
  }

  CKitContext Context;

 private:
  void Close() {
    if (m_pSaid != nullptr) std::fclose(m_pSaid);
    m_pSaid = nullptr;
  }
  char m_Said[4096];
  FILE* m_pSaid = nullptr;
};
