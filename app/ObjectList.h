// The XML object list: one object line per weapon, container, misc item, armour,
// clothing, ingredient and book record of a loaded file.
#pragma once
#include <cstdio>

#include "esm/core/EsmFile.h"

// Writes the list of the file's objects to the stream. False when a write failed.
bool WriteObjectList(FILE* pStream, const CEsmFile& file);
// Writes one line for each record of the type, in file order.
bool WriteObjectsOfType(const char* pType, FILE* pStream, const CEsmFile& file);
// Creates (or truncates) the file at the path and writes the list there. On failure
// one line naming the file and the reason goes to the standard error stream.
bool WriteObjectList(const char* pPath, const CEsmFile& file);
