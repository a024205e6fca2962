// CEsmActivator: objects the player can activate (ACTI): model, name and script.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmRecordDef g_EsmActivatorDef;

class CEsmActivator : public TEsmRecordClass<CEsmItem1, g_EsmActivatorDef> {};
