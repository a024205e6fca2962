// The record factory table. It is the one place that sees every class folder; the
// record file in the core only walks it.
#include "esm/EsmRecordClasses.h"
#include "esm/core/EsmFile.h"

const CEsmRecordCreate g_EsmRecordCreate[] = {
    {"TES3", CreateEsmRecord<CEsmTES3>},        {"ACTI", CreateEsmRecord<CEsmActivator>},
    {"ALCH", CreateEsmRecord<CEsmAlchemy>},     {"APPA", CreateEsmRecord<CEsmApparatus>},
    {"ARMO", CreateEsmRecord<CEsmArmor>},       {"BODY", CreateEsmRecord<CEsmBodyPart>},
    {"BOOK", CreateEsmRecord<CEsmBook>},        {"BSGN", CreateEsmRecord<CEsmBirthSign>},
    {"CELL", CreateEsmRecord<CEsmCell>},        {"CLAS", CreateEsmRecord<CEsmClass>},
    {"CLOT", CreateEsmRecord<CEsmClothing>},    {"CONT", CreateEsmRecord<CEsmContainer>},
    {"CREA", CreateEsmRecord<CEsmCreature>},    {"DIAL", CreateEsmRecord<CEsmDialogue>},
    {"DOOR", CreateEsmRecord<CEsmDoor>},        {"ENCH", CreateEsmRecord<CEsmEnchant>},
    {"FACT", CreateEsmRecord<CEsmFaction>},     {"GLOB", CreateEsmRecord<CEsmGlobal>},
    {"GMST", CreateEsmRecord<CEsmGameSetting>}, {"INFO", CreateEsmRecord<CEsmInfo>},
    {"INGR", CreateEsmRecord<CEsmIngrediant>},  {"LAND", CreateEsmRecord<CEsmLand>},
    {"LEVC", CreateEsmRecord<CEsmLevelCrea>},   {"LEVI", CreateEsmRecord<CEsmLevelItem>},
    {"LIGH", CreateEsmRecord<CEsmLight>},       {"LOCK", CreateEsmRecord<CEsmLockPick>},
    {"MGEF", CreateEsmRecord<CEsmMagicEffect>}, {"MISC", CreateEsmRecord<CEsmMisc>},
    {"NPC_", CreateEsmRecord<CEsmNpc>},         {"PROB", CreateEsmRecord<CEsmProbe>},
    {"RACE", CreateEsmRecord<CEsmRace>},        {"REGN", CreateEsmRecord<CEsmRegion>},
    {"REPA", CreateEsmRecord<CEsmRepair>},      {"SCPT", CreateEsmRecord<CEsmScript>},
    {"SKIL", CreateEsmRecord<CEsmSkill>},       {"SNDG", CreateEsmRecord<CEsmSoundGen>},
    {"SOUN", CreateEsmRecord<CEsmSound>},       {"SPEL", CreateEsmRecord<CEsmSpell>},
    {"SSCR", CreateEsmRecord<CEsmStartScript>}, {"STAT", CreateEsmRecord<CEsmStatic>},
    {"WEAP", CreateEsmRecord<CEsmWeapon>},      {nullptr, CreateEsmRecord<CEsmRecord>},
};
