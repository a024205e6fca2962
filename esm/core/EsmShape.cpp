#include "esm/core/EsmShape.h"

#include "esm/core/EsmFile.h"

namespace {
constexpr EsmType DELE = MakeEsmType("DELE");

std::string TypeText(EsmType type) {
  char bytes[4];
  EsmTypeToBytes(type, bytes);
  return std::string(bytes, 4);
}

// One walk of a record's subrecords along its table. The walk keeps the place (the
// first row of a run of alternatives) of the last subrecord it placed, and moves only
// forward from there, but for the start of a new repetition of the group it is in.
// A required place it never saw is missing: outside the groups when the record ends,
// inside one when a repetition ends.
class CShapeWalk {
 public:
  CShapeWalk(const CEsmRecordShape& shape, std::vector<CEsmShapeFault>& faults)
      : m_Rows(shape.pRows), m_NumRows(shape.NumRows), m_Faults(faults), m_Seen(shape.NumRows, 0) {}

  void Place(EsmType type, EsmType after, int32_t index) {
    const int32_t group = m_Place >= 0 ? m_Rows[m_Place].Group : 0;
    if (type == DELE) {
      (group != 0 ? m_DeletedRepetition : m_DeletedRecord) = true;
      return;
    }
    if (m_Place >= 0 && IsManyAt(m_Place, type)) return;
    int32_t begin = 0, end = 0;
    if (group != 0) {
      GroupRange(m_Place, begin, end);
      if (const int32_t row = FindRow(type, NextPlace(m_Place), end); row >= 0) return Take(row);
      if (HasTypeAt(begin, type)) {
        CloseRepetition(begin, end);
        return Take(begin);
      }
    }
    if (const int32_t row = FindRow(type, group != 0 ? end : NextPlace(m_Place), m_NumRows, true); row >= 0) {
      if (group != 0) CloseRepetition(begin, end);
      return Take(row);
    }
    const int32_t anywhere = FindRow(type, 0, m_NumRows);
    if (anywhere < 0) {
      m_Faults.push_back({EsmShapeFaultKind::Unknown, type, after, index});
      return;
    }
    m_Faults.push_back({EsmShapeFaultKind::OutOfOrder, type, after, index});
    // Out of its place, but there: not missing as well.
    if (m_Rows[anywhere].Group == 0) m_Seen[PlaceOf(anywhere)] = 1;
  }

  void Finish() {
    if (m_Place >= 0 && m_Rows[m_Place].Group != 0) {
      int32_t begin = 0, end = 0;
      GroupRange(m_Place, begin, end);
      CloseRepetition(begin, end);
    }
    if (m_DeletedRecord) return;
    for (int32_t row = 0; row < m_NumRows; ++row) {
      const CEsmSubShape& shape = m_Rows[row];
      if (shape.Group == 0 && shape.IsRequired() && m_Seen[row] == 0) {
        m_Faults.push_back({EsmShapeFaultKind::Missing, shape.Type, 0, -1});
      }
    }
  }

 private:
  int32_t PlaceOf(int32_t row) const {
    while (row > 0 && m_Rows[row].IsAlternative()) --row;
    return row;
  }
  // True when the place's rows have the type, and that row may repeat.
  bool IsManyAt(int32_t place, EsmType type) const {
    for (int32_t row = place; row < m_NumRows && (row == place || m_Rows[row].IsAlternative()); ++row) {
      if (m_Rows[row].Type == type) return m_Rows[row].IsMany();
    }
    return false;
  }
  bool HasTypeAt(int32_t place, EsmType type) const {
    for (int32_t row = place; row < m_NumRows && (row == place || m_Rows[row].IsAlternative()); ++row) {
      if (m_Rows[row].Type == type) return true;
    }
    return false;
  }
  int32_t NextPlace(int32_t place) const {
    int32_t row = place + 1;
    while (row < m_NumRows && m_Rows[row].IsAlternative()) ++row;
    return row;
  }
  // The first row of the type from `from` on; with `groupStarts`, a row of a group
  // only at the group's start (a walk enters a group there, or it is out of order).
  int32_t FindRow(EsmType type, int32_t from, int32_t to, bool groupStarts = false) const {
    for (int32_t row = from; row < to; ++row) {
      if (m_Rows[row].Type != type) continue;
      const int32_t place = PlaceOf(row);
      const bool pastGroupStart =
          m_Rows[place].Group != 0 && place > 0 && m_Rows[place - 1].Group == m_Rows[place].Group;
      if (!groupStarts || !pastGroupStart) return row;
    }
    return -1;
  }
  void GroupRange(int32_t row, int32_t& begin, int32_t& end) const {
    const uint8_t group = m_Rows[row].Group;
    for (begin = row; begin > 0 && m_Rows[begin - 1].Group == group;) --begin;
    for (end = row + 1; end < m_NumRows && m_Rows[end].Group == group;) ++end;
  }
  void Take(int32_t row) {
    m_Place = PlaceOf(row);
    m_Seen[m_Place] = 1;
  }
  void CloseRepetition(int32_t begin, int32_t end) {
    for (int32_t row = begin; row < end; ++row) {
      const CEsmSubShape& shape = m_Rows[row];
      if (!m_DeletedRepetition && !m_DeletedRecord && !shape.IsAlternative() && shape.IsRequired() &&
          m_Seen[row] == 0) {
        m_Faults.push_back({EsmShapeFaultKind::Missing, shape.Type, m_Rows[begin].Type, -1});
      }
      m_Seen[row] = 0;
    }
    m_DeletedRepetition = false;
  }

  const CEsmSubShape* m_Rows;
  int32_t m_NumRows;
  std::vector<CEsmShapeFault>& m_Faults;
  std::vector<uint8_t> m_Seen;  // by place
  int32_t m_Place = -1;
  bool m_DeletedRecord = false;
  bool m_DeletedRepetition = false;
};
}  // namespace

const CEsmRecordShape* FindEsmRecordShape(EsmType type) {
  for (const CEsmRecordCreate* pRow = g_EsmRecordCreate; !pRow->Type.IsEnd(); ++pRow) {
    if (pRow->Type.Matches(type)) return pRow->pShape;
  }
  return nullptr;
}

bool CheckEsmRecordShape(const CEsmRecord& record, std::vector<CEsmShapeFault>& faults) {
  faults.clear();
  const CEsmRecordShape* pShape = FindEsmRecordShape(record.GetType());
  if (pShape == nullptr) return true;
  std::vector<CEsmSubRecord*> subs;
  record.GetFileSubRecords(subs);
  CShapeWalk walk(*pShape, faults);
  EsmType after = 0;
  for (size_t i = 0; i < subs.size(); ++i) {
    const EsmType type = subs[i]->GetType();
    walk.Place(type, after, static_cast<int32_t>(i));
    after = type;
  }
  walk.Finish();
  return faults.empty();
}

std::string FormatEsmShapeFault(const CEsmShapeFault& fault) {
  const std::string type = TypeText(fault.Type);
  const std::string after = fault.After != 0 ? " after " + TypeText(fault.After) : " at the start";
  switch (fault.Kind) {
    case EsmShapeFaultKind::Missing:
      return "missing " + type + (fault.After != 0 ? " in a group of " + TypeText(fault.After) : "");
    case EsmShapeFaultKind::Unknown: return "unknown " + type + after;
    case EsmShapeFaultKind::OutOfOrder: return type + " out of order" + after;
  }
  return type;
}

bool CheckEsmRecordShape(const CEsmRecord& record, std::string& why) {
  std::vector<CEsmShapeFault> faults;
  const bool follows = CheckEsmRecordShape(record, faults);
  why.clear();
  for (const CEsmShapeFault& fault : faults) {
    if (!why.empty()) why += "; ";
    why += FormatEsmShapeFault(fault);
  }
  return follows;
}
