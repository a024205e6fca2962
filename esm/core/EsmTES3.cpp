#include "esm/core/EsmTES3.h"

#include <algorithm>

#include "esm/core/EsmShape.h"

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
constexpr int32_t AUTHOR_OFFSET = 8, AUTHOR_SIZE = 32;
constexpr int32_t DESCRIPTION_OFFSET = 40, DESCRIPTION_SIZE = 256;

// A fixed-length text of the block: up to its first zero, its width or the block's
// end, whichever comes first.
std::string_view FixedText(const CEsmSubRecord* pData, int32_t offset, int32_t width) {
  const int32_t size = pData != nullptr ? pData->GetDataSize() : 0;
  if (offset >= size) return {};
  const auto* pText = reinterpret_cast<const char*>(pData->GetData()) + offset;
  const std::string_view field(pText, static_cast<size_t>(std::min(width, size - offset)));
  return field.substr(0, field.find('\0'));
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
void CEsmTES3::SetRecordCount(int32_t count) { SetEsmFieldInt(m_pData, s_HeaderFields[1], count); }
int32_t CEsmTES3::GetFileType() const { return GetEsmFieldInt(m_pData, s_HeaderFields[2]); }
std::string_view CEsmTES3::GetAuthor() const { return FixedText(m_pData, AUTHOR_OFFSET, AUTHOR_SIZE); }
std::string_view CEsmTES3::GetDescription() const { return FixedText(m_pData, DESCRIPTION_OFFSET, DESCRIPTION_SIZE); }
