// The blocks of a cell's path grid (PGRD), a type read as a plain record: DATA holds
// the cell's grid, the granularity and the number of points (an older 44-byte form
// holds the cell's name after the grid, in place of a NAME subrecord); PGRP 16 bytes
// per point (X, Y, Z, flags, the number of its connections, two bytes of padding);
// PGRC the connections, the indices of the points each point connects to, point after
// point, as many for each as its count says.
#pragma once
#include "esm/entries/EsmSubRawValues.h"

constexpr int32_t ESM_PATH_POINT_SIZE = 16;

extern const CEsmDataLayout g_EsmPathGridData;
extern const CEsmDataLayout g_EsmPathGridNamedData;
extern const CEsmDataLayout g_EsmPathGridPointsData;
extern const CEsmDataLayout g_EsmPathGridConnectionsData;
extern const CEsmSubCreate g_EsmPathGridSubCreate[];

// DATA: the older form for a block of its size, else the usual one.
class CEsmSubPathGridData : public TEsmSubRawValues<g_EsmPathGridData> {
 public:
  const CEsmDataLayout* GetValueLayout() const override;
};
