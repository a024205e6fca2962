#include "esm/core/EsmRecordReader.h"

#include <cerrno>

#include "esm/core/EsmBytes.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmTopicRecord.h"
#include "support/ErrorHandler.h"

namespace {
// A file opens with its header record, but files built by hand (a record class tried
// on its own, a record of a type of no class) may leave it out. What every type code
// is made of is checked instead: letters, digits and '_' ("NPC_", "AI_W"). A text or
// an image starts otherwise ("# Re", "\x89PNG"), and reading its first "record" would
// take the next four bytes for a size of gigabytes.
bool IsTypeCodeText(const char* pBytes) {
  for (int i = 0; i < 4; ++i) {
    const char c = pBytes[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}
}  // namespace

CEsmRecordReader::CEsmRecordReader(CEsmFile& owner, bool list) : m_Owner(owner), m_List(list) {}

CEsmRecordReader::~CEsmRecordReader() {
  if (m_List) return;
  if (m_pRecord != m_pTopic) delete m_pRecord;
  delete m_pTopic;
}

void CEsmRecordReader::Attach(CGenFile& file, int64_t size, const uint8_t* pBytes, int64_t base) {
  m_pFile = &file;
  m_Size = size;
  m_pBytes = pBytes;
  m_Base = base;
}

// Unlisted records go once passed; a topic stays until the next topic.
void CEsmRecordReader::LetGo() {
  if (!m_List && m_pRecord != m_pTopic) delete m_pRecord;
  m_pRecord = nullptr;
  m_Span = std::string_view();
}

CEsmRecord* CEsmRecordReader::MakeRecord(EsmType type) {
  CEsmRecord* pRecord = m_List ? m_Owner.AllocNewRecord(type) : m_Owner.CreateRecord(type);
  if (pRecord == nullptr) return nullptr;
  if (IsEsmTopicType(type)) {
    if (!m_List) delete m_pTopic;
    m_pTopic = pRecord;
  } else if (EsmTypeMatches(type, "INFO")) {
    if (auto* pInfo = dynamic_cast<CEsmTopicRecord*>(pRecord)) pInfo->SetTopic(m_pTopic);
  }
  return pRecord;
}

CEsmRecord* CEsmRecordReader::Fail(EsmReadFault fault, EsmType type, uint64_t reportsBefore) {
  m_Failure.Fault = fault;
  m_Failure.Index = fault == EsmReadFault::StrayBytes ? -1 : m_Index;
  m_Failure.Type = type;
  m_Failure.Offset = m_Offset;
  // Only a report this thread made while reading this record is its reason.
  m_Failure.Reason.Assign(CErrorHandler::CountThreadReports() != reportsBefore ? CErrorHandler::GetThreadLastReport()
                                                                               : "");
  return nullptr;
}

CEsmRecord* CEsmRecordReader::Next() {
  LetGo();
  if (m_pFile == nullptr || Failed() || m_pFile->IsEOF()) return nullptr;
  const int64_t position = m_pFile->Tell();
  if (position < 0) SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to retrieve the current file position!");
  if (position >= m_Size) return nullptr;
  ++m_Index;
  m_Offset = m_Base + position;

  const uint64_t reportsBefore = CErrorHandler::CountThreadReports();
  char typeBytes[4];
  const size_t got = m_pFile->Read(typeBytes, 4);
  if (got < 4) {
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to read section from file, only %u of %u bytes received!",
                                static_cast<unsigned>(got), 4u);
    return Fail(EsmReadFault::StrayBytes, 0, reportsBefore);
  }
  const EsmType type = MakeEsmType(typeBytes);
  if (m_Index == 0 && m_Offset == 0 && !IsTypeCodeText(typeBytes)) {
    SystemErrorHandler.AddError(ERR_BADINPUT, 0, "%s", NOT_RECORD_FILE);
    return Fail(EsmReadFault::NotRecordFile, type, reportsBefore);
  }
  CEsmRecord* pRecord = MakeRecord(type);
  if (pRecord == nullptr) return Fail(EsmReadFault::Record, type, reportsBefore);
  m_pRecord = pRecord;
  if (m_Start != nullptr) m_Start(*this, pRecord, m_pStartData);
  if (!pRecord->Load(*m_pFile)) return Fail(EsmReadFault::Record, type, reportsBefore);

  if (m_pBytes != nullptr) {
    const int64_t end = m_pFile->Tell();
    m_Span = std::string_view(reinterpret_cast<const char*>(m_pBytes) + position, static_cast<size_t>(end - position));
  }
  return pRecord;
}

bool IsEsmTopicType(EsmType type) { return EsmTypeMatches(type, "DIAL"); }

void SplitEsmSubRecords(std::string_view record, std::vector<CEsmSubView>& subs) {
  subs.clear();
  size_t at = ESM_RECORD_HEADER_SIZE;
  while (at + ESM_SUBRECORD_HEADER_SIZE <= record.size()) {
    CEsmSubView sub;
    sub.Type = record.substr(at, 4);
    sub.Size = LoadI32(reinterpret_cast<const uint8_t*>(record.data()) + at + 4);
    at += ESM_SUBRECORD_HEADER_SIZE;
    sub.Data = record.substr(at, sub.Size > 0 ? static_cast<size_t>(sub.Size) : 0);
    at += sub.Data.size();
    subs.push_back(sub);
  }
}

int64_t MeasureEsmRecord(std::string_view bytes) {
  // As a record reads itself: subrecords one after the other while its stated size
  // lasts, each with its 8-byte header and the bytes of its size (none for a size
  // below zero).
  if (bytes.size() < static_cast<size_t>(ESM_RECORD_HEADER_SIZE)) return -1;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const int64_t end = ESM_RECORD_HEADER_SIZE + int64_t{LoadI32(p + 4)};
  int64_t at = ESM_RECORD_HEADER_SIZE;
  while (at < end) {
    if (at + ESM_SUBRECORD_HEADER_SIZE > static_cast<int64_t>(bytes.size())) return -1;
    const int32_t size = LoadI32(p + at + 4);
    at += ESM_SUBRECORD_HEADER_SIZE + (size > 0 ? size : 0);
  }
  return at;
}
