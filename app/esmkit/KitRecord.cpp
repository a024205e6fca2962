#include "app/esmkit/KitRecord.h"

#include <cstdlib>

#include "esm/core/EsmFields.h"
#include "esm/world/EsmSubCellRef.h"

namespace {
// Past this many bytes the stream starts over rather than keep a file's worth.
constexpr size_t RESTART_SIZE = 16 * 1024 * 1024;
constexpr size_t SUBRECORD_HEADER_SIZE = ESM_SUBRECORD_HEADER_SIZE;
}  // namespace

CKitBytes::~CKitBytes() { Stop(); }

bool CKitBytes::Start() {
  if (m_pStream != nullptr) return true;
  m_pStream = open_memstream(&m_pBuffer, &m_Size);
  if (m_pStream == nullptr) return false;
  m_File.Attach(m_pStream);
  return true;
}

void CKitBytes::Stop() {
  if (m_pStream == nullptr) return;
  m_File.Close();
  std::fclose(m_pStream);
  std::free(m_pBuffer);
  m_pStream = nullptr;
  m_pBuffer = nullptr;
  m_Size = 0;
}

std::string CKitBytes::Of(CEsmSubRecord* pSubRecord) {
  if (m_Size > RESTART_SIZE) Stop();
  if (!Start()) return std::string();
  std::fflush(m_pStream);
  const size_t start = m_Size;
  const bool written = pSubRecord->Write(m_File);
  std::fflush(m_pStream);
  if (!written || m_Size < start) return std::string();
  return std::string(m_pBuffer + start, m_Size - start);
}

bool CKitBytes::OfRecord(CEsmRecord* pRecord, std::string_view& bytes) {
  // The stream keeps the buffer of the largest record yet and starts at its front
  // for each record; one very large record's buffer is not kept.
  if (m_Size > RESTART_SIZE) Stop();
  if (!Start()) return false;
  FILE* pStream = m_File.GetStream();
  if (std::fseek(pStream, 0, SEEK_SET) != 0) return false;
  pRecord->SetSize(pRecord->CalculateSize());
  const bool written = pRecord->WriteHeader(m_File) && pRecord->Write(m_File);
  pStream = m_File.GetStream();
  const long end = std::ftell(pStream);
  if (!written || std::fflush(pStream) != 0 || end < 0) return false;
  bytes = std::string_view(m_pBuffer, static_cast<size_t>(end));
  return true;
}

std::string CKitBytes::DataOf(CEsmSubRecord* pSubRecord) {
  std::string bytes = Of(pSubRecord);
  return bytes.size() > SUBRECORD_HEADER_SIZE ? bytes.substr(SUBRECORD_HEADER_SIZE) : std::string();
}

CEsmSubCellRef* AsKitGroup(CEsmSubRecord* pSubRecord) { return dynamic_cast<CEsmSubCellRef*>(pSubRecord); }

int64_t KitGroupIndex(const CEsmSubCellRef* pGroup) {
  const CEsmSubFRMR* pFRMR = pGroup->GetFRMR();
  return pFRMR != nullptr ? static_cast<int64_t>(pFRMR->GetIndex()) : -1;
}

const std::vector<int32_t>& KitFieldIDs() {
  static const std::vector<int32_t> s_IDs = [] {
    std::vector<int32_t> ids;
    for (const SValueName* pRow = g_EsmFieldNames; pRow->pName != nullptr; ++pRow) {
      const int32_t id = pRow->Value;
      if (id == ESM_FIELD_COUNT || id == ESM_FIELD_CHANGED || id == ESM_FIELD_USERDATA) continue;
      bool known = false;
      for (const int32_t other : ids) known = known || other == id;
      if (!known) ids.push_back(id);
    }
    return ids;
  }();
  return s_IDs;
}
