// Text helpers of esmkit: ID patterns, type codes, the width of what a terminal
// shows, byte dumps. The code page converter is KitEncoding's.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "app/esmkit/KitEncoding.h"

// True when the ID matches the shell-style pattern (*, ?, [...]) ignoring letter case.
bool MatchKitPattern(const std::string& pattern, const char* pID);

// The four characters of a type code, for output.
std::string KitTypeText(uint32_t type);
// A type code named by the user: up to four characters, upper case. False for a
// name longer than four characters or an empty one.
bool ParseKitType(const std::string& text, uint32_t& type);

// The number of characters a terminal shows for a UTF-8 text (one per code point).
size_t KitDisplayWidth(std::string_view text);
// The text cut to at most `width` shown characters, ending in "~" when it was cut.
std::string KitTruncate(std::string_view text, size_t width);

// The width of the terminal that standard output goes to: its window size when it
// is a terminal, else the COLUMNS variable, else 0 (no limit).
size_t KitTerminalWidth();

// Bytes as "4e 41 4d 45 ..." with at most `limit` bytes shown and the rest counted.
std::string KitHexDump(std::string_view bytes, size_t limit);
// True when the bytes read as a text: printable characters, optionally followed by
// zero bytes only.
bool IsKitText(std::string_view bytes);

// How two texts of an array of numbers (numbers one space apart) differ, in a line:
// how many elements and the first of them ("3 of 4225 numbers differ, first [12]: 5 -> 7").
std::string KitNumbersChange(std::string_view a, std::string_view b);
