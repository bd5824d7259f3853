#include "render/rotation.h"

#include <cmath>
#include <cstdint>

#include "platform/arith.h"
#include "platform/event_yield.h"

namespace stripemark::render {

using platform::AddDouble;
using platform::AddInt16;
using platform::CallByName;
using platform::DivDouble;
using platform::MemberKind;
using platform::MulDouble;
using platform::Object;
using platform::Ref;
using platform::SubDouble;
using platform::SubInt16;
using platform::ToInt16;

namespace {

// A call by name does not tell a method from a property get: a surface may offer either.
float ScaleSize(const Ref<Object>& surface, std::u16string_view name) {
  return platform::ToSingle(CallByName(surface, name, MemberKind::kMethod));
}

int32_t Point(const Ref<Object>& surface, int16_t x, int16_t y) {
  return platform::ToInt32(CallByName(surface, u"Point", MemberKind::kMethod, {x, y}));
}

void PSet(const Ref<Object>& surface, int16_t x, int16_t y, int32_t colour) {
  CallByName(surface, u"PSet", MemberKind::kMethod, {x, y, colour});
}

}  // namespace

void bmp_rotate(platform::Notifier& notifier, const Ref<Object>& source,
                const Ref<Object>& destination, float angle) {
  platform::RunTrapped(notifier, kRotationSite, [&] {
    const int16_t sx = ToInt16(DivDouble(ScaleSize(source, u"ScaleWidth"), 2.0));
    const int16_t sy = ToInt16(DivDouble(ScaleSize(source, u"ScaleHeight"), 2.0));
    const int16_t dx = ToInt16(DivDouble(ScaleSize(destination, u"ScaleWidth"), 2.0));
    const int16_t dy = ToInt16(DivDouble(ScaleSize(destination, u"ScaleHeight"), 2.0));
    const int16_t w = ToInt16(ScaleSize(destination, u"ScaleWidth"));
    const float height = ScaleSize(destination, u"ScaleHeight");
    const int16_t m = w < height ? ToInt16(height) : w;
    const int16_t reach = ToInt16(SubDouble(DivDouble(m, 2.0), 1.0));
    const auto half_pi = static_cast<float>(kPi / 2.0);

    // The reach is at most 16382, so the offsets stay well inside 16 bits.
    for (int16_t u = 0; u <= reach; ++u) {
      for (int16_t v = 0; v <= reach; ++v) {
        const float t = u == 0 ? half_pi : static_cast<float>(std::atan(DivDouble(v, u)));
        const int32_t squares = int32_t{u} * u + int32_t{v} * v;
        const int16_t r = ToInt16(std::sqrt(static_cast<double>(squares)));
        const double s = AddDouble(t, angle);
        const int16_t p = ToInt16(MulDouble(r, std::cos(s)));
        const int16_t q = ToInt16(MulDouble(r, std::sin(s)));

        const int32_t c1 = Point(source, AddInt16(sx, p), AddInt16(sy, q));
        const int32_t c2 = Point(source, SubInt16(sx, p), SubInt16(sy, q));
        const int32_t c3 = Point(source, AddInt16(sx, q), SubInt16(sy, p));
        const int32_t c4 = Point(source, SubInt16(sx, q), AddInt16(sy, p));

        if (c1 != -1) PSet(destination, AddInt16(dx, u), AddInt16(dy, v), c1);
        if (c2 != -1) PSet(destination, SubInt16(dx, u), SubInt16(dy, v), c2);
        if (c3 != -1) PSet(destination, AddInt16(dx, v), SubInt16(dy, u), c3);
        if (c4 != -1) PSet(destination, SubInt16(dx, v), AddInt16(dy, u), c4);
      }
      platform::DoEvents();  // once per column, after the last one too
    }
  });
}

}  // namespace stripemark::render
