// Tests of the layout rules that every data layout meets when compiled. A layout
// that breaks one stops the build, which no running test can show; the static_asserts
// here show it instead: the checking function over good and broken rows, and whether
// a layout (or a set of forms) of them can be built at all.
#include <iterator>
#include <string_view>
#include <type_traits>

#include "esm/core/EsmDataForms.h"
#include "esm/core/EsmFieldRows.h"

namespace {

constexpr const char* kNames[] = {"Zero", "One"};
constexpr CEsmEnumDef kEnum = {kNames, 2, "Unknown", nullptr, nullptr, 0, -1};

struct LayoutCase {
  CEsmFieldDef Row;
  int32_t Size;
  const char* pRule;  // null for a sound row
  bool Variable = false;
};

constexpr const char* kWidth = "a field is 1, 2 or 4 bytes wide";
constexpr const char* kFloat = "a Float field is 4 bytes wide";
constexpr const char* kEnumNames = "an Enum field needs its name table";
constexpr const char* kMask = "a Bit field needs a mask within its bytes";
constexpr const char* kPastEnd = "a field ends past its block";
constexpr const char* kTextWidth = "a Text field is at least 1 byte wide";
constexpr const char* kItemNames = "item names go with an element";
constexpr const char* const kItems[] = {"a", "b"};
constexpr const char* kArrayKind = "an array holds Int or UInt numbers";
constexpr const char* kOverlap = "an array's elements do not overlap";
constexpr const char* kArrayName = "an array is reached by its name alone";
constexpr const char* kFills = "an array that fills its block needs variable blocks";
constexpr const char* kArrayPastEnd = "an array ends past its block";

// clang-format off
constexpr LayoutCase kCases[] = {
    {{1, 0, 1, EsmFieldKind::Int},                  1, nullptr},
    {{1, 6, 2, EsmFieldKind::UInt},                 8, nullptr},
    {{1, 4, 4, EsmFieldKind::Float},                8, nullptr},
    {{1, 0, 2, EsmFieldKind::Enum, 0, 0, &kEnum},   2, nullptr},
    {{1, 0, 1, EsmFieldKind::Bit, 0, 0x80},         1, nullptr},
    {{1, 0, 4, EsmFieldKind::Bit, 0, 0x80000000},   4, nullptr},
    {{1, 0, 3, EsmFieldKind::Int},                  8, kWidth},
    {{1, 0, 0, EsmFieldKind::Int},                  8, kWidth},
    {{1, 0, 8, EsmFieldKind::Int},                  8, kWidth},
    {{1, 0, 2, EsmFieldKind::Float},                8, kFloat},
    {{1, 0, 4, EsmFieldKind::Enum},                 8, kEnumNames},
    {{1, 0, 4, EsmFieldKind::Bit},                  8, kMask},
    {{1, 0, 2, EsmFieldKind::Bit, 0, 0x10000},      8, kMask},
    {{1, 5, 4, EsmFieldKind::Int},                  8, kPastEnd},
    {{1, 0, 1, EsmFieldKind::Flag},                 0, kPastEnd},
    {{0, 2, 256, EsmFieldKind::Text},               258, nullptr},
    {{0, 0, 3, EsmFieldKind::Text},                 3, nullptr},
    {{0, 0, 0, EsmFieldKind::Text},                 3, kTextWidth},
    {{0, 1, 3, EsmFieldKind::Text},                 3, kPastEnd},
    {{0, 0, 1, EsmFieldKind::Int, 0, 0, nullptr, "b", 1, kItems},  1, nullptr},
    {{0, 0, 1, EsmFieldKind::Int, 0, 0, nullptr, "b", -1, kItems}, 1, kItemNames},
    // Arrays of numbers: Count elements Stride bytes apart (0: touching), or as many as
    // fit (Count 0) in a layout of variable blocks.
    {{0, 4, 2, EsmFieldKind::Int, 0, 0, nullptr, "a", -1, nullptr, 3},        10, nullptr},
    {{0, 4, 2, EsmFieldKind::Int, 0, 0, nullptr, "a", -1, nullptr, 3},        9,  kArrayPastEnd},
    {{0, 1, 1, EsmFieldKind::UInt, 0, 0, nullptr, "a", -1, nullptr, 3, 4},    10, nullptr},
    {{0, 1, 1, EsmFieldKind::UInt, 0, 0, nullptr, "a", -1, nullptr, 3, 4},    9,  kArrayPastEnd},
    {{0, 0, 4, EsmFieldKind::UInt, 0, 0, nullptr, "a", -1, nullptr, 2, 2},    8,  kOverlap},
    {{0, 0, 3, EsmFieldKind::UInt, 0, 0, nullptr, "a", -1, nullptr, 2},       6,  kWidth},
    {{0, 0, 4, EsmFieldKind::Float, 0, 0, nullptr, "a", -1, nullptr, 2},      8,  kArrayKind},
    {{0, 0, 1, EsmFieldKind::Bool, 0, 0, nullptr, "a", -1, nullptr, 2},       8,  kArrayKind},
    {{1, 0, 1, EsmFieldKind::Int, 0, 0, nullptr, nullptr, -1, nullptr, 2},    8,  kArrayName},
    {{0, 0, 1, EsmFieldKind::Int, 0, 0, nullptr, "a", 0, nullptr, 2},         8,  kArrayName},
    {{0, 8, 4, EsmFieldKind::Int, 0, 0, nullptr, "a", -1, nullptr, 0, 16},    0,  nullptr, true},
    {{0, 8, 4, EsmFieldKind::Int, 0, 0, nullptr, "a", -1, nullptr, 0, 16},    64, kFills},
    {{0, 8, 4, EsmFieldKind::Int, 0, 0, nullptr, "a", -1, nullptr, 0, 2},     0,  kOverlap, true},
    {{0, 2, 4, EsmFieldKind::Int},                                            4,  kPastEnd, true},
};
// clang-format on

constexpr bool SameRule(const char* pA, const char* pB) {
  return pA == nullptr || pB == nullptr ? pA == pB : std::string_view(pA) == pB;
}

// The index of the first case whose row finds another rule, -1 when none does.
constexpr int32_t FirstCaseOfAnotherRule() {
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kCases)); ++i) {
    const LayoutCase& c = kCases[i];
    if (!SameRule(FindEsmFieldRowFault(c.Row, c.Size, false, c.Variable), c.pRule)) return i;
  }
  return -1;
}
static_assert(FirstCaseOfAnotherRule() == -1);

// Whole tables: one broken row spoils them.
constexpr CEsmFieldDef kSound[] = {
    {1, 0, 4, EsmFieldKind::Float}, {2, 4, 2, EsmFieldKind::Enum, 0, 0, &kEnum}, {3, 6, 1, EsmFieldKind::Bit, 0, 1}};
constexpr CEsmFieldDef kLastPastEnd[] = {{1, 0, 4, EsmFieldKind::Float}, {2, 4, 4, EsmFieldKind::Int}};
constexpr auto kGenerated =
    EsmJoinRows(EsmArrayRows<3>({0, 0, 2, EsmFieldKind::Int}, 2), EsmRow({4, 6, 1, EsmFieldKind::UInt}));
static_assert(EsmLayoutIsValid(7, kSound));
static_assert(!EsmLayoutIsValid(6, kSound));
static_assert(EsmLayoutIsValid(8, kLastPastEnd));
static_assert(!EsmLayoutIsValid(7, kLastPastEnd));
static_assert(EsmLayoutIsValid(7, kGenerated.Rows));
static_assert(!EsmLayoutIsValid(6, kGenerated.Rows));

// True when a layout of these rows can be built: it is built only when compiling, so
// a broken row makes the expression below ill-formed instead of running.
template <int32_t Size, const auto& Rows>
concept BuildsAsLayout = requires {
  typename std::integral_constant<int32_t, CEsmDataLayout(Size, Rows).NumFields>;
};

static_assert(BuildsAsLayout<7, kSound>);
static_assert(!BuildsAsLayout<6, kSound>);
static_assert(BuildsAsLayout<8, kLastPastEnd>);
static_assert(!BuildsAsLayout<7, kLastPastEnd>);

constexpr CEsmFieldDef kShortFloat[] = {{1, 0, 2, EsmFieldKind::Float}};
constexpr CEsmFieldDef kNamelessEnum[] = {{1, 0, 4, EsmFieldKind::Enum}};
static_assert(!BuildsAsLayout<8, kShortFloat>);
static_assert(!BuildsAsLayout<8, kNamelessEnum>);

// A Flags word and the Bit rows that name its bits share offset and width; one Flags
// row for a word.
constexpr CEsmFieldDef kFlags[] = {{0, 0, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Flags"},
                                   {1, 0, 4, EsmFieldKind::Bit, 0, 0x1},
                                   {0, 0, 4, EsmFieldKind::Bit, 0, 0x4, nullptr, "Other"}};
constexpr CEsmFieldDef kNarrowBit[] = {{0, 0, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Flags"},
                                       {1, 0, 1, EsmFieldKind::Bit, 0, 0x1}};
constexpr CEsmFieldDef kTwoWords[] = {{0, 0, 2, EsmFieldKind::Flags, 0, 0, nullptr, "A"},
                                      {0, 0, 2, EsmFieldKind::Flags, 0, 0, nullptr, "B"}};
static_assert(FindEsmLayoutFault(kFlags) == nullptr);
static_assert(SameRule(FindEsmLayoutFault(kNarrowBit), "a Bit row has the width of its Flags row"));
static_assert(SameRule(FindEsmLayoutFault(kTwoWords), "one Flags row for a word"));
static_assert(BuildsAsLayout<4, kFlags>);
static_assert(!BuildsAsLayout<4, kNarrowBit>);
static_assert(!BuildsAsLayout<4, kTwoWords>);

// A layout of variable blocks states the size of its fixed rows: they lie in it.
constexpr CEsmFieldDef kHeaderAndList[] = {{0, 0, 2, EsmFieldKind::UInt, 0, 0, nullptr, "count"},
                                           {0, 2, 2, EsmFieldKind::Int, 0, 0, nullptr, "items", -1, nullptr, 0, 2}};
template <int32_t Least, const auto& Rows>
concept BuildsAsVariableLayout = requires {
  typename std::integral_constant<int32_t, CEsmDataLayout(CEsmVariableSize{Least}, Rows).NumFields>;
};
static_assert(BuildsAsVariableLayout<2, kHeaderAndList>);
static_assert(!BuildsAsVariableLayout<1, kHeaderAndList>);
static_assert(!BuildsAsLayout<64, kHeaderAndList>);

// Forms are told apart by size alone, so no two may share one.
constexpr CEsmDataLayout kFull(8, kLastPastEnd);
constexpr CEsmDataLayout kShort(4);
constexpr CEsmDataLayout kAlsoShort(4);
template <const CEsmDataLayout& First, const CEsmDataLayout& Second, int32_t Count>
concept BuildsAsForms = requires {
  typename std::integral_constant<int32_t, CEsmDataForms({&First, &Second}, Count).Count>;
};

static_assert(BuildsAsForms<kFull, kShort, 2>);
static_assert(!BuildsAsForms<kShort, kAlsoShort, 2>);
static_assert(!BuildsAsForms<kFull, kShort, 1>);

}  // namespace
