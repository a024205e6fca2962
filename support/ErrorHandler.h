// Error codes, the error database and the global error registry. Every failure that
// does not end the program is reported once here and written to the log.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <mutex>

enum : int32_t {
  ERR_NONE = 0,
  ERR_MEM = 1,
  ERR_OPENFILE = 2,
  ERR_READFILE = 3,
  ERR_WRITEFILE = 4,
  ERR_OVERFLOW = 5,
  ERR_BADINPUT = 6,
  ERR_INDEX = 7,
  ERR_MAXINDEX = 8,
  ERR_SYSTEM = 9,
  ERR_WINDOWS = 11,
  ERR_CUSTOM = 12,
};

using ErrorTextFunc = const char* (*)(int32_t secondCode);

struct CErrorDefinition {
  int32_t Code = 0;
  char* pMessage = nullptr;
  int32_t Level = -1;
  ErrorTextFunc TextFunc = nullptr;
  CErrorDefinition* pNext = nullptr;
};

class CErrorDatabase {
 public:
  ~CErrorDatabase() { Destroy(); }
  void Add(int32_t code, const char* pMessage, int32_t level);
  void Add(int32_t code, ErrorTextFunc textFunc);
  // Fills the database with the system's definitions once; later calls do nothing.
  void Init();
  void Destroy();
  const CErrorDefinition* Find(int32_t code) const;
  int32_t GetCount() const { return m_Count; }

 private:
  CErrorDefinition* m_pHead = nullptr;
  int32_t m_Count = 0;
  bool m_Initialized = false;
};

struct CErrorIncident {
  int32_t Code = 0;
  int32_t SecondCode = 0;
  char* pMessage = nullptr;
  CErrorIncident* pNext = nullptr;
};

using ErrorIncidentCallback = int (*)(void* pUserData, const char* pFormat, va_list args);

class CErrorHandler {
 public:
  static constexpr int32_t MAX_INCIDENTS = 50;

  explicit CErrorHandler(CErrorDatabase* pDatabase) : m_pDatabase(pDatabase) {}
  CErrorHandler(const CErrorHandler&) = delete;
  CErrorHandler& operator=(const CErrorHandler&) = delete;
  virtual ~CErrorHandler() { Destroy(); }
  virtual void Destroy();

  void AddError(int32_t code, int32_t secondCode, const char* pFormat, ...) __attribute__((format(printf, 4, 5)));
  // As AddError, with the system's last-error value as the second code.
  void AddLastError(int32_t code, const char* pFormat, ...) __attribute__((format(printf, 3, 4)));
  void AddErrorV(int32_t code, int32_t secondCode, const char* pFormat, va_list args);

  void PrintLastError();
  void ClearErrors();

  int32_t GetNumErrors() const {
    const std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_Count;
  }
  // The newest incident, null when there is none. While other threads report, it
  // stays valid until the list is next cleared.
  const CErrorIncident* GetLastError() const {
    const std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_pHead;
  }
  // The reports the calling thread made so far (into any handler), and the text of
  // its newest ("" when it made none, or one without text): a reader on one thread
  // takes its own reason while other threads report and clear the list.
  static uint64_t CountThreadReports();
  static const char* GetThreadLastReport();
  void SetCallback(ErrorIncidentCallback callback, void* pUserData) {
    const std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Callback = callback;
    m_pUserData = pUserData;
  }

 private:
  // Threads that read files at once report into the one list; a callback may ask
  // the handler again from the same thread.
  mutable std::recursive_mutex m_Lock;
  CErrorIncident* m_pHead = nullptr;
  int32_t m_Count = 0;
  CErrorDatabase* m_pDatabase;
  ErrorIncidentCallback m_Callback = nullptr;
  void* m_pUserData = nullptr;
};

extern CErrorDatabase SystemErrorDatabase;
extern CErrorHandler SystemErrorHandler;

// The platform layer behind the reports: the calling thread's last-error value and
// the system's message text for such a value (null when the system has none).
int32_t GetSystemLastError();
const char* GetSystemMessageText(int32_t code);

// The text of a C runtime error number, "Invalid system error code!" when unknown.
const char* GetRuntimeErrorText(int32_t code);
// The system message for a last-error value, in a buffer overwritten by the next call.
const char* GetSystemErrorText(int32_t code);
