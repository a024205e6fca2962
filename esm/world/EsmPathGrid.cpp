#include "esm/world/EsmPathGrid.h"

#include "esm/core/EsmFieldRows.h"

namespace {
constexpr uint16_t POINT_SIZE = ESM_PATH_POINT_SIZE;

// clang-format off
constexpr CEsmFieldDef s_GridFields[] = {
    {0, 0,  4, EsmFieldKind::Int,  0, 0, nullptr, "GridX"},
    {0, 4,  4, EsmFieldKind::Int,  0, 0, nullptr, "GridY"},
    {0, 8,  2, EsmFieldKind::UInt, 0, 0, nullptr, "Granularity"},
    {0, 10, 2, EsmFieldKind::UInt, 0, 0, nullptr, "PointCount"},
};
// clang-format on

// The older form: the same values, the cell's name after the grid.
constexpr CEsmFieldDef Moved(CEsmFieldDef row, uint16_t offset) {
  row.Offset = offset;
  return row;
}
constexpr auto s_NamedGridFields =
    EsmJoinRows(EsmRow(s_GridFields[0]), EsmRow(s_GridFields[1]),
                EsmRow({0, 8, ESM_ID_FIELD_SIZE, EsmFieldKind::Text, 0, 0, nullptr, "Cell"}),
                EsmRow(Moved(s_GridFields[2], 40)), EsmRow(Moved(s_GridFields[3], 42)));

// A point's fields, each an array over the points. The padding is named too, so that
// a grid of many points lists one value for it rather than one run of bytes a point.
// clang-format off
constexpr CEsmFieldDef s_PointFields[] = {
    {0, 0,  4, EsmFieldKind::Int,  0, 0, nullptr, "X",               -1, nullptr, 0, POINT_SIZE},
    {0, 4,  4, EsmFieldKind::Int,  0, 0, nullptr, "Y",               -1, nullptr, 0, POINT_SIZE},
    {0, 8,  4, EsmFieldKind::Int,  0, 0, nullptr, "Z",               -1, nullptr, 0, POINT_SIZE},
    {0, 12, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Flags",           -1, nullptr, 0, POINT_SIZE},
    {0, 13, 1, EsmFieldKind::UInt, 0, 0, nullptr, "ConnectionCount", -1, nullptr, 0, POINT_SIZE},
    {0, 14, 2, EsmFieldKind::UInt, 0, 0, nullptr, "Padding",         -1, nullptr, 0, POINT_SIZE},
};
constexpr CEsmFieldDef s_ConnectionFields[] = {
    {0, 0, 4, EsmFieldKind::UInt, 0, 0, nullptr, "Connections", -1, nullptr, 0, 4},
};
// clang-format on
}  // namespace

constexpr CEsmDataLayout g_EsmPathGridData(12, s_GridFields);
constexpr CEsmDataLayout g_EsmPathGridNamedData(44, s_NamedGridFields.Rows);
constexpr CEsmDataLayout g_EsmPathGridPointsData(CEsmVariableSize{}, s_PointFields);
constexpr CEsmDataLayout g_EsmPathGridConnectionsData(CEsmVariableSize{}, s_ConnectionFields);

// NAME stays the base's text.
// clang-format off
const CEsmSubCreate g_EsmPathGridSubCreate[] = {
    {"DATA", CreateEsmSub<CEsmSubPathGridData>},
    {"PGRP", CreateEsmSub<TEsmSubRawValues<g_EsmPathGridPointsData>>},
    {"PGRC", CreateEsmSub<TEsmSubRawValues<g_EsmPathGridConnectionsData>>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

const CEsmDataLayout* CEsmSubPathGridData::GetValueLayout() const {
  return GetDataSize() == g_EsmPathGridNamedData.Size ? &g_EsmPathGridNamedData : &g_EsmPathGridData;
}
