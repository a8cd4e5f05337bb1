/*
 * Exercises the check macros in two ways. Death tests run a failing check in a child process and
 * match a regular expression against its error output; the other tests run passing checks
 * in-process or call the Check*Impl templates directly and inspect the returned result.
 */
#include "platform/base/check.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "gtest/gtest.h"
#include "platform/base/check_op.h"

namespace logging {
namespace {

TEST(CheckDeathTest, CheckLogsConditionFileAndLine) {
  int x = 0;
  EXPECT_DEATH(CHECK(x == 1), R"(check_unittest\.cc\([0-9]+\)\] Check failed: x == 1)");
  EXPECT_DEATH(CHECK(x) << "more " << 7, "Check failed: x. more 7");
}

TEST(CheckDeathTest, CheckOpLogsBothValues) {
  size_t num_elements = 5;
  // The operand text keeps the source spelling 4u while the value prints as 4. Brackets are
  // escaped because the expectation is a regular expression.
  EXPECT_DEATH(CHECK_LE(num_elements, 4u), R"(Check failed: num_elements <= 4u \(5 vs\. 4\))");
  EXPECT_DEATH(CHECK_EQ(1, 2) << "why", R"(Check failed: 1 == 2 \(1 vs\. 2\)\. why)");
}

TEST(CheckDeathTest, NotReachedEndsTheProcess) {
  EXPECT_DEATH(NOTREACHED() << "here", "NOTREACHED hit. here");
}

TEST(CheckTest, PassingChecksDoNotEvaluateTheStream) {
  int evaluations = 0;
  auto count = [&] { return ++evaluations; };
  CHECK(true) << count();
  CHECK_EQ(1, 1) << count();
  CHECK_GE(-1, -2) << count();
  EXPECT_EQ(evaluations, 0);
}

TEST(CheckTest, CheckOpDoesNotBindToAFollowingElse) {
  bool reached_else = false;
  // The check would fail and end the process if it ran, so the test passes only when the whole
  // macro belongs to the untaken branch and the else to this if.
  if (false)
    CHECK_EQ(1, 2);
  else
    reached_else = true;
  EXPECT_TRUE(reached_else);
}

TEST(CheckTest, DcheckEvaluatesOnlyInDebugBuilds) {
  int evaluations = 0;
  DCHECK(++evaluations > 0);
  DCHECK_GT(++evaluations, 0);
  EXPECT_EQ(evaluations, DCHECK_IS_ON() ? 2 : 0);
}

#if DCHECK_IS_ON()
TEST(CheckDeathTest, DcheckFailsInDebugBuilds) {
  EXPECT_DEATH(DCHECK_NE(3, 3), R"(Check failed: 3 != 3 \(3 vs\. 3\))");
}
#endif

TEST(CheckOpImplTest, EmptyWithinBoundsFailureCarriesTextAndValues) {
  constexpr const char* kText = "num_elements <= Traits::kMaxNumElements";
  // Extra parentheses stop the comma between the template arguments from splitting the macro
  // argument. Equal values satisfy LE, hence the empty result.
  EXPECT_FALSE((CheckLEImpl<size_t, uint32_t>(4, 4, kText)));
  CheckOpResult failure = CheckLEImpl<size_t, uint32_t>(5, 4, kText);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure.message(), "num_elements <= Traits::kMaxNumElements (5 vs. 4)");
}

TEST(CheckOpImplTest, MixedSignednessComparesByValue) {
  struct Case {
    int64_t a;
    uint32_t b;
    bool le;
  };
  // Cutting a down to 32 bits would break two rows: -1 would become 0xffffffff and exceed 0, and
  // 4294967296 would become 0 and pass.
  const Case kCases[] = {{-1, 0u, true}, {-1, 0xffffffffu, true}, {4294967296, 0xffffffffu, false}};
  for (const Case& c : kCases) {
    EXPECT_EQ(!CheckLEImpl(c.a, c.b, "a <= b"), c.le) << c.a << " vs " << c.b;
    EXPECT_EQ(!CheckGTImpl(c.a, c.b, "a > b"), !c.le) << c.a << " vs " << c.b;
  }
}

enum class Color { kRed = 1, kBlue = 2 };

TEST(CheckOpImplTest, EnumsPrintAsNumbers) {
  EXPECT_EQ(CheckEQImpl(Color::kRed, Color::kBlue, "a == b").message(), "a == b (1 vs. 2)");
}

}  // namespace
}  // namespace logging
