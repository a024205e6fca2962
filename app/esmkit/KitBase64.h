// Base64 (with padding) and hex pairs: the forms in which the JSON form holds bytes
// that are no text or number.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The base64 of the bytes written at pOut, which has room for (size + 2) / 3 * 4
// characters; returns the end.
char* EncodeKitBase64(const uint8_t* pIn, size_t size, char* pOut);
// Appends the bytes of a base64 text; false when it is not one.
bool DecodeKitBase64(std::string_view text, std::string& bytes);
// Appends the bytes of pairs of hex digits, spaces between them skipped; false for
// any other text.
bool DecodeKitHex(std::string_view text, std::string& bytes);
