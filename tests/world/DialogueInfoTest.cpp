// Dialogue topics (DIAL) and their responses (INFO): the topic type names, the
// topic link set while a file is read, the condition texts built from SCVR and the
// value after it, the script-text search of IsUsed, and blocks of the wrong size.
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"

using namespace itemkit;
using esmbytes::Str;

namespace {

// A condition body: the five fixed bytes and the name, unterminated.
Bytes Condition(char kind, const char* pCode, char op, const std::string& name = "") {
  // Only the first two characters of pCode are stored, so a caller has to pass at least two.
  // Condition('1', "64", '3') gives the bytes '0', '1', '6', '4', '3' with no name after them. The
  // leading '0' is the same for each condition, so tests that need another first byte build the
  // block by hand.
  return Cat({{'0', static_cast<uint8_t>(kind), static_cast<uint8_t>(pCode[0]), static_cast<uint8_t>(pCode[1]),
               static_cast<uint8_t>(op)},
              Str(name)});
}

// Builds a whole INFO record from four standard subrecords and the caller's extra ones. The extras
// keep their order, which matters because a condition takes its value from the subrecord after it.
Bytes Info(const char* pID, std::initializer_list<Bytes> more) {
  // These four come first in each record built here, so the first extra subrecord has index 4 when
  // the record is written back. The DATA block is 12 bytes: two 32-bit numbers, the second being
  // the disposition, and four single bytes.
  std::vector<Bytes> subs = {Sub("INAM", Text(pID)), Sub("PNAM", Text("")), Sub("NNAM", Text("")),
                             Sub("DATA", Cat({I32(0), I32(0), {0, 0xFF, 0xFF, 0}}))};
  subs.insert(subs.end(), more.begin(), more.end());
  Bytes out;
  for (const Bytes& sub : subs) out.insert(out.end(), sub.begin(), sub.end());
  // The size field counts the subrecords alone, not the 16 bytes of type, size and two zero
  // numbers in front of them.
  return Cat({Bytes{'I', 'N', 'F', 'O'}, I32(static_cast<int32_t>(out.size())), I32(0), I32(0), out});
}

// The type text and the item type differ in two places: type 0 is "Topic" but its item type is
// "Dialogue", and a number without a name is "Unknown" while its item type is again "Dialogue".
// Only the first byte of DATA decides, so {4, 9, 9} is still a journal.
TEST(DialogueType, NamesTheTypeByteAndTheItemType) {
  const struct {
    const char* Label;
    Bytes Data;
    const char* Type;
    const char* ItemType;
    // clang-format off
  } cases[] = {
      {"no DATA", {}, "Topic", "Dialogue"},      {"0", {0}, "Topic", "Dialogue"},
      {"1", {1}, "Voice", "Voice"},              {"2", {2}, "Greeting", "Greeting"},
      {"3", {3}, "Persuasion", "Persuasion"},    {"4", {4}, "Journal", "Journal"},
      {"7", {7}, "Unknown", "Dialogue"},         {"200", {200}, "Unknown", "Dialogue"},
      {"4 and more bytes", {4, 9, 9}, "Journal", "Journal"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    // Empty Data here means that the record has no DATA subrecord at all. A DATA subrecord of zero
    // bytes is a different input, covered with the damaged blocks below.
    const Bytes bytes = c.Data.empty() ? Rec("DIAL", {Sub("NAME", Text("topic"))})
                                       : Rec("DIAL", {Sub("NAME", Text("topic")), Sub("DATA", c.Data)});
    Loaded<CEsmDialogue> loaded = LoadOne<CEsmDialogue>(bytes);
    ASSERT_NE(loaded.Record, nullptr);
    EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_TYPE), c.Type);
    EXPECT_STREQ(loaded.Record->GetItemType(), c.ItemType);
    EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_ID), "topic");
    // The block has to come back whole, the bytes after the type included. For the case without
    // DATA this expects an empty block.
    EXPECT_EQ(BlockOf(*loaded.Record, "DATA"), c.Data);
  }
}

TEST(DialogueType, TopicsCompareByTheirTypeTexts) {
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({Rec("DIAL", {Sub("NAME", Text("a")), Sub("DATA", {2})}),
                                                 Rec("DIAL", {Sub("NAME", Text("b")), Sub("DATA", {4})}),
                                                 Rec("DIAL", {Sub("NAME", Text("c")), Sub("DATA", {0})}),
                                                 Rec("DIAL", {Sub("NAME", Text("d")), Sub("DATA", {1})})}));
  ASSERT_EQ(file->GetNumRecords(), 4);
  CEsmRecord* pGreeting = file->GetRecord(0);
  // The text order is Greeting, Journal, Topic, Voice. By number the greeting (2) would come after
  // the topic (0) and the voice (1), so this loop fails if the comparison uses the type byte.
  for (int32_t i = 1; i < 4; ++i) EXPECT_LT(pGreeting->CompareFields(ESM_FIELD_TYPE, file->GetRecord(i)), 0) << i;
  // Journal sorts before Topic as a text, although its number is larger.
  EXPECT_LT(file->GetRecord(1)->CompareFields(ESM_FIELD_TYPE, file->GetRecord(2)), 0);
  EXPECT_EQ(pGreeting->CompareFields(ESM_FIELD_TYPE, pGreeting), 0);
}

// A new record already holds its basic subrecords in the order in which they are written, without
// having been read from a file.
TEST(DialogueNew, TopicAndResponseHoldTheirSubrecordsInOrder) {
  CEsmFile file;
  CEsmRecord* pTopic = NewRecord(file, "DIAL");
  CEsmRecord* pInfo = NewRecord(file, "INFO");
  ASSERT_NE(dynamic_cast<CEsmDialogue*>(pTopic), nullptr);
  ASSERT_NE(dynamic_cast<CEsmInfo*>(pInfo), nullptr);

  const std::vector<WrittenSub> topic = WriteRecord(*pTopic);
  EXPECT_EQ(Types(topic), (std::vector<std::string>{"NAME", "DATA"}));
  ASSERT_EQ(topic.size(), 2u);
  EXPECT_EQ(topic[1].Data, Bytes{0});
  EXPECT_STREQ(pTopic->GetFieldString(ESM_FIELD_TYPE), "Topic");

  const std::vector<WrittenSub> info = WriteRecord(*pInfo);
  EXPECT_EQ(Types(info), (std::vector<std::string>{"INAM", "PNAM", "NNAM", "DATA", "NAME"}));
  ASSERT_EQ(info.size(), 5u);
  // A new response starts with 0xFF in the first three of the four single bytes. The Info helper
  // above has 0 in the first one, so the two blocks are not interchangeable in expectations.
  EXPECT_EQ(info[3].Data, Cat({I32(0), I32(0), {0xFF, 0xFF, 0xFF, 0}}));
  // The response text is stored without a terminator, so an empty one is a block of no bytes
  // rather than a single zero byte.
  EXPECT_EQ(info[4].Data, Bytes{});
  EXPECT_STREQ(pInfo->GetItemType(), "Info");
  // The topic was created in the same file just before, yet the response has no link to it: the
  // link comes from reading a file, not from creating records one after the other.
  EXPECT_STREQ(pInfo->GetFieldString(ESM_FIELD_TOPIC), "");
  EXPECT_EQ(pInfo->GetClassType(), ESM_CLASSTYPE_RECORD);
}

TEST(InfoTopic, EachResponseLinksTheTopicBeforeIt) {
  const std::string longTopic(40, 't');
  std::unique_ptr<CEsmFile> file =
      LoadFile(Cat({Info("orphan", {}), Rec("DIAL", {Sub("NAME", Text("Greeting 1")), Sub("DATA", {2})}),
                    Info("first", {}), Rec("MISC", {Sub("NAME", Text("between"))}), Info("second", {}),
                    Rec("DIAL", {Sub("NAME", Text(longTopic.c_str())), Sub("DATA", {0})}), Info("third", {})}));
  // The indices below follow the order in the file: 0 orphan, 1 first topic, 2 first, 3 the MISC
  // record, 4 second, 5 long topic, 6 third. The MISC record must not end the current topic, so
  // "second" still links to record 1.
  ASSERT_EQ(file->GetNumRecords(), 7);
  CEsmRecord* pOrphan = file->GetRecord(0);
  CEsmRecord* pFirst = file->GetRecord(2);
  CEsmRecord* pSecond = file->GetRecord(4);
  CEsmRecord* pThird = file->GetRecord(6);
  EXPECT_STREQ(pOrphan->GetFieldString(ESM_FIELD_TOPIC), "");
  EXPECT_STREQ(pFirst->GetFieldString(ESM_FIELD_TOPIC), "Greeting 1");
  EXPECT_STREQ(pSecond->GetFieldString(ESM_FIELD_TOPIC), "Greeting 1");
  // The shown topic is cut to 31 characters, here from a name of 40.
  EXPECT_EQ(pThird->GetFieldString(ESM_FIELD_TOPIC), longTopic.substr(0, 31));
  // The link is the topic record itself and not a copy of its name, so the cut of the shown text
  // does not affect it.
  EXPECT_EQ(dynamic_cast<CEsmInfo*>(pThird)->GetTopic(), file->GetRecord(5));
  EXPECT_STREQ(pFirst->GetFieldString(ESM_FIELD_ID), "first");

  EXPECT_LT(pFirst->CompareFields(ESM_FIELD_TOPIC, pThird), 0);
  EXPECT_EQ(pFirst->CompareFields(ESM_FIELD_TOPIC, pSecond), 0);
  // Without a link on either side the topics count as equal.
  EXPECT_EQ(pOrphan->CompareFields(ESM_FIELD_TOPIC, pThird), 0);
  // Both directions are checked because the missing link can be on either side of the comparison.
  EXPECT_EQ(pThird->CompareFields(ESM_FIELD_TOPIC, pOrphan), 0);
}

TEST(InfoFields, TextsDispositionAndTheCutOfPrevAndNext) {
  // The two names have 32 characters and differ only in the last, one past the 31 that are shown.
  // The shown texts are therefore the same while the stored ones are not.
  const std::string longPrev = std::string(31, 'p') + "A";
  const std::string longPrev2 = std::string(31, 'p') + "B";
  std::unique_ptr<CEsmFile> file = LoadFile(Cat(
      {Rec("INFO", {Sub("INAM", Text("1")), Sub("PNAM", Text(longPrev.c_str())), Sub("NNAM", Text("n1")),
                    Sub("DATA", Cat({I32(7), I32(-30), {1, 2, 3, 4}})), Sub("ONAM", Text("fargoth")),
                    Sub("FNAM", Text("Hlaalu")), Sub("ANAM", Text("Seyda Neen")), Sub("NAME", Str("Hello there."))}),
       Rec("INFO", {Sub("INAM", Text("2")), Sub("PNAM", Text(longPrev2.c_str())), Sub("NNAM", Text("N1")),
                    Sub("DATA", Cat({I32(0), I32(40), {0, 0, 0, 0}})), Sub("NAME", Str("hello"))})}));
  ASSERT_EQ(file->GetNumRecords(), 2);
  auto* pInfo = dynamic_cast<CEsmInfo*>(file->GetRecord(0));
  CEsmRecord* pOther = file->GetRecord(1);
  ASSERT_NE(pInfo, nullptr);
  EXPECT_STREQ(pInfo->GetFieldString(ESM_FIELD_NAME), "Hello there.");
  EXPECT_STREQ(pInfo->GetFieldString(ESM_FIELD_NPCID), "fargoth");
  EXPECT_STREQ(pInfo->GetFieldString(ESM_FIELD_NPCFACTION), "Hlaalu");
  EXPECT_STREQ(pInfo->GetFieldString(ESM_FIELD_NPCCELL), "Seyda Neen");
  EXPECT_STREQ(pInfo->GetFieldString(ESM_FIELD_DISPOSITION), "-30");
  EXPECT_EQ(pInfo->GetFieldString(ESM_FIELD_PREV), std::string(31, 'p'));
  EXPECT_STREQ(pInfo->GetFieldString(ESM_FIELD_NEXT), "n1");
  EXPECT_STREQ(pOther->GetFieldString(ESM_FIELD_NPCID), "");

  // The result is the difference of the two numbers, -30 - 40 = -70, and not just its sign.
  EXPECT_EQ(pInfo->CompareFields(ESM_FIELD_DISPOSITION, pOther), -70);
  // "Hello there." is greater than "hello" only if case is ignored, because then the longer text
  // with the same start wins. By byte value 'H' would sort before 'h' and the result would be
  // negative.
  EXPECT_GT(pInfo->CompareFields(ESM_FIELD_NAME, pOther), 0);
  // The shown texts are equal; the comparison uses the whole ones.
  EXPECT_LT(pInfo->CompareFields(ESM_FIELD_PREV, pOther), 0);
  // "n1" and "N1" count as equal, so this comparison ignores case as well.
  EXPECT_EQ(pInfo->CompareFields(ESM_FIELD_NEXT, pOther), 0);
  // The other response has no ONAM. A missing text compares like an empty one and sorts before
  // "fargoth".
  EXPECT_GT(pInfo->CompareFields(ESM_FIELD_NPCID, pOther), 0);

  // Response fields are not set through SetFieldValue.
  EXPECT_FALSE(pInfo->SetFieldValue(ESM_FIELD_DISPOSITION, "5"));
  EXPECT_EQ(pInfo->GetDisposition(), -30);
  // The error handler is shared, so whatever the refused call left in it is cleared before later
  // checks run.
  SystemErrorHandler.ClearErrors();

  pInfo->SetDisposition(12);
  // An empty ID removes the ONAM subrecord instead of storing an empty text, which is why ONAM is
  // absent from the types written below.
  pInfo->SetNpcID("");
  pInfo->SetNpcCell("Balmora");
  pInfo->SetResponse("Bye.");
  EXPECT_STREQ(pInfo->GetFieldString(ESM_FIELD_DISPOSITION), "12");
  EXPECT_STREQ(pInfo->GetFieldString(ESM_FIELD_NPCCELL), "Balmora");
  const std::vector<WrittenSub> written = WriteRecord(*pInfo);
  EXPECT_EQ(Types(written), (std::vector<std::string>{"INAM", "PNAM", "NNAM", "DATA", "FNAM", "ANAM", "NAME"}));
  ASSERT_EQ(written.size(), 7u);
  // Only the second number changes from -30 to 12. The 7 in front and the four bytes behind it
  // must survive the edit.
  EXPECT_EQ(written[3].Data, Cat({I32(7), I32(12), {1, 2, 3, 4}}));
  EXPECT_EQ(written[6].Data, Str("Bye."));
}

TEST(InfoConditions, TextsOfEachKindWithTheValueAfterThem) {
  Loaded<CEsmInfo> loaded = LoadOne<CEsmInfo>(Info(
      "cond", {Sub("SCVR", Condition('1', "64", '3')), Sub("INTV", I32(50)), Sub("SCVR", Condition('1', "99", '0')),
               Sub("INTV", I32(-2)), Sub("SCVR", Condition('0', "00", '0', "ignored")), Sub("INTV", I32(1)),
               Sub("SCVR", Condition('s', "sX", '1', "myVariable")), Sub("FLTV", F32(0.5f)),
               Sub("SCVR", Condition('3', "JX", '9', "A1_Quest")), Sub("NAME", Str("text")),
               Sub("SCVR", Condition('1', "sX", '5'))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmInfo& info = *loaded.Record;
  const char* expected[] = {"PC Health >= 50",   "Unknown = -2",  "",
                            "myVariable != 0.5", "A1_Quest ?? 0", "Variable <= 0"};
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // The six condition fields have consecutive IDs, so adding the index to the first one reaches
    // each of them. Reordering those IDs would break this.
    EXPECT_STREQ(info.GetFieldString(ESM_FIELD_INFOFUNC1 + i), expected[i]);
  }
  // Indices run from 0 to 5. One outside that range on either side gives an empty text rather than
  // a null pointer.
  EXPECT_STREQ(info.GetConditionText(6), "");
  EXPECT_STREQ(info.GetConditionText(-1), "");
  EXPECT_EQ(info.GetConditionValue(3), 0.5f);
  EXPECT_TRUE(info.IsUsed("MYVARIABLE"));
  EXPECT_TRUE(info.IsUsed("a1_quest"));
  // A condition name counts as used only when the whole name matches, ignoring case, so the start
  // of "myVariable" is not enough.
  EXPECT_FALSE(info.IsUsed("myVar"));
}

TEST(InfoConditions, MissingConditionsAreEmptyAndComparisonsUseTheTexts) {
  std::unique_ptr<CEsmFile> file = LoadFile(Cat(
      {Info("a", {Sub("SCVR", Condition('1', "06", '2')), Sub("INTV", I32(5)), Sub("SCVR", Condition('1', "06", '2')),
                  Sub("INTV", I32(5)), Sub("SCVR", Condition('1', "06", '2')), Sub("INTV", I32(5))}),
       Info("b", {Sub("SCVR", Condition('1', "06", '2')), Sub("INTV", I32(7)), Sub("SCVR", Condition('1', "06", '2')),
                  Sub("INTV", I32(5))})}));
  ASSERT_EQ(file->GetNumRecords(), 2);
  CEsmRecord* pA = file->GetRecord(0);
  CEsmRecord* pB = file->GetRecord(1);
  // Record "a" has three conditions, so fields four to six have nothing to show and must give
  // empty texts.
  for (int32_t id = ESM_FIELD_INFOFUNC4; id <= ESM_FIELD_INFOFUNC6; ++id) EXPECT_STREQ(pA->GetFieldString(id), "");
  EXPECT_STREQ(pA->GetFieldString(ESM_FIELD_INFOFUNC1), "PC Level > 5");
  // The first conditions differ only in the value, 5 against 7, so the value has to take part in
  // the comparison.
  EXPECT_LT(pA->CompareFields(ESM_FIELD_INFOFUNC1, pB), 0);
  EXPECT_GT(pB->CompareFields(ESM_FIELD_INFOFUNC1, pA), 0);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_INFOFUNC2, pB), 0);
  // Record "b" has no third condition. Its text is empty and sorts before the one in "a".
  EXPECT_GT(pA->CompareFields(ESM_FIELD_INFOFUNC3, pB), 0);
}

TEST(InfoScript, IsUsedFindsWholeWordsOfTheScriptText) {
  Loaded<CEsmInfo> loaded = LoadOne<CEsmInfo>(
      Info("self_id", {Sub("ONAM", Text("fargoth")), Sub("BNAM", Text("Journal A1_Quest 10\r\nplayer->additem "
                                                                      "\"Gold_001\", 5;set x to self_id"))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmInfo& info = *loaded.Record;
  // A word must be bounded on both sides. "A1_Ques" fails because a 't' follows, "1_Quest" because
  // an 'A' stands before it, and "0" because it is the end of "10". Line ends, "->", quotes and
  // ';' all bound a word. "fargoth" is not in the script at all: it is found through the ONAM of
  // the record.
  const struct {
    const char* ID;
    bool Used;
    // clang-format off
  } cases[] = {
      {"a1_quest", true}, {"A1_Ques", false}, {"1_Quest", false}, {"Journal", true}, {"gold_001", true},
      {"player", true},   {"additem", true},  {"10", true},       {"0", false},     {"fargoth", true},
      {"x", true},        {"Gol", false},     {"old_001", false},
      // '_' is punctuation: the part of an ID before it stands as a word.
      {"Gold", true},
      // The script text is searched before the record's own ID is ruled out.
      {"self_id", true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ID);
    EXPECT_EQ(info.IsUsed(c.ID), c.Used);
  }
  // An ID at the start of the text, followed by a blank, counts too.
  Loaded<CEsmInfo> start = LoadOne<CEsmInfo>(Info("i", {Sub("BNAM", Text("Goodbye now"))}));
  ASSERT_NE(start.Record, nullptr);
  EXPECT_TRUE(start.Record->IsUsed("goodbye"));
  // Standing at the start of the text does not relax the check at the other end: "good" is
  // followed by 'b' and is not a word.
  EXPECT_FALSE(start.Record->IsUsed("good"));
}

TEST(InfoResponse, UnterminatedTextIsWrittenAndCopiedByteForByte) {
  const Bytes bytes = Info("r", {Sub("NAME", Str("No terminator here")), Sub("SCVR", Condition('1', "00", '0')),
                                 Sub("INTV", I32(0)), Sub("QSTN", {1})});
  Loaded<CEsmInfo> loaded = LoadOne<CEsmInfo>(bytes);
  ASSERT_NE(loaded.Record, nullptr);
  // The block has no terminator, yet the getter must return a terminated string that ends exactly
  // where the block does.
  EXPECT_STREQ(loaded.Record->GetResponse(), "No terminator here");
  const std::vector<WrittenSub> written = WriteRecord(*loaded.Record);
  // Four subrecords come from the helper and four from this test: NAME, SCVR, INTV and QSTN. The
  // text is therefore at index 4.
  ASSERT_EQ(written.size(), 8u);
  EXPECT_EQ(written[4].Data, Str("No terminator here"));

  CEsmFile file;
  CEsmRecord* pCopy = NewRecord(file, "INFO");
  // The new record already has its own default subrecords. Copying must replace them and not add
  // to them, otherwise the count below would be larger than that of the source.
  pCopy->Copy(loaded.Record);
  const std::vector<WrittenSub> copied = WriteRecord(*pCopy);
  ASSERT_EQ(copied.size(), written.size());
  for (size_t i = 0; i < copied.size(); ++i) {
    EXPECT_EQ(copied[i].Type, written[i].Type);
    EXPECT_EQ(copied[i].Data, written[i].Data) << copied[i].Type;
  }
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_NAME), "No terminator here");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_ID), "r");
}

TEST(InfoCondition, NewFindAndSetName) {
  CEsmSubSCVR condition;
  condition.CreateNew();
  EXPECT_EQ(condition.GetRecordSize(), 5);
  // A new condition is only the five fixed bytes, all zero, with no name after them.
  EXPECT_EQ(Bytes(condition.GetData(), condition.GetData() + 5), Fill(5));
  condition.SetKind('2');
  condition.SetCode("DX");
  condition.SetOperator('4');
  condition.SetName("fargoth");
  // The first byte stays 0 because none of the setters used here touches it. The name makes the
  // block grow from 5 to 12 bytes, without a terminator.
  EXPECT_EQ(Bytes(condition.GetData(), condition.GetData() + condition.GetDataSize()),
            Cat({{0, '2', 'D', 'X', '4'}, Str("fargoth")}));
  EXPECT_STREQ(condition.GetOperatorText(), "<");
  // The search text is passed as bytes with a length, so its terminator is not part of what is
  // searched for.
  const auto find = [&](const char* pText) {
    return condition.Find(CEsmFindData{reinterpret_cast<const uint8_t*>(pText), static_cast<int32_t>(strlen(pText))});
  };
  // Find accepts any part of the name, ignoring case, whereas IsUsed below needs the whole name.
  // An empty search text finds nothing.
  EXPECT_TRUE(find("GOTH"));
  EXPECT_FALSE(find("DX"));  // the code is not part of the name
  EXPECT_FALSE(find(""));
  EXPECT_TRUE(condition.IsUsed("Fargoth"));
  EXPECT_FALSE(condition.IsUsed("fargot"));
  condition.SetName(std::string(70, 'n').c_str());
  // Setting a name cuts it to NAME_SIZE, so the setter cannot produce a block longer than this.
  // Blocks that are read can be longer, as the next test shows.
  EXPECT_EQ(condition.GetRecordSize(), 5 + CEsmSubSCVR::NAME_SIZE);
}

// A condition of any size is kept as its whole block: one shorter than its fixed
// bytes reads them as missing and takes nothing, one longer than the longest name
// keeps every byte; a copy keeps all of it, a zero byte inside the name included.
TEST(InfoCondition, BlocksOfAnySizeAreKeptWholeAndCopiedWhole) {
  // An Operator of 0 means that the block ends before its fifth byte. A null Name stands for the
  // long case, where 75 characters are stored but 64 are returned.
  const struct {
    const char* Label;
    Bytes Block;
    char Operator;
    const char* Name;
    // clang-format off
  } cases[] = {
      {"empty", {}, 0, ""},
      {"3 bytes", {'0', '1', '6'}, 0, ""},
      {"zero inside the name", Cat({{0, '2', 'D', 'X', '0'}, Str("ab"), Fill(1), Str("cd")}), '0', "ab"},
      {"80 bytes", Cat({{0, 's', 's', 'X', '2'}, Fill(75, 'v')}), '2', nullptr},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    CEsmSubSCVR condition;
    // The type is set by hand because no record creates this subrecord. Copy has to carry it along
    // too, since the written copy is compared with a complete SCVR subrecord.
    condition.SetType(MakeEsmType("SCVR"));
    ASSERT_TRUE(esmbytes::ReadSub(condition, static_cast<int32_t>(c.Block.size()), c.Block));
    EXPECT_EQ(condition.GetRecordSize(), static_cast<int32_t>(c.Block.size()));
    EXPECT_EQ(condition.GetOperator(), c.Operator);
    // One byte more than NAME_SIZE leaves room for the terminator after a name of full length.
    char name[CEsmSubSCVR::NAME_SIZE + 1];
    EXPECT_EQ(std::string(condition.GetName(name)), c.Name != nullptr ? c.Name : std::string(64, 'v'));
    CEsmSubSCVR copy;
    copy.Copy(&condition);
    EXPECT_EQ(esmbytes::WriteSub(copy), Sub("SCVR", c.Block));
    // Setting a fixed byte past the block's end stores nothing.
    condition.SetOperator('3');
    condition.SetCode("XX");
    // Setters work inside the block that is there: they neither extend a short one nor trim the
    // 80-byte one.
    EXPECT_EQ(condition.GetRecordSize(), static_cast<int32_t>(c.Block.size()));
  }
}

// Blocks shorter or longer than their layout: fields past the end read as missing,
// setting them stores nothing, and every block is written back with its own size.
TEST(DialogueDamagedBlocks, FieldsStayInsideTheBlockAndSizesAreKept) {
  // The disposition takes bytes 4 to 7 of DATA, so a block of 6 bytes holds half of it and reads
  // as 0. A short INTV behaves differently: the two bytes {9, 0} still give 9. For values longer
  // than needed, the bytes at the front count: 2.5 from the FLTV of 8 bytes, type 3 from the DIAL
  // DATA of 4 bytes.
  const struct {
    const char* Label;
    Bytes Record;
    int32_t Field;
    const char* Text;
    // clang-format off
  } cases[] = {
      {"INFO DATA of 6 bytes", Rec("INFO", {Sub("INAM", Text("i")), Sub("DATA", {1, 2, 3, 4, 5, 6})}),
       ESM_FIELD_DISPOSITION, "0"},
      {"INFO DATA of 0 bytes", Rec("INFO", {Sub("INAM", Text("i")), Sub("DATA", {})}), ESM_FIELD_DISPOSITION, "0"},
      {"INFO DATA of 16 bytes", Rec("INFO", {Sub("INAM", Text("i")), Sub("DATA", Cat({I32(1), I32(9), Fill(8, 7)}))}),
       ESM_FIELD_DISPOSITION, "9"},
      {"DIAL DATA of 0 bytes", Rec("DIAL", {Sub("NAME", Text("d")), Sub("DATA", {})}), ESM_FIELD_TYPE, "Topic"},
      {"DIAL DATA of 4 bytes", Rec("DIAL", {Sub("NAME", Text("d")), Sub("DATA", {3, 0, 0, 1})}), ESM_FIELD_TYPE,
       "Persuasion"},
      {"SCVR of 3 bytes", Info("i", {Sub("SCVR", {'0', '1', '6'}), Sub("INTV", I32(1))}), ESM_FIELD_INFOFUNC1, ""},
      {"SCVR of 5 bytes", Info("i", {Sub("SCVR", Condition('x', "00", '0')), Sub("INTV", I32(1))}),
       ESM_FIELD_INFOFUNC1, " = 1"},
      {"SCVR of 80 bytes", Info("i", {Sub("SCVR", Condition('s', "sX", '2', std::string(75, 'v')))}),
       ESM_FIELD_INFOFUNC1, nullptr},
      {"INTV of 2 bytes", Info("i", {Sub("SCVR", Condition('1', "07", '0')), Sub("INTV", {9, 0})}),
       ESM_FIELD_INFOFUNC1, "PC Health Percent = 9"},
      {"FLTV of 8 bytes", Info("i", {Sub("SCVR", Condition('1', "07", '0')), Sub("FLTV", Cat({F32(2.5f), I32(-1)}))}),
       ESM_FIELD_INFOFUNC1, "PC Health Percent = 2.5"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    std::unique_ptr<CEsmFile> file = LoadFile(c.Record);
    ASSERT_EQ(file->GetNumRecords(), 1);
    CEsmRecord& record = *file->GetRecord(0);
    const std::string text = record.GetFieldString(c.Field);
    // A null Text marks the SCVR of 80 bytes. Its name of 75 characters is shown with 64, and the
    // value after it is missing and reads as 0.
    if (c.Text != nullptr) EXPECT_EQ(text, c.Text);
    else EXPECT_EQ(text, std::string(64, 'v') + " > 0");
    const std::string label = c.Label;
    auto* pInfo = dynamic_cast<CEsmInfo*>(&record);
    // Only the cases about INFO DATA are edited. The condition cases are written back as read, so
    // they check that the odd sizes survive without any change.
    if (pInfo != nullptr && label.rfind("INFO DATA", 0) == 0) pInfo->SetDisposition(-1);
    if (auto* pTopic = dynamic_cast<CEsmDialogue*>(&record)) pTopic->SetDialogueType(1);
    bool ok = false;
    const Bytes written = esmbytes::WriteRecord(record, &ok);
    ASSERT_TRUE(ok);
    // The sizes must match before the contents are compared: no setter may lengthen a short block,
    // and writing may not pad or trim one.
    ASSERT_EQ(written.size(), c.Record.size());
    // Only a disposition or type that lies inside its block changes.
    Bytes expected = c.Record;
    if (label == "INFO DATA of 16 bytes") {
      const Bytes minusOne = I32(-1);
      // DATA is the last subrecord and has 16 bytes. The disposition starts at byte 4 of it, which
      // is 12 bytes before the end of the record.
      std::copy(minusOne.begin(), minusOne.end(), expected.end() - 12);
    } else if (label == "DIAL DATA of 4 bytes") {
      // DATA is again last, with 4 bytes, so the type byte is the fourth from the end. The three
      // bytes after it stay as they were.
      expected[expected.size() - 4] = 1;
    }
    // A number subrecord longer than its value (FLTV of 8 bytes) keeps the bytes after it.
    EXPECT_TRUE(esmbytes::SameBytes(written, expected));
  }
}

}  // namespace
