// The JSON form of a record file (docs/json-form.md): export writes the header and
// every record with its subrecords in a form that keeps every byte, data blocks as
// their named values (KitExport.cpp); import rebuilds the file from it, setting the
// values and fields given in the JSON (KitImport.cpp).
#pragma once
#include <string>

#include "app/esmkit/KitCommands.h"

// The version of the JSON form that export writes; import reads it and every one
// before it (1: data blocks as base64, every record with its fields).
constexpr int KIT_JSON_VERSION = 2;

// Writes the file as JSON to `outPath`, or to the output stream when it is empty;
// each record with its fields by name too when `withFields` is set.
int RunKitExport(CKitContext& context, const std::string& path, const std::string& outPath, bool withFields = false);
// Rebuilds a record file from its JSON form and writes it to `outPath`; nothing is
// written when any part of the JSON is refused.
int RunKitImport(CKitContext& context, const std::string& jsonPath, const std::string& outPath);
