// CEsmTopicRecord: a record that belongs to the dialogue topic (DIAL) read last
// before it in its file; the responses (INFO) are such records. The file reader
// links them as it reads, so the core needs no class of the dialogue folder.
#pragma once
#include "esm/core/EsmRecord.h"

class CEsmTopicRecord : public CEsmRecord {
 public:
  // The topic record this response belongs to, owned by the same file; null when
  // no topic came before it.
  CEsmRecord* GetTopic() const { return m_pTopic; }
  void SetTopic(CEsmRecord* pTopic) { m_pTopic = pTopic; }

 private:
  CEsmRecord* m_pTopic = nullptr;
};
