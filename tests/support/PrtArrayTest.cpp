// Tests of the growable pointer array and the allocation-failure rule.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "support/ErrorHandler.h"
#include "support/MemAlloc.h"
#include "support/PrtArray.h"

namespace {

using Lines = std::vector<std::string>;

// Copies the elements out through GetSize and GetAt, so one comparison with a vector checks count,
// order and pointers together.
std::vector<int*> Contents(const TPrtArray<int>& array) {
  std::vector<int*> items;
  for (int32_t i = 0; i < array.GetSize(); ++i) items.push_back(array.GetAt(i));
  return items;
}

// The tests compare absolute error counts, and SystemErrorHandler outlives a single test. It is
// therefore cleared before each one, and again afterwards so that no incident reaches the next
// test.
class PrtArrayTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override { SystemErrorHandler.ClearErrors(); }
  // Only the addresses of these ints matter: p(i) gives eight distinct pointers, for i from 0 to
  // 7, and the ints themselves are not read.
  int m_Values[8] = {};
  int* p(int i) { return &m_Values[i]; }
};

TEST_F(PrtArrayTest, NewArrayIsEmptyWithDefaultGrowBy) {
  TPrtArray<int> array;
  EXPECT_EQ(array.GetSize(), 0);
  EXPECT_EQ(array.GetCapacity(), 0);
  EXPECT_EQ(array.GetGrowBy(), -1);
  EXPECT_EQ(array.GetAt(0), nullptr);
}

// With the default grow-by a full array grows by half its capacity, rounded down and held between
// 4 and 1024. So 4 becomes 8 (half is 2, raised to 4), 27 becomes 40 (13 added), and 2296 becomes
// 3320 (1148 cut to 1024).
TEST_F(PrtArrayTest, CapacityGrowsByHalfBetweenFourAnd1024) {
  const std::vector<int32_t> expected = {4,   8,   12,  18,   27,   40,   60,   90,   135,  202,
                                         303, 454, 681, 1021, 1531, 2296, 3320, 4344, 5368, 6392};
  TPrtArray<int> array;
  std::vector<int32_t> capacities;
  int value = 0;
  while (capacities.size() < expected.size()) {
    const int32_t index = array.Add(&value);
    // Besides checking the index, this ends the loop if Add stops storing: the size would stay
    // put, no new capacity would appear, and the loop would never finish.
    ASSERT_EQ(index, array.GetSize() - 1);
    // A capacity is noted only when it differs from the last one, which leaves one entry for each
    // growth step.
    if (capacities.empty() || capacities.back() != array.GetCapacity()) capacities.push_back(array.GetCapacity());
  }
  EXPECT_EQ(capacities, expected);
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);
}

TEST_F(PrtArrayTest, AddReturnsIndexesAndGetAtChecksBounds) {
  TPrtArray<int> array;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(array.Add(p(i)), i);
  EXPECT_EQ(array.GetSize(), 5);
  EXPECT_EQ(array.GetCapacity(), 8);
  EXPECT_EQ(Contents(array), (std::vector<int*>{p(0), p(1), p(2), p(3), p(4)}));
  EXPECT_EQ(array.GetAt(-1), nullptr);
  EXPECT_EQ(array.GetAt(5), nullptr);
  // Within the capacity but past the count.
  EXPECT_EQ(array.GetAt(7), nullptr);
  // Index 4 is the last element, the highest index that is still in range here.
  EXPECT_EQ(array[4], p(4));
  // A null pointer is a valid element.
  EXPECT_EQ(array.Add(nullptr), 5);
  EXPECT_EQ(array.GetSize(), 6);
}

TEST_F(PrtArrayTest, RemoveTakesOnlyTheFirstEqualElement) {
  TPrtArray<int> array;
  for (int* item : {p(0), p(1), p(0), p(2)}) array.Add(item);
  array.Remove(p(0));
  EXPECT_EQ(Contents(array), (std::vector<int*>{p(1), p(0), p(2)}));
  // p(5) was never added; removing an absent pointer changes nothing and is no failure.
  array.Remove(p(5));
  EXPECT_EQ(Contents(array), (std::vector<int*>{p(1), p(0), p(2)}));
  array.Remove(p(2));
  EXPECT_EQ(Contents(array), (std::vector<int*>{p(1), p(0)}));
}

// The valid range follows the current count. After the first removal three elements are left, so
// index 3, valid a moment ago, is now one past the end and is ignored. Removing elements does not
// shrink the capacity, which stays at 4.
TEST_F(PrtArrayTest, RemoveAtShiftsDownAndIgnoresBadIndexes) {
  TPrtArray<int> array;
  for (int i = 0; i < 4; ++i) array.Add(p(i));
  array.RemoveAt(1);
  EXPECT_EQ(Contents(array), (std::vector<int*>{p(0), p(2), p(3)}));
  array.RemoveAt(-1);
  array.RemoveAt(3);
  EXPECT_EQ(Contents(array), (std::vector<int*>{p(0), p(2), p(3)}));
  array.RemoveAt(2);
  array.RemoveAt(0);
  EXPECT_EQ(Contents(array), (std::vector<int*>{p(2)}));
  EXPECT_EQ(array.GetCapacity(), 4);
}

// Clear resets the count but not the capacity, so the next Add starts again at index 0 without
// growing. GetAt(0) is null in between because the bound is the count.
TEST_F(PrtArrayTest, ClearKeepsTheStorage) {
  TPrtArray<int> array;
  for (int i = 0; i < 5; ++i) array.Add(p(i));
  array.Clear();
  EXPECT_EQ(array.GetSize(), 0);
  EXPECT_EQ(array.GetCapacity(), 8);
  EXPECT_EQ(array.GetAt(0), nullptr);
  EXPECT_EQ(array.Add(p(7)), 0);
  EXPECT_EQ(array.GetCapacity(), 8);
}

TEST_F(PrtArrayTest, GrowArrayFalseShrinksToTheCount) {
  TPrtArray<int> empty;
  for (int i = 0; i < 5; ++i) empty.Add(p(i));
  empty.Clear();
  // With a count of zero, shrinking leaves no storage at all: begin() is null and the capacity is
  // 0. The array stays usable, and the next Add starts again at the minimum of 4.
  empty.GrowArray(false);
  EXPECT_EQ(empty.GetCapacity(), 0);
  EXPECT_EQ(empty.begin(), nullptr);
  EXPECT_EQ(empty.Add(p(1)), 0);
  EXPECT_EQ(empty.GetCapacity(), 4);

  TPrtArray<int> array;
  for (int i = 0; i < 5; ++i) array.Add(p(i));
  array.GrowArray(false);
  EXPECT_EQ(array.GetCapacity(), 5);
  EXPECT_EQ(Contents(array), (std::vector<int*>{p(0), p(1), p(2), p(3), p(4)}));
  // Growing again from 5 adds at least 4.
  EXPECT_EQ(array.Add(p(5)), 5);
  EXPECT_EQ(array.GetCapacity(), 9);
}

TEST_F(PrtArrayTest, ReserveSizeOnlyEverGrowsToExactlyN) {
  TPrtArray<int> array;
  for (int i = 0; i < 5; ++i) array.Add(p(i));
  // The address is kept to show that requests up to the present capacity, here 3 and 8, do not
  // move the elements.
  int** pBefore = array.begin();
  array.ReserveSize(3);
  EXPECT_EQ(array.GetCapacity(), 8);
  array.ReserveSize(8);
  EXPECT_EQ(array.GetCapacity(), 8);
  EXPECT_EQ(array.begin(), pBefore);
  array.ReserveSize(100);
  EXPECT_EQ(array.GetCapacity(), 100);
  EXPECT_EQ(Contents(array), (std::vector<int*>{p(0), p(1), p(2), p(3), p(4)}));
  // The reserved room is used before growing.
  for (int i = 5; i < 100; ++i) array.Add(p(0));
  EXPECT_EQ(array.GetCapacity(), 100);
  array.Add(p(1));
  // After an exact reservation the usual growth resumes: 100 plus half of it.
  EXPECT_EQ(array.GetCapacity(), 150);
}

TEST_F(PrtArrayTest, PositiveGrowByAddsThatMany) {
  TPrtArray<int> array;
  array.SetGrowBy(3);
  std::vector<int32_t> capacities;
  for (int i = 0; i < 7; ++i) {
    array.Add(p(0));
    capacities.push_back(array.GetCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{3, 3, 3, 6, 6, 6, 9}));
}

// A grow-by of 0 forbids growth on Add. The refused Add returns 0, which is also the index of a
// first element, so a caller can tell the two apart only by the size or the reported error.
TEST_F(PrtArrayTest, FullArrayWithGrowByZeroReportsAndDropsThePointer) {
  LogCapture log;
  TPrtArray<int> array;
  array.SetGrowBy(0);
  // The incident takes errno as its second code, so a known value is set before the failing Add.
  // The second failure below expects the same value.
  errno = EAGAIN;
  EXPECT_EQ(array.Add(p(0)), 0);
  EXPECT_EQ(array.GetSize(), 0);
  EXPECT_EQ(array.GetCapacity(), 0);
  ASSERT_EQ(SystemErrorHandler.GetNumErrors(), 1);
  const CErrorIncident* pIncident = SystemErrorHandler.GetLastError();
  EXPECT_EQ(pIncident->Code, ERR_MAXINDEX);
  EXPECT_EQ(pIncident->SecondCode, EAGAIN);
  EXPECT_STREQ(pIncident->pMessage, "A maximum of 0 array elements has been reached!");

  // An explicit reservation still works with a grow-by of 0. It makes room for two pointers, and
  // the third Add is refused.
  array.ReserveSize(2);
  EXPECT_EQ(array.Add(p(1)), 0);
  EXPECT_EQ(array.Add(p(2)), 1);
  EXPECT_EQ(array.Add(p(3)), 0);
  EXPECT_EQ(Contents(array), (std::vector<int*>{p(1), p(2)}));
  EXPECT_EQ(array.GetCapacity(), 2);
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 2);
  EXPECT_STREQ(SystemErrorHandler.GetLastError()->pMessage, "A maximum of 2 array elements has been reached!");
  // Each incident writes two log lines, so the second one starts at index 2.
  EXPECT_EQ(log.MessagesFrom(2),
            (Lines{"Error (8 / " + std::to_string(EAGAIN) + "): Array has reached it's maximum size!",
                   "\t\t User Message: A maximum of 2 array elements has been reached!"}));
}

// The failure routine is called directly, so no allocation has to fail. It throws a plain C
// string, which a handler for std::exception would not catch. The text goes to both the log and
// stderr, with a line break only on stderr.
TEST_F(PrtArrayTest, AllocationFailureLogsEchoesAndThrows) {
  LogCapture log;
  ::testing::internal::CaptureStderr();
  // Stays null if OutOfMemory returns instead of throwing, which the assertion after the capture
  // then reports.
  const char* pThrown = nullptr;
  try {
    OutOfMemory(72);
  } catch (const char* pText) {
    pThrown = pText;
  }
  const std::string echoed = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(pThrown, nullptr);
  EXPECT_STREQ(pThrown, "Out of Memory!");
  EXPECT_EQ(echoed, "Failed to allocate 72 bytes!\n");
  EXPECT_EQ(log.Messages(), (Lines{"Failed to allocate 72 bytes!"}));
}

}  // namespace
