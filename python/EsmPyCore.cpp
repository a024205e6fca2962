// What the module's parts share: errors, code pages, loading, saving, and the
// streams and scratch files through which esmkit's commands are called.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "EsmPy.h"
#include "app/esmkit/KitWrite.h"
#include "esm/core/EsmLoadOrder.h"

namespace fs = std::filesystem;

// The lock is held from the search to the push, so two threads asking for the same new name cannot
// both build its converter.
std::shared_ptr<const CKitEncoding> GetPyEncoding(const std::string& name) {
  // Each converter builds its tables once; the files of one code page share them.
  static std::mutex s_Lock;
  static std::vector<std::shared_ptr<CKitEncoding>> s_Made;
  const std::lock_guard<std::mutex> lock(s_Lock);
  for (const auto& pMade : s_Made) {
    if (pMade->GetName() == name) return pMade;
  }
  auto pEncoding = std::make_shared<CKitEncoding>();
  if (!pEncoding->Open(name)) {
    throw py::value_error("encoding '" + name + "' is not one of win1252, win1251, win1250");
  }
  // Reached once Open has succeeded: a refused name throws above and leaves no entry behind.
  s_Made.push_back(pEncoding);
  return pEncoding;
}

py::str ToPyText(const CKitEncoding& encoding, std::string_view text) {
  std::string utf8;
  encoding.AppendUtf8(utf8, text);
  return py::str(utf8);
}

// Converts the whole text in one go and, when that fails, goes through it again one character at a
// time to find where. With "abЖ" and win1252, "a" and "b" convert, the loop stops at 2, and the
// error covers positions 2 to 3, the end being exclusive.
std::string FromPyText(const CKitEncoding& encoding, const py::handle& text) {
  if (!py::isinstance<py::str>(text)) {
    throw py::type_error(std::string("a text must be a str, not ") +
                         py::str(py::type::of(text).attr("__name__")).cast<std::string>());
  }
  const std::string utf8 = text.cast<std::string>();
  std::string out;
  if (encoding.AppendFromUtf8(out, utf8)) return out;
  // The first character the code page lacks, for the error's position.
  const py::str whole = py::reinterpret_borrow<py::str>(text);
  // Counted in characters of the str, not in bytes of its UTF-8 form, because Python reads the
  // error's positions as str indexes.
  const auto length = static_cast<Py_ssize_t>(py::len(whole));
  Py_ssize_t at = 0;
  for (; at < length; ++at) {
    const std::string one = py::str(whole[py::int_(at)]).cast<std::string>();
    std::string byte;
    if (!encoding.AppendFromUtf8(byte, one)) break;
  }
  PyObject* pError = PyObject_CallFunction(PyExc_UnicodeEncodeError, "sOnns", encoding.GetName().c_str(), text.ptr(),
                                           at, at + 1, "the code page has no such character");
  // If building the error object failed, Python already has an exception set for that, and the
  // throw below carries it instead. PyErr_SetObject takes its own reference, so ours is dropped.
  if (pError != nullptr) {
    PyErr_SetObject(PyExc_UnicodeEncodeError, pError);
    Py_DECREF(pError);
  }
  throw py::error_already_set();
}

std::string PyPathText(const py::handle& path) {
  const py::object text = py::module_::import("os").attr("fspath")(path);
  // os.fspath lets bytes through unchanged, so they are refused here.
  if (!py::isinstance<py::str>(text)) throw py::type_error("a path must be a str or os.PathLike of str");
  return text.cast<std::string>();
}

CPyCapture::CPyCapture() { m_pStream = open_memstream(&m_pBuffer, &m_Size); }

// The stream is closed first, since closing may still write to the buffer or move it; the buffer
// from open_memstream is the caller's to free.
CPyCapture::~CPyCapture() {
  if (m_pStream != nullptr) std::fclose(m_pStream);
  free(m_pBuffer);
}

std::string CPyCapture::Text() {
  if (m_pStream == nullptr) return std::string();
  // open_memstream brings m_pBuffer and m_Size up to date on a flush or close, so reading them
  // without this could miss text or follow an old pointer.
  std::fflush(m_pStream);
  return std::string(m_pBuffer, m_Size);
}

// Joins the non-empty lines into one message: "esmkit: a\n\nesmkit: b\n" becomes "a; b".
std::string PyCommandReport(CPyCapture& capture) {
  std::string text = capture.Text();
  const std::string prefix = "esmkit: ";
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    if (line.substr(0, prefix.size()) == prefix) line.remove_prefix(prefix.size());
    if (!line.empty()) {
      if (!out.empty()) out += "; ";
      out += line;
    }
    at = end + 1;
  }
  return out;
}

CPyScratch::CPyScratch() {
  std::error_code error;
  std::string pattern = (fs::temp_directory_path(error) / "esmtools-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so afterwards the pattern holds the name of the folder
  // made.
  if (error || mkdtemp(pattern.data()) == nullptr) {
    ThrowPyEsmError({"cannot make a scratch folder: " + std::string(std::strerror(errno)), "", -1, "", -1, ""});
  }
  m_Folder = pattern;
}

CPyScratch::~CPyScratch() {
  std::error_code error;
  // The error code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(m_Folder, error);
}

std::atomic<bool> g_PyExiting{false};

namespace {
// The library's reporting registry and the loaders' use of it are one per process:
// loads from several Python threads take turns (each still reads on every core).
std::mutex g_LoadLock;

CPyEsmFailure FailureOf(const CKitSource& source) {
  CPyEsmFailure failure;
  failure.Message = DescribeKitFailure(source);
  failure.File = source.Path;
  failure.Record = source.Failure.RecordIndex;
  failure.Type = source.Failure.Type;
  failure.Offset = source.Failure.Opened ? source.Failure.Offset : -1;
  failure.Report = source.Failure.Message;
  return failure;
}
}  // namespace

std::vector<CPyFilePtr> LoadPyFiles(const std::vector<std::string>& paths, const std::string& encoding,
                                    bool checkMasters) {
  // Looked up before any reading, so an unknown code page name raises without loading a file.
  const auto pEncoding = GetPyEncoding(encoding);
  std::vector<std::unique_ptr<CKitSource>> sources;
  std::vector<CEsmMissingMaster> missing;
  {
    // Released before waiting for g_LoadLock and, as locals are destroyed in reverse, taken back
    // after that lock is let go. The other order could deadlock, one thread holding each lock and
    // waiting for the other. No Python object may be touched in this block, so failures are raised
    // after it.
    const py::gil_scoped_release unlocked;
    const std::lock_guard<std::mutex> lock(g_LoadLock);
    CKitLoadOptions options;
    options.Progress = false;
    CPyCapture ignored;
    bool allRead = true;
    sources = LoadKitSources(paths, options, ignored.Stream(), allRead);
    if (checkMasters) {
      std::vector<const CEsmFile*> files;
      for (const auto& pSource : sources) files.push_back(&pSource->File);
      missing = FindEsmMissingMasters(paths, files);
    }
  }
  // Unread files are reported before missing masters, and the first incomplete one in the list is
  // the one raised.
  for (const auto& pSource : sources) {
    if (!pSource->Complete) ThrowPyEsmError(FailureOf(*pSource));
  }
  if (!missing.empty()) {
    const std::string& path = paths[missing.front().File];
    ThrowPyEsmError({"'" + path + "' needs the master '" + missing.front().Master + "', which is not in the load order",
                     path, -1, "", -1, ""});
  }
  std::vector<CPyFilePtr> files;
  for (auto& pSource : sources) {
    // Built with new rather than make_shared, which cannot take a deleter.
    auto pFile = std::shared_ptr<CPyFile>(new CPyFile, [](CPyFile* pGone) {
      // Once the interpreter exits, the system takes a file's memory back at once:
      // freeing the records one by one would add a sixth to a large master's load.
      if (!g_PyExiting) delete pGone;
    });
    // Path and Name are taken before pSource is moved from, as it is null afterwards.
    pFile->Path = pSource->Path;
    pFile->Name = fs::path(pSource->Path).filename().string();
    pFile->pSource = std::move(pSource);
    pFile->pEncoding = pEncoding;
    files.push_back(std::move(pFile));
  }
  return files;
}

CPyFilePtr LoadPyScratchFile(const std::string& path, const std::string& name, const std::string& encoding) {
  // Masters are not checked: this file is the sole path passed, so any master it names would count
  // as missing.
  CPyFilePtr pFile = LoadPyFiles({path}, encoding, false).front();
  pFile->Path.clear();
  pFile->Name = name;
  return pFile;
}

void SavePyFile(const CPyFile& file, const std::string& path) {
  CKitContext context;
  CPyCapture errors;
  // Sends the save's messages to memory, where they become the text of the EsmError.
  context.pErr = errors.Stream();
  if (!SaveKitFile(context, file.File(), path)) {
    ThrowPyEsmError({PyCommandReport(errors), path, -1, "", -1, ""});
  }
}
