// The reading of long arrays of whole numbers in the export's own form: the plain
// reader and the one with 64-byte vectors (where this processor has it) give the
// numbers, the place of the ']' and the refusals a token by token reading gives.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/esmkit/KitJsonReader.h"

namespace {
// The numbers of "a,b,...]" read token by token, or false when a token is no whole
// number of 32 bits as the export writes one.
bool ReadByTokens(const std::string& text, std::vector<int32_t>& numbers, size_t& close) {
  numbers.clear();
  close = text.find(']');
  if (close == std::string::npos) return false;
  size_t at = 0;
  for (;;) {
    const size_t end = std::min(text.find(',', at), close);
    const std::string token = text.substr(at, end - at);
    const size_t digits = !token.empty() && token[0] == '-' ? 1 : 0;
    if (token.size() == digits || token.find_first_not_of("0123456789", digits) != std::string::npos) return false;
    if (token[digits] == '0' && (token.size() > digits + 1 || digits == 1)) return false;
    int32_t value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size()) return false;
    numbers.push_back(value);
    if (end == close) return true;
    at = end + 1;
  }
}

// What a reader makes of the text at each alignment; "" when it agrees with the
// token by token reading, else what differs.
std::string Disagreement(const std::string& list, bool wide) {
  std::vector<int32_t> expected;
  size_t close = 0;
  const bool valid = ReadByTokens(list, expected, close);
  for (size_t lead = 0; lead < 64; lead += 7) {
    // The text padded behind its end, as the pieces are.
    std::string text = std::string(lead, '7') + list + std::string(80, '\0');
    const char* const pStart = text.data() + lead;
    CJsonPieces::CNumbers numbers;
    numbers.Room(3);
    numbers.Keep(3);  // numbers kept before stay
    const char* pClose = nullptr;
    const int64_t read = ReadJsonPlainNumbers(pStart, numbers, pClose, wide);
    if (!valid) {
      if (read != -1 || numbers.size() != 3) return "not refused at " + std::to_string(lead);
      continue;
    }
    if (read != static_cast<int64_t>(expected.size()) || numbers.size() != 3 + expected.size()) {
      return "read " + std::to_string(read) + " of " + std::to_string(expected.size()) + " at " + std::to_string(lead);
    }
    if (pClose != pStart + close) return "the ']' misplaced at " + std::to_string(lead);
    if (std::memcmp(numbers.data() + 3, expected.data(), expected.size() * sizeof(int32_t)) != 0) {
      return "other numbers at " + std::to_string(lead);
    }
  }
  return "";
}
}  // namespace

TEST(KitJsonNumbers, BothReadersReadAsTokenByToken) {
  std::vector<bool> readers = {false};
  if (HasWideNumberReader()) readers.push_back(true);
  // Each odd token at every place across the first 64 and 128 characters, among
  // tokens of one to four digits.
  const char* const odd[] = {"-",   "-0",    "00",          "01",         "-01",           "",
                             "--1", "1-",    "12345",       "-12345",     "99999999",      "123456789",
                             "0",   "-1234", "-2147483648", "2147483648", "1111111111111", "1.5"};
  std::vector<std::string> lists;
  for (const char* pOdd : odd) {
    for (int64_t at = 0; at < 70; ++at) {
      std::string list;
      for (int64_t i = 0; i < 90; ++i) {
        list += (i > 0 ? "," : "") + (i == at ? pOdd : std::to_string(i % 3 == 0 ? -7 * i : i * 13));
      }
      lists.push_back(list + "]");
    }
  }
  // Short and empty arrays, and random ones: mostly landscape-like, some with odd tokens.
  for (const char* pList : {"]", "0]", "-1]", "1,]", ",1]", "5,6]", "1 ]", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]"}) {
    lists.push_back(pList);
  }
  std::mt19937 random(12345);
  for (int i = 0; i < 3000; ++i) {
    std::string list;
    const size_t count = 1 + random() % 400;
    const bool odds = random() % 4 == 0;
    for (size_t n = 0; n < count; ++n) {
      if (n > 0) list += ",";
      list += odds && random() % 60 == 0 ? odd[random() % std::size(odd)]
                                         : std::to_string(static_cast<int32_t>(random() % 512) - 256);
    }
    lists.push_back(list + "]");
  }
  for (const bool wide : readers) {
    for (const std::string& list : lists) {
      const std::string disagreement = Disagreement(list, wide);
      ASSERT_EQ(disagreement, "") << (wide ? "wide: " : "plain: ") << list.substr(0, 120);
    }
  }
}
