// Field ids: one number per property across all record classes, used by
// GetFieldString, SetFieldValue and CompareFields; and their names.
#pragma once
#include <cstdint>

#include "support/NameList.h"

enum : int32_t {
  ESM_FIELD_COUNT = 1, ESM_FIELD_NAME = 2, ESM_FIELD_SCRIPT = 3, ESM_FIELD_MODEL = 4, ESM_FIELD_ICON = 5,
  ESM_FIELD_PERSIST = 6, ESM_FIELD_BLOCKED = 7, ESM_FIELD_WEIGHT = 8, ESM_FIELD_COST = 9, ESM_FIELD_VALUE = 10,
  ESM_FIELD_AUTOCALC = 11, ESM_FIELD_TYPE = 12, ESM_FIELD_QUALITY = 13, ESM_FIELD_CLASS = 14, ESM_FIELD_HEALTH = 15,
  ESM_FIELD_ENCHANT = 16, ESM_FIELD_ENCHANTPTS = 17, ESM_FIELD_RATING = 18, ESM_FIELD_RACE = 19, ESM_FIELD_PART = 20,
  ESM_FIELD_FEMALE = 21, ESM_FIELD_PLAYABLE = 22, ESM_FIELD_CHANGED = 23, ESM_FIELD_SCROLL = 24,
  ESM_FIELD_TEACHES = 25, ESM_FIELD_ORGANIC = 26, ESM_FIELD_RESPAWN = 27, ESM_FIELD_ITEMLIST = 28,
  ESM_FIELD_SOUND = 29, ESM_FIELD_LEVEL = 30, ESM_FIELD_ESSENTIAL = 31, ESM_FIELD_MOVEMENT = 32,
  ESM_FIELD_WEAPSHIELD = 33, ESM_FIELD_BIPED = 34, ESM_FIELD_CHARGE = 35, ESM_FIELD_EFFECT1 = 36,
  ESM_FIELD_EFFECT2 = 37, ESM_FIELD_EFFECT3 = 38, ESM_FIELD_EFFECT4 = 39, ESM_FIELD_ALLPC = 40, ESM_FIELD_LIST = 41,
  ESM_FIELD_TIME = 42, ESM_FIELD_RADIUS = 43, ESM_FIELD_USES = 44, ESM_FIELD_FACTION = 45, ESM_FIELD_RANK = 46,
  ESM_FIELD_ANIMATION = 47, ESM_FIELD_PCSTART = 48, ESM_FIELD_SPEED = 49, ESM_FIELD_REACH = 50,
  ESM_FIELD_CHOPMIN = 51, ESM_FIELD_CHOPMAX = 52, ESM_FIELD_THRUSTMIN = 53, ESM_FIELD_THRUSTMAX = 54,
  ESM_FIELD_SLASHMIN = 55, ESM_FIELD_SLASHMAX = 56, ESM_FIELD_IGNORERESIST = 57, ESM_FIELD_SKILL = 58,
  ESM_FIELD_TEXT = 59, ESM_FIELD_CHANCENONE = 60, ESM_FIELD_CALCEACH = 61, ESM_FIELD_UNKNOWN = 62,
  ESM_FIELD_ITEMTYPE = 63, ESM_FIELD_CUSTOM = 64, ESM_FIELD_VOLUME = 65, ESM_FIELD_MINRANGE = 66,
  ESM_FIELD_MAXRANGE = 67, ESM_FIELD_SCHOOL = 69, ESM_FIELD_NPCID = 70, ESM_FIELD_DISPOSITION = 71,
  ESM_FIELD_NPCFACTION = 72, ESM_FIELD_NPCCELL = 73, ESM_FIELD_INFOFUNC1 = 74, ESM_FIELD_INFOFUNC2 = 75,
  ESM_FIELD_INFOFUNC3 = 76, ESM_FIELD_INFOFUNC4 = 77, ESM_FIELD_INFOFUNC5 = 78, ESM_FIELD_INFOFUNC6 = 79,
  ESM_FIELD_ATTRIBUTE = 80, ESM_FIELD_CREATURE = 81, ESM_FIELD_REGION = 82, ESM_FIELD_GRID = 83,
  ESM_FIELD_REFCOUNT = 84, ESM_FIELD_USERDATA = 85, ESM_FIELD_TOPIC = 86, ESM_FIELD_PREV = 87, ESM_FIELD_NEXT = 88,
  ESM_FIELD_CELLX = 89, ESM_FIELD_CELLY = 90, ESM_FIELD_CELL = 91, ESM_FIELD_DATA = 92, ESM_FIELD_DELETE = 93,
  ESM_FIELD_DESC = 94, ESM_FIELD_EFFECT = 95, ESM_FIELD_ITEM = 96, ESM_FIELD_ITEMEX = 97, ESM_FIELD_SPELL = 98,
  ESM_FIELD_HEAD = 99, ESM_FIELD_HAIR = 100, ESM_FIELD_BLOOD = 101, ESM_FIELD_STRENGTH = 102,
  ESM_FIELD_AGILITY = 103, ESM_FIELD_ENDURANCE = 104, ESM_FIELD_LUCK = 105, ESM_FIELD_PERSONALITY = 106,
  ESM_FIELD_WILLPOWER = 107, ESM_FIELD_INTELLIGENCE = 108, ESM_FIELD_GOLD = 109, ESM_FIELD_SPELLPTS = 110,
  ESM_FIELD_MAGIC = 111, ESM_FIELD_ID = 200,
};

// Every field name with its id, ending with the row (-1, null). The first name of an
// id is its main name.
extern const SValueName g_EsmFieldNames[];

// The id of a field name (ignoring letter case); reports and returns false for a
// name that is not in the table.
bool FindEsmFieldID(const char* pName, int32_t& id);
// The main name of a field id, "" for an id that is not in the table.
const char* GetEsmFieldName(int32_t id);

// ---- Field text conventions shared by every record class ----

// A class's own 32-character text buffer: numbers are formatted into it and the
// text stays valid until the class's next formatting call.
struct CEsmTextBuffer {
  char Text[32];
  const char* Format(const char* pFormat, ...) __attribute__((format(printf, 2, 3)));
  const char* FormatLong(int32_t value) { return Format("%d", value); }
  const char* FormatULong(uint32_t value) { return Format("%u", value); }
  const char* FormatFloat(float value) { return Format("%.2f", static_cast<double>(value)); }
};

inline const char* EsmYesNo(bool value) { return value ? "Yes" : "No"; }

// Orders two integers by their difference (this minus other), held to the 32-bit
// range so that a difference too large for it keeps its sign.
inline int32_t CompareEsmLongs(int64_t a, int64_t b) {
  const int64_t difference = a - b;
  if (difference > INT32_MAX) return INT32_MAX;
  if (difference < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(difference);
}

// Orders two floats by the difference of their values times 100, truncated toward
// zero; this value's product is held as a float first.
int32_t CompareEsmFloats(float a, float b);
