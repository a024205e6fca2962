// CEsmNpc: non-player characters (NPC_). Beside race, class, faction, head and hair
// it holds its statistics (NPDT) in one of two forms told apart by their size: the
// full form with every value, or the short form of an NPC whose statistics the game
// computes (Autocalc), which keeps only level, disposition, rank and gold. An NPC
// also has flags, an inventory (NPCO), spells (NPCS), AI settings (AIDT and the AI
// packages) and travel destinations (DODT with a DNAM cell name).
// The inventory, spell and AI entries are shared with creatures and live in esm/entries.
#pragma once
#include "esm/core/EsmDataForms.h"
#include "esm/core/EsmDataRecord.h"
#include "esm/entries/EsmSubAI.h"
#include "esm/entries/EsmSubInventory.h"
#include "esm/entries/EsmSubSpellEntry.h"

extern const CEsmDataLayout g_EsmNpcFullData;
extern const CEsmDataLayout g_EsmNpcAutoCalcData;
extern const CEsmDataForms g_EsmNpcDataForms;
extern const CEsmRecordDef g_EsmNpcDef;

// The forms of the NPC statistics, in the order getters prefer them.
enum : int32_t { ESM_NPC_FORM_FULL = 0, ESM_NPC_FORM_AUTOCALC = 1 };

// The statistics block: a new one takes the short form when its size is 12, else the full form.
class CEsmSubNpcNPDT : public TEsmSubDataForms<g_EsmNpcDataForms> {};

enum : int32_t {
  ESM_NPC_FLAG_FEMALE = 0x001,
  ESM_NPC_FLAG_ESSENTIAL = 0x002,
  ESM_NPC_FLAG_RESPAWN = 0x004,
  ESM_NPC_FLAG_DEFAULT = 0x008,
  ESM_NPC_FLAG_AUTOCALC = 0x010,
  ESM_NPC_FLAG_BLOOD = 0xF00,
};

class CEsmNpc : public TEsmSubTable<TEsmRecordClass<CEsmItem1, g_EsmNpcDef>, CEsmNpc, MakeEsmType("NPC_")> {
  using Super = TEsmSubTable<TEsmRecordClass<CEsmItem1, g_EsmNpcDef>, CEsmNpc, MakeEsmType("NPC_")>;

 public:
  void Destroy() override;
  void Copy(const CEsmRecord* pOther) override;
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  EsmFieldType GetFieldType(int32_t fieldID) const override;
  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  // The statistics block of a form, null when the NPC has none.
  CEsmSubRecord* GetStatistics(int32_t form) const { return m_Stats.GetBlock(form); }
  CEsmSubAIDT* GetAIData() const { return m_pAIData; }

  // Both forms hold these; the full form answers when the NPC has it.
  int32_t GetLevel() const { return m_Stats.GetInt(ESM_FIELD_LEVEL); }
  int32_t GetDisposition() const { return m_Stats.GetInt(ESM_FIELD_DISPOSITION); }
  int32_t GetRank() const { return m_Stats.GetInt(ESM_FIELD_RANK); }
  int32_t GetGold() const { return m_Stats.GetInt(ESM_FIELD_GOLD); }
  void SetLevel(int32_t level) { m_Stats.SetInt(ESM_FIELD_LEVEL, level); }
  void SetDisposition(int32_t disposition) { m_Stats.SetInt(ESM_FIELD_DISPOSITION, disposition); }
  void SetRank(int32_t rank) { m_Stats.SetInt(ESM_FIELD_RANK, rank); }
  void SetGold(int32_t gold) { m_Stats.SetInt(ESM_FIELD_GOLD, gold); }
  // Only the full form holds these.
  int32_t GetHealth() const { return m_Stats.GetInt(ESM_FIELD_HEALTH); }
  int32_t GetMagic() const { return m_Stats.GetInt(ESM_FIELD_MAGIC); }
  int32_t GetSpellPts() const { return m_Stats.GetInt(ESM_FIELD_SPELLPTS); }
  void SetHealth(int32_t health) { m_Stats.SetInt(ESM_FIELD_HEALTH, health); }
  void SetMagic(int32_t magic) { m_Stats.SetInt(ESM_FIELD_MAGIC, magic); }
  void SetSpellPts(int32_t points) { m_Stats.SetInt(ESM_FIELD_SPELLPTS, points); }
  // Attribute and skill values by number; 0 without the full form or for another number.
  int32_t GetAttribute(int32_t attribute) const;
  int32_t GetSkill(int32_t skill) const;
  // The value of the text (15 for a null text) held to 0..255; nothing on an
  // autocalculated NPC, without the full form or for another number.
  void SetAttribute(const char* pText, int32_t attribute);
  void SetSkill(const char* pText, int32_t skill);
  // "Name = value" or a name alone (value 15); names as the attribute and skill tables know them.
  void SetAttributeByName(const char* pText);
  void SetSkillByName(const char* pText);

  int32_t GetFlags() const { return GetEsmFlags(m_pFlags); }
  bool IsFemale() const { return (GetFlags() & ESM_NPC_FLAG_FEMALE) != 0; }
  bool IsEssential() const { return (GetFlags() & ESM_NPC_FLAG_ESSENTIAL) != 0; }
  bool IsRespawn() const { return (GetFlags() & ESM_NPC_FLAG_RESPAWN) != 0; }
  bool IsAutoCalc() const { return (GetFlags() & ESM_NPC_FLAG_AUTOCALC) != 0; }
  void SetFemale(bool female) { SetEsmFlagBits(m_pFlags, ESM_NPC_FLAG_FEMALE, female); }
  void SetEssential(bool essential) { SetEsmFlagBits(m_pFlags, ESM_NPC_FLAG_ESSENTIAL, essential); }
  void SetRespawn(bool respawn) { SetEsmFlagBits(m_pFlags, ESM_NPC_FLAG_RESPAWN, respawn); }
  // Sets the flag and moves the statistics into the matching form, carrying the
  // values both forms hold; the other form's block leaves the record.
  void SetAutoCalc(bool autoCalc);
  // The blood type's name, "" for a value the blood names do not know.
  const char* GetBlood() const;
  // False, changing nothing, for a name the blood names do not know (the lookup
  // reports it) or without FLAG.
  bool SetBlood(const char* pName);

  const char* GetRace() const { return EsmSubText(m_pRace); }
  const char* GetClass() const { return EsmSubText(m_pClass); }
  const char* GetFaction() const { return EsmSubText(m_pFaction); }
  const char* GetHead() const { return EsmSubText(m_pHead); }
  const char* GetHair() const { return EsmSubText(m_pHair); }
  const char* GetAnimation() const { return EsmSubText(m_pAnimation); }
  // These change an existing subrecord only; they never add one.
  void SetRace(const char* pText) { SetText(m_pRace, pText); }
  void SetClass(const char* pText) { SetText(m_pClass, pText); }
  void SetFaction(const char* pText) { SetText(m_pFaction, pText); }
  void SetHead(const char* pText) { SetText(m_pHead, pText); }
  void SetHair(const char* pText) { SetText(m_pHair, pText); }
  // Adds the MODL when missing; an empty text removes every MODL.
  void SetAnimation(const char* pText);

  // Each adds a new entry at the end of the list (no merging with an entry of the
  // same ID) and is true when it was made. AddItemCount takes "ID = count" or an ID alone.
  bool AddItem(const char* pID, int32_t count = 1);
  bool AddItemCount(const char* pText);
  bool AddSpell(const char* pID);

 private:
  static void SetText(CEsmSubName* pSubRecord, const char* pText) {
    if (pSubRecord != nullptr) pSubRecord->SetName(pText);
  }
  // Entry `index` of an array of `count` statistics of the full form.
  int32_t GetStatistic(const CEsmFieldDef& first, int32_t count, int32_t index) const;
  void SetStatistic(const CEsmFieldDef& first, int32_t count, int32_t index, const char* pText);

  CEsmFormBlocks m_Stats{g_EsmNpcDataForms};
  CEsmSubLong* m_pFlags = nullptr;
  CEsmSubName* m_pRace = nullptr;
  CEsmSubName* m_pAnimation = nullptr;
  CEsmSubName* m_pFaction = nullptr;
  CEsmSubName* m_pHead = nullptr;
  CEsmSubName* m_pClass = nullptr;
  CEsmSubName* m_pHair = nullptr;
  CEsmSubAIDT* m_pAIData = nullptr;

 public:
  // The NPC's model is its animation: the item model stays unset. The animation is
  // set through SetAnimation, which adds a missing MODL. Unlike most texts, those
  // that compare here order with letter case.
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmNpc::m_pFlags>    (EsmTypes::FLAG),
      Row::Text<&CEsmNpc::m_pRace>     (MakeEsmType("RNAM"), ESM_FIELD_RACE,      ESM_SUB_ALL | ESM_SUB_CASE),
      Row::Text<&CEsmNpc::m_pAnimation>(EsmTypes::MODL,      ESM_FIELD_ANIMATION,
                                        ESM_SUB_GET | ESM_SUB_COMPARE | ESM_SUB_CASE),
      Row::Text<&CEsmNpc::m_pHead>     (EsmTypes::BNAM,      ESM_FIELD_HEAD,      ESM_SUB_GET | ESM_SUB_SET),
      Row::Text<&CEsmNpc::m_pClass>    (EsmTypes::CNAM,      ESM_FIELD_CLASS,     ESM_SUB_ALL | ESM_SUB_CASE),
      Row::Text<&CEsmNpc::m_pHair>     (MakeEsmType("KNAM"), ESM_FIELD_HAIR,      ESM_SUB_GET | ESM_SUB_SET),
      Row::Text<&CEsmNpc::m_pFaction>  (EsmTypes::ANAM,      ESM_FIELD_FACTION,   ESM_SUB_ALL | ESM_SUB_CASE),
      Row::Slot<&CEsmNpc::m_pAIData>   (MakeEsmType("AIDT")),
  };
  // clang-format on
};
