// CEsmWeapon: weapons and ammunition (WEAP), with their WPDT data block.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmWeaponData;
extern const CEsmRecordDef g_EsmWeaponDef;

// Its 32 bytes follow the layout's rows, from the weight at offset 0 to the flag word at 28.
class CEsmSubWPDT : public TEsmSubData<g_EsmWeaponData> {};

// Sizes the name table and bounds SetTypeIndex, so a new type needs both a higher count and a
// name. A count raised alone would leave a null name at the end.
enum : int32_t { ESM_WEAPON_TYPE_COUNT = 14 };
// A name's position is the number stored in the block, so reordering the names would change what
// existing records mean.
extern const char* const g_EsmWeaponTypes[ESM_WEAPON_TYPE_COUNT];

class CEsmWeapon : public TEsmEnchantRecord<CEsmItem3, g_EsmWeaponDef> {
 public:
  // The type's name: "Short Blade" without a data block, "Unknown" outside the table.
  const char* GetWeaponType() const { return GetEsmFieldText(m_pData, *g_EsmWeaponData.Find(ESM_FIELD_TYPE), s_Text); }
  // Gives the number without checking it against the table, so don't index g_EsmWeaponTypes with
  // it before a range check.
  int32_t GetTypeIndex() const { return GetDataInt(ESM_FIELD_TYPE); }
  // Accepts only the table's types.
  void SetTypeIndex(int32_t type) {
    // 13 (Bolt) is stored, while -1 and 14 are dropped without notice and leave the old type in
    // place.
    if (type >= 0 && type < ESM_WEAPON_TYPE_COUNT) SetDataInt(ESM_FIELD_TYPE, type);
  }
  // Health has two bytes in the block, at offset 10, fewer than the int32_t used here.
  int32_t GetHealth() const { return GetDataInt(ESM_FIELD_HEALTH); }
  void SetHealth(int32_t health) { SetDataInt(ESM_FIELD_HEALTH, health); }
  float GetSpeed() const { return GetDataFloat(ESM_FIELD_SPEED); }
  void SetSpeed(float speed) { SetDataFloat(ESM_FIELD_SPEED, speed); }
  float GetReach() const { return GetDataFloat(ESM_FIELD_REACH); }
  void SetReach(float reach) { SetDataFloat(ESM_FIELD_REACH, reach); }
  // Each damage bound is one unsigned byte, so the block can hold 0 to 255. Nothing here keeps a
  // minimum at or below its maximum.
  int32_t GetChopMin() const { return GetDataInt(ESM_FIELD_CHOPMIN); }
  void SetChopMin(int32_t value) { SetDataInt(ESM_FIELD_CHOPMIN, value); }
  int32_t GetChopMax() const { return GetDataInt(ESM_FIELD_CHOPMAX); }
  void SetChopMax(int32_t value) { SetDataInt(ESM_FIELD_CHOPMAX, value); }
  int32_t GetSlashMin() const { return GetDataInt(ESM_FIELD_SLASHMIN); }
  void SetSlashMin(int32_t value) { SetDataInt(ESM_FIELD_SLASHMIN, value); }
  int32_t GetSlashMax() const { return GetDataInt(ESM_FIELD_SLASHMAX); }
  void SetSlashMax(int32_t value) { SetDataInt(ESM_FIELD_SLASHMAX, value); }
  int32_t GetThrustMin() const { return GetDataInt(ESM_FIELD_THRUSTMIN); }
  void SetThrustMin(int32_t value) { SetDataInt(ESM_FIELD_THRUSTMIN, value); }
  int32_t GetThrustMax() const { return GetDataInt(ESM_FIELD_THRUSTMAX); }
  void SetThrustMax(int32_t value) { SetDataInt(ESM_FIELD_THRUSTMAX, value); }
  // This is bit 0x1 of the flag word at offset 28, which also holds the Silver bit, 0x2.
  bool IsIgnoreResist() const { return GetDataInt(ESM_FIELD_IGNORERESIST) != 0; }
  void SetIgnoreResist(bool ignore) { SetDataInt(ESM_FIELD_IGNORERESIST, ignore ? 1 : 0); }
};

// The index of a weapon type name (ignoring case), -1 when it names none.
int32_t FindWeaponType(const char* pName);
