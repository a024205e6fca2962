// CEsmInfo: a dialogue response (INFO), one of the responses of the topic (DIAL)
// read last before it in its file. Its ID is the INAM text; its NAME is the
// response text. It names the responses before and after it (PNAM, NNAM), the NPC,
// faction and cell it is tied to, up to six conditions (SCVR, each followed by its
// INTV or FLTV value) and a script text (BNAM).
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/core/EsmTopicRecord.h"
#include "esm/world/EsmSubSCVR.h"

extern const CEsmDataLayout g_EsmInfoData;
extern const CEsmRecordDef g_EsmInfoDef;

// The response data; only the disposition has a meaning here, the other bytes are
// kept as read.
class CEsmSubInfoDATA : public TEsmSubData<g_EsmInfoData> {};

class CEsmInfo : public TEsmSubTable<TEsmDataRecord<CEsmTopicRecord, g_EsmInfoDef>, CEsmInfo, MakeEsmType("INFO")> {
  using Super = TEsmSubTable<TEsmDataRecord<CEsmTopicRecord, g_EsmInfoDef>, CEsmInfo, MakeEsmType("INFO")>;

 public:
  static constexpr int32_t MAX_CONDITIONS = 6;

  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  bool IsUsed(const char* pID) override;
  // The response fields are read-only as fields.
  bool SetFieldValue(int32_t fieldID, const char* pText) override { return CEsmRecord::SetFieldValue(fieldID, pText); }

  const char* GetResponse() const { return EsmSubText(m_pResponse); }
  // Adds the response subrecord when there is none; keeps at most 512 characters.
  void SetResponse(const char* pText);
  const char* GetPrev() const { return EsmSubText(m_pPrev); }
  const char* GetNext() const { return EsmSubText(m_pNext); }
  void SetPrev(const char* pID) { SetOptionalName(m_pPrev, MakeEsmType("PNAM"), pID, true); }
  void SetNext(const char* pID) { SetOptionalName(m_pNext, MakeEsmType("NNAM"), pID, true); }
  // The NPC, faction and cell the response is tied to; an empty text unties it.
  const char* GetNpcID() const { return EsmSubText(m_pNpc); }
  const char* GetNpcFaction() const { return EsmSubText(m_pFaction); }
  const char* GetNpcCell() const { return EsmSubText(m_pCell); }
  void SetNpcID(const char* pID) { SetOptionalName(m_pNpc, MakeEsmType("ONAM"), pID); }
  void SetNpcFaction(const char* pID) { SetOptionalName(m_pFaction, EsmTypes::FNAM, pID); }
  void SetNpcCell(const char* pID) { SetOptionalName(m_pCell, EsmTypes::ANAM, pID); }
  const char* GetRace() const { return EsmSubText(m_pRace); }
  const char* GetClass() const { return EsmSubText(m_pClass); }
  const char* GetPcFaction() const { return EsmSubText(m_pPcFaction); }
  const char* GetSound() const { return EsmSubText(m_pSound); }
  const char* GetScriptText() const { return EsmSubText(m_pScript); }
  int32_t GetDisposition() const { return GetDataInt(ESM_FIELD_DISPOSITION); }
  void SetDisposition(int32_t disposition) { SetDataInt(ESM_FIELD_DISPOSITION, disposition); }

  // The ID of the linked topic, "" without one.
  const char* GetTopicID() const { return GetTopic() != nullptr ? GetTopic()->GetID() : ""; }
  // The condition at `index` (0 first) in list order, null when there are fewer.
  CEsmSubSCVR* GetCondition(int32_t index) const;
  // The value of a condition: the FLTV or INTV right after it, 0 otherwise.
  float GetConditionValue(int32_t index) const;
  // "name operator value" of condition 0 to 5; "" for a condition without text or
  // one that is missing. The text lives until the next call.
  const char* GetConditionText(int32_t index) const;
  // A condition subrecord of this response in words with the value after it
  // (DescribeInfoCondition); false for a subrecord that is no condition of it or
  // that cannot be read whole.
  bool DescribeCondition(const CEsmSubRecord* pCondition, std::string& text) const;

 private:
  // The condition at `index` and its place in the subrecord list.
  CEsmSubSCVR* FindCondition(int32_t index, int32_t& position) const;

  CEsmSubName* m_pPrev = nullptr;
  CEsmSubName* m_pNext = nullptr;
  CEsmSubName* m_pNpc = nullptr;        // ONAM
  CEsmSubName* m_pRace = nullptr;       // RNAM
  CEsmSubName* m_pClass = nullptr;      // CNAM
  CEsmSubName* m_pFaction = nullptr;    // FNAM
  CEsmSubName* m_pCell = nullptr;       // ANAM
  CEsmSubName* m_pPcFaction = nullptr;  // DNAM
  CEsmSubName* m_pSound = nullptr;      // SNAM
  CEsmSubName* m_pScript = nullptr;     // BNAM
  CEsmSubName512* m_pResponse = nullptr;

 public:
  // INAM is the ID; NAME is the response text, not the ID. The previous and next
  // IDs show cut to 31 characters, below the table.
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmInfo::m_pName>      (MakeEsmType("INAM")),
      Row::Text<&CEsmInfo::m_pResponse>  (EsmTypes::NAME,     ESM_FIELD_NAME,       ESM_SUB_GET | ESM_SUB_COMPARE),
      Row::Slot<&CEsmInfo::m_pPrev>      (MakeEsmType("PNAM")),
      Row::Slot<&CEsmInfo::m_pNext>      (MakeEsmType("NNAM")),
      Row::Text<&CEsmInfo::m_pNpc>       (MakeEsmType("ONAM"), ESM_FIELD_NPCID,      ESM_SUB_GET | ESM_SUB_COMPARE),
      Row::Slot<&CEsmInfo::m_pRace>      (MakeEsmType("RNAM")),
      Row::Slot<&CEsmInfo::m_pClass>     (EsmTypes::CNAM),
      Row::Text<&CEsmInfo::m_pFaction>   (EsmTypes::FNAM,     ESM_FIELD_NPCFACTION, ESM_SUB_GET | ESM_SUB_COMPARE),
      Row::Text<&CEsmInfo::m_pCell>      (EsmTypes::ANAM,     ESM_FIELD_NPCCELL,    ESM_SUB_GET | ESM_SUB_COMPARE),
      Row::Slot<&CEsmInfo::m_pPcFaction> (MakeEsmType("DNAM")),
      Row::Slot<&CEsmInfo::m_pSound>     (EsmTypes::SNAM),
      Row::Slot<&CEsmInfo::m_pScript>    (EsmTypes::BNAM),
  };
  // clang-format on
};
