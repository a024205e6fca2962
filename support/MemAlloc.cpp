#include "support/MemAlloc.h"

#include <cstdio>

#include "support/LogFile.h"

void OutOfMemory(size_t bytes) {
  LogAndEcho(SystemLog, stderr, "Failed to allocate %u bytes!", static_cast<unsigned>(bytes));
  throw "Out of Memory!";
}
