// The object references of a cell. On disk a reference is nothing but a run of
// subrecords that starts with an FRMR; in memory the cell holds each run as one
// CEsmSubCellRef, under the type "CREF" that no file ever contains.
#pragma once
#include "esm/core/EsmSubName.h"
#include "support/SmallPtrList.h"

// The first subrecord of a reference: a 24-bit reference number and an 8-bit value
// kept with it, in one little-endian word. A search never matches inside it.
class CEsmSubFRMR : public TEsmSubNumber<int32_t> {
 public:
  void Copy(const CEsmSubRecord* pOther) override;
  bool Find(const CEsmFindData& data) override;

  uint32_t GetIndex() const { return static_cast<uint32_t>(m_Value) & 0xFFFFFF; }
  uint8_t GetExtra() const { return static_cast<uint8_t>(static_cast<uint32_t>(m_Value) >> 24); }
  void SetIndex(uint32_t index) {
    m_Value = static_cast<int32_t>((index & 0xFFFFFF) | (static_cast<uint32_t>(GetExtra()) << 24));
  }
  void SetExtra(uint8_t extra) { m_Value = static_cast<int32_t>(GetIndex() | (static_cast<uint32_t>(extra) << 24)); }
};

class CEsmSubCellRef : public CEsmSubRecord {
 public:
  CEsmSubCellRef();
  ~CEsmSubCellRef() override;
  void Destroy() override;
  void Copy(const CEsmSubRecord* pOther) override;
  void CreateNew() override;
  bool Find(const CEsmFindData& data) override;
  bool IsUsed(const char* pID) override;
  bool Write(CGenFile& file) override;
  void AppendFileSubRecords(std::vector<CEsmSubRecord*>& subs) override;
  // The number in its FRMR (-1 without one).
  int64_t GetReferenceIndex() const override {
    const CEsmSubFRMR* pFRMR = GetFRMR();
    return pFRMR != nullptr ? static_cast<int64_t>(pFRMR->GetIndex()) : -1;
  }
  int32_t GetWriteSize() const override;

  // Appends a subrecord that the reference then owns; returns its index.
  int32_t AddSubRecord(CEsmSubRecord* pSubRecord);
  int32_t GetNumSubRecords() const { return m_SubRecords.GetSize(); }
  CEsmSubRecord* GetSubRecord(int32_t index) const { return m_SubRecords.GetAt(index); }
  // The first subrecord of the type, null when there is none.
  CEsmSubRecord* FindSubRecord(EsmType type) const;
  // The FRMR that starts the reference, null when it has none.
  CEsmSubFRMR* GetFRMR() const;
  // The ID of the object placed (its NAME), "" without one.
  const char* GetObjectID() const;
  bool IsActive() const { return m_IsActive; }
  void SetActive(bool active) { m_IsActive = active; }
  // Gives every subrecord of the reference a hold on the file bytes it was read
  // from, when the reference leaves its cell or joins another.
  void HoldBlock() override;

 private:
  bool m_IsActive = false;
  // A reference holds a handful of subrecords: most fit in the list itself.
  TSmallPtrList<CEsmSubRecord, 4> m_SubRecords;
};
