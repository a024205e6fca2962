// CEsmCreature: creatures (CREA). One statistics layout (NPDT: creature type and
// level), flags that also name the way it moves, a sound (CNAM), and the inventory,
// spell and AI data entries it shares with NPCs (esm/entries). Its MODL is its item
// model.
#pragma once
#include "esm/core/EsmDataForms.h"
#include "esm/core/EsmDataRecord.h"
#include "esm/entries/EsmSubAI.h"
#include "esm/entries/EsmSubInventory.h"
#include "esm/entries/EsmSubSpellEntry.h"

extern const CEsmDataLayout g_EsmCreatureData;
extern const CEsmRecordDef g_EsmCreatureDef;

class CEsmSubCreaNPDT : public TEsmSubData<g_EsmCreatureData> {};

enum : int32_t { ESM_CREATURE_TYPE_COUNT = 4 };
extern const char* const g_EsmCreatureTypes[ESM_CREATURE_TYPE_COUNT];

enum : int32_t {
  ESM_CREATURE_FLAG_BIPED = 0x01,
  ESM_CREATURE_FLAG_RESPAWN = 0x02,
  ESM_CREATURE_FLAG_WEAPSHIELD = 0x04,
  ESM_CREATURE_FLAG_NONE = 0x08,
  ESM_CREATURE_FLAG_SWIMS = 0x10,
  ESM_CREATURE_FLAG_FLIES = 0x20,
  ESM_CREATURE_FLAG_WALKS = 0x40,
  ESM_CREATURE_FLAG_ESSENTIAL = 0x80,
};

class CEsmCreature
    : public TEsmSubTable<TEsmDataRecord<CEsmItem1, g_EsmCreatureDef>, CEsmCreature, MakeEsmType("CREA")> {
  using Super = TEsmSubTable<TEsmDataRecord<CEsmItem1, g_EsmCreatureDef>, CEsmCreature, MakeEsmType("CREA")>;

 public:
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  EsmFieldType GetFieldType(int32_t fieldID) const override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  CEsmSubAIDT* GetAIData() const { return m_pAIData; }

  // "Unknown" for a number outside the four types or without NPDT.
  const char* GetCreatureType() const;
  // Takes only the four type numbers.
  void SetCreatureType(int32_t type) {
    if (type >= 0 && type < ESM_CREATURE_TYPE_COUNT) SetDataInt(ESM_FIELD_TYPE, type);
  }
  int32_t GetLevel() const { return GetDataInt(ESM_FIELD_LEVEL); }
  void SetLevel(int32_t level) { SetDataInt(ESM_FIELD_LEVEL, level); }

  int32_t GetFlags() const { return GetEsmFlags(m_pFlags); }
  bool IsBiped() const { return (GetFlags() & ESM_CREATURE_FLAG_BIPED) != 0; }
  bool IsRespawn() const { return (GetFlags() & ESM_CREATURE_FLAG_RESPAWN) != 0; }
  bool IsWeapShield() const { return (GetFlags() & ESM_CREATURE_FLAG_WEAPSHIELD) != 0; }
  bool IsEssential() const { return (GetFlags() & ESM_CREATURE_FLAG_ESSENTIAL) != 0; }
  void SetBiped(bool biped) { SetEsmFlagBits(m_pFlags, ESM_CREATURE_FLAG_BIPED, biped); }
  void SetRespawn(bool respawn) { SetEsmFlagBits(m_pFlags, ESM_CREATURE_FLAG_RESPAWN, respawn); }
  void SetWeapShield(bool weapShield) { SetEsmFlagBits(m_pFlags, ESM_CREATURE_FLAG_WEAPSHIELD, weapShield); }
  void SetEssential(bool essential) { SetEsmFlagBits(m_pFlags, ESM_CREATURE_FLAG_ESSENTIAL, essential); }
  // The first of Walks, Swims, Flies and Biped whose bit is set, else "None".
  const char* GetMovement() const;
  // Sets the bit of every movement word the text equals; clears none.
  void SetMovement(const char* pText);

  const char* GetSound() const { return EsmSubText(m_pSound); }
  // Adds the CNAM when missing; an empty text removes every CNAM.
  void SetSound(const char* pText);

 private:
  CEsmSubLong* m_pFlags = nullptr;
  CEsmSubAIDT* m_pAIData = nullptr;
  CEsmSubName* m_pSound = nullptr;

 public:
  // The sound is set through SetSound, which adds a missing CNAM.
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmCreature::m_pFlags>(EsmTypes::FLAG),
      Row::Text<&CEsmCreature::m_pSound>(EsmTypes::CNAM, ESM_FIELD_SOUND, ESM_SUB_GET | ESM_SUB_COMPARE),
      Row::Slot<&CEsmCreature::m_pAIData>(MakeEsmType("AIDT")),
  };
  // clang-format on
};

// The number of a creature type name (ignoring case), -1 when it names none.
int32_t FindCreatureType(const char* pName);
