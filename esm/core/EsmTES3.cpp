#include "esm/core/EsmTES3.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "esm/core/EsmShape.h"
#include "esm/core/EsmSubName.h"

namespace {
// No header number is reachable by field id; the header answers only the record
// base's fields. The third row reads the flag word as the file type; the Flags row
// names its one bit. The record count is often wrong in files and is recomputed on
// writing.
// clang-format off
constexpr CEsmFieldDef s_HeaderFields[] = {
    {0,   0,   4, EsmFieldKind::Float, 0x3F800000, 0, nullptr, "Version"},
    {0, 296,   4, EsmFieldKind::Int,   1,          0, nullptr, "RecordCount"},
    {0,   4,   4, EsmFieldKind::Int},
    {0,   4,   4, EsmFieldKind::Flags, 0,          0, nullptr, "Flags"},
    {0,   4,   4, EsmFieldKind::Bit,   0,        0x1, nullptr, "Master"},
    {0,   8,  32, EsmFieldKind::Text,  0,          0, nullptr, "Author"},
    {0,  40, 256, EsmFieldKind::Text,  0,          0, nullptr, "Description"},
};
// clang-format on
// Their widths are CEsmTES3::AUTHOR_SIZE and DESCRIPTION_SIZE.
constexpr int32_t AUTHOR_OFFSET = 8, DESCRIPTION_OFFSET = 40;

// A fixed-length text of the block: up to its first zero, its width or the block's
// end, whichever comes first.
std::string_view FixedText(const CEsmSubRecord* pData, int32_t offset, int32_t width) {
  const int32_t size = pData != nullptr ? pData->GetDataSize() : 0;
  if (offset >= size) return {};
  const auto* pText = reinterpret_cast<const char*>(pData->GetData()) + offset;
  const std::string_view field(pText, static_cast<size_t>(std::min(width, size - offset)));
  return field.substr(0, field.find('\0'));
}

bool SetFixedText(CEsmSubRecord* pData, int32_t offset, int32_t width, std::string_view text) {
  if (pData == nullptr || pData->GetDataSize() < offset + width || text.size() > static_cast<size_t>(width) ||
      text.find('\0') != std::string_view::npos) {
    return false;
  }
  uint8_t* pField = pData->GetData() + offset;
  std::memset(pField, 0, static_cast<size_t>(width));
  std::memcpy(pField, text.data(), text.size());
  return true;
}

// clang-format off
const CEsmSubCreate s_TES3SubCreate[] = {
    {"HEDR", CreateEsmSub<CEsmSubHEDR>},
    ESM_NAME_ROW("MAST"),
    {"DATA", CreateEsmSub<CEsmSubLongPair>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a file header, in file order. Each master stands as a MAST with its size in the DATA right after
// it, in load order.
// clang-format off
constexpr CEsmSubShape s_TES3Shape[] = {
    {"HEDR", ESM_SHAPE_REQUIRED, 300, "version, file type, author, description, record count"},
    {"MAST", ESM_SHAPE_REQUIRED, 0,   "file name of a master this file needs",                1},
    {"DATA", ESM_SHAPE_REQUIRED, 8,   "size of that master when this file was saved",         1},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeTES3("file header", s_TES3Shape);

constexpr CEsmDataLayout g_EsmHeaderData(300, s_HeaderFields);
const CEsmRecordDef g_EsmTES3Def = {EsmTypes::TES3, EsmTypes::HEDR, "?", s_TES3SubCreate, &g_EsmHeaderData};

float CEsmTES3::GetVersion() const { return GetEsmFieldFloat(m_pData, s_HeaderFields[0]); }
int32_t CEsmTES3::GetRecordCount() const { return GetEsmFieldInt(m_pData, s_HeaderFields[1]); }
bool CEsmTES3::HasRecordCount() const { return HasEsmField(m_pData, s_HeaderFields[1]); }
void CEsmTES3::SetRecordCount(int32_t count) { SetEsmFieldInt(m_pData, s_HeaderFields[1], count); }
int32_t CEsmTES3::GetFileType() const { return GetEsmFieldInt(m_pData, s_HeaderFields[2]); }
std::string_view CEsmTES3::GetAuthor() const { return FixedText(m_pData, AUTHOR_OFFSET, AUTHOR_SIZE); }
std::string_view CEsmTES3::GetDescription() const { return FixedText(m_pData, DESCRIPTION_OFFSET, DESCRIPTION_SIZE); }
void CEsmTES3::SetFileType(int32_t type) { SetEsmFieldInt(m_pData, s_HeaderFields[2], type); }
bool CEsmTES3::SetAuthor(std::string_view text) { return SetFixedText(m_pData, AUTHOR_OFFSET, AUTHOR_SIZE, text); }
bool CEsmTES3::SetDescription(std::string_view text) {
  return SetFixedText(m_pData, DESCRIPTION_OFFSET, DESCRIPTION_SIZE, text);
}

std::vector<CEsmMasterEntry> CEsmTES3::GetMasters() const {
  std::vector<CEsmMasterEntry> masters;
  for (int32_t i = 0; i < GetNumSubRecords(); ++i) {
    const auto* pName = dynamic_cast<const CEsmSubName*>(GetSubRecord(i));
    if (pName == nullptr || !GetSubRecord(i)->IsType(EsmTypes::MAST)) continue;
    CEsmMasterEntry master;
    master.Name = pName->GetName();
    master.pSize = i + 1 < GetNumSubRecords() ? dynamic_cast<CEsmSubLongPair*>(GetSubRecord(i + 1)) : nullptr;
    if (master.pSize != nullptr) {
      master.Size = static_cast<int64_t>(static_cast<uint32_t>(master.pSize->GetFirst())) |
                    static_cast<int64_t>(master.pSize->GetSecond()) << 32;
    }
    masters.push_back(master);
  }
  return masters;
}

bool CEsmTES3::SetMasterSize(const CEsmMasterEntry& master, int64_t size) {
  if (master.pSize == nullptr || size < 0) return false;
  master.pSize->SetFirst(static_cast<int32_t>(static_cast<uint32_t>(size & 0xFFFFFFFF)));
  master.pSize->SetSecond(static_cast<int32_t>(size >> 32));
  return true;
}

bool CEsmTES3::AddMaster(std::string_view name, int64_t size) {
  if (name.find('\0') != std::string_view::npos || size < 0) return false;
  auto* pName = dynamic_cast<CEsmSubName*>(AddNewSubRecord(EsmTypes::MAST));
  auto* pSize = dynamic_cast<CEsmSubLongPair*>(AddNewSubRecord(EsmTypes::DATA, 8));
  if (pName == nullptr || pSize == nullptr) return false;
  pName->SetName(std::string(name).c_str());
  CEsmMasterEntry entry;
  entry.pSize = pSize;
  return SetMasterSize(entry, size);
}

const char* CEsmTES3::FileTypeName(int32_t type) {
  switch (type) {
    case ESM_FILE_PLUGIN: return "plugin";
    case ESM_FILE_MASTER: return "master";
    case ESM_FILE_SAVE: return "saved game";
    default: return "unknown";
  }
}
