// The JSON form of a record file (docs/json-form.md): export writes the header and
// every record with its fields and its subrecords in a form that keeps every byte
// (KitExport.cpp); import rebuilds the file from it, applying fields edited in the
// JSON (KitImport.cpp).
#pragma once
#include <string>

#include "app/esmkit/KitCommands.h"

// The version of the JSON form that export writes and import reads.
constexpr int KIT_JSON_VERSION = 1;

// Writes the file as JSON to `outPath`, or to the output stream when it is empty.
int RunKitExport(CKitContext& context, const std::string& path, const std::string& outPath);
// Rebuilds a record file from its JSON form and writes it to `outPath`; nothing is
// written when any part of the JSON is refused.
int RunKitImport(CKitContext& context, const std::string& jsonPath, const std::string& outPath);
