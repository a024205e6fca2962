// CEsmCell: one interior or exterior cell of the game world (CELL): its own header
// subrecords, then the object references placed in it. Everything from one FRMR to
// the next is one reference (CEsmSubCellRef); the cell's own subrecords are exactly
// those before the first FRMR.
#pragma once
#include "esm/core/EsmSubData.h"
#include "esm/core/EsmSubTable.h"
#include "esm/entries/EsmSubDODT.h"
#include "esm/world/EsmSubCellRef.h"

extern const CEsmDataLayout g_EsmCellData;
extern const CEsmDataLayout g_EsmAmbientData;

// The cell's DATA: flag word (bit 0: interior), grid X and grid Y. A reference's
// 12-byte DATA is of this class too; a 24-byte DATA is a CEsmSubDODT.
class CEsmSubCellDATA : public TEsmSubData<g_EsmCellData> {};
// Ambient light and fog of an interior cell, kept as read.
class CEsmSubAMBI : public TEsmSubData<g_EsmAmbientData> {};

enum : int32_t { ESM_CELL_FLAG_INTERIOR = 0x01 };

class CEsmCell : public TEsmSubTable<CEsmRecord, CEsmCell> {
 public:
  const CEsmSubCreate* GetSubRecordCreateTable() const override;
  bool Read(CGenFile& file) override;
  void Destroy() override;
  int32_t AddSubRecord(CEsmSubRecord* pSubRecord) override;
  CEsmSubRecord* AllocNewSubRecord(EsmType type, int32_t size) override;
  void Copy(const CEsmRecord* pOther) override;
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetItemType() const override { return "Cell"; }
  const char* GetFieldString(int32_t fieldID) override;
  bool IsSame(CEsmRecord* pOther) override;
  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override;

  // A new subrecord of the kind a cell or one of its references gives the type and
  // size (how a reference copies its subrecords).
  static CEsmSubRecord* NewSubRecord(EsmType type, int32_t size);

  // The ID for an interior cell or a named one, else the region, else "".
  const char* GetName() const;
  const char* GetRegion() const { return EsmSubText(m_pRegion); }
  // Sets the region name; an empty or null text removes the RGNN.
  void SetRegion(const char* pRegion) { SetOptionalName(m_pRegion, MakeEsmType("RGNN"), pRegion); }
  bool IsInterior() const;
  void SetInterior(bool interior);
  // The grid position, 0 and 0 without DATA; setting needs a DATA.
  int32_t GetGridX() const;
  int32_t GetGridY() const;
  void SetGrid(int32_t x, int32_t y);
  // The water height, 0 without WHGT; setting needs a WHGT.
  float GetWaterHeight() const { return m_pWaterHeight != nullptr ? m_pWaterHeight->GetValue() : 0.0f; }
  void SetWaterHeight(float height) {
    if (m_pWaterHeight != nullptr) m_pWaterHeight->SetValue(height);
  }
  // The number of references the cell holds.
  int32_t GetRefCount() const { return m_RefCount; }
  CEsmSubRecord* GetDataSub() const { return m_pData; }
  CEsmSubAMBI* GetAmbient() const { return m_pAmbient; }
  CEsmSubLong* GetNAM0() const { return m_pNAM0; }

 private:
  int32_t AddOwnSubRecord(CEsmSubRecord* pSubRecord);

  CEsmSubRecord* m_pData = nullptr;
  CEsmSubName* m_pRegion = nullptr;
  CEsmSubLong* m_pNAM0 = nullptr;
  CEsmSubAMBI* m_pAmbient = nullptr;
  CEsmSubFloat* m_pWaterHeight = nullptr;
  // The reference that reading fills; set only while Read runs.
  CEsmSubCellRef* m_pCurrentRef = nullptr;
  bool m_Reading = false;
  int32_t m_RefCount = 0;

 public:
  // A cell goes by its first NAME and DATA, unlike other records.
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmCell::m_pName>       (EsmTypes::NAME, ESM_SUB_FIRST),
      Row::Slot<&CEsmCell::m_pData>       (EsmTypes::DATA, ESM_SUB_FIRST),
      Row::Text<&CEsmCell::m_pRegion>     (MakeEsmType("RGNN"), ESM_FIELD_REGION, ESM_SUB_GET | ESM_SUB_COMPARE),
      Row::Slot<&CEsmCell::m_pNAM0>       (MakeEsmType("NAM0")),
      Row::Slot<&CEsmCell::m_pAmbient>    (MakeEsmType("AMBI")),
      Row::Slot<&CEsmCell::m_pWaterHeight>(MakeEsmType("WHGT")),
  };
  // clang-format on
};
