// CEsmInfo: a dialogue response (INFO). It is linked to the dialogue topic (DIAL)
// read last before it in its file.
#pragma once
#include "esm/core/EsmRecord.h"

class CEsmInfo : public CEsmRecord {
 public:
  // The topic record this response belongs to; null when no topic came before it.
  CEsmRecord* GetTopic() const { return m_pTopic; }
  void SetTopic(CEsmRecord* pTopic) { m_pTopic = pTopic; }

 private:
  CEsmRecord* m_pTopic = nullptr;
};
