// esmkit describe run as a user runs it: the subrecords of a record type from the
// library's table, and the values of its data block from the block's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "EsmkitRun.h"
#include "support/TestFiles.h"

namespace {

// Four runs share one directory: a full description, the same one in a narrow terminal, the list
// of types, and a type that is refused. The first output is kept, because the narrow run is
// measured against its line count.
TEST(EsmkitDescribe, PrintsTheSubrecordsOfATypeAndTheValuesOfItsBlockToFitTheTerminal) {
  // The commands read no plugin, so the directory stays empty and only gives them a place to run.
  const std::filesystem::path dir = std::filesystem::path(TempPath("esmkit-describe"));
  std::filesystem::create_directories(dir);
  // The type is given in lower case and the heading still says WEAP, so letter case must not
  // matter.
  const CKitRun weapon = RunEsmkit(dir, {"describe", "weap"});
  EXPECT_EQ(weapon.Status, 0) << weapon.Err;
  // The whole text is compared, so spacing counts too. The offsets must add up to the block's
  // size: Flags starts at 28 and takes 4 bytes, which gives the 32 shown for WPDT.
  EXPECT_EQ(weapon.Out,
            "WEAP: weapon\n"
            "Subrecords in file order. + required, - optional,\n"
            "* may repeat, | or the type above; a group repeats as a\n"
            "unit, from its first row. Any record may hold a DELE.\n"
            "subrecord  marks  group  size  form    meaning\n"
            "NAME       +             var   text    weapon ID\n"
            "MODL       +             var   text    model file\n"
            "FNAM       -             var   text    name\n"
            "WPDT       +             32    values  weight, value, type, health, speed, reach, damage, flags\n"
            "SCRI       -             var   text    script ID\n"
            "ITEX       -             var   text    inventory icon\n"
            "ENAM       -             var   text    enchantment ID\n"
            "\n"
            "WPDT values (32 bytes):\n"
            "path        offset  width  kind                          new\n"
            "Weight           0      4  float                         0\n"
            "Value            4      4  number                        0\n"
            "Type             8      2  name                          Short Blade\n"
            "Health          10      2  number                        0\n"
            "Speed           12      4  float                         0\n"
            "Reach           16      4  float                         0\n"
            "EnchantPts      20      2  number                        0\n"
            "ChopMin         22      1  number                        0\n"
            "ChopMax         23      1  number                        0\n"
            "SlashMin        24      1  number                        0\n"
            "SlashMax        25      1  number                        0\n"
            "ThrustMin       26      1  number                        0\n"
            "ThrustMax       27      1  number                        0\n"
            "Flags           28      4  flags (IgnoreResist, Silver)\n");

  // A narrow terminal cuts the widest cells: the same lines, each fits it.
  const CKitRun narrow = RunEsmkit(dir, {"describe", "WEAP"}, "60");
  EXPECT_EQ(narrow.Status, 0);
  // getline also returns a last line without a newline, so the count below equals the number of
  // newlines when the output ends in one.
  std::istringstream lines(narrow.Out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 60u) << line;
  // Cells are cut, not wrapped: the full description has 29 lines, and a wrapped cell would make
  // more.
  EXPECT_EQ(count, std::count(weapon.Out.begin(), weapon.Out.end(), '\n'));

  // Without a type, the types: one line each after the column names.
  const CKitRun types = RunEsmkit(dir, {"describe"});
  EXPECT_EQ(types.Status, 0);
  // The newlines at both ends pin the whole row, so extra text before or after it fails.
  EXPECT_NE(types.Out.find("\nNPC_  non-player character            23\n"), std::string::npos) << types.Out;
  // 42 lines are the column names and 41 types; describing another type changes this number.
  EXPECT_EQ(std::count(types.Out.begin(), types.Out.end(), '\n'), 42);

  const CKitRun unknown = RunEsmkit(dir, {"describe", "PGRD"});
  // An unknown type gives status 2 with the message on the error stream alone, so piped output
  // stays empty.
  EXPECT_EQ(unknown.Status, 2);
  EXPECT_EQ(unknown.Out, "");
  EXPECT_EQ(unknown.Err, "esmkit: no record type 'PGRD' is described ('esmkit describe' lists those that are)\n");
  // The checks above are all EXPECTs, which do not end the test, so the directory is removed even
  // when one fails.
  std::filesystem::remove_all(dir);
}

}  // namespace
