// CEsmCreature: its class is being written; until then it holds its subrecords as a plain record.
#pragma once
#include "esm/core/EsmRecord.h"

class CEsmCreature : public CEsmRecord {};
