// CEsmBodyPart: one body part (BODY): which part of the body it is, of which kind
// (skin, clothing, armor), female or not, playable or not (BYDT), and its model. The
// name (FNAM) of a skin part is the race it belongs to, and is shown only for skin.
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/core/EsmSubTable.h"

extern const CEsmDataLayout g_EsmBodyPartData;
extern const CEsmRecordDef g_EsmBodyPartDef;

class CEsmSubBYDT : public TEsmSubData<g_EsmBodyPartData> {};

enum : int32_t {
  ESM_BODYPART_COUNT = 15,
  ESM_BODYPART_TYPE_COUNT = 3,
  ESM_BODYPART_SKIN = 0,
};
extern const char* const g_EsmBodyPartNames[ESM_BODYPART_COUNT];
extern const char* const g_EsmBodyPartTypes[ESM_BODYPART_TYPE_COUNT];

class CEsmBodyPart : public TEsmDataRecord<TEsmSubTable<CEsmRecord, CEsmBodyPart>, g_EsmBodyPartDef> {
  using Super = TEsmDataRecord<TEsmSubTable<CEsmRecord, CEsmBodyPart>, g_EsmBodyPartDef>;

 public:
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  EsmFieldType GetFieldType(int32_t fieldID) const override;

  // "Unknown" for an index outside the table and without BYDT.
  const char* GetPartName() const { return NameOf(ESM_FIELD_PART); }
  const char* GetPartTypeName() const { return NameOf(ESM_FIELD_TYPE); }
  // The stored index (0 to 255), -1 without the byte.
  int32_t GetPart() const { return IndexOf(ESM_FIELD_PART); }
  int32_t GetPartType() const { return IndexOf(ESM_FIELD_TYPE); }
  // Only indexes of the tables are stored.
  void SetPart(int32_t part) {
    if (part >= 0 && part < ESM_BODYPART_COUNT) SetDataInt(ESM_FIELD_PART, part);
  }
  void SetPartType(int32_t type) {
    if (type >= 0 && type < ESM_BODYPART_TYPE_COUNT) SetDataInt(ESM_FIELD_TYPE, type);
  }
  bool IsFemale() const { return GetDataInt(ESM_FIELD_FEMALE) != 0; }
  void SetFemale(bool female) { SetDataInt(ESM_FIELD_FEMALE, female ? 1 : 0); }
  // The game offers only heads and hair to the player: the bit counts for nothing
  // on any other part, though it is kept and set on every part.
  bool IsPlayable() const;
  void SetPlayable(bool playable) { SetDataInt(ESM_FIELD_PLAYABLE, playable ? 1 : 0); }
  // The FNAM text of a skin part, "" for every other type and without BYDT.
  const char* GetRaceName() const;
  // The setters change an existing subrecord only.
  void SetName(const char* pText) { SetEsmSubText(m_pPartName, pText); }
  const char* GetModel() const { return EsmSubText(m_pModel); }
  void SetModel(const char* pText) { SetEsmSubText(m_pModel, pText); }

 private:
  const char* NameOf(int32_t fieldID) const { return GetEsmFieldText(m_pData, Field(fieldID), s_Text); }
  int32_t IndexOf(int32_t fieldID) const;

  CEsmSubName* m_pPartName = nullptr;
  CEsmSubName* m_pModel = nullptr;

 public:
  // Name and race are one FNAM: set as text, read through the part type.
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmBodyPart::m_pPartName>(EsmTypes::FNAM, ESM_FIELD_NAME,  ESM_SUB_SET),
      Row::Text<&CEsmBodyPart::m_pPartName>(EsmTypes::FNAM, ESM_FIELD_RACE,  ESM_SUB_SET),
      Row::Text<&CEsmBodyPart::m_pModel>   (EsmTypes::MODL, ESM_FIELD_MODEL, ESM_SUB_ALL),
  };
  // clang-format on
};

// The index of the first part or part type name equal to the text ignoring case, -1
// when none is.
int32_t FindPart(const char* pName);
int32_t FindPartType(const char* pName);
