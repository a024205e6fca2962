/*
 * Turns a loaded file into the object list through plain stdio calls. The overload taking a path
 * opens the stream and hands it to the overload taking a stream, which writes the head and runs
 * WriteObjectsOfType for each type in its table. A failed write stops the work and comes back as
 * false through each level, and errno has to survive that way up, because the path overload prints
 * the reason from it.
 */
#include "app/ObjectList.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr char LINE_END[] = "\r\n";

// Writes text with the characters an attribute value may not hold raw replaced.
bool WriteEscaped(FILE* pStream, const char* pText) {
  const char* pRun = pText;
  // A plain character only lengthens the run that began at pRun. For A&B the run A is written,
  // then the entity, and the terminator writes B.
  for (const char* p = pText;; ++p) {
    const char* pEntity = nullptr;
    switch (*p) {
      case '&': pEntity = "&amp;"; break;
      case '<': pEntity = "&lt;"; break;
      case '"': pEntity = "&quot;"; break;
      case '\0': break;
      default: continue;
    }
    // Two special characters in a row leave an empty run, which is skipped.
    if (p > pRun && std::fwrite(pRun, 1, static_cast<size_t>(p - pRun), pStream) != static_cast<size_t>(p - pRun)) {
      return false;
    }
    if (pEntity == nullptr) return true;
    if (std::fputs(pEntity, pStream) < 0) return false;
    pRun = p + 1;
  }
}

bool WriteLine(FILE* pStream, const char* pText) {
  return std::fputs(pText, pStream) >= 0 && std::fputs(LINE_END, pStream) >= 0 && std::fflush(pStream) == 0;
}
}  // namespace

bool WriteObjectsOfType(const char* pType, FILE* pStream, const CEsmFile& file) {
  const EsmType type = MakeEsmType(pType);
  int32_t position;
  for (CEsmRecord* pRecord = file.FindFirst(type, position); pRecord != nullptr;
       pRecord = file.FindNext(type, position)) {
    // The ID is written twice; copy it before the name is asked for.
    const SString id(pRecord->GetFieldString(ESM_FIELD_ID));
    const char* pName = pRecord->GetFieldString(ESM_FIELD_NAME);
    const bool ok = std::fputs("<object id=\"", pStream) >= 0 && WriteEscaped(pStream, id.c_str()) &&
                    std::fputs("\" name=\"", pStream) >= 0 && WriteEscaped(pStream, pName) &&
                    std::fputs("\" image=\"", pStream) >= 0 && WriteEscaped(pStream, id.c_str()) &&
                    WriteLine(pStream, ".jpg\"/>");
    if (!ok) return false;
  }
  return true;
}

bool WriteObjectList(FILE* pStream, const CEsmFile& file) {
  static const char* const s_Types[] = {"WEAP", "CONT", "MISC", "ARMO", "CLOT", "INGR", "BOOK"};
  if (!WriteLine(pStream, "<?xml version=\"1.0\" ?>") || !WriteLine(pStream, "<ObjectData>")) return false;
  for (const char* pType : s_Types) {
    if (!WriteObjectsOfType(pType, pStream, file)) return false;
  }
  return std::fputs("</ObjectData>", pStream) >= 0 && std::fflush(pStream) == 0;
}

bool WriteObjectList(const char* pPath, const CEsmFile& file) {
  FILE* pStream = std::fopen(pPath, "wb");
  if (pStream == nullptr) {
    std::fprintf(stderr, "esm2xml: cannot create '%s': %s\n", pPath, std::strerror(errno));
    return false;
  }
  bool ok = WriteObjectList(pStream, file);
  // Taken before fclose, which may change errno.
  int error = ok ? 0 : errno;
  // Closing writes out what is still buffered, so it can fail too; an earlier failure keeps its
  // own reason.
  if (std::fclose(pStream) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) std::fprintf(stderr, "esm2xml: cannot write '%s': %s\n", pPath, std::strerror(error));
  return ok;
}
