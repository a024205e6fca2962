/*
 * Keeps the list of reported errors and the table that gives an error code its text. A report
 * enters through AddError or AddLastError, which pass their arguments to AddErrorV; that puts an
 * incident at the head of the list, updates the calling thread's own count and last text, runs the
 * callback and logs the entry with the text found in the database. One recursive lock is held
 * through these steps, so the callback may call back into the handler.
 */
#include "support/ErrorHandler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/LogFile.h"
#include "support/MemAlloc.h"
#include "support/SString.h"

// The order of these globals matters: the database is constructed before the handler that points
// to it and before the initializer that fills it, and it is destroyed after both.
CErrorDatabase SystemErrorDatabase;
CErrorHandler SystemErrorHandler(&SystemErrorDatabase);

namespace {
// Filled before the entry point runs, as the registry needs its definitions from the
// first report on.
struct CErrorDatabaseInit {
  CErrorDatabaseInit() { SystemErrorDatabase.Init(); }
} ErrorDatabaseInit;
}  // namespace

// Linux keeps the last error of the calling thread in errno; strerrordesc_np gives
// the system's text for a known value and null for any other.
int32_t GetSystemLastError() { return errno; }
const char* GetSystemMessageText(int32_t code) { return strerrordesc_np(code); }

const char* GetRuntimeErrorText(int32_t code) {
  const char* pText = code >= 0 ? strerrordesc_np(code) : nullptr;
  return pText != nullptr ? pText : "Invalid system error code!";
}

const char* GetSystemErrorText(int32_t code) {
  // One buffer per thread, so a call on one thread does not overwrite a text another is still
  // reading.
  thread_local char s_Buffer[512];
  const char* pText = GetSystemMessageText(code);
  if (pText == nullptr) return "Error creating Windows error message!";
  CopyText(s_Buffer, pText, sizeof(s_Buffer) - 1);
  return s_Buffer;
}

void CErrorDatabase::Add(int32_t code, const char* pMessage, int32_t level) {
  CErrorDefinition* pDef = NewObject<CErrorDefinition>();
  pDef->Code = code;
  pDef->pMessage = DuplicateText(pMessage);
  pDef->Level = level;
  pDef->pNext = m_pHead;
  m_pHead = pDef;
  ++m_Count;
}

void CErrorDatabase::Add(int32_t code, ErrorTextFunc textFunc) {
  Add(code, nullptr, -1);
  // The call above put the new definition at the head, so m_pHead is the one that gets the
  // function.
  m_pHead->TextFunc = textFunc;
}

void CErrorDatabase::Init() {
  if (m_Initialized) return;
  Add(ERR_NONE, "No error generated.", 0);
  Add(ERR_MEM, "Failed to allocate memory!", 3);
  Add(ERR_OPENFILE, "Failed to open file!", 2);
  Add(ERR_READFILE, "Failed to read from file!", 2);
  Add(ERR_WRITEFILE, "Failed to write to file!", 2);
  Add(ERR_INDEX, "Index exceeds array limits!", 1);
  Add(ERR_MAXINDEX, "Array has reached it's maximum size!", 1);
  Add(ERR_BADINPUT, "Invalid input was received!", 1);
  Add(ERR_OVERFLOW, "Received input that would result in an overflow!", 2);
  Add(ERR_CUSTOM, "Custom application error!", 2);
  Add(ERR_SYSTEM, GetRuntimeErrorText);
  Add(ERR_WINDOWS, GetSystemErrorText);
  m_Initialized = true;
}

void CErrorDatabase::Destroy() {
  while (m_pHead != nullptr) {
    CErrorDefinition* pNext = m_pHead->pNext;
    delete[] m_pHead->pMessage;
    delete m_pHead;
    m_pHead = pNext;
  }
  m_Count = 0;
  m_Initialized = false;
}

// Searches from the newest definition, so a code added twice gives the later one.
const CErrorDefinition* CErrorDatabase::Find(int32_t code) const {
  for (const CErrorDefinition* pDef = m_pHead; pDef != nullptr; pDef = pDef->pNext) {
    if (pDef->Code == code) return pDef;
  }
  return nullptr;
}

void CErrorHandler::Destroy() {
  ClearErrors();
  m_Callback = nullptr;
  m_pUserData = nullptr;
}

// Frees the incidents, so pointers taken from GetLastError end here. The per-thread count and text
// are left as they are.
void CErrorHandler::ClearErrors() {
  const std::lock_guard<std::recursive_mutex> lock(m_Lock);
  while (m_pHead != nullptr) {
    CErrorIncident* pNext = m_pHead->pNext;
    delete[] m_pHead->pMessage;
    delete m_pHead;
    m_pHead = pNext;
  }
  m_Count = 0;
}

namespace {
thread_local uint64_t t_Reports = 0;
thread_local std::string t_LastReport;
}  // namespace

uint64_t CErrorHandler::CountThreadReports() { return t_Reports; }
const char* CErrorHandler::GetThreadLastReport() { return t_LastReport.c_str(); }

void CErrorHandler::AddErrorV(int32_t code, int32_t secondCode, const char* pFormat, va_list args) {
  const std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // At 50 stored incidents the list is emptied first, so the 51st report becomes its only entry.
  if (m_Count >= MAX_INCIDENTS) {
    LogPrintf("Clearing %u error incidents...", static_cast<unsigned>(m_Count));
    ClearErrors();
  }

  CErrorIncident* pIncident = NewObject<CErrorIncident>();
  pIncident->Code = code;
  pIncident->SecondCode = secondCode;
  if (pFormat != nullptr) {
    char buffer[1024];
    va_list copy;
    // vsnprintf uses up the list it is given, and the callback below still needs args.
    va_copy(copy, args);
    int length = std::vsnprintf(buffer, sizeof(buffer), pFormat, copy);
    va_end(copy);
    // A text of up to 1023 characters is kept; for a longer one the incident is stored without a
    // message.
    if (length >= 0 && length < static_cast<int>(sizeof(buffer))) pIncident->pMessage = DuplicateText(buffer);
  }
  pIncident->pNext = m_pHead;
  m_pHead = pIncident;
  ++m_Count;
  ++t_Reports;
  t_LastReport.assign(pIncident->pMessage != nullptr ? pIncident->pMessage : "");

  // The incident is already listed, so the callback can read it with GetLastError. If the callback
  // clears the list, PrintLastError finds no head and returns.
  if (m_Callback != nullptr) m_Callback(m_pUserData, pFormat, args);
  PrintLastError();
}

void CErrorHandler::AddError(int32_t code, int32_t secondCode, const char* pFormat, ...) {
  va_list args;
  va_start(args, pFormat);
  AddErrorV(code, secondCode, pFormat, args);
  va_end(args);
}

void CErrorHandler::AddLastError(int32_t code, const char* pFormat, ...) {
  // Taken first, as later calls may change errno.
  int32_t lastError = GetSystemLastError();
  va_list args;
  va_start(args, pFormat);
  AddErrorV(code, lastError, pFormat, args);
  va_end(args);
}

void CErrorHandler::PrintLastError() {
  const std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_pHead == nullptr) return;
  const CErrorDefinition* pDef = m_pDatabase != nullptr ? m_pDatabase->Find(m_pHead->Code) : nullptr;
  const char* pText = "No database entry for error found!";
  // A text function takes precedence over the stored message and gets the second code: ERR_SYSTEM
  // with ENOENT logs the system's text for ENOENT.
  if (pDef != nullptr) pText = pDef->TextFunc != nullptr ? pDef->TextFunc(m_pHead->SecondCode) : pDef->pMessage;
  LogPrintf("Error (%ld / %ld): %s", static_cast<long>(m_pHead->Code), static_cast<long>(m_pHead->SecondCode),
            pText != nullptr ? pText : "(null)");
  LogPrintf("\t\t User Message: %s", m_pHead->pMessage != nullptr ? m_pHead->pMessage : "(null)");
}
