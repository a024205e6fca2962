/*
 * Generates record files for tests and measurements: a full master, a load order of plugins, files
 * of extreme shapes, and a load order whose overlaps are planted on purpose and listed in a JSON
 * manifest. A record is gathered between Begin and End, since its header carries its size, and
 * then passes through a write buffer. The random writers share one seeded generator, so adding,
 * removing or moving a draw changes what is generated after it. References are built from the
 * counts per kind, which must therefore be set before the first record. The file header goes out
 * with a record count of zero and is patched once the records are written.
 */
#include "MasterWriter.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// ---- seeded numbers ----

// splitmix64: small, fast and the same on every platform for a given seed.
class CRandom {
 public:
  explicit CRandom(uint64_t seed) : m_State(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  // The state advances by a fixed odd step and a copy of it is mixed for the result. The
  // arithmetic relies on unsigned numbers wrapping around.
  uint64_t Next() {
    uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from lo to hi, both included.
  int32_t Range(int32_t lo, int32_t hi) {
    // The span is computed in 64 bits so that wide ranges do not overflow. Range(-1, 26) takes the
    // remainder by 28 and subtracts 1. lo must not be above hi: with hi one below lo the divisor
    // would be zero.
    return lo + static_cast<int32_t>(Next() % static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1));
  }
  // Draws 0 to 99, so 0 percent is never true and 100 always is; either way one number is used up.
  bool Chance(int32_t percent) { return Range(0, 99) < percent; }
  // The top 24 bits, which a float holds exactly, divided by 2 to the 24th give a fraction from 0
  // to just below 1.
  float Real(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() >> 40) / 16777216.0f; }

 private:
  uint64_t m_State;
};

// ---- bytes ----

void Put32(uint8_t* p, int32_t offset, int32_t value) { std::memcpy(p + offset, &value, 4); }
// Copying the bytes works at any offset, aligned or not, where writing through a cast pointer
// would not be allowed. The caller makes sure that the block reaches four bytes past the offset.
void PutF(uint8_t* p, int32_t offset, float value) { std::memcpy(p + offset, &value, 4); }
void Put16(uint8_t* p, int32_t offset, int16_t value) { std::memcpy(p + offset, &value, 2); }
// Text longer than `room` is cut and gets no zero byte. Shorter text is not padded here; it relies
// on Sub having zeroed the block.
void PutText(uint8_t* p, int32_t offset, const std::string& text, int32_t room) {
  std::memcpy(p + offset, text.data(), text.size() < static_cast<size_t>(room) ? text.size() : room);
}

// Writes records to a file through one buffer: a record's subrecords are gathered
// first so that its header can carry their size.
class CRecordOut {
 public:
  // Opening for writing empties an existing file. A failure leaves the pointer null, which callers
  // test with IsOpen before anything else.
  explicit CRecordOut(const char* pPath) : m_pFile(std::fopen(pPath, "wb")) {}
  // Covers the early returns: it releases the handle but does not write what is still in the
  // buffer. A complete file needs Close.
  ~CRecordOut() {
    if (m_pFile != nullptr) std::fclose(m_pFile);
  }
  // The object owns the file handle, and a copy would close it a second time.
  CRecordOut(const CRecordOut&) = delete;
  CRecordOut& operator=(const CRecordOut&) = delete;

  bool IsOpen() const { return m_pFile != nullptr; }
  // Counts what has been flushed and what waits in the buffer, but not the record still being
  // gathered; that one joins at End.
  int64_t GetBytes() const { return m_Written + static_cast<int64_t>(m_Buffer.size()); }
  int32_t GetRecords() const { return m_Records; }
  int64_t GetSubRecords() const { return m_SubRecords; }

  // The type must have four characters. Subrecords gathered so far are dropped, so an earlier
  // record has to be finished with End first.
  void Begin(const char* pType, int32_t flags = 0) {
    std::memcpy(m_Type, pType, 4);
    m_Flags = flags;
    m_Record.clear();
  }
  // Appends a subrecord header and `size` zero bytes; the pointer to them stays valid
  // until the next subrecord.
  uint8_t* Sub(const char* pType, int32_t size) {
    const size_t start = m_Record.size();
    // Growing the string fills the new bytes with zeros, which is why writers can leave fields
    // out. It can also move the string's memory, so pointers from earlier calls must not be used
    // again.
    m_Record.resize(start + 8 + static_cast<size_t>(size));
    uint8_t* p = reinterpret_cast<uint8_t*>(m_Record.data()) + start;
    std::memcpy(p, pType, 4);
    Put32(p, 4, size);
    ++m_SubRecords;
    return p + 8;
  }
  // A text with its zero byte. The reader writes a text of exactly 32 characters back
  // without the zero, so such texts get one more character to keep files stable.
  void Text(const char* pType, std::string text) {
    if (text.size() == 32) text += '.';
    // The extra byte is already zero from Sub, so just the characters are copied.
    uint8_t* p = Sub(pType, static_cast<int32_t>(text.size()) + 1);
    std::memcpy(p, text.data(), text.size());
  }
  // A name in a fixed 32-byte field, zero padded, no terminator when it fills it.
  void Name32(const char* pType, const std::string& text) { PutText(Sub(pType, 32), 0, text, 32); }
  void Long(const char* pType, int32_t value) { Put32(Sub(pType, 4), 0, value); }
  void Float(const char* pType, float value) { PutF(Sub(pType, 4), 0, value); }
  void Short(const char* pType, int16_t value) { Put16(Sub(pType, 2), 0, value); }
  void Byte(const char* pType, uint8_t value) { *Sub(pType, 1) = value; }
  // A whole record as its bytes, header first.
  void Raw(const std::string& record) {
    // The bytes go straight to the buffer, past the record being gathered, and their subrecords
    // are not added to the subrecord count.
    Put(record.data(), record.size());
    ++m_Records;
  }

  // Writes the 16-byte header and then the gathered subrecords. It does not clear them, so calling
  // it twice would write the same record twice.
  void End() {
    uint8_t header[16];
    std::memcpy(header, m_Type, 4);
    Put32(header, 4, static_cast<int32_t>(m_Record.size()));
    Put32(header, 8, 0);
    Put32(header, 12, m_Flags);
    Put(header, 16);
    Put(m_Record.data(), m_Record.size());
    // The file header record does not count itself in its own record count.
    if (std::memcmp(m_Type, "TES3", 4) != 0) ++m_Records;
  }

  // Rewrites four bytes at a position already written (the header's record count).
  bool Patch(int64_t position, int32_t value) {
    // The position may still lie in the buffer, so everything goes to the file before seeking. The
    // last seek returns to the end, so that later writes append instead of overwriting.
    if (!Flush()) return false;
    uint8_t bytes[4];
    Put32(bytes, 0, value);
    return std::fseek(m_pFile, static_cast<long>(position), SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, m_pFile) == 4 &&
           std::fseek(m_pFile, 0, SEEK_END) == 0;
  }
  bool Close() {
    if (m_pFile == nullptr) return false;
    // The flag brings in failures of earlier flushes, which had no way to report them to their
    // callers.
    bool ok = Flush() && !m_Failed;
    // fclose stands first in the condition so that the file is closed even after a failed flush;
    // its own result counts too, as it may still write data.
    ok = std::fclose(m_pFile) == 0 && ok;
    // Keeps the destructor from closing the handle again.
    m_pFile = nullptr;
    return ok;
  }

 private:
  void Put(const void* pData, size_t size) {
    const auto* p = static_cast<const char*>(pData);
    m_Buffer.append(p, size);
    // Flushes once a mebibyte has gathered. The flush comes before the || so that it runs even
    // when an earlier one failed, and a failure stays recorded.
    if (m_Buffer.size() >= (1u << 20)) m_Failed = !Flush() || m_Failed;
  }
  bool Flush() {
    if (m_pFile == nullptr) return false;
    // On a short write the buffer is kept and the byte count is left alone.
    if (!m_Buffer.empty() && std::fwrite(m_Buffer.data(), 1, m_Buffer.size(), m_pFile) != m_Buffer.size()) return false;
    m_Written += static_cast<int64_t>(m_Buffer.size());
    m_Buffer.clear();
    return true;
  }

  std::FILE* m_pFile;
  // Finished records waiting to go to the file; m_Record below holds the subrecords of the one
  // still open.
  std::string m_Buffer;
  std::string m_Record;
  char m_Type[4] = {};
  int32_t m_Flags = 0;
  // Bytes handed to the file so far, without those in m_Buffer.
  int64_t m_Written = 0;
  int32_t m_Records = 0;
  int64_t m_SubRecords = 0;
  bool m_Failed = false;
};

// Offset of the record count in a file: record header (16), HEDR header (8), 296.
constexpr int64_t RECORD_COUNT_OFFSET = 16 + 8 + 296;

// HEDR has to stay the first subrecord, because RECORD_COUNT_OFFSET is counted from there. Its
// last four bytes, at 296, remain zero until Patch fills them in.
void WriteHeader(CRecordOut& out, int32_t fileType, const char* pMaster, int32_t masterSize) {
  out.Begin("TES3");
  uint8_t* p = out.Sub("HEDR", 300);
  PutF(p, 0, 1.3f);
  Put32(p, 4, fileType);
  PutText(p, 8, "Bethesda Softworks", 32);
  PutText(p, 40, "A generated file shaped like the game's data.", 256);
  // A file with a master names it and gives its size. The size field has eight bytes, of which the
  // low four are set and the rest stay zero.
  if (pMaster != nullptr) {
    out.Text("MAST", pMaster);
    uint8_t* pSize = out.Sub("DATA", 8);
    Put32(pSize, 0, masterSize);
  }
  out.End();
}

// ---- words ----

// clang-format off
const char* const s_Words[] = {
    "the",     "of",      "and",    "ash",     "house",   "Vivec",   "temple",  "guard",   "sword",  "ancient",
    "ruin",    "Dwemer",  "scroll", "outlander", "silt",  "strider", "ghost",   "fence",   "mage",   "guild",
    "Redoran", "Hlaalu",  "Telvanni", "mushroom", "tower", "shrine",  "daedric", "blight",  "corprus", "netch",
    "kwama",   "egg",     "mine",   "merchant", "travel", "Balmora", "Ald'ruhn", "Sadrith", "Mora",   "Nerevarine",
    "prophecy", "dream",  "sleeper", "moon",   "sugar",   "skooma",  "smuggler", "cave",   "tomb",   "ancestor",
};
// clang-format on
constexpr int32_t WORD_COUNT = sizeof(s_Words) / sizeof(s_Words[0]);

// About `bytes` characters of words, sentences and line ends.
std::string Prose(CRandom& rnd, int32_t bytes) {
  std::string text;
  // Room for the last word and its full stop, which may run past `bytes`.
  text.reserve(static_cast<size_t>(bytes) + 16);
  // Words in the current sentence; 0 means that the next word starts a new one.
  int32_t inSentence = 0;
  while (static_cast<int32_t>(text.size()) < bytes) {
    const char* pWord = s_Words[rnd.Range(0, WORD_COUNT - 1)];
    // Between sentences comes a line end in about 15 of 100 cases and a space otherwise. Nothing
    // goes before the very first word.
    if (inSentence == 0 && !text.empty()) text += rnd.Chance(15) ? "\r\n" : " ";
    else if (inSentence > 0) text += ' ';
    text += pWord;
    // The limit is drawn again after each word, so a sentence ends after 6 words at the earliest
    // and after 15 at the latest. The text may stop in the middle of one.
    if (++inSentence > rnd.Range(5, 14)) {
      text += '.';
      inSentence = 0;
    }
  }
  return text;
}

std::string Words(CRandom& rnd, int32_t count) {
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += s_Words[rnd.Range(0, WORD_COUNT - 1)];
  }
  // Capitalises just an ASCII small letter, by subtracting 32; words that already start with a
  // capital stay as they are. A count of 0 gives an empty text.
  if (!text.empty()) text[0] = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 32 : text[0]);
  return text;
}

// ---- record kinds ----

enum EKind : int32_t {
  // The values index s_Kinds, s_Writers and s_Estimate, so a new kind must go into the same place
  // in each table. The write loops run through them from the first, which makes this the order of
  // records in a file as well.
  K_GMST,
  K_GLOB,
  K_CLAS,
  K_FACT,
  K_RACE,
  K_SOUN,
  K_SKIL,
  K_MGEF,
  K_SCPT,
  K_REGN,
  K_BSGN,
  K_LTEX,
  K_STAT,
  K_DOOR,
  K_MISC,
  K_WEAP,
  K_CONT,
  K_SPEL,
  K_CREA,
  K_BODY,
  K_LIGH,
  K_ENCH,
  K_NPC_,
  K_ARMO,
  K_CLOT,
  K_REPA,
  K_ACTI,
  K_APPA,
  K_LOCK,
  K_PROB,
  K_INGR,
  K_BOOK,
  K_ALCH,
  K_LEVI,
  K_LEVC,
  K_CELL,
  K_LAND,
  K_PGRD,
  K_SNDG,
  K_DIAL,
  K_SSCR,
  // The number of kinds and the size of the tables, not a kind itself.
  K_COUNT
};

struct CKindInfo {
  const char* pType;
  const char* pTag;  // the ID prefix
  // How many such records a master has at scale 1; other scales go through ScaledCount.
  int32_t masterCount;
};

// In the order the game's master holds them.
// clang-format off
const CKindInfo s_Kinds[K_COUNT] = {
    {"GMST", "setting", 1449}, {"GLOB", "global", 73},     {"CLAS", "class", 77},      {"FACT", "faction", 22},
    {"RACE", "race", 10},      {"SOUN", "sound", 430},     {"SKIL", "skill", 27},      {"MGEF", "effect", 137},
    {"SCPT", "script", 632},   {"REGN", "region", 9},      {"BSGN", "sign", 13},       {"LTEX", "landtex", 107},
    {"STAT", "static", 2788},  {"DOOR", "door", 140},      {"MISC", "misc", 536},      {"WEAP", "weapon", 485},
    {"CONT", "container", 890}, {"SPEL", "spell", 982},    {"CREA", "creature", 260},  {"BODY", "body", 1125},
    {"LIGH", "light", 574},    {"ENCH", "enchant", 708},   {"NPC_", "npc", 2675},      {"ARMO", "armor", 280},
    {"CLOT", "clothing", 510}, {"REPA", "repair", 6},      {"ACTI", "activator", 697}, {"APPA", "apparatus", 22},
    {"LOCK", "lockpick", 6},   {"PROB", "probe", 6},       {"INGR", "ingred", 95},     {"BOOK", "book", 574},
    {"ALCH", "potion", 258},   {"LEVI", "levitem", 227},   {"LEVC", "levcrea", 116},   {"CELL", "cell", 2538},
    {"LAND", "land", 1390},    {"PGRD", "pathgrid", 1194}, {"SNDG", "soundgen", 168},  {"DIAL", "topic", 2256},
    {"SSCR", "startscript", 1},
};
// clang-format on

int32_t ScaledCount(int32_t count, double scale) {
  // Adding a half rounds to the nearest count: 6 * 0.1 + 0.5 = 1.1 gives 1. The result is at least
  // 1, because AnyID draws from 0 to the count less one and needs something to draw from.
  const double scaled = count * scale + 0.5;
  return scaled < 1.0 ? 1 : static_cast<int32_t>(scaled);
}

// Everything a record writer needs: where to write, the numbers, the ID prefix of the
// file and how many records of each kind the master holds (references point at them).
struct CGen {
  // Borrowed, like the generator below: both must outlive this object.
  CRecordOut& out;
  CRandom& rnd;
  // Empty for the master, which makes the IDs it writes the same ones AnyID names; a plugin's
  // prefix keeps its new records apart from them.
  std::string prefix;
  int32_t counts[K_COUNT];
  int32_t next[K_COUNT] = {};  // the next index of each kind this file writes
  // Runs on through the cells of a file, so that two cells do not share a reference number.
  int32_t refNumber = 0;
  // Exterior cells written so far, from which the next one's grid position is worked out.
  int32_t gridNext = 0;
  // Where this file's exterior cells, landscapes and path grids lie (east of the
  // master's for a plugin, so that plugins add land rather than change it), and the
  // first topic number of its response IDs (unique across a load order).
  int32_t gridX0 = 0;
  int32_t topicBase = 0;

  // For example p003_weapon_00007 in a plugin with the prefix p003_, or weapon_00007 in the
  // master.
  std::string ID(EKind kind, int32_t index) const {
    char id[64];
    std::snprintf(id, sizeof(id), "%s%s_%05d", prefix.c_str(), s_Kinds[kind].pTag, index);
    return id;
  }
  // An ID of an existing master record of `kind`, as references and lists name them.
  std::string AnyID(EKind kind) {
    // Leaves out the prefix, so that plugin records refer to the master. The kind's count must be
    // set and at least 1.
    char id[64];
    std::snprintf(id, sizeof(id), "%s_%05d", s_Kinds[kind].pTag, rnd.Range(0, counts[kind] - 1));
    return id;
  }
  std::string Model(const char* pFolder) {
    char path[96];
    std::snprintf(path, sizeof(path), "%s\\%s_%03d.nif", pFolder, s_Words[rnd.Range(0, WORD_COUNT - 1)],
                  rnd.Range(0, 999));
    return path;
  }
  std::string Icon() {
    char path[96];
    std::snprintf(path, sizeof(path), "m\\tx_%s_%02d.tga", s_Words[rnd.Range(0, WORD_COUNT - 1)], rnd.Range(0, 99));
    return path;
  }
};

// The ID, model, name and (for items) icon that the item records open with.
void ItemStart(CGen& g, EKind kind, int32_t index, const char* pFolder) {
  g.out.Text("NAME", g.ID(kind, index));
  g.out.Text("MODL", g.Model(pFolder));
  // In about five of a hundred items the name contains quotes, angle brackets and an ampersand,
  // characters that have to be escaped in quoted or marked-up output.
  g.out.Text("FNAM", g.rnd.Chance(5) ? std::string("A \"fine\" <") + Words(g.rnd, 2) + "> & more" : Words(g.rnd, 3));
}
// Comes after the data block, which the caller writes between ItemStart and this. For a kind that
// takes no enchantment && stops early and no number is drawn.
void ItemEnd(CGen& g, int32_t scriptPercent, bool enchantable) {
  g.out.Text("ITEX", g.Icon());
  if (g.rnd.Chance(scriptPercent)) g.out.Text("SCRI", g.AnyID(K_SCPT));
  if (enchantable && g.rnd.Chance(10)) g.out.Text("ENAM", g.AnyID(K_ENCH));
}

void Effect(CGen& g) {
  uint8_t* p = g.out.Sub("ENAM", 24);
  Put16(p, 0, static_cast<int16_t>(g.rnd.Range(0, 136)));
  // -1 is stored as the byte 0xFF, the same value the tests read back as -1.
  p[2] = static_cast<uint8_t>(g.rnd.Range(-1, 26));
  p[3] = static_cast<uint8_t>(g.rnd.Range(-1, 7));
  Put32(p, 4, g.rnd.Range(0, 2));
  Put32(p, 8, g.rnd.Range(0, 30));
  Put32(p, 12, g.rnd.Range(0, 60));
  // The upper magnitude is drawn as an addition to the lower one, so it cannot fall below it: 20
  // and an addition of 40 give 20 to 60.
  const int32_t low = g.rnd.Range(1, 20);
  Put32(p, 16, low);
  Put32(p, 20, low + g.rnd.Range(0, 40));
}

void Inventory(CGen& g, int32_t count) {
  // The index drawn below runs from 0 to 7, so it must be changed along with the length of this
  // list.
  static const EKind s_Items[] = {K_WEAP, K_ARMO, K_CLOT, K_MISC, K_BOOK, K_INGR, K_ALCH, K_LEVI};
  for (int32_t i = 0; i < count; ++i) {
    // A 32-bit count and a name of 32 bytes. A shorter name is followed by the zeros Sub put
    // there.
    uint8_t* p = g.out.Sub("NPCO", 36);
    Put32(p, 0, g.rnd.Range(1, 20));
    PutText(p, 4, g.AnyID(s_Items[g.rnd.Range(0, 7)]), 32);
  }
}

void Spells(CGen& g, int32_t count) {
  for (int32_t i = 0; i < count; ++i) PutText(g.out.Sub("NPCS", 32), 0, g.AnyID(K_SPEL), 32);
}

void AiData(CGen& g) {
  uint8_t* p = g.out.Sub("AIDT", 12);
  p[0] = static_cast<uint8_t>(g.rnd.Range(0, 100));
  p[2] = 30;
  p[4] = 50;
  Put32(p, 8, g.rnd.Range(0, 0x3FFFF));
  // One package per actor: 70 percent get AI_W, and the other two share the rest evenly, so about
  // 15 percent each.
  if (g.rnd.Chance(70)) {
    uint8_t* w = g.out.Sub("AI_W", 14);
    Put16(w, 0, static_cast<int16_t>(g.rnd.Range(0, 2000)));
    Put16(w, 2, 5);
    w[4] = 6;
    // The eight idle chances, bytes 5 to 12; the last byte follows on its own.
    for (int32_t i = 5; i < 13; ++i) w[i] = static_cast<uint8_t>(g.rnd.Range(0, 60));
    w[13] = 1;
  } else if (g.rnd.Chance(50)) {
    uint8_t* t = g.out.Sub("AI_T", 16);
    PutF(t, 0, g.rnd.Real(-50000, 50000));
    PutF(t, 4, g.rnd.Real(-50000, 50000));
    PutF(t, 8, g.rnd.Real(0, 2000));
    t[12] = 1;
  } else {
    uint8_t* e = g.out.Sub("AI_E", 48);
    PutF(e, 0, g.rnd.Real(-5000, 5000));
    PutF(e, 4, g.rnd.Real(-5000, 5000));
    PutF(e, 8, g.rnd.Real(0, 500));
    Put16(e, 12, 24);
    // The ID fills bytes 14 to 45, so the byte set next, 46, lies just behind it.
    PutText(e, 14, g.AnyID(K_NPC_), 32);
    e[46] = 1;
  }
}

void Destination(CGen& g) {
  uint8_t* p = g.out.Sub("DODT", 24);
  // Six floats fill the 24 bytes, the rotation drawn from the same wide range as the position.
  for (int32_t i = 0; i < 6; ++i) PutF(p, i * 4, g.rnd.Real(-100000, 100000));
  if (g.rnd.Chance(50)) g.out.Text("DNAM", g.ID(K_CELL, g.rnd.Range(0, g.counts[K_CELL] - 1)));
}

void WriteGMST(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_GMST, i));
  // One value follows the name, as text, integer or float. ChangeRecord takes the last subrecord
  // for the value, so nothing may be added after it.
  switch (g.rnd.Range(0, 2)) {
    case 0: g.out.Text("STRV", Words(g.rnd, g.rnd.Range(1, 8))); break;
    case 1: g.out.Long("INTV", g.rnd.Range(0, 500)); break;
    default: g.out.Float("FLTV", g.rnd.Real(0, 10)); break;
  }
}

void WriteGLOB(CGen& g, int32_t i) {
  static const char s_Types[] = {'s', 'l', 'f'};
  g.out.Text("NAME", g.ID(K_GLOB, i));
  // The type is a single letter without a zero byte. The value below is a float whichever letter
  // was drawn.
  g.out.Byte("FNAM", static_cast<uint8_t>(s_Types[g.rnd.Range(0, 2)]));
  g.out.Float("FLTV", static_cast<float>(g.rnd.Range(0, 100)));
}

void WriteCLAS(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_CLAS, i));
  g.out.Text("FNAM", Words(g.rnd, 1));
  uint8_t* p = g.out.Sub("CLDT", 60);
  for (int32_t k = 0; k < 15; ++k) Put32(p, k * 4, g.rnd.Range(0, 26));
  // Replaces the number the loop put at index 13 by 0 or 1; the block is 15 numbers of four bytes.
  Put32(p, 52, g.rnd.Range(0, 1));
  g.out.Text("DESC", Prose(g.rnd, g.rnd.Range(60, 300)));
}

void WriteFACT(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_FACT, i));
  g.out.Text("FNAM", Words(g.rnd, 2));
  // Ten ranks of 32 bytes each, written even when the name is short.
  for (int32_t rank = 0; rank < 10; ++rank) g.out.Name32("RNAM", Words(g.rnd, 1));
  uint8_t* p = g.out.Sub("FADT", 240);
  for (int32_t k = 0; k < 60; ++k) Put32(p, k * 4, g.rnd.Range(0, 100));
  // The count is drawn once, in the loop's first part. Each faction must be followed directly by
  // its number, as the two subrecords form a pair.
  for (int32_t k = g.rnd.Range(1, 8); k > 0; --k) {
    g.out.Text("ANAM", g.AnyID(K_FACT));
    g.out.Long("INTV", g.rnd.Range(-3, 3));
  }
}

void WriteRACE(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_RACE, i));
  g.out.Text("FNAM", Words(g.rnd, 1));
  uint8_t* p = g.out.Sub("RADT", 140);
  for (int32_t k = 0; k < 35; ++k) Put32(p, k * 4, g.rnd.Range(0, 60));
  for (int32_t k = g.rnd.Range(1, 6); k > 0; --k) g.out.Name32("NPCS", g.AnyID(K_SPEL));
  g.out.Text("DESC", Prose(g.rnd, g.rnd.Range(200, 900)));
}

void WriteSOUN(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_SOUN, i));
  g.out.Text("FNAM", "Fx\\" + Words(g.rnd, 1) + ".wav");
  uint8_t* p = g.out.Sub("DATA", 3);
  p[0] = static_cast<uint8_t>(g.rnd.Range(50, 255));
  p[1] = static_cast<uint8_t>(g.rnd.Range(0, 10));
  p[2] = static_cast<uint8_t>(g.rnd.Range(10, 255));
}

void WriteSKIL(CGen& g, int32_t i) {
  // A skill is known by its number and has no NAME, so it gets no ID here and IndexRecords later
  // passes over it.
  g.out.Long("INDX", i);
  uint8_t* p = g.out.Sub("SKDT", 24);
  Put32(p, 0, g.rnd.Range(0, 7));
  Put32(p, 4, g.rnd.Range(0, 2));
  for (int32_t k = 0; k < 4; ++k) PutF(p, 8 + k * 4, g.rnd.Real(0, 5));
  g.out.Text("DESC", Prose(g.rnd, g.rnd.Range(100, 400)));
}

void WriteMGEF(CGen& g, int32_t i) {
  g.out.Long("INDX", i);
  // 36 bytes: school, cost and flags, then three colour numbers from 12 and three floats from 24.
  uint8_t* p = g.out.Sub("MEDT", 36);
  Put32(p, 0, g.rnd.Range(0, 5));
  PutF(p, 4, g.rnd.Real(0.1f, 20));
  Put32(p, 8, g.rnd.Range(0, 0xFFFF));
  for (int32_t k = 0; k < 3; ++k) Put32(p, 12 + k * 4, g.rnd.Range(0, 255));
  for (int32_t k = 0; k < 3; ++k) PutF(p, 24 + k * 4, g.rnd.Real(0, 2));
  g.out.Text("ITEX", g.Icon());
  g.out.Text("PTEX", "vfx_" + Words(g.rnd, 1) + ".tga");
  g.out.Text("CVFX", "VFX_" + Words(g.rnd, 1) + "Cast");
  g.out.Text("BVFX", "VFX_" + Words(g.rnd, 1) + "Bolt");
  g.out.Text("HVFX", "VFX_" + Words(g.rnd, 1) + "Hit");
  g.out.Text("AVFX", "VFX_" + Words(g.rnd, 1) + "Area");
  g.out.Text("DESC", Prose(g.rnd, g.rnd.Range(40, 200)));
}

void WriteSCPT(CGen& g, int32_t i) {
  // Variables: names, each ending with a zero byte; compiled code and source text.
  const int32_t variables = g.rnd.Range(0, 12);
  std::string names;
  for (int32_t k = 0; k < variables; ++k) {
    names += s_Words[g.rnd.Range(0, WORD_COUNT - 1)];
    names += std::to_string(k);
    // Added as a character, so the zero byte becomes part of the string and of its size, which
    // SCHD states below.
    names += '\0';
  }
  const int32_t codeSize = g.rnd.Range(20, 2500);
  // Filled in completely before the next subrecord is added, since that may move the memory this
  // points to.
  uint8_t* p = g.out.Sub("SCHD", 52);
  // 31 and not 32 characters, which leaves at least one zero byte at the end of the field.
  PutText(p, 0, g.ID(K_SCPT, i), 31);
  // The three counts add up to the number of names: 11 variables give 3, 3 and 11 - 6 = 5.
  Put32(p, 32, variables / 3);
  Put32(p, 36, variables / 3);
  Put32(p, 40, variables - 2 * (variables / 3));
  Put32(p, 44, codeSize);
  Put32(p, 48, static_cast<int32_t>(names.size()));
  // A script without variables has no SCVR at all, matching the size of 0 in SCHD.
  if (!names.empty()) std::memcpy(g.out.Sub("SCVR", static_cast<int32_t>(names.size())), names.data(), names.size());
  uint8_t* code = g.out.Sub("SCDT", codeSize);
  // One draw per byte, of which the low eight bits are kept.
  for (int32_t k = 0; k < codeSize; ++k) code[k] = static_cast<uint8_t>(g.rnd.Next());
  // The source text is about twice as long as the compiled code, so scripts range from tiny to
  // several kilobytes.
  g.out.Text("SCTX", "Begin " + g.ID(K_SCPT, i) + "\r\n" + Prose(g.rnd, codeSize * 2) + "\r\nEnd");
}

void WriteREGN(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_REGN, i));
  g.out.Text("FNAM", Words(g.rnd, 2) + " Region");
  uint8_t* p = g.out.Sub("WEAT", 8);
  for (int32_t k = 0; k < 8; ++k) p[k] = static_cast<uint8_t>(g.rnd.Range(0, 40));
  g.out.Text("BNAM", g.AnyID(K_LEVC));
  g.out.Long("CNAM", g.rnd.Range(0, 0xFFFFFF));
  for (int32_t k = g.rnd.Range(2, 12); k > 0; --k) {
    // 33 bytes: a 32-byte sound ID and, right behind it, the chance in one byte.
    uint8_t* s = g.out.Sub("SNAM", 33);
    PutText(s, 0, g.AnyID(K_SOUN), 32);
    s[32] = static_cast<uint8_t>(g.rnd.Range(1, 50));
  }
}

void WriteBSGN(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_BSGN, i));
  g.out.Text("FNAM", "The " + Words(g.rnd, 1));
  for (int32_t k = g.rnd.Range(1, 4); k > 0; --k) g.out.Name32("NPCS", g.AnyID(K_SPEL));
  g.out.Text("TNAM", "birthsigns\\" + Words(g.rnd, 1) + ".tga");
  g.out.Text("DESC", Prose(g.rnd, g.rnd.Range(40, 160)));
}

void WriteLTEX(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_LTEX, i));
  // The texture's own number, equal to its place in the file, so numbers do not repeat within it.
  g.out.Long("INTV", i);
  g.out.Text("DATA", "tx_" + Words(g.rnd, 1) + "_" + std::to_string(i) + ".tga");
}

void WriteSTAT(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_STAT, i));
  g.out.Text("MODL", g.Model("x"));
}

void WriteDOOR(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_DOOR, i));
  g.out.Text("MODL", g.Model("d"));
  g.out.Text("FNAM", Words(g.rnd, 2));
  if (g.rnd.Chance(20)) g.out.Text("SCRI", g.AnyID(K_SCPT));
  g.out.Text("SNAM", g.AnyID(K_SOUN));
  g.out.Text("ANAM", g.AnyID(K_SOUN));
}

void WriteMISC(CGen& g, int32_t i) {
  ItemStart(g, K_MISC, i, "m");
  // The value lies at offset 4, where ChangeRecord raises it; the last four bytes stay zero.
  uint8_t* p = g.out.Sub("MCDT", 12);
  PutF(p, 0, g.rnd.Real(0, 10));
  Put32(p, 4, g.rnd.Range(0, 500));
  ItemEnd(g, 8, false);
}

void WriteWEAP(CGen& g, int32_t i) {
  ItemStart(g, K_WEAP, i, "w");
  // ChangeRecord and the one-byte change in PlantOverlaps expect the value at offset 4 of this
  // block.
  uint8_t* p = g.out.Sub("WPDT", 32);
  PutF(p, 0, g.rnd.Real(1, 40));
  Put32(p, 4, g.rnd.Range(1, 50000));
  Put16(p, 8, static_cast<int16_t>(g.rnd.Range(0, 13)));
  Put16(p, 10, static_cast<int16_t>(g.rnd.Range(50, 3000)));
  PutF(p, 12, g.rnd.Real(0.8f, 2.5f));
  PutF(p, 16, g.rnd.Real(0.5f, 2.0f));
  Put16(p, 20, static_cast<int16_t>(g.rnd.Range(0, 300)));
  // The six damage bytes, 22 to 27, each drawn by itself.
  for (int32_t k = 22; k < 28; ++k) p[k] = static_cast<uint8_t>(g.rnd.Range(1, 80));
  Put32(p, 28, g.rnd.Range(0, 1));
  ItemEnd(g, 3, true);
}

void WriteCONT(CGen& g, int32_t i) {
  ItemStart(g, K_CONT, i, "o");
  PutF(g.out.Sub("CNDT", 4), 0, g.rnd.Real(0, 500));
  // Bit 8 is set in each container, and about one in five has bit 1 as well.
  g.out.Long("FLAG", 8 | (g.rnd.Chance(20) ? 1 : 0));
  g.out.Text("ITEX", g.Icon());
  if (g.rnd.Chance(10)) g.out.Text("SCRI", g.AnyID(K_SCPT));
  Inventory(g, g.rnd.Range(0, 10));
}

void WriteSPEL(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_SPEL, i));
  g.out.Text("FNAM", Words(g.rnd, 2));
  uint8_t* p = g.out.Sub("SPDT", 12);
  Put32(p, 0, g.rnd.Range(0, 5));
  Put32(p, 4, g.rnd.Range(1, 200));
  Put32(p, 8, g.rnd.Range(0, 7));
  for (int32_t k = g.rnd.Range(1, 4); k > 0; --k) Effect(g);
}

void WriteCREA(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_CREA, i));
  g.out.Text("MODL", g.Model("r"));
  g.out.Text("FNAM", Words(g.rnd, 2));
  if (g.rnd.Chance(30)) g.out.Text("SCRI", g.AnyID(K_SCPT));
  uint8_t* p = g.out.Sub("NPDT", 96);
  // 24 numbers of four bytes fill the 96-byte block.
  for (int32_t k = 0; k < 24; ++k) Put32(p, k * 4, g.rnd.Range(0, 200));
  g.out.Long("FLAG", 0x48 | (g.rnd.Chance(30) ? 0x800 : 0));
  if (g.rnd.Chance(15)) g.out.Float("XSCL", g.rnd.Real(0.5f, 2.0f));
  Inventory(g, g.rnd.Range(0, 4));
  Spells(g, g.rnd.Range(0, 5));
  AiData(g);
}

void WriteBODY(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_BODY, i));
  g.out.Text("MODL", g.Model("b"));
  // For a body part this subrecord holds a race's ID rather than a display name.
  g.out.Text("FNAM", g.AnyID(K_RACE));
  uint8_t* p = g.out.Sub("BYDT", 4);
  p[0] = static_cast<uint8_t>(g.rnd.Range(0, 14));
  p[1] = static_cast<uint8_t>(g.rnd.Range(0, 1));
  p[2] = static_cast<uint8_t>(g.rnd.Range(0, 3));
  p[3] = static_cast<uint8_t>(g.rnd.Range(0, 2));
}

void WriteLIGH(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_LIGH, i));
  g.out.Text("MODL", g.Model("l"));
  if (g.rnd.Chance(40)) g.out.Text("FNAM", Words(g.rnd, 2));
  if (g.rnd.Chance(40)) g.out.Text("ITEX", g.Icon());
  uint8_t* p = g.out.Sub("LHDT", 24);
  PutF(p, 0, g.rnd.Real(0, 5));
  Put32(p, 4, g.rnd.Range(0, 100));
  // The range begins at -1, so negative values occur too.
  Put32(p, 8, g.rnd.Range(-1, 600));
  Put32(p, 12, g.rnd.Range(64, 1024));
  Put32(p, 16, g.rnd.Range(0, 0xFFFFFF));
  Put32(p, 20, g.rnd.Range(0, 0x1FF));
  if (g.rnd.Chance(30)) g.out.Text("SNAM", g.AnyID(K_SOUN));
  if (g.rnd.Chance(5)) g.out.Text("SCRI", g.AnyID(K_SCPT));
}

void WriteENCH(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_ENCH, i));
  uint8_t* p = g.out.Sub("ENDT", 16);
  Put32(p, 0, g.rnd.Range(0, 3));
  Put32(p, 4, g.rnd.Range(1, 200));
  Put32(p, 8, g.rnd.Range(1, 800));
  Put32(p, 12, g.rnd.Range(0, 1));
  for (int32_t k = g.rnd.Range(1, 4); k > 0; --k) Effect(g);
}

void WriteNPC_(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_NPC_, i));
  g.out.Text("FNAM", Words(g.rnd, 2));
  if (g.rnd.Chance(10)) g.out.Text("MODL", g.Model("b"));
  g.out.Text("RNAM", g.AnyID(K_RACE));
  g.out.Text("CNAM", g.AnyID(K_CLAS));
  g.out.Text("ANAM", g.rnd.Chance(40) ? g.AnyID(K_FACT) : std::string());
  g.out.Text("BNAM", "b_n_" + g.AnyID(K_BODY) + "_head");
  g.out.Text("KNAM", "b_n_" + g.AnyID(K_BODY) + "_hair");
  if (g.rnd.Chance(15)) g.out.Text("SCRI", g.AnyID(K_SCPT));
  // Drawn once and used twice: it picks the short or the long NPDT and must agree with bit 0x10 of
  // FLAG below, which tells the same thing.
  const bool autoCalc = g.rnd.Chance(35);
  if (autoCalc) {
    uint8_t* p = g.out.Sub("NPDT", 12);
    Put16(p, 0, static_cast<int16_t>(g.rnd.Range(1, 50)));
    p[2] = static_cast<uint8_t>(g.rnd.Range(0, 100));
    p[4] = static_cast<uint8_t>(g.rnd.Range(0, 9));
    Put32(p, 8, g.rnd.Range(0, 2000));
  } else {
    uint8_t* p = g.out.Sub("NPDT", 52);
    Put16(p, 0, static_cast<int16_t>(g.rnd.Range(1, 50)));
    // Fills the whole stretch first; the 16-bit number written next then replaces bytes 38 and 39.
    // In the other order the loop would overwrite it.
    for (int32_t k = 2; k < 44; ++k) p[k] = static_cast<uint8_t>(g.rnd.Range(5, 100));
    Put16(p, 38, static_cast<int16_t>(g.rnd.Range(20, 400)));
    p[44] = static_cast<uint8_t>(g.rnd.Range(0, 100));
    p[46] = static_cast<uint8_t>(g.rnd.Range(0, 9));
    Put32(p, 48, g.rnd.Range(0, 2000));
  }
  g.out.Long("FLAG", (autoCalc ? 0x10 : 0) | 0x08 | (g.rnd.Chance(50) ? 1 : 0));
  Inventory(g, g.rnd.Range(0, 12));
  Spells(g, g.rnd.Range(0, 8));
  AiData(g);
  // A few actors carry one to four travel destinations, in the same form as a door's.
  if (g.rnd.Chance(4))
    for (int32_t k = g.rnd.Range(1, 4); k > 0; --k) Destination(g);
}

void WriteARMO(CGen& g, int32_t i) {
  ItemStart(g, K_ARMO, i, "a");
  // Armour puts its script before the data block and its icon after the parts, so it does not go
  // through ItemEnd.
  if (g.rnd.Chance(5)) g.out.Text("SCRI", g.AnyID(K_SCPT));
  uint8_t* p = g.out.Sub("AODT", 24);
  Put32(p, 0, g.rnd.Range(0, 10));
  PutF(p, 4, g.rnd.Real(1, 50));
  Put32(p, 8, g.rnd.Range(5, 50000));
  Put32(p, 12, g.rnd.Range(50, 3000));
  Put32(p, 16, g.rnd.Range(0, 300));
  Put32(p, 20, g.rnd.Range(1, 80));
  for (int32_t k = g.rnd.Range(1, 4); k > 0; --k) {
    // Starts a body part; the BNAM and CNAM after it belong to this index until the next one.
    g.out.Byte("INDX", static_cast<uint8_t>(g.rnd.Range(0, 26)));
    g.out.Text("BNAM", g.AnyID(K_BODY));
    if (g.rnd.Chance(50)) g.out.Text("CNAM", g.AnyID(K_BODY));
  }
  g.out.Text("ITEX", g.Icon());
  if (g.rnd.Chance(10)) g.out.Text("ENAM", g.AnyID(K_ENCH));
}

void WriteCLOT(CGen& g, int32_t i) {
  ItemStart(g, K_CLOT, i, "c");
  uint8_t* p = g.out.Sub("CTDT", 12);
  Put32(p, 0, g.rnd.Range(0, 9));
  PutF(p, 4, g.rnd.Real(0, 5));
  Put16(p, 8, static_cast<int16_t>(g.rnd.Range(1, 2000)));
  Put16(p, 10, static_cast<int16_t>(g.rnd.Range(0, 300)));
  for (int32_t k = g.rnd.Range(1, 3); k > 0; --k) {
    g.out.Byte("INDX", static_cast<uint8_t>(g.rnd.Range(0, 26)));
    g.out.Text("BNAM", g.AnyID(K_BODY));
  }
  ItemEnd(g, 3, true);
}

// Repair items, apparatus, lock picks and probes: a 16-byte block of weight, value
// and two more numbers.
void WriteTool(CGen& g, EKind kind, const char* pData, int32_t i) {
  // The block has the same length for the four kinds, but its fields stand in two different
  // orders, chosen by `kind`.
  ItemStart(g, kind, i, "m");
  uint8_t* p = g.out.Sub(pData, 16);
  if (kind == K_APPA) {
    // Type, quality, weight, value.
    Put32(p, 0, g.rnd.Range(0, 3));
    PutF(p, 4, g.rnd.Real(0.1f, 2));
    PutF(p, 8, g.rnd.Real(0, 5));
    Put32(p, 12, g.rnd.Range(1, 500));
  } else {
    // Weight, value, uses, quality.
    PutF(p, 0, g.rnd.Real(0, 5));
    Put32(p, 4, g.rnd.Range(1, 500));
    Put32(p, 8, g.rnd.Range(5, 50));
    PutF(p, 12, g.rnd.Real(0.5f, 1.5f));
  }
  ItemEnd(g, 2, false);
}
// These four adapt WriteTool to the signature that s_Writers needs.
void WriteREPA(CGen& g, int32_t i) { WriteTool(g, K_REPA, "RIDT", i); }
void WriteAPPA(CGen& g, int32_t i) { WriteTool(g, K_APPA, "AADT", i); }
void WriteLOCK(CGen& g, int32_t i) { WriteTool(g, K_LOCK, "LKDT", i); }
void WritePROB(CGen& g, int32_t i) { WriteTool(g, K_PROB, "PBDT", i); }

void WriteACTI(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_ACTI, i));
  g.out.Text("MODL", g.Model("x"));
  if (g.rnd.Chance(60)) g.out.Text("FNAM", Words(g.rnd, 2));
  if (g.rnd.Chance(30)) g.out.Text("SCRI", g.AnyID(K_SCPT));
}

void WriteINGR(CGen& g, int32_t i) {
  ItemStart(g, K_INGR, i, "n");
  uint8_t* p = g.out.Sub("IRDT", 56);
  PutF(p, 0, g.rnd.Real(0.1f, 2));
  Put32(p, 4, g.rnd.Range(1, 200));
  // Three arrays of four numbers, at 8, 24 and 40: effect k belongs to skill k and attribute k. -1
  // stands for none.
  for (int32_t k = 0; k < 4; ++k) {
    Put32(p, 8 + k * 4, g.rnd.Range(-1, 136));
    Put32(p, 24 + k * 4, g.rnd.Range(-1, 26));
    Put32(p, 40 + k * 4, g.rnd.Range(-1, 7));
  }
  ItemEnd(g, 2, false);
}

void WriteBOOK(CGen& g, int32_t i) {
  ItemStart(g, K_BOOK, i, "bk");
  uint8_t* p = g.out.Sub("BKDT", 20);
  PutF(p, 0, g.rnd.Real(1, 4));
  Put32(p, 4, g.rnd.Range(1, 1000));
  Put32(p, 8, g.rnd.Range(0, 1));
  // About one book in ten names a skill, and the others hold -1.
  Put32(p, 12, g.rnd.Chance(10) ? g.rnd.Range(0, 26) : -1);
  Put32(p, 16, g.rnd.Range(0, 100));
  ItemEnd(g, 5, true);
  g.out.Text("TEXT", "<DIV ALIGN=\"CENTER\"><FONT COLOR=\"000000\" SIZE=\"3\" FACE=\"Magic Cards\"><BR>" +
                         Prose(g.rnd, g.rnd.Range(300, 6000)) + "<BR>");
}

void WriteALCH(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_ALCH, i));
  g.out.Text("MODL", g.Model("m"));
  g.out.Text("FNAM", Words(g.rnd, 3));
  uint8_t* p = g.out.Sub("ALDT", 12);
  PutF(p, 0, g.rnd.Real(0.5f, 2));
  Put32(p, 4, g.rnd.Range(5, 500));
  Put32(p, 8, g.rnd.Range(0, 1));
  for (int32_t k = g.rnd.Range(1, 4); k > 0; --k) Effect(g);
  g.out.Text("TEXT", g.Icon());
  if (g.rnd.Chance(3)) g.out.Text("SCRI", g.AnyID(K_SCPT));
}

void WriteLevelled(CGen& g, EKind kind, const char* pEntry, EKind entryKind, int32_t i) {
  g.out.Text("NAME", g.ID(kind, i));
  g.out.Long("DATA", g.rnd.Range(0, 3));
  g.out.Byte("NNAM", static_cast<uint8_t>(g.rnd.Range(0, 50)));
  const int32_t entries = g.rnd.Range(1, 20);
  // The number of entries goes before them and must equal the pairs that follow; ChangeList keeps
  // to the same rule when it edits a list.
  g.out.Long("INDX", entries);
  for (int32_t k = 0; k < entries; ++k) {
    // An entry is two subrecords in this order, the ID and then the level, and ChangeList removes
    // them together.
    g.out.Text(pEntry, g.AnyID(entryKind));
    g.out.Short("INTV", static_cast<int16_t>(g.rnd.Range(1, 50)));
  }
}
void WriteLEVI(CGen& g, int32_t i) { WriteLevelled(g, K_LEVI, "INAM", K_WEAP, i); }
void WriteLEVC(CGen& g, int32_t i) { WriteLevelled(g, K_LEVC, "CNAM", K_CREA, i); }

// The kinds that references place in cells, with weights close to the game's.
EKind ReferencedKind(CRandom& rnd) {
  // Repetition sets the weights: 10 of the 20 places are statics, so about half of the references
  // are. The draw below must span the length of the list.
  static const EKind s_Placed[] = {K_STAT, K_STAT, K_STAT, K_STAT, K_STAT, K_STAT, K_STAT, K_STAT, K_STAT, K_STAT,
                                   K_LIGH, K_LIGH, K_CONT, K_MISC, K_ACTI, K_DOOR, K_NPC_, K_CREA, K_INGR, K_BOOK};
  return s_Placed[rnd.Range(0, 19)];
}

void Reference(CGen& g) {
  const EKind kind = ReferencedKind(g.rnd);
  // Counts up first, so the numbers start at 1. The mask keeps 24 bits, because the high byte
  // tells which file the reference comes from and 0 means this one.
  g.out.Long("FRMR", ++g.refNumber & 0xFFFFFF);
  g.out.Text("NAME", g.AnyID(kind));
  if (g.rnd.Chance(5)) g.out.Float("XSCL", g.rnd.Real(0.5f, 2.0f));
  if (g.rnd.Chance(1)) g.out.Long("DELE", 0);
  // DODT and DNAM belong to the reference opened by the last FRMR, as does each subrecord up to
  // the next one.
  if (kind == K_DOOR && g.rnd.Chance(50)) Destination(g);
  if (kind == K_CONT || kind == K_DOOR) {
    // The lock level is an integer although the subrecord is named for a float.
    if (g.rnd.Chance(20)) g.out.Long("FLTV", g.rnd.Range(1, 100));
    if (g.rnd.Chance(10)) g.out.Text("KNAM", g.AnyID(K_MISC));
    if (g.rnd.Chance(10)) g.out.Text("TNAM", g.AnyID(K_MISC));
  }
  if (kind == K_MISC && g.rnd.Chance(10)) g.out.Long("NAM9", g.rnd.Range(1, 100));
  if (kind == K_LIGH && g.rnd.Chance(20)) g.out.Long("INTV", g.rnd.Range(1, 600));
  if ((kind == K_NPC_ || kind == K_CONT) && g.rnd.Chance(10)) g.out.Text("ANAM", g.AnyID(K_NPC_));
  if (kind == K_MISC && g.rnd.Chance(3)) g.out.Text("XSOL", g.AnyID(K_SPEL));
  uint8_t* p = g.out.Sub("DATA", 24);
  for (int32_t k = 0; k < 3; ++k) PutF(p, k * 4, g.rnd.Real(-4096, 4096));
  // Rotations in radians, up to about a full turn.
  for (int32_t k = 3; k < 6; ++k) PutF(p, k * 4, g.rnd.Real(0, 6.28f));
}

void WriteCELL(CGen& g, int32_t i) {
  // About a third of the game's cells are interiors.
  const bool interior = (i % 3) == 0;
  // The ID is part of an interior's name to keep it unique, as the name identifies the cell.
  // Exterior cells have an empty name and are known by their grid position.
  g.out.Text("NAME", interior ? Words(g.rnd, 2) + ", " + g.ID(K_CELL, i) : std::string());
  uint8_t* p = g.out.Sub("DATA", 12);
  // Bit 1 marks an interior, and IndexRecords tests the same bit. About one interior in five has
  // bit 2 as well.
  Put32(p, 0, interior ? 1 | (g.rnd.Chance(20) ? 2 : 0) : 2);
  // Rows of 60 cells: number 0 lies at (-30, -30), 59 at (29, -30) and 60 at (-30, -29), each
  // moved east by gridX0.
  Put32(p, 4, interior ? 0 : (g.gridNext % 60) - 30 + g.gridX0);
  Put32(p, 8, interior ? 0 : (g.gridNext / 60) - 30);
  // Interiors do not use up a position, so the exterior cells fill the grid without gaps.
  if (!interior) ++g.gridNext;
  if (interior) {
    g.out.Float("WHGT", g.rnd.Real(-200, 200));
    uint8_t* a = g.out.Sub("AMBI", 16);
    for (int32_t k = 0; k < 3; ++k) Put32(a, k * 4, g.rnd.Range(0, 0xFFFFFF));
    PutF(a, 12, g.rnd.Real(0, 1));
  } else {
    g.out.Text("RGNN", g.AnyID(K_REGN));
  }
  const int32_t references = g.rnd.Range(24, 184);
  // States the number of references that follow; AddReference raises it when it appends one.
  g.out.Long("NAM0", references);
  for (int32_t k = 0; k < references; ++k) Reference(g);
}

void WriteLAND(CGen& g, int32_t i) {
  const int32_t width = 50;
  uint8_t* p = g.out.Sub("INTV", 8);
  // Rows of 50, starting at (-25, -25). With i = 51 the result is (-24, -24), moved east by
  // gridX0.
  Put32(p, 0, (i % width) - width / 2 + g.gridX0);
  Put32(p, 4, (i / width) - width / 2);
  g.out.Long("DATA", 9);
  // Normals, heights, the small height map, colours and texture indices, with the
  // sizes the game uses; the values only have to vary.
  uint8_t* normals = g.out.Sub("VNML", 12675);
  // Worked out from the position instead of drawn, with the value cut to a byte. 12675 is 65 * 65
  // points of three bytes.
  for (int32_t k = 0; k < 12675; ++k) normals[k] = static_cast<uint8_t>(k * 7 + i);
  uint8_t* heights = g.out.Sub("VHGT", 4232);
  PutF(heights, 0, g.rnd.Real(-1000, 2000));
  // A float, then 65 * 65 = 4225 one-byte steps at 4 to 4228; the last three bytes stay zero.
  // Steps of -3 to 3 are stored as signed bytes.
  for (int32_t k = 4; k < 4229; ++k) heights[k] = static_cast<uint8_t>(g.rnd.Range(-3, 3));
  uint8_t* wnam = g.out.Sub("WNAM", 81);
  for (int32_t k = 0; k < 81; ++k) wnam[k] = static_cast<uint8_t>(g.rnd.Range(0, 255));
  if (g.rnd.Chance(85)) {
    uint8_t* colours = g.out.Sub("VCLR", 12675);
    const uint8_t tint = static_cast<uint8_t>(g.rnd.Range(150, 255));
    // Takes off at most 15 from a tint of at least 150, so the value does not wrap below zero.
    for (int32_t k = 0; k < 12675; ++k) colours[k] = static_cast<uint8_t>(tint - (k & 15));
  }
  uint8_t* textures = g.out.Sub("VTEX", 512);
  // Range includes its upper end, so the values run from 0 up to the number of landscape textures,
  // one value more than there are textures.
  for (int32_t k = 0; k < 256; ++k) Put16(textures, k * 2, static_cast<int16_t>(g.rnd.Range(0, g.counts[K_LTEX])));
}

void WritePGRD(CGen& g, int32_t i) {
  const int32_t points = g.rnd.Range(4, 200);
  const int32_t connections = points * g.rnd.Range(1, 3);
  uint8_t* p = g.out.Sub("DATA", 16);
  Put32(p, 0, (i % 50) - 25 + g.gridX0);
  Put32(p, 4, (i / 50) - 25);
  Put16(p, 8, 1024);
  // The number of points must match PGRP, which has 16 bytes for each of them.
  Put16(p, 10, static_cast<int16_t>(points));
  g.out.Text("NAME", g.ID(K_CELL, g.rnd.Range(0, g.counts[K_CELL] - 1)));
  uint8_t* grid = g.out.Sub("PGRP", points * 16);
  for (int32_t k = 0; k < points; ++k) {
    for (int32_t c = 0; c < 3; ++c) Put32(grid, k * 16 + c * 4, g.rnd.Range(-4096, 4096));
    grid[k * 16 + 13] = static_cast<uint8_t>(g.rnd.Range(1, 4));
  }
  uint8_t* links = g.out.Sub("PGRC", connections * 4);
  // Each link names a point by its index, so the draw stops at the last point.
  for (int32_t k = 0; k < connections; ++k) Put32(links, k * 4, g.rnd.Range(0, points - 1));
}

void WriteSNDG(CGen& g, int32_t i) {
  g.out.Text("NAME", g.ID(K_SNDG, i));
  g.out.Long("DATA", g.rnd.Range(0, 7));
  if (g.rnd.Chance(80)) g.out.Text("CNAM", g.AnyID(K_CREA));
  g.out.Text("SNAM", g.AnyID(K_SOUN));
}

// A condition: index and kind characters, a two-character code, an operator and the
// name it tests, then the value it is compared with.
void Condition(CGen& g, int32_t index) {
  static const char* const s_Codes[] = {"00", "10", "38", "46", "50", "61"};
  static const char s_ConditionKinds[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C'};
  // The kind decides what the condition tests and so which sort of ID follows; kind 1 uses one of
  // the codes above and has no name.
  const char kind = s_ConditionKinds[g.rnd.Range(0, 11)];
  std::string name;
  if (kind == '2') name = g.AnyID(K_GLOB);
  else if (kind == '4') name = g.AnyID(K_DIAL);
  else if (kind == '5') name = g.AnyID(K_MISC);
  else if (kind != '1') name = g.AnyID(K_NPC_);
  // The name runs to the end of the subrecord without a zero byte, so its length is part of the
  // size: a ten-letter name gives 15 bytes.
  uint8_t* p = g.out.Sub("SCVR", 5 + static_cast<int32_t>(name.size()));
  // One digit, which works for indices 0 to 9; WriteINFO passes 0 or 1.
  p[0] = static_cast<uint8_t>('0' + index);
  p[1] = static_cast<uint8_t>(kind);
  std::memcpy(p + 2, kind == '1' ? s_Codes[g.rnd.Range(0, 5)] : "sX", 2);
  p[4] = static_cast<uint8_t>('0' + g.rnd.Range(0, 5));
  std::memcpy(p + 5, name.data(), name.size());
  // The value must come right after its SCVR, since nothing else connects the two.
  if (g.rnd.Chance(80)) g.out.Long("INTV", g.rnd.Range(0, 100));
  else g.out.Float("FLTV", g.rnd.Real(0, 100));
}

// Response IDs are digit strings, unique within a file: the topic and the response's
// place under it.
std::string InfoID(int32_t topic, int32_t response) {
  char id[32];
  // Topic 10005, response 2: 19511 + 10005 % 977 = 19746 and 10005 * 100 + 2 = 1000502, which
  // gives 1974601000502. The multiplication keeps topics apart as long as none has 100 responses;
  // WriteDIAL writes at most 19.
  std::snprintf(id, sizeof(id), "%d%08d", 19511 + topic % 977, topic * 100 + response);
  return id;
}

void WriteINFO(CGen& g, int32_t topic, int32_t k, int32_t count, bool journal) {
  g.out.Begin("INFO");
  // Shifts the topic into this file's own number range before the three IDs are made from it, so
  // that they agree.
  topic += g.topicBase;
  g.out.Text("INAM", InfoID(topic, k));
  // Responses form a chain in both directions: the first has an empty previous ID and the last an
  // empty next one. The neighbours' IDs can be worked out before those records exist.
  g.out.Text("PNAM", k > 0 ? InfoID(topic, k - 1) : std::string());
  g.out.Text("NNAM", k + 1 < count ? InfoID(topic, k + 1) : std::string());
  uint8_t* p = g.out.Sub("DATA", 12);
  Put32(p, 4, g.rnd.Range(0, 100));
  // 0xFF reads as -1, which means that the field sets no condition. Byte 9 is the sex, where about
  // 30 percent have 0 instead.
  p[8] = 0xFF;
  p[9] = static_cast<uint8_t>(g.rnd.Chance(30) ? 0 : 0xFF);
  p[10] = 0xFF;
  if (g.rnd.Chance(30)) g.out.Text("ONAM", g.AnyID(K_NPC_));
  if (g.rnd.Chance(15)) g.out.Text("RNAM", g.AnyID(K_RACE));
  if (g.rnd.Chance(10)) g.out.Text("CNAM", g.AnyID(K_CLAS));
  if (g.rnd.Chance(25)) g.out.Text("FNAM", g.AnyID(K_FACT));
  if (g.rnd.Chance(10)) g.out.Text("ANAM", g.ID(K_CELL, g.rnd.Range(0, g.counts[K_CELL] - 1)));
  // A response holds at most 512 characters.
  g.out.Text("NAME", Prose(g.rnd, g.rnd.Range(20, 360)).substr(0, 500));
  if (g.rnd.Chance(5)) g.out.Text("SNAM", "vo\\" + Words(g.rnd, 1) + ".mp3");
  // Drawn for journal entries alone, because && stops early for the other topics.
  if (journal && g.rnd.Chance(20)) g.out.Byte(g.rnd.Chance(50) ? "QSTN" : "QSTF", 1);
  // At most two conditions; the position of each becomes its index digit.
  for (int32_t c = 0, conditions = g.rnd.Range(0, 2); c < conditions; ++c) Condition(g, c);
  if (g.rnd.Chance(20)) g.out.Text("BNAM", "Journal " + g.AnyID(K_DIAL) + " " + std::to_string(g.rnd.Range(1, 100)));
  g.out.End();
}

// A topic and its responses.
void WriteDIAL(CGen& g, int32_t i) {
  // Three topics in four have type 0, and the rest are spread over 1 to 4. Type 4 is the journal.
  const uint8_t type = static_cast<uint8_t>(g.rnd.Chance(75) ? 0 : g.rnd.Range(1, 4));
  g.out.Text("NAME", g.ID(K_DIAL, i));
  *g.out.Sub("DATA", 1) = type;
  // The topic has to be finished before its responses start, because Begin throws away what has
  // been gathered. The responses belong to it by following it in the file.
  g.out.End();
  const int32_t infos = g.rnd.Range(1, 19);
  for (int32_t k = 0; k < infos; ++k) WriteINFO(g, i, k, infos, type == 4);
}

void WriteSSCR(CGen& g, int32_t i) {
  // A digit string that differs for each index, such as 1007919 for index 1.
  g.out.Text("DATA", std::to_string(1000000 + i * 7919));
  g.out.Text("NAME", g.AnyID(K_SCPT));
}

using FWriter = void (*)(CGen&, int32_t);
// clang-format off
const FWriter s_Writers[K_COUNT] = {
    WriteGMST, WriteGLOB, WriteCLAS, WriteFACT, WriteRACE, WriteSOUN, WriteSKIL, WriteMGEF, WriteSCPT, WriteREGN, WriteBSGN,
    WriteLTEX, WriteSTAT, WriteDOOR, WriteMISC, WriteWEAP, WriteCONT, WriteSPEL, WriteCREA, WriteBODY, WriteLIGH, WriteENCH,
    WriteNPC_, WriteARMO, WriteCLOT, WriteREPA, WriteACTI, WriteAPPA, WriteLOCK, WritePROB, WriteINGR, WriteBOOK, WriteALCH,
    WriteLEVI, WriteLEVC, WriteCELL, WriteLAND, WritePGRD, WriteSNDG, WriteDIAL, WriteSSCR,
};
// clang-format on

// Writes record `index` of `kind`; a topic writes its header and ends it itself,
// then its responses.
void WriteRecord(CGen& g, EKind kind, int32_t index) {
  // Roughly one record in a hundred is persistent (0x400), as the game marks some.
  g.out.Begin(s_Kinds[kind].pType, kind != K_DIAL && g.rnd.Chance(1) ? 0x400 : 0);
  s_Writers[kind](g, index);
  // WriteDIAL has ended its own record and its responses. Another End here would write the last
  // response a second time.
  if (kind != K_DIAL) g.out.End();
}

}  // namespace

// Uses the same rounding as the writer, so a test can tell how many records to expect. Null and
// types missing from the table give 0; INFO is one of those, since responses are written along
// with their topics.
int32_t MasterShapedCount(const char* pType, double scale) {
  if (pType == nullptr) return 0;
  for (const CKindInfo& kind : s_Kinds)
    if (std::strncmp(kind.pType, pType, 4) == 0) return ScaledCount(kind.masterCount, scale);
  return 0;
}

bool WriteMasterShaped(const char* pPath, double scale, uint32_t seed) {
  CRecordOut out(pPath);
  if (!out.IsOpen()) return false;
  CRandom rnd(seed);
  CGen g{out, rnd, std::string(), {}};
  // Filled in before any record is written: with a count of 0, AnyID would have an empty range to
  // draw from.
  for (int32_t k = 0; k < K_COUNT; ++k) g.counts[k] = ScaledCount(s_Kinds[k].masterCount, scale);
  WriteHeader(out, 1, nullptr, 0);
  for (int32_t k = 0; k < K_COUNT; ++k)
    for (int32_t i = 0; i < g.counts[k]; ++i) WriteRecord(g, static_cast<EKind>(k), i);
  // The count is known only now. Patch comes first because Close gives up the file; if it fails,
  // the destructor closes the handle.
  return out.Patch(RECORD_COUNT_OFFSET, out.GetRecords()) && out.Close();
}

namespace {
// Kinds a plugin holds, by weight: small plugins change items, actors and dialogue;
// large ones add land and cells.
const EKind s_PluginKinds[] = {K_WEAP, K_ARMO, K_CLOT, K_MISC, K_BOOK, K_NPC_, K_NPC_, K_CONT, K_STAT, K_STAT,
                               K_SCPT, K_DIAL, K_CELL, K_LEVI, K_SPEL, K_ALCH, K_CREA, K_LIGH, K_ACTI, K_GMST};
const EKind s_LandKinds[] = {K_LAND, K_LAND, K_LAND, K_CELL, K_CELL, K_PGRD, K_STAT, K_NPC_};

// A plugin of about `targetBytes` of new records, then `planted` (whole records as
// bytes) after them.
bool WritePlugin(const std::string& path, int32_t index, int64_t targetBytes, bool landscape, CRandom& rnd,
                 int32_t masterSize, const std::vector<std::string>& planted) {
  CRecordOut out(path.c_str());
  if (!out.IsOpen()) return false;
  char prefix[16];
  // The prefix, such as p003_, keeps the new records of one plugin apart from those of the master
  // and of the other plugins.
  std::snprintf(prefix, sizeof(prefix), "p%03d_", index);
  CGen g{out, rnd, prefix, {}};
  for (int32_t k = 0; k < K_COUNT; ++k) g.counts[k] = s_Kinds[k].masterCount;
  // Plugins lie 100 cells apart, which is more than the 60 cells of a row, so their land does not
  // overlap: plugin 2 is centred on x = 1200.
  g.gridX0 = 1000 + index * 100;
  // Each plugin has 10000 topic numbers of its own. The first starts at 10000, above the numbers a
  // master at scale 1 uses.
  g.topicBase = (index + 1) * 10000;
  WriteHeader(out, 0, "Morrowind.esm", masterSize);
  // A plugin writes its header, then its records grouped by kind as the editor saves
  // them: a first pass picks the records, a second writes them in kind order.
  int32_t planned[K_COUNT] = {};
  int64_t bytes = 0;
  // Bytes of an average record of each kind as written here (a topic with its
  // responses), measured on a generated master.
  static const int32_t s_Estimate[K_COUNT] = {59,  58,  318, 904,  821, 69,  312, 343,  3986,  422,  313, 75,   62, 126,
                                              137, 160, 362, 159,  446, 91,  119, 141,  702,   244,  196, 138,  84, 144,
                                              144, 138, 182, 3417, 218, 397, 423, 7155, 28197, 2494, 89,  3644, 53};
  while (bytes < targetBytes) {
    // The ranges 0 to 7 and 0 to 19 must match the lengths of the two lists.
    const EKind kind = landscape ? s_LandKinds[rnd.Range(0, 7)] : s_PluginKinds[rnd.Range(0, 19)];
    ++planned[kind];
    // Planning goes by estimated sizes, so the file comes out near the target, not exactly on it;
    // the plan may exceed it by one record. A target of 0 plans none.
    bytes += s_Estimate[kind];
  }
  for (int32_t k = 0; k < K_COUNT; ++k)
    for (int32_t i = 0; i < planned[k]; ++i) WriteRecord(g, static_cast<EKind>(k), i);
  // The planted records come last and are not part of the target size, but they do count in the
  // header.
  for (const std::string& record : planted) out.Raw(record);
  return out.Patch(RECORD_COUNT_OFFSET, out.GetRecords()) && out.Close();
}

// The size of a plugin drawn as players install them: most are small; one in five is
// medium and one in twenty a large landscape or cell mod.
int64_t PluginSize(CRandom& rnd, bool& landscape) {
  // One roll decides the band: 0 to 4 gives 10 to 30 million bytes of landscape, 5 to 24 gives 1
  // to 5 million, and the rest 5000 to 300000.
  const int32_t roll = rnd.Range(0, 99);
  landscape = false;
  if (roll < 5) {
    landscape = true;
    return rnd.Range(10, 30) * int64_t{1000000};
  }
  if (roll < 25) return rnd.Range(1000, 5000) * int64_t{1000};
  return rnd.Range(5, 300) * int64_t{1000};
}

std::string PluginName(int32_t index) {
  char name[32];
  // Three digits keep the names in load order when sorted as text, up to plugin999.esp.
  std::snprintf(name, sizeof(name), "plugin%03d.esp", index);
  return name;
}
}  // namespace

std::vector<std::string> WriteLoadOrder(const char* pDir, int32_t count, uint32_t seed) {
  std::vector<std::string> paths;
  // Also what the caller gets for a count of 0, so an empty list alone does not prove a failure.
  if (pDir == nullptr || count < 0) return paths;
  ::mkdir(pDir, 0755);
  CRandom rnd(seed);
  for (int32_t i = 0; i < count; ++i) {
    bool landscape = false;
    const int64_t target = PluginSize(rnd, landscape);
    std::string path = std::string(pDir) + "/" + PluginName(i);
    // No master is made here, so the size stated for it in each plugin is a fixed number. One
    // failed plugin makes the whole result empty, while the files written before it stay on disk.
    if (!WritePlugin(path, i, target, landscape, rnd, 79837557, {})) return {};
    paths.push_back(std::move(path));
  }
  return paths;
}

const char* InputShapeName(EInputShape shape) {
  switch (shape) {
    case EInputShape::TinyRecords: return "tiny records";
    case EInputShape::TinySubRecords: return "tiny subrecords";
    case EInputShape::HugeRecord: return "one huge record";
    case EInputShape::DeepCells: return "deep cells";
    case EInputShape::EmptySubRecords: return "empty subrecords";
    case EInputShape::EmptyRecords: return "empty records";
    case EInputShape::BareReferences: return "bare references";
  }
  // Reached for a number that is none of the shapes; the switch has no default.
  return "?";
}

bool WriteInputShape(const char* pPath, EInputShape shape, int64_t bytes) {
  CRecordOut out(pPath);
  if (!out.IsOpen()) return false;
  WriteHeader(out, 0, nullptr, 0);
  // Records of many subrecords stay below this size, so that a record's size never
  // nears the 32-bit limit; the huge record is one record whatever the size.
  constexpr int64_t LARGE_RECORD = int64_t{1} << 20;
  char id[32];
  int32_t count = 0;
  // Each pass finishes one record of at least 16 bytes, so the loop moves on even for empty
  // records. The last record may take the file past `bytes`.
  while (out.GetBytes() < bytes) {
    const int64_t recordStart = out.GetBytes();
    const int64_t recordLimit = shape == EInputShape::HugeRecord ? bytes : LARGE_RECORD;
    // The callers count the record's bytes themselves, because GetBytes does not see a record that
    // is still open. It is full at its own limit or when the file would reach its size.
    auto recordFull = [&](int64_t written) { return written >= recordLimit || recordStart + written >= bytes; };
    std::snprintf(id, sizeof(id), "shape_%d", count++);
    switch (shape) {
      case EInputShape::TinyRecords: {
        out.Begin("MISC");
        out.Text("NAME", id);
        uint8_t* p = out.Sub("MCDT", 12);
        PutF(p, 0, 0.5f);
        Put32(p, 4, 3);
        out.End();
        break;
      }
      case EInputShape::TinySubRecords:
      case EInputShape::EmptySubRecords: {
        out.Begin("STAT");
        out.Text("NAME", id);
        const int32_t size = shape == EInputShape::TinySubRecords ? 1 : 0;
        // Adds the 8 bytes of the subrecord header to the data, so the count grows even when there
        // is no data.
        for (int64_t written = 0; !recordFull(written); written += 8 + size) out.Sub("ZZZZ", size);
        out.End();
        break;
      }
      case EInputShape::HugeRecord: {
        // One actor carrying an inventory as long as the file.
        out.Begin("NPC_");
        out.Text("NAME", id);
        for (int64_t written = 0; !recordFull(written); written += 8 + 36) {
          uint8_t* p = out.Sub("NPCO", 36);
          Put32(p, 0, 1);
          PutText(p, 4, "iron dagger", 32);
        }
        out.End();
        break;
      }
      case EInputShape::DeepCells:
      case EInputShape::BareReferences: {
        out.Begin("CELL");
        out.Text("NAME", id);
        uint8_t* p = out.Sub("DATA", 12);
        // Flag 1 makes it an interior cell, which needs no grid position.
        Put32(p, 0, 1);
        int32_t reference = 0;
        for (int64_t written = 0; !recordFull(written);) {
          if (shape == EInputShape::BareReferences) {
            // A reference without a number, name or place: just the 8-byte subrecord header.
            out.Sub("FRMR", 0);
            written += 8;
            continue;
          }
          out.Long("FRMR", ++reference);
          out.Text("NAME", "flora_tree_01");
          out.Float("XSCL", 1.25f);
          PutF(out.Sub("DATA", 24), 0, 100.0f);
          // The four subrecords with their headers: FRMR 12, NAME 8 + 14 with the zero byte, XSCL
          // 12 and DATA 32, together 78. It must follow any change to the lines above.
          written += 12 + 8 + 14 + 12 + 32;
        }
        out.End();
        break;
      }
      case EInputShape::EmptyRecords:
        // The class with the most state of its own, without a single subrecord.
        out.Begin("NPC_");
        out.End();
        break;
    }
  }
  return out.Patch(RECORD_COUNT_OFFSET, out.GetRecords()) && out.Close();
}

// ---- a load order with planted overlaps ----

namespace {

// A record as its parts, for copies that change a subrecord or two.
struct CRawSub {
  // Four characters, written into the output as they stand.
  std::string Type;
  std::string Data;
};
struct CRawRecord {
  std::string Type;
  // The second word of the header, carried over unread so that an unchanged record comes out with
  // the same bytes.
  int32_t Word = 0;
  int32_t Flags = 0;
  std::vector<CRawSub> Subs;

  // The sizes are worked out from the data as it is now, so a caller may change, add or remove
  // subrecords without adjusting a size.
  std::string Bytes() const {
    std::string body;
    for (const CRawSub& sub : Subs) {
      uint8_t size[4];
      Put32(size, 0, static_cast<int32_t>(sub.Data.size()));
      body += sub.Type;
      body.append(reinterpret_cast<const char*>(size), 4);
      body += sub.Data;
    }
    uint8_t header[16];
    std::memcpy(header, Type.data(), 4);
    Put32(header, 4, static_cast<int32_t>(body.size()));
    Put32(header, 8, Word);
    Put32(header, 12, Flags);
    return std::string(reinterpret_cast<const char*>(header), 16) + body;
  }
  // The subrecord of the type at or after `from`; Subs.size() when there is none.
  size_t Find(const char* pType, size_t from = 0) const {
    while (from < Subs.size() && Subs[from].Type != pType) ++from;
    return from;
  }
};

int32_t Get32(std::string_view bytes, size_t at) {
  // Gives 0 when the four bytes do not lie wholly inside, so callers need no check of their own
  // for short data.
  int32_t value = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// Splits a record's bytes (header first); false when a size runs past its end.
bool SplitRecord(std::string_view bytes, CRawRecord& record) {
  // The record size in the header is not read here: `bytes` must end where the record ends.
  if (bytes.size() < 16) return false;
  record.Type.assign(bytes.data(), 4);
  record.Word = Get32(bytes, 8);
  record.Flags = Get32(bytes, 12);
  record.Subs.clear();
  for (size_t at = 16; at < bytes.size();) {
    if (bytes.size() - at < 8) return false;
    const int32_t size = Get32(bytes, at + 4);
    // The negative test has to come first, as the cast would turn it into a huge number. Comparing
    // with what is left avoids an addition that could overflow.
    if (size < 0 || static_cast<size_t>(size) > bytes.size() - at - 8) return false;
    record.Subs.push_back({std::string(bytes.substr(at, 4)), std::string(bytes.substr(at + 8, size))});
    at += 8 + static_cast<size_t>(size);
  }
  return true;
}

std::string GridID(int32_t x, int32_t y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// A master record: where its bytes lie and what it is known by: the text of its
// NAME, or "(x, y)" for an exterior cell and a landscape.
struct CMasterEntry {
  size_t Offset = 0;
  // Spans the 16-byte header as well, so the piece can be copied into a plugin or split as it is.
  size_t Size = 0;  // with the header
  std::string Type;
  std::string ID;
  bool Exterior = false;
};

std::vector<CMasterEntry> IndexRecords(std::string_view bytes) {
  std::vector<CMasterEntry> entries;
  CRawRecord record;
  for (size_t at = 0; bytes.size() - at >= 16;) {
    const int32_t size = Get32(bytes, at + 4);
    // A size that runs past the end stops the indexing, and the entries found so far are kept.
    if (size < 0 || static_cast<size_t>(size) > bytes.size() - at - 16) break;
    CMasterEntry entry{at, 16 + static_cast<size_t>(size), std::string(bytes.substr(at, 4)), std::string(), false};
    // Moves on before the record is judged, so that the `continue` below cannot meet the same
    // record again.
    at += entry.Size;
    if (entry.Type == "TES3" || entry.Type == "INFO" || !SplitRecord(bytes.substr(entry.Offset, entry.Size), record))
      continue;
    const size_t name = record.Find("NAME");
    // Cuts at the first zero byte; without one the whole data is the ID.
    if (name < record.Subs.size()) entry.ID = record.Subs[name].Data.substr(0, record.Subs[name].Data.find('\0'));
    const size_t grid = record.Find(entry.Type == "LAND" ? "INTV" : "DATA");
    if ((entry.Type == "CELL" || entry.Type == "LAND") && grid < record.Subs.size()) {
      const std::string& data = record.Subs[grid].Data;
      // A cell's DATA begins with its flags, so x and y lie at 4 and 8, whereas a landscape's INTV
      // holds them at 0 and 4.
      const size_t base = entry.Type == "CELL" ? 4 : 0;
      // Landscapes are exterior in any case, and a cell is when bit 1 of its flags is clear.
      entry.Exterior = entry.Type == "LAND" || (Get32(data, 0) & 1) == 0;
      if (entry.Exterior) entry.ID = GridID(Get32(data, base), Get32(data, base + 4));
    }
    // Records without a name or position, such as skills and magic effects, are left out and so
    // cannot be planted.
    if (!entry.ID.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

// Changes ASCII letters only; the zero byte at the end of a stored text passes through untouched.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return text;
}

void AddToFloat(std::string& data, size_t at, float delta) {
  // Data too short to hold the number is left as it is, so a change can silently do nothing.
  if (at + 4 > data.size()) return;
  float value;
  std::memcpy(&value, data.data() + at, 4);
  value += delta;
  std::memcpy(data.data() + at, &value, 4);
}
void AddToLong(std::string& data, size_t at, int32_t delta) {
  if (at + 4 > data.size()) return;
  Put32(reinterpret_cast<uint8_t*>(data.data()), static_cast<int32_t>(at), Get32(data, at) + delta);
}

// Moves the first reference of a cell `delta` units east: its DATA is the first
// after its FRMR.
void MoveReference(CRawRecord& record, float delta) {
  // The search starts at the first FRMR because the cell has a DATA of its own before it. Without
  // a reference both searches end at Subs.size() and nothing is moved.
  const size_t data = record.Find("DATA", record.Find("FRMR"));
  if (data < record.Subs.size()) AddToFloat(record.Subs[data].Data, 0, delta);
}

// A record changed as a plugin that means to change it does; `variant` makes
// changes that differ from one another.
void ChangeRecord(CRawRecord& record, int32_t variant) {
  // Starts at 1, so that variant 0 is a change too. For a weapon, variants 0 and 1 add 100 and 200
  // to the value, which makes the copies differ from the master and from each other.
  const int32_t step = variant + 1;
  if (record.Type == "WEAP" || record.Type == "MISC") {
    const size_t data = record.Find(record.Type == "WEAP" ? "WPDT" : "MCDT");
    if (data < record.Subs.size()) AddToLong(record.Subs[data].Data, 4, 100 * step);  // the value
  } else if (record.Type == "NPC_") {
    const size_t name = record.Find("FNAM");
    if (name < record.Subs.size()) record.Subs[name].Data = "Changed " + std::to_string(step) + std::string(1, '\0');
  } else if (record.Type == "GMST" && !record.Subs.empty()) {
    // A setting's value is its last subrecord, and its type tells how to change it. Text is added
    // in front, which leaves the closing zero byte in place.
    CRawSub& value = record.Subs.back();
    if (value.Type == "STRV") value.Data.insert(0, "Changed " + std::to_string(step) + " ");
    else if (value.Type == "INTV") AddToLong(value.Data, 0, step);
    else AddToFloat(value.Data, 0, static_cast<float>(step));
  } else if (record.Type == "CELL") {
    MoveReference(record, 64.0f * static_cast<float>(step));
  } else if (record.Type == "LAND") {
    const size_t heights = record.Find("VHGT");
    // The first float of VHGT is the base height, so the steps after it stay as they are and the
    // whole landscape moves up.
    if (heights < record.Subs.size()) AddToFloat(record.Subs[heights].Data, 0, 8.0f * static_cast<float>(step));
  }
}

// A reference added at the end of a cell, numbered past the master's, placing the
// master's first static; the cell's count of references (NAM0) follows.
void AddReference(CRawRecord& record) {
  const size_t count = record.Find("NAM0");
  if (count < record.Subs.size()) AddToLong(record.Subs[count].Data, 0, 1);
  std::string number(4, '\0'), data(24, '\0');
  // The high byte is 0, which marks the reference as the plugin's own; Raw gives the master's
  // references a 1 there.
  Put32(reinterpret_cast<uint8_t*>(number.data()), 0, 0x00F00001);
  PutF(reinterpret_cast<uint8_t*>(data.data()), 0, 128.0f);
  record.Subs.push_back({"FRMR", number});
  // 12 letters and the zero byte. The ID is the one the master gives its static number 0.
  record.Subs.push_back({"NAME", std::string("static_00000", 13)});
  record.Subs.push_back({"DATA", data});
}

struct CPlant {
  std::string Type;
  std::string ID;
  std::string Kind;
  // The ID as the plugin stores it, when it differs from the master's (in case).
  std::string StoredID;
  // The plugins that hold the record, for conflicts and same changes.
  std::vector<int32_t> Files;
};

// Picks master records and writes changed copies of them into the plugins, noting
// each in the manifest. No master record is planted twice, so that every overlap of
// the load order is one the manifest lists.
class CPlanter {
 public:
  CPlanter(std::string_view master, int32_t plugins, CRandom& rnd)
      : m_Master(master),
        m_Entries(IndexRecords(master)),
        m_Used(m_Entries.size(), false),
        m_Rnd(rnd),
        m_Plugins(plugins) {
    // One list per plugin, so that the plugin's number can serve as the index.
    Records.resize(static_cast<size_t>(plugins));
    Manifest.resize(static_cast<size_t>(plugins));
  }

  // An unused master record of the type (an interior or exterior one for cells), -1
  // when none is left.
  int32_t Pick(const char* pType, int32_t exterior = -1) {
    std::vector<int32_t> candidates;
    for (size_t i = 0; i < m_Entries.size(); ++i) {
      const CMasterEntry& entry = m_Entries[i];
      // exterior is -1 for either sort, 0 for interiors and 1 for exteriors.
      if (!m_Used[i] && entry.Type == pType && (exterior < 0 || entry.Exterior == (exterior == 1)))
        candidates.push_back(static_cast<int32_t>(i));
    }
    if (candidates.empty()) return -1;
    const int32_t picked = candidates[static_cast<size_t>(m_Rnd.Range(0, static_cast<int32_t>(candidates.size()) - 1))];
    // Taken for good, whatever the caller then does with it.
    m_Used[static_cast<size_t>(picked)] = true;
    return picked;
  }
  std::string_view Bytes(int32_t entry) const {
    // A view into the master's bytes and no copy, so it is valid as long as the master's text is
    // alive and unchanged.
    const CMasterEntry& e = m_Entries[static_cast<size_t>(entry)];
    return m_Master.substr(e.Offset, e.Size);
  }
  // The master's record as a plugin holds it: a cell's references are the master's,
  // so their numbers name it (the plugin's first master) in their high byte.
  CRawRecord Raw(int32_t entry) const {
    CRawRecord record;
    SplitRecord(Bytes(entry), record);
    if (record.Type != "CELL") return record;
    for (CRawSub& sub : record.Subs) {
      // Byte 3 is the high byte of the stored number: 0x00000005 becomes 0x01000005. Numbers that
      // already name a file are left alone.
      if ((sub.Type == "FRMR" || sub.Type == "MVRF") && sub.Data.size() == 4 && sub.Data[3] == '\0') sub.Data[3] = 1;
    }
    return record;
  }
  // `count` different plugins, in load order.
  std::vector<int32_t> Plugins(int32_t count) {
    std::vector<int32_t> all;
    for (int32_t i = 0; i < m_Plugins; ++i) all.push_back(i);
    // The first steps of a shuffle: each of the first `count` places takes one of the plugins not
    // yet placed, so none comes up twice. `count` must not exceed the number of plugins.
    for (int32_t i = 0; i < count; ++i)
      std::swap(all[static_cast<size_t>(i)], all[static_cast<size_t>(m_Rnd.Range(i, m_Plugins - 1))]);
    all.resize(static_cast<size_t>(count));
    std::sort(all.begin(), all.end());
    return all;
  }
  int32_t Plugin() { return m_Rnd.Range(0, m_Plugins - 1); }

  void Add(int32_t plugin, std::string bytes, CPlant plant) {
    // The record and its manifest entry are added together, so the two lists of a plugin stay in
    // step.
    Records[static_cast<size_t>(plugin)].push_back(std::move(bytes));
    Manifest[static_cast<size_t>(plugin)].push_back(std::move(plant));
  }
  // A copy of a master record of the type into one plugin, changed by `change`.
  template <class FChange>
  void One(const char* pType, int32_t exterior, const char* pKind, FChange change) {
    const int32_t entry = Pick(pType, exterior);
    // When the type has run out, the plant is left out without an error, and the manifest does not
    // mention it either.
    if (entry < 0) return;
    CRawRecord record = Raw(entry);
    change(record);
    // The ID is the master's, while the stored ID is read after the change, which may have put it
    // in capitals.
    Add(Plugin(), record.Bytes(), {pType, ID(entry), pKind, StoredID(entry, record), {}});
  }
  // The same master record in `count` plugins, each changed by change(record, i).
  template <class FChange>
  void Several(const char* pType, int32_t exterior, int32_t count, const char* pKind, FChange change) {
    // Checked before Pick, so that no master record is used up when there are too few plugins.
    if (m_Plugins < count) return;
    const int32_t entry = Pick(pType, exterior);
    if (entry < 0) return;
    const std::vector<int32_t> files = Plugins(count);
    for (int32_t i = 0; i < count; ++i) {
      // Each plugin starts from a fresh copy of the master's record, so the changes do not add up
      // from one plugin to the next.
      CRawRecord record = Raw(entry);
      change(record, i);
      Add(files[static_cast<size_t>(i)], record.Bytes(), {pType, ID(entry), pKind, StoredID(entry, record), files});
    }
  }
  const std::string& ID(int32_t entry) const { return m_Entries[static_cast<size_t>(entry)].ID; }

  std::vector<std::vector<std::string>> Records;
  std::vector<std::vector<CPlant>> Manifest;

 private:
  std::string StoredID(int32_t entry, const CRawRecord& record) const {
    // Exterior records are known by their position, so their name does not matter.
    if (m_Entries[static_cast<size_t>(entry)].Exterior) return std::string();
    const size_t name = record.Find("NAME");
    if (name == record.Subs.size()) return std::string();
    const std::string& data = record.Subs[name].Data;
    const std::string stored = data.substr(0, data.find('\0'));
    // The stored text is cut at its first zero byte, so a padded ID counts as the same; in
    // practice capitals make the difference.
    return stored == ID(entry) ? std::string() : stored;
  }

  // Borrowed: the caller's text must outlive the planter. m_Entries is declared after it and
  // before m_Used because members are initialised in this order and m_Used takes its size from the
  // entries.
  std::string_view m_Master;
  std::vector<CMasterEntry> m_Entries;
  std::vector<bool> m_Used;
  CRandom& m_Rnd;
  int32_t m_Plugins;
};

void UpperID(CRawRecord& record) {
  const size_t name = record.Find("NAME");
  if (name < record.Subs.size()) record.Subs[name].Data = Upper(record.Subs[name].Data);
}

// Every kind of overlap the tools must find, each in one or more plugins.
void PlantOverlaps(CPlanter& p) {
  // Changes nothing: the plugin holds the record with the master's content.
  const auto same = [](CRawRecord&) {};
  for (const char* pType : {"WEAP", "NPC_", "MISC", "GMST", "ARMO", "BOOK"}) p.One(pType, -1, "identical", same);
  p.One("CELL", 0, "identical", same);
  // Texts padded with zeros past their end read as the same text.
  const auto pad = [](const char* pSub) {
    // Takes the pointer by value, because the inner function is used after pad has returned and
    // its parameter is gone.
    return [pSub](CRawRecord& record) {
      const size_t at = record.Find(pSub);
      if (at < record.Subs.size()) record.Subs[at].Data.append(3, '\0');
    };
  };
  p.One("NPC_", -1, "padding", pad("FNAM"));
  p.One("WEAP", -1, "padding", pad("FNAM"));
  p.One("MISC", -1, "padding", pad("NAME"));
  // One byte of the value, and one flag (blocked) of the record header.
  p.One("WEAP", -1, "near", [](CRawRecord& record) {
    const size_t at = record.Find("WPDT");
    // Flips the lowest bit of the value at offset 4, so 500 becomes 501 and 501 becomes 500: the
    // smallest difference there is.
    if (at < record.Subs.size()) record.Subs[at].Data[4] ^= 1;
  });
  p.One("MISC", -1, "near", [](CRawRecord& record) { record.Flags ^= 0x2000; });
  // A deletion as the game's files mark it: DELE right after the ID.
  p.One("ARMO", -1, "deleted", [](CRawRecord& record) {
    // Capped at the end of the list, since Find returns the list's size when there is no NAME and
    // one more would be past the end.
    const size_t at = std::min(record.Find("NAME") + 1, record.Subs.size());
    record.Subs.insert(record.Subs.begin() + static_cast<std::ptrdiff_t>(at), CRawSub{"DELE", std::string(4, '\0')});
  });
  p.One("CELL", 0, "moved-ref", [](CRawRecord& record) { MoveReference(record, 32.0f); });
  p.One("CELL", 0, "added-ref", AddReference);
  const auto change = [](CRawRecord& record) { ChangeRecord(record, 0); };
  p.One("NPC_", -1, "override", change);
  p.One("GMST", -1, "override", change);
  p.One("MISC", -1, "override", [](CRawRecord& record) {
    // Changed and renamed: the overlap has to be recognised by an ID that differs from the
    // master's in case alone.
    ChangeRecord(record, 0);
    UpperID(record);
  });
  p.One("CELL", 1, "override", change);
  p.One("LAND", 1, "override", change);
  // Conflicts: each plugin changes the record its own way; the second plugin's
  // weapon names the master's ID in capitals.
  p.Several("WEAP", -1, 2, "conflict", [](CRawRecord& record, int32_t i) {
    ChangeRecord(record, i);
    if (i == 1) UpperID(record);
  });
  // ChangeRecord receives the position among the three plugins as its variant, so the names become
  // "Changed 1", "Changed 2" and "Changed 3".
  p.Several("NPC_", -1, 3, "conflict", ChangeRecord);
  p.Several("CELL", 1, 2, "conflict", ChangeRecord);
  p.Several("LAND", 1, 2, "conflict", ChangeRecord);
  // Ignores the position, so both plugins make the same change and agree with each other but not
  // with the master.
  p.Several("GMST", -1, 2, "same-change", [](CRawRecord& record, int32_t) { ChangeRecord(record, 0); });
}

// A record no master holds, defined by two plugins in two ways.
void PlantNewConflict(CPlanter& p, int32_t plugins) {
  // It takes two plugins to disagree; Plugins(2) also needs that many to choose from.
  if (plugins < 2) return;
  const std::vector<int32_t> files = p.Plugins(2);
  for (int32_t i = 0; i < 2; ++i) {
    CRawRecord record;
    record.Type = "MISC";
    std::string data(12, '\0');
    PutF(reinterpret_cast<uint8_t*>(data.data()), 0, 1.0f);
    // The value is 10 in one plugin and 11 in the other; the display names differ as well.
    Put32(reinterpret_cast<uint8_t*>(data.data()), 4, 10 + i);
    // The explicit lengths include the closing zero byte: 16 letters make 17. Without them the
    // string would end before it.
    record.Subs = {{"NAME", std::string("planted_new_misc", 17)},
                   {"MODL", std::string("m\\planted.nif", 14)},
                   {"FNAM", std::string(i == 0 ? "Planted Thing" : "Planted Other Thing") + '\0'},
                   {"MCDT", data}};
    p.Add(files[static_cast<size_t>(i)], record.Bytes(), {"MISC", "planted_new_misc", "conflict", "", files});
  }
}

// A levelled list one plugin changes: its entry `variant` removed (when it has one) and
// an entry of its own added, the count of entries kept right.
void ChangeList(CRawRecord& record, int32_t variant) {
  const char* pEntry = record.Type == "LEVI" ? "INAM" : "CNAM";
  size_t at = record.Find(pEntry);
  // Steps on to the entry numbered `variant`, counting from 0. In a shorter list `at` ends at
  // Subs.size() and nothing is removed.
  for (int32_t k = 0; k < variant && at < record.Subs.size(); ++k) at = record.Find(pEntry, at + 1);
  // How the number of entries changes: one more, unless an entry is removed too.
  int32_t change = 1;
  if (at + 1 < record.Subs.size()) {
    // Erases two subrecords, the entry and the level behind it; the level alone would otherwise
    // attach to the wrong entry.
    record.Subs.erase(record.Subs.begin() + static_cast<std::ptrdiff_t>(at),
                      record.Subs.begin() + static_cast<std::ptrdiff_t>(at + 2));
    change = 0;
  }
  std::string level(2, '\0');
  level[0] = static_cast<char>(variant + 1);
  record.Subs.push_back({pEntry, "merged_entry_" + std::to_string(variant) + std::string(1, '\0')});
  record.Subs.push_back({"INTV", level});
  const size_t count = record.Find("INDX");
  // Keeps the stated count equal to the pairs: removing and adding leaves it as it was, adding
  // alone raises it by 1.
  if (count < record.Subs.size()) AddToLong(record.Subs[count].Data, 0, change);
}

// Master records several plugins change their own way: lists that each add and remove
// an entry, weapons, containers and armour whose values each change.
void PlantMerges(CPlanter& p, int32_t merges, int32_t plugins, CRandom& rnd) {
  static const char* const s_Types[] = {"LEVI", "LEVC", "WEAP", "LEVI", "MISC"};
  for (int32_t m = 0; m < merges; ++m) {
    const char* pType = s_Types[m % 5];
    // Two to five plugins share the record, or as many as there are; with fewer than two there is
    // nothing to merge.
    const int32_t count = std::min(plugins, rnd.Range(2, 5));
    if (count < 2) return;
    p.Several(pType, -1, count, "merge", [&](CRawRecord& record, int32_t i) {
      // Lists gain and lose entries, while the other types change a value by an amount that
      // depends on the plugin's place.
      if (record.Type == "LEVI" || record.Type == "LEVC") ChangeList(record, i);
      else ChangeRecord(record, i);
    });
  }
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string ManifestJson(const std::vector<std::vector<CPlant>>& manifest) {
  std::string out = "{";
  // Plugins without plants are listed too, with an empty array, so the manifest has a key for each
  // plugin.
  for (size_t plugin = 0; plugin < manifest.size(); ++plugin) {
    out += plugin == 0 ? "\n  " : ",\n  ";
    out += JsonText(PluginName(static_cast<int32_t>(plugin))) + ": [";
    const std::vector<CPlant>& plants = manifest[plugin];
    for (size_t i = 0; i < plants.size(); ++i) {
      const CPlant& plant = plants[i];
      out += i == 0 ? "\n    {" : ",\n    {";
      out += "\"type\": " + JsonText(plant.Type) + ", \"id\": " + JsonText(plant.ID) +
             ", \"kind\": " + JsonText(plant.Kind);
      if (!plant.StoredID.empty()) out += ", \"stored_id\": " + JsonText(plant.StoredID);
      // Present for conflicts, merges and same changes, which involve several plugins; each of
      // them lists the whole group, itself included.
      if (!plant.Files.empty()) {
        out += ", \"files\": [";
        for (size_t f = 0; f < plant.Files.size(); ++f)
          out += (f == 0 ? "" : ", ") + JsonText(PluginName(plant.Files[f]));
        out += "]";
      }
      out += "}";
    }
    out += plants.empty() ? "]" : "\n  ]";
  }
  return out + "\n}\n";
}

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* pFile = std::fopen(path.c_str(), "wb");
  if (pFile == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), pFile) == text.size();
  // fclose comes first in the condition so that the file is closed after a failed write as well.
  return std::fclose(pFile) == 0 && written;
}

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::FILE* pFile = std::fopen(path.c_str(), "rb");
  if (pFile == nullptr) return false;
  char buffer[1 << 16];
  bytes.clear();
  for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0;) bytes.append(buffer, got);
  // fread returns 0 at the end of the file and on an error alike, and this tells them apart; it
  // has to be asked before the file is closed.
  const bool ok = std::ferror(pFile) == 0;
  std::fclose(pFile);
  return ok;
}

// The game orders plugins by their file times: each a minute after the one before,
// from a fixed day, so that the same seed gives the same load order.
bool SetFileTime(const std::string& path, int32_t position) {
  const time_t when = 1020211200 + static_cast<time_t>(position) * 60;
  // The access time and the modification time, both set to the same moment.
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// The openmw.cfg form of a path: in quotes, with & and " escaped by a &.
std::string CfgPath(const std::string& path) {
  std::string out = "\"";
  for (const char c : path) {
    // The escape sign goes in front, so a&b becomes a&&b.
    if (c == '&' || c == '"') out += '&';
    out += c;
  }
  return out + "\"";
}
}  // namespace

std::vector<std::string> WritePlantedLoadOrder(const char* pDir, const CPlantedOrder& order) {
  if (pDir == nullptr || order.Count < 0 || order.MasterScale <= 0.0 || order.BigPluginMB < 0) return {};
  ::mkdir(pDir, 0755);
  const std::string dir = pDir;
  std::vector<std::string> paths{dir + "/Morrowind.esm"};
  std::string master;
  // The master is read back after writing, because the planter picks from its finished bytes.
  if (!WriteMasterShaped(paths[0].c_str(), order.MasterScale, order.Seed) || !ReadWhole(paths[0], master)) return {};
  // The size is passed on as a 32-bit signed number for the plugins' headers, so a larger master
  // is refused.
  if (master.size() > 0x7FFFFFFF) return {};

  // A different start from the master's generator, which was given the plain seed, but still fixed
  // by it.
  CRandom rnd(order.Seed ^ 0x5EED);
  // Keeps a view of `master`, which must therefore stay unchanged until the plugins are written.
  CPlanter planter(master, order.Count, rnd);
  if (order.Count > 0) {
    // The special overlaps choose first, while each type still has unused records; the many copies
    // for the big plugin take from what is left.
    PlantOverlaps(planter);
    PlantNewConflict(planter, order.Count);
    PlantMerges(planter, order.Merges, order.Count, rnd);
    // The big plugin, made for cleaning, carries many accidental copies.
    for (int32_t i = 0; i < order.BigPluginMB * 50; ++i) {
      static const char* const s_Copied[] = {"WEAP", "NPC_", "MISC", "ARMO", "BOOK", "CLOT", "CONT", "STAT", "ACTI"};
      const char* pType = s_Copied[i % 9];
      const int32_t entry = planter.Pick(pType);
      // A small master can run out of a type; the loop goes on with the others.
      if (entry < 0) continue;
      // Copied byte for byte, without the renumbering in Raw, which concerns cells alone, and none
      // are in the list.
      planter.Add(0, std::string(planter.Bytes(entry)), {pType, planter.ID(entry), "identical", "", {}});
    }
  }

  std::string ini = "[Game Files]\r\nGameFile0=Morrowind.esm\r\n";
  std::string cfg =
      "data=" + CfgPath(std::filesystem::absolute(dir).lexically_normal().string()) + "\ncontent=Morrowind.esm\n";
  if (!SetFileTime(paths[0], 0)) return {};
  for (int32_t i = 0; i < order.Count; ++i) {
    bool landscape = false;
    int64_t target = PluginSize(rnd, landscape);
    // Replaces the drawn size for the first plugin, which is also the one that received the copies
    // above.
    if (i == 0 && order.BigPluginMB > 0) {
      target = int64_t{order.BigPluginMB} * 1000000;
      landscape = false;
    }
    const std::string name = PluginName(i);
    std::string path = dir + "/" + name;
    // The time is set after the file is written and closed, because writing would replace it.
    // Plugins take positions from 1, since the master has position 0.
    if (!WritePlugin(path, i, target, landscape, rnd, static_cast<int32_t>(master.size()),
                     planter.Records[static_cast<size_t>(i)]) ||
        !SetFileTime(path, i + 1)) {
      return {};
    }
    ini += "GameFile" + std::to_string(i + 1) + "=" + name + "\r\n";
    cfg += "content=" + name + "\n";
    paths.push_back(std::move(path));
  }
  // The manifest is written when the plugins exist, and a failure here returns an empty list like
  // the earlier ones.
  if (!WriteText(dir + "/Morrowind.ini", ini) || !WriteText(dir + "/openmw.cfg", cfg) ||
      !WriteText(dir + "/expected.json", ManifestJson(planter.Manifest))) {
    return {};
  }
  return paths;
}
