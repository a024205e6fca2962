// Record files of our own making: a small sample master with records of every
// listed object type, and large master-sized files for benchmarks.
#pragma once
#include <cstdint>

// A header record and a few weapons, containers, misc items, armour, clothing,
// ingredients and books (with names that need escaping), plus other record kinds.
bool WriteSampleMaster(const char* pPath);

// About `records` records with about `subrecordsPerRecord` subrecords each, of the
// kinds a master file holds.
bool WriteLargeMaster(const char* pPath, int32_t records, int32_t subrecordsPerRecord);
