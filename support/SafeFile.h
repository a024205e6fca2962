// Writing a whole file so that the target is never left half written: the bytes go
// to a new file beside the target, which is flushed to disk and then renamed over
// the target only when every byte is there. On any failure the target is untouched
// and the new file is removed.
//
// A target reached through a symbolic link is the file the link names: that file is
// replaced and the link stays. A target that is no regular file (a terminal, a pipe,
// /dev/null, /dev/stdout) cannot be replaced: it is written straight, as a stream.
#pragma once
#include <cstdio>
#include <string>

class CSafeFile {
 public:
  CSafeFile() = default;
  CSafeFile(const CSafeFile&) = delete;
  CSafeFile& operator=(const CSafeFile&) = delete;
  // Abandons a file that was not committed.
  ~CSafeFile() { Abandon(); }

  // Creates the new file beside `pPath` (same folder, so the rename stays on one
  // file system); reports and returns false when it cannot.
  bool Open(const char* pPath);
  // The stream to write to; null when not open.
  FILE* GetStream() const { return m_pStream; }
  // Flushes the bytes to disk and renames the new file over the target; reports and
  // abandons on any failure. The new file takes the target's permissions when the
  // target exists.
  bool Commit();
  // Closes and removes the new file; the target stays as it was.
  void Abandon();

  // Freeing a replaced file's blocks can take long: a file system that discards the
  // blocks it frees waits for the disk, some 70 ms for 250 MB. From this call on, a
  // replaced file of at least `minSize` bytes (0: none) is kept open, so that the
  // rename leaves its blocks, until LetGoOfReplaced.
  static void KeepReplaced(int64_t minSize);
  // Frees the replaced files kept in a short-lived process of its own, which this one
  // does not wait for. For a program about to end, whose threads are done: the
  // process only closes the descriptors it was given, and exits.
  static void LetGoOfReplaced();

 private:
  FILE* m_pStream = nullptr;
  bool m_Stream = false;  // written straight: a device, a pipe
  std::string m_Target;
  std::string m_Temporary;
};
