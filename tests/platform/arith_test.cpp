#include "platform/arith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/error.h"
#include "support/errors.h"

namespace stripemark::platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

using testing_support::ErrorOf;

TEST(ArithTest, ToInt16RoundsHalvesToEvenWithinRange) {
  const std::pair<double, int16_t> cases[] = {
      {1.5, 2},         {2.5, 2},         {-0.5, 0},          {-1.5, -2},
      {3.5, 4},         {0.49999999, 0},  {2.5000001, 3},     {-32768.0, -32768},
      {32767.0, 32767}, {32767.4, 32767}, {-32768.5, -32768}, {32766.5, 32766},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ToInt16(in), out) << in;
}

TEST(ArithTest, ConversionsOverflowOutsideTheirRange) {
  for (const double v : {32767.5, 32768.0, -32768.6, -32769.0, kInf, -kInf, kNaN}) {
    EXPECT_EQ(ErrorOf([&] { ToInt16(v); }), err::kOverflow) << v;
  }
  for (const double v : {2147483647.5, 2147483648.0, -2147483648.6, kInf, -kInf, kNaN}) {
    EXPECT_EQ(ErrorOf([&] { ToInt32(v); }), err::kOverflow) << v;
  }
  EXPECT_EQ(ToInt32(2147483647.0), 2147483647);
  EXPECT_EQ(ToInt32(-2147483648.5), -2147483648);
  EXPECT_EQ(ToInt32(2147483646.5), 2147483646);
}

TEST(ArithTest, SixteenBitArithmeticOverflows) {
  EXPECT_EQ(AddInt16(32766, 1), 32767);
  EXPECT_EQ(SubInt16(-32767, 1), -32768);
  EXPECT_EQ(MulInt16(-16384, 2), -32768);
  EXPECT_EQ(ErrorOf([] { AddInt16(32767, 1); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { SubInt16(-32768, 1); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { MulInt16(166 * 2, 99); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { MulInt16(-1, -32768); }), err::kOverflow);
}

TEST(ArithTest, DoubleArithmeticIsCheckedAsItIsMade) {
  EXPECT_EQ(AddDouble(1.5, 2.25), 3.75);
  EXPECT_EQ(MulDouble(-3.0, 0.5), -1.5);
  EXPECT_EQ(ErrorOf([] { AddDouble(kMax, kMax); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { MulDouble(kMax, 2.0); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { SubDouble(-kMax, kMax); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { AddDouble(kInf, 1.0); }), err::kInvalidCall);
  EXPECT_EQ(ErrorOf([] { MulDouble(kNaN, 1.0); }), err::kInvalidCall);
  EXPECT_EQ(ErrorOf([] { DivDouble(1.0, 0.0); }), err::kDivisionByZero);
  EXPECT_EQ(ErrorOf([] { DivDouble(0.0, 0.0); }), err::kDivisionByZero);
}

TEST(ArithTest, SingleNarrowingOverflowsBeyondItsRange) {
  EXPECT_EQ(ToSingle(1.1), 1.1f);
  EXPECT_EQ(ToSingle(3.4028235e38), std::numeric_limits<float>::max());
  EXPECT_EQ(ErrorOf([] { ToSingle(1e39); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { ToSingle(-1e300); }), err::kOverflow);
}

TEST(ArithTest, BooleansAreExactlyTrueOrExactlyFalse) {
  EXPECT_TRUE(IsExactlyTrue(-1));
  EXPECT_FALSE(IsExactlyTrue(1));
  EXPECT_FALSE(IsExactlyFalse(1));
  EXPECT_TRUE(IsExactlyFalse(0));
  EXPECT_EQ(ToBool16(true), -1);
}

TEST(ErrorTest, OneDescriptionPerNumber) {
  const RuntimeError e(err::kPathNotFound);
  EXPECT_EQ(e.number(), 76);
  EXPECT_EQ(e.description(), u"Path not found");
  EXPECT_EQ(e.source(), kRuntimeSource);
  EXPECT_STREQ(e.what(), "76: Path not found");
  EXPECT_EQ(Description(12345), u"Application-defined or object-defined error");
}

}  // namespace
}  // namespace stripemark::platform
