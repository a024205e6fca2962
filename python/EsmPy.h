// The Python module esmtools: what its parts share. A File owns one loaded record
// file; every Record, Header and iterator Python holds keeps a shared hold on that
// owner, so none of them outlives the records it points to. Texts cross into Python
// as str, converted from and to the file's code page.
#pragma once
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/esmkit/KitCommands.h"
#include "app/esmkit/KitLoad.h"

namespace py = pybind11;

// One record file in memory and the code page of its texts.
struct CPyFile : std::enable_shared_from_this<CPyFile> {
  std::unique_ptr<CKitSource> pSource;
  std::shared_ptr<const CKitEncoding> pEncoding;
  // The path it was loaded from; "" for a file made in memory (from JSON, by clean).
  std::string Path;
  // The file name the load order knows it by.
  std::string Name;

  CEsmFile& File() const { return pSource->File; }
  const CKitEncoding& Encoding() const { return *pEncoding; }
};
using CPyFilePtr = std::shared_ptr<CPyFile>;

// Set when the interpreter begins to exit (an atexit callback): files still held
// then are left to the system rather than freed.
extern std::atomic<bool> g_PyExiting;

// A record of a file, with its hold on the file.
struct CPyRecord {
  CPyFilePtr pOwner;
  CEsmRecord* pRecord = nullptr;
};

// A failure of the library or of a command, raised in Python as esmtools.EsmError
// with these as its attributes (-1 and "" for what does not apply).
struct CPyEsmFailure {
  std::string Message;
  std::string File;
  int32_t Record = -1;
  std::string Type;
  int64_t Offset = -1;
  std::string Report;
};

// Throws the failure as an EsmError.
[[noreturn]] void ThrowPyEsmError(CPyEsmFailure failure);

// The converter of a code page name ("win1252", "win1251", "win1250"), made once and
// shared; ValueError for any other name.
std::shared_ptr<const CKitEncoding> GetPyEncoding(const std::string& name);

// A text of the file as str; a byte the code page leaves undefined reads as U+FFFD.
py::str ToPyText(const CKitEncoding& encoding, std::string_view text);
// A str in the code page; UnicodeEncodeError for a character the code page lacks.
std::string FromPyText(const CKitEncoding& encoding, const py::handle& text);

// A str or os.PathLike as a path; TypeError for anything else.
std::string PyPathText(const py::handle& path);

// Reads the files at once on every core, the interpreter lock released meanwhile.
// A file that cannot be read whole raises EsmError naming it and where it stopped.
// With `checkMasters`, a master a file names that the paths lack raises too.
std::vector<CPyFilePtr> LoadPyFiles(const std::vector<std::string>& paths, const std::string& encoding,
                                    bool checkMasters);

// What a command writes to a stream, gathered in memory.
class CPyCapture {
 public:
  CPyCapture();
  ~CPyCapture();
  CPyCapture(const CPyCapture&) = delete;
  CPyCapture& operator=(const CPyCapture&) = delete;
  FILE* Stream() const { return m_pStream; }
  // What was written so far; the stream stays open.
  std::string Text();

 private:
  char* m_pBuffer = nullptr;
  size_t m_Size = 0;
  FILE* m_pStream = nullptr;
};

// What a command wrote to its error stream, without its "esmkit: " prefixes.
std::string PyCommandReport(CPyCapture& capture);

// A folder of its own under the system's temporary folder, removed with all it holds.
class CPyScratch {
 public:
  CPyScratch();
  ~CPyScratch();
  CPyScratch(const CPyScratch&) = delete;
  CPyScratch& operator=(const CPyScratch&) = delete;
  std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

 private:
  std::string m_Folder;
};

// Writes every record of the file to the path through the safe write; EsmError
// when it cannot.
void SavePyFile(const CPyFile& file, const std::string& path);
// Loads a file written to a scratch folder as one made in memory, named `name`.
CPyFilePtr LoadPyScratchFile(const std::string& path, const std::string& name, const std::string& encoding);

// The classes and functions of the module, by part.
void BindPyFile(py::module_& module);
// The commands over a load order: load_order, conflicts, clean. A new command over
// a load order is one more function here.
void BindPyLoadOrder(py::module_& module);
