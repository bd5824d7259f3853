#include "render/rotation.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>

#include "platform/automation.h"
#include "platform/error.h"
#include "platform/event_yield.h"
#include "platform/notifier.h"
#include "platform/picture_box.h"
#include "support/errors.h"

namespace stripemark::render {
namespace {

using platform::MakeRef;
using platform::PictureBox;
using platform::Ref;

constexpr float kMinusQuarter = -1.57079637050628662109375f;
constexpr platform::Colour kUntouched = 0x123456;

// A source whose every pixel has a colour of its own, and a destination in a colour that no
// source pixel has.
Ref<PictureBox> Source(int width, int height) {
  auto box = MakeRef<PictureBox>(0.0f, 0.0f, width * 15.0f, height * 15.0f);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      box->PSet(x, y, static_cast<platform::Colour>(x * 1000 + y + 1));
  }
  return box;
}

Ref<PictureBox> Destination(int width, int height) {
  auto box = MakeRef<PictureBox>(0.0f, 0.0f, width * 15.0f, height * 15.0f);
  box->SetBackColor(kUntouched);
  return box;
}

int32_t SourceColour(int x, int y) {
  return x * 1000 + y + 1;
}

class RotationTest : public ::testing::Test {
 protected:
  void Rotate(const Ref<PictureBox>& source, const Ref<PictureBox>& destination, float angle) {
    bmp_rotate(notifier_, source, destination, angle);
  }
  platform::RecordingNotifier notifier_;
};

TEST_F(RotationTest, AQuarterTurnOfFiveByFiveIsExact) {
  const auto source = Source(5, 5);
  const auto destination = Destination(5, 5);
  Rotate(source, destination, kMinusQuarter);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(destination->Point(x, y), SourceColour(y, 4 - x)) << x << "," << y;
    }
  }
  EXPECT_TRUE(notifier_.notices().empty());
}

TEST_F(RotationTest, ExactTurnsMapEveryCoveredPixel) {
  struct Case {
    float angle;
    std::function<std::pair<int, int>(int h, int k)> source_offset;
  };
  const Case cases[] = {
      {0.0f, [](int h, int k) { return std::pair(h, k); }},
      {kMinusQuarter, [](int h, int k) { return std::pair(k, -h); }},
      {1.57079637050628662109375f, [](int h, int k) { return std::pair(-k, h); }},
      {3.14159274101257324f, [](int h, int k) { return std::pair(-h, -k); }},
  };
  for (const Case& c : cases) {
    const auto source = Source(9, 9);
    const auto destination = Destination(9, 9);
    Rotate(source, destination, c.angle);
    // Side 9 = 4k + 1: the reach is 4 around the centre 4 (half of 9 is 4.5, which goes to 4).
    for (int k = -4; k <= 4; ++k) {
      for (int h = -4; h <= 4; ++h) {
        const auto [sh, sk] = c.source_offset(h, k);
        EXPECT_EQ(destination->Point(4 + h, 4 + k), SourceColour(4 + sh, 4 + sk))
            << c.angle << " at " << h << "," << k;
      }
    }
  }
}

TEST_F(RotationTest, CoverageFollowsTheLargerSide) {
  struct Case {
    int side;
    int first;  // first pixel written along each axis; the last is side - 1
  };
  for (const Case c : {Case{4, 1}, Case{5, 0}, Case{7, 2}, Case{300, 1}}) {
    const auto source = Source(c.side, c.side);
    const auto destination = Destination(c.side, c.side);
    Rotate(source, destination, 0.0f);
    for (int i = 0; i < c.side; ++i) {
      const bool covered = i >= c.first;
      EXPECT_EQ(destination->Point(i, c.side - 1) != static_cast<int32_t>(kUntouched), covered)
          << c.side << ": column " << i;
      EXPECT_EQ(destination->Point(c.side - 1, i) != static_cast<int32_t>(kUntouched), covered)
          << c.side << ": row " << i;
    }
  }
}

TEST_F(RotationTest, TinyAndEmptyDestinations) {
  for (const int side : {1, 2, 3}) {
    const auto source = Source(side, side);
    const auto destination = Destination(side, side);
    Rotate(source, destination, kMinusQuarter);
    const int centre = side == 3 ? 2 : side / 2;  // half of 1 and of 3 go to the even neighbour
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const bool is_centre = x == centre && y == centre;
        EXPECT_EQ(destination->Point(x, y),
                  is_centre ? SourceColour(centre, centre) : static_cast<int32_t>(kUntouched))
            << side << ": " << x << "," << y;
      }
    }
  }
  const auto source = Source(3, 3);
  const auto empty = Destination(0, 0);
  int yields = 0;
  const auto previous = platform::SetEventHandler([&] { ++yields; });
  Rotate(source, empty, kMinusQuarter);
  platform::SetEventHandler(previous);
  EXPECT_EQ(yields, 0);
  EXPECT_TRUE(notifier_.notices().empty());
}

TEST_F(RotationTest, SevenByThreeIntoThreeBySeven) {
  const auto source = Source(7, 3);
  const auto destination = Destination(3, 7);
  Rotate(source, destination, kMinusQuarter);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 3; ++x) {
      const int32_t expected =
          x == 2 && y >= 2 ? SourceColour(y, 2) : static_cast<int32_t>(kUntouched);
      EXPECT_EQ(destination->Point(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(RotationTest, ALandscapeSymbolTurnsIntoPortraitAndYieldsOncePerColumn) {
  const auto source = Source(300, 80);
  const auto destination = Destination(80, 300);
  int yields = 0;
  const auto previous = platform::SetEventHandler([&] { ++yields; });
  Rotate(source, destination, kMinusQuarter);
  platform::SetEventHandler(previous);
  EXPECT_EQ(yields, 150);  // R + 1 with R = 149
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 80; ++x) {
      const int32_t expected =
          x >= 1 && y >= 1 ? SourceColour(y, 80 - x) : static_cast<int32_t>(kUntouched);
      ASSERT_EQ(destination->Point(x, y), expected) << x << "," << y;
    }
  }
}

// The host's handler raising at the yields: its errors are its own, not the rotation's, and the
// turn goes on to the end.
TEST_F(RotationTest, AHandlersErrorsStayTheHostsAndTheTurnGoesOn) {
  const auto source = Source(300, 80);
  const auto destination = Destination(80, 300);
  int yields = 0;
  const auto previous = platform::SetEventHandler([&] {
    ++yields;
    platform::Raise(platform::err::kPermissionDenied, u"Host");
  });
  Rotate(source, destination, kMinusQuarter);
  platform::SetEventHandler(previous);
  EXPECT_EQ(yields, 150);
  EXPECT_TRUE(notifier_.notices().empty());
  const std::exception_ptr kept = platform::TakeEventError();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(testing_support::ErrorOf([&] { std::rethrow_exception(kept); }),
            platform::err::kPermissionDenied);
  for (int y = 1; y < 300; ++y) {
    for (int x = 1; x < 80; ++x) ASSERT_EQ(destination->Point(x, y), SourceColour(y, 80 - x));
  }
}

// A host's surface may offer its sizes as methods: a call by name cannot tell them from property
// gets.
TEST_F(RotationTest, SizesOfferedAsMethodsServe) {
  const auto source = Source(7, 3);
  const auto destination = Destination(3, 7);
  const auto as_methods = [](const Ref<PictureBox>& box) {
    auto host = MakeRef<platform::HostObject>();
    using platform::MemberKind;
    using platform::VarType;
    host->Add(u"ScaleWidth", MemberKind::kMethod, {}, VarType::kSingle,
              [box](auto) { return platform::Variant(box->ScaleWidth()); });
    host->Add(u"ScaleHeight", MemberKind::kMethod, {}, VarType::kSingle,
              [box](auto) { return platform::Variant(box->ScaleHeight()); });
    host->Add(u"Point", MemberKind::kMethod, {{u"X", VarType::kSingle}, {u"Y", VarType::kSingle}},
              VarType::kInt32, [box](std::span<platform::Variant> a) {
                return platform::Variant(box->Point(a[0].get<float>(), a[1].get<float>()));
              });
    host->Add(u"PSet", MemberKind::kMethod,
              {{u"X", VarType::kSingle}, {u"Y", VarType::kSingle}, {u"Color", VarType::kInt32}},
              VarType::kEmpty, [box](std::span<platform::Variant> a) {
                box->PSet(a[0].get<float>(), a[1].get<float>(),
                          static_cast<platform::Colour>(a[2].get<int32_t>()));
                return platform::Variant();
              });
    return host;
  };
  bmp_rotate(notifier_, as_methods(source), as_methods(destination), kMinusQuarter);
  EXPECT_TRUE(notifier_.notices().empty());
  for (int y = 2; y < 7; ++y) EXPECT_EQ(destination->Point(2, y), SourceColour(y, 2)) << y;
}

TEST_F(RotationTest, AFailingSurfaceIsReportedOnceAndWhatWasWrittenStays) {
  const auto source = Source(5, 5);
  const auto destination = Destination(5, 5);
  // A destination that offers the members by name but fails after its fifth pixel.
  auto failing = MakeRef<platform::HostObject>();
  int writes = 0;
  failing->Add(u"ScaleWidth", platform::MemberKind::kPropertyGet, {}, platform::VarType::kSingle,
               [&](auto) { return platform::Variant(destination->ScaleWidth()); });
  failing->Add(u"ScaleHeight", platform::MemberKind::kPropertyGet, {}, platform::VarType::kSingle,
               [&](auto) { return platform::Variant(destination->ScaleHeight()); });
  failing->Add(u"PSet", platform::MemberKind::kMethod,
               {{u"X", platform::VarType::kSingle},
                {u"Y", platform::VarType::kSingle},
                {u"Color", platform::VarType::kInt32}},
               platform::VarType::kEmpty, [&](std::span<platform::Variant> a) {
                 if (++writes > 5) platform::Raise(platform::err::kPermissionDenied, u"Host");
                 destination->PSet(a[0].get<float>(), a[1].get<float>(),
                                   static_cast<platform::Colour>(a[2].get<int32_t>()));
                 return platform::Variant();
               });
  bmp_rotate(notifier_, source, failing, kMinusQuarter);
  EXPECT_EQ(writes, 6);
  ASSERT_EQ(notifier_.notices().size(), 1u);
  EXPECT_EQ(notifier_.notices()[0],
            (platform::RecordingNotifier::Notice{u"70\r\nPermission deniedHost", 4112,
                                                 u"PicBox-bmp_rotate"}));
  int written = 0;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) written += destination->Point(x, y) != int32_t{kUntouched};
  }
  EXPECT_GE(written, 1);
  EXPECT_LE(written, 5);

  // A source without Point fails at the first read.
  notifier_.clear();
  bmp_rotate(notifier_, failing, destination, kMinusQuarter);
  ASSERT_EQ(notifier_.notices().size(), 1u);
  EXPECT_EQ(notifier_.notices()[0].prompt,
            u"438\r\nObject doesn't support this property or methodStripemark");
}

}  // namespace
}  // namespace stripemark::render
