// CEsmInfo: a dialogue response (INFO). It is linked to the dialogue topic (DIAL)
// read last before it in its file.
#pragma once
#include "esm/core/EsmTopicRecord.h"

class CEsmInfo : public CEsmTopicRecord {};
