/*
 * Stateless helpers that turn codes, bytes and UTF-8 text into what a console tool prints, and
 * names typed by the user back into codes. A type code holds its first character in the lowest
 * byte, and the two functions that convert it must agree on that order. Measuring and cutting both
 * count the bytes that start a UTF-8 character, so a cut falls between characters.
 */
#include "app/esmkit/KitText.h"

#include <fmt/format.h>
#include <fnmatch.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

bool MatchKitPattern(const std::string& pattern, const char* pID) {
  return fnmatch(pattern.c_str(), pID, FNM_CASEFOLD) == 0;
}

std::string KitTypeText(uint32_t type) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((type >> (8 * i)) & 0xFF);
    text[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

bool ParseKitType(const std::string& text, uint32_t& type) {
  if (text.empty() || text.size() > 4) return false;
  type = 0;
  for (size_t i = 0; i < 4; ++i) {
    // A short name is filled up with '_', so "npc" gives the code of NPC_.
    char c = i < text.size() ? text[i] : '_';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    type |= static_cast<uint32_t>(static_cast<unsigned char>(c)) << (8 * i);
  }
  return true;
}

size_t KitDisplayWidth(std::string_view text) {
  size_t width = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

std::string KitTruncate(std::string_view text, size_t width) {
  if (KitDisplayWidth(text) <= width) return std::string(text);
  if (width == 0) return std::string();
  size_t shown = 0;
  size_t end = 0;
  while (end < text.size()) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) {
      // Stops before character number `width`, which leaves a column for the '~': "abcdef" at
      // width 4 gives "abc~".
      if (shown == width - 1) break;
      ++shown;
    }
    ++end;
  }
  std::string out(text.substr(0, end));
  out += '~';
  return out;
}

size_t KitTerminalWidth() {
  winsize size{};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* pColumns = std::getenv("COLUMNS")) {
    const long columns = std::strtol(pColumns, nullptr, 10);
    if (columns > 0 && columns < 100000) return static_cast<size_t>(columns);
  }
  return 0;
}

std::string KitHexDump(std::string_view bytes, size_t limit) {
  static const char s_Digits[] = "0123456789abcdef";
  std::string out;
  const size_t shown = bytes.size() < limit ? bytes.size() : limit;
  out.reserve(shown * 3 + 24);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) out += ' ';
    const auto byte = static_cast<unsigned char>(bytes[i]);
    out += s_Digits[byte >> 4];
    out += s_Digits[byte & 0x0F];
  }
  if (shown < bytes.size()) out += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

bool IsKitText(std::string_view bytes) {
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == '\0') --end;
  // Empty input, or nothing but zero bytes, does not count as text.
  if (end == 0) return false;
  for (size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // Bytes from 0x80 up pass, so letters of a code page or of UTF-8 do not make a text binary.
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
    if (c == 0x7F) return false;
  }
  return true;
}

// How two texts of an array of numbers differ, in a line: how many elements and the
// first of them ("3 of 4225 numbers differ, first [12]: 5 -> 7").
std::string KitNumbersChange(std::string_view a, std::string_view b) {
  size_t count = 0, differ = 0, first = 0;
  std::string_view firstA, firstB;
  while (!a.empty() || !b.empty()) {
    const size_t endA = std::min(a.find(' '), a.size()), endB = std::min(b.find(' '), b.size());
    const std::string_view itemA = a.substr(0, endA), itemB = b.substr(0, endB);
    // The old value of `differ` is 0 just for the first unequal pair, which is the one kept. "1 2
    // 3" against "1 5" gives 2 of 3, first [1]: 2 -> 5.
    if (itemA != itemB && differ++ == 0) {
      first = count;
      firstA = itemA;
      firstB = itemB;
    }
    ++count;
    // A side that has run out stays empty, so the longer side's remaining numbers still count as
    // differing.
    a.remove_prefix(std::min(a.size(), endA + 1));
    b.remove_prefix(std::min(b.size(), endB + 1));
  }
  const auto item = [](std::string_view text) { return text.empty() ? std::string("(none)") : std::string(text); };
  return fmt::format("{} of {} numbers differ, first [{}]: {} -> {}", differ, count, first, item(firstA), item(firstB));
}
