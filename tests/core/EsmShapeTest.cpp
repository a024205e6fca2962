// The tables of the subrecords each record type holds: the rules a table keeps (a
// table that breaks one stops the build, so static_asserts show them), and the check
// of records against their tables, which names each departure.
#include <gtest/gtest.h>

#include <string_view>
#include <type_traits>

#include "core/EsmTestBytes.h"
#include "esm/core/EsmShape.h"

using namespace esmbytes;

namespace {

// Builds small row tables at compile time and whole records at run time, and holds both against
// the shape rules. The tables go through FindEsmShapeFault in static_asserts, so a wrong verdict
// stops the build before a test can run. The records are assembled from typed blocks, loaded with
// LoadRecord and passed to CheckEsmRecordShape, which looks up the table for the record's type and
// writes what departs from it into a string. An empty string goes with a true result. The expected
// rule texts and departure texts are compared word for word, so a change of wording in the checker
// has to be made here too.
constexpr uint8_t REQ = ESM_SHAPE_REQUIRED;
constexpr uint8_t OPT = ESM_SHAPE_OPTIONAL;
constexpr uint8_t OR = ESM_SHAPE_OR;

// Compares the texts and not the pointers, since equal literals need not share an address. A
// string_view must not be made from null, so null is settled first: two nulls are equal, and null
// against a text is not.
constexpr bool SameRule(const char* pA, const char* pB) {
  return pA == nullptr || pB == nullptr ? pA == pB : std::string_view(pA) == pB;
}

// clang-format off
constexpr CEsmSubShape kSound[] = {
    {"NAME", REQ, 0, "id"}, {"MAST", REQ, 0, "master", 1}, {"DATA", OPT, 8, "size", 1}, {"INTV", OR, 4, "or", 1},
    {"MAST", REQ, 0, "a type again, in another group", 2}, {"MAST", OPT, 0, "and in its own", 2}};
// NAME stands in rows one and three, both without a group number and so outside the groups. In
// kSound, MAST also comes more than once, but in groups 1 and 2, which is allowed.
constexpr CEsmSubShape kTwiceOutside[] = {{"NAME", REQ, 0, ""}, {"FNAM", OPT, 0, ""}, {"NAME", OPT, 0, ""}};
// Group 1 opens with MAST, is cut by the ungrouped NAME, and goes on with DATA.
constexpr CEsmSubShape kGroupSplit[] = {{"MAST", REQ, 0, "", 1}, {"NAME", REQ, 0, ""}, {"DATA", REQ, 0, "", 1}};
// DATA is required, but that does not help: MAST comes first in group 1 and is optional, so
// nothing would mark where a group begins.
constexpr CEsmSubShape kOptionalStart[] = {{"NAME", REQ, 0, ""}, {"MAST", OPT, 0, "", 1}, {"DATA", REQ, 0, "", 1}};
// The first row has no row before it to be an alternative to.
constexpr CEsmSubShape kLoneAlternative[] = {{"NAME", OR, 0, ""}};
// The row before DATA is MAST of group 1, while DATA itself is outside the groups, so being next
// to each other is not enough.
constexpr CEsmSubShape kAlternativeAcross[] = {{"NAME", REQ, 0, ""}, {"MAST", REQ, 0, "", 1}, {"DATA", OR, 0, ""}};
// OR combined with REQ is refused because FNAM would state a presence of its own beside the one it
// takes from NAME.
constexpr CEsmSubShape kRequiredAlternative[] = {{"NAME", REQ, 0, ""}, {"FNAM", OR | REQ, 0, ""}};
// clang-format on

static_assert(FindEsmShapeFault(kSound) == nullptr);
// The exact rule is checked, not just that some fault was found, so a table rejected for the wrong
// reason fails here.
static_assert(SameRule(FindEsmShapeFault(kTwiceOutside), "a type outside the groups has one row"));
static_assert(SameRule(FindEsmShapeFault(kGroupSplit), "the rows of a group stand together"));
static_assert(SameRule(FindEsmShapeFault(kOptionalStart), "a group's first row is required: it starts it"));
static_assert(SameRule(FindEsmShapeFault(kLoneAlternative), "an alternative follows a row of its own group"));
static_assert(SameRule(FindEsmShapeFault(kAlternativeAcross), "an alternative follows a row of its own group"));
static_assert(SameRule(FindEsmShapeFault(kRequiredAlternative),
                       "an alternative takes the presence of the row it follows"));

// True when a record table of these rows can be built: it is built only while
// compiling, so a broken rule makes the expression ill-formed.
template <const auto& Rows>
concept BuildsAsShape = requires {
  typename std::integral_constant<int32_t, CEsmRecordShape("", Rows).NumRows>;
};
// The constructor call sits in a template argument and so must be a constant expression. When it
// is not, the requirement is merely unmet and the concept is false, which lets the next two lines
// assert a failure to build without breaking the build.
static_assert(BuildsAsShape<kSound>);
static_assert(!BuildsAsShape<kTwiceOutside>);
static_assert(!BuildsAsShape<kOptionalStart>);

// ---- records against their tables ----

Bytes Text(const char* pType, const char* pText) { return Sub(pType, Z(pText)); }

// One record and the departure text expected for it; pWhat goes into the trace, so a failing row
// can be told from the others.
struct ShapeCase {
  const char* pWhat;
  Bytes Record;
  const char* pWhy;  // "" when the record follows its table
};

// Expected texts name the offending block and, for order faults, the block just before it: WPDT
// after ITEX gives "WPDT out of order after ITEX". A block missing from a repeated group is named
// with the type that starts the group. Several departures in one record are joined by "; " in the
// order they are met.
TEST(EsmShape, NamesEachDepartureOfARecordFromItsTable) {
  const Bytes weaponData = Zeros(32);
  const Bytes reaction = Le32(2);
  // A cell's own DATA has 12 bytes and a reference's has 24. The same type, like NAME, thus
  // appears both before the references and inside their groups, and the check has to tell them
  // apart by place.
  const Bytes cellData = Zeros(12), refData = Zeros(24);
  // clang-format off
  const ShapeCase cases[] = {
      {"a weapon as the files hold it",
       Record("WEAP", 0, {Text("NAME", "w"), Text("MODL", "m"), Text("FNAM", "f"), Sub("WPDT", weaponData),
                          Text("SCRI", "s"), Text("ITEX", "i"), Text("ENAM", "e")}), ""},
      {"only the required ones",
       Record("WEAP", 0, {Text("NAME", "w"), Text("MODL", "m"), Sub("WPDT", weaponData)}), ""},
      {"a required block missing",
       Record("WEAP", 0, {Text("NAME", "w"), Text("MODL", "m"), Text("ITEX", "i")}), "missing WPDT"},
      {"a type the table does not name",
       Record("WEAP", 0, {Text("NAME", "w"), Text("MODL", "m"), Text("XYZW", "?"), Sub("WPDT", weaponData)}),
       "unknown XYZW after MODL"},
      {"the icon before the data block",
       Record("WEAP", 0, {Text("NAME", "w"), Text("MODL", "m"), Text("ITEX", "i"), Sub("WPDT", weaponData)}),
       "WPDT out of order after ITEX"},
      {"a type twice where it stands once",
       Record("WEAP", 0, {Text("NAME", "w"), Text("MODL", "m"), Text("MODL", "n"), Sub("WPDT", weaponData)}),
       "MODL out of order after MODL"},
      {"a deleted record keeps only its ID",
       Record("WEAP", 0, {Text("NAME", "w"), Sub("DELE", Le32(0))}), ""},
      {"reactions in pairs, repeated",
       Record("FACT", 0, {Text("NAME", "f"), Text("FNAM", "F"), Sub("RNAM", Zeros(32)), Sub("RNAM", Zeros(32)),
                          Sub("FADT", Zeros(240)), Text("ANAM", "a"), Sub("INTV", reaction), Text("ANAM", "b"),
                          Sub("INTV", reaction)}), ""},
      {"a pair without its second half",
       Record("FACT", 0, {Text("NAME", "f"), Text("FNAM", "F"), Sub("FADT", Zeros(240)), Text("ANAM", "a"),
                          Text("ANAM", "b"), Sub("INTV", reaction)}), "missing INTV in a group of ANAM"},
      {"a pair without its first half",
       Record("FACT", 0, {Text("NAME", "f"), Text("FNAM", "F"), Sub("FADT", Zeros(240)), Sub("INTV", reaction)}),
       "INTV out of order after FADT"},
      {"a condition compared with an integer, then with a float",
       Record("INFO", 0, {Text("INAM", "1"), Text("PNAM", ""), Text("NNAM", ""), Sub("SCVR", Str("01500")),
                          Sub("INTV", Le32(1)), Sub("SCVR", Str("12fX0g")), Sub("FLTV", F32(1)),
                          Sub("QSTF", {1})}), ""},
      {"a condition without its value",
       Record("INFO", 0, {Text("INAM", "1"), Text("PNAM", ""), Text("NNAM", ""), Sub("SCVR", Str("01500")),
                          Text("BNAM", "r")}), "missing INTV in a group of SCVR"},
      {"AI packages of any kind in any order, a follow one with its cell",
       Record("CREA", 0, {Text("NAME", "c"), Text("MODL", "m"), Sub("NPDT", Zeros(96)), Sub("FLAG", Le32(0)),
                          Sub("AIDT", Zeros(12)), Sub("DODT", Zeros(24)), Sub("DODT", Zeros(24)), Text("DNAM", "d"),
                          Sub("AI_T", Zeros(16)), Sub("AI_F", Zeros(48)), Text("CNDT", "c"),
                          Sub("AI_W", Zeros(14))}), ""},
      {"a travel destination after the AI packages",
       Record("CREA", 0, {Text("NAME", "c"), Text("MODL", "m"), Sub("NPDT", Zeros(96)), Sub("FLAG", Le32(0)),
                          Sub("AIDT", Zeros(12)), Sub("AI_W", Zeros(14)), Sub("DODT", Zeros(24))}),
       "DODT out of order after AI_W"},
      {"a cell: a moved reference, a persistent one, NAM0, temporary ones",
       Record("CELL", 0, {Text("NAME", "c"), Sub("DATA", cellData), Sub("MVRF", Le32(7)), Text("CNAM", "here"),
                          Sub("FRMR", Le32(7)), Text("NAME", "a"), Text("CNAM", "owner"), Sub("DATA", refData),
                          Sub("FRMR", Le32(8)), Text("NAME", "b"), Sub("DATA", refData), Sub("NAM0", Le32(2)),
                          Sub("FRMR", Le32(9)), Text("NAME", "c"), Sub("XSCL", F32(2)), Sub("DATA", refData),
                          Sub("FRMR", Le32(10)), Text("NAME", "d"), Sub("DELE", Le32(0))}), ""},
      {"a reference without its position, one with its owner after the lock",
       Record("CELL", 0, {Text("NAME", "c"), Sub("DATA", cellData), Sub("FRMR", Le32(1)), Text("NAME", "a"),
                          Sub("FRMR", Le32(2)), Text("NAME", "b"), Sub("FLTV", F32(5)), Text("ANAM", "n"),
                          Sub("DATA", refData)}),
       "missing DATA in a group of FRMR; ANAM out of order after FLTV"},
      {"a header before the masters' pairs",
       Record("TES3", 0, {Text("MAST", "a.esm"), Sub("DATA", Zeros(8)), Sub("HEDR", Zeros(300))}),
       "HEDR out of order after DATA"},
  };
  // clang-format on
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.pWhat);
    LoadedRecord loaded = LoadRecord(c.Record);
    // The check below dereferences pRecord, so a record that did not load must end the test here.
    ASSERT_TRUE(loaded.Ok);
    // Starts non-empty so that a check that leaves the string alone for a sound record is caught:
    // it has to be cleared.
    std::string why = "unset";
    const bool follows = CheckEsmRecordShape(*loaded.pRecord, why);
    // The result and the text must agree, whichever of them a caller looks at.
    EXPECT_EQ(follows, why.empty());
    EXPECT_EQ(why, c.pWhy);
  }
}

TEST(EsmShape, TypesAreMatchedInAnyCaseAndATypeWithoutAClassHasNoTable) {
  // Without this, the next comparison would also pass if both lookups gave null.
  ASSERT_NE(FindEsmRecordShape(EsmTypes::WEAP), nullptr);
  EXPECT_EQ(FindEsmRecordShape(MakeEsmType("weap")), FindEsmRecordShape(EsmTypes::WEAP));
  EXPECT_EQ(FindEsmRecordShape(MakeEsmType("PGRD")), nullptr);
  // A record of a type without a table follows none.
  LoadedRecord grid = LoadRecord(Record("PGRD", 0, {Sub("XXXX", {})}));
  ASSERT_TRUE(grid.Ok);
  std::string why = "unset";
  // Having no table counts as following it, even with the block type XXXX inside, and the string
  // is emptied here as well.
  EXPECT_TRUE(CheckEsmRecordShape(*grid.pRecord, why));
  EXPECT_EQ(why, "");
}

}  // namespace
