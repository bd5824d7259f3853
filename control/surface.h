// The drawing surface as the control's composer relies on it. A type is a Surface when it offers
// these operations (the platform's picture box does); the rotation reaches surfaces by member name
// instead (ScaleWidth, ScaleHeight, Point, PSet), so any object offering those serves there.
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>

#include "platform/arith.h"
#include "platform/raster.h"

namespace stripemark::control {

template <typename S>
concept Surface = requires(S s, const S c, float f, int16_t i16, int32_t i32, platform::Bool16 b,
                           platform::Colour colour, std::u16string_view text) {
  s.Line(f, f, f, f, colour);  // absolute end points, in the given colour; moves the current point
  s.Print(text);               // at the current point, in the current font and fore colour
  { c.ForeColor() } -> std::convertible_to<platform::Colour>;
  s.SetForeColor(i32);
  { c.BackColor() } -> std::convertible_to<platform::Colour>;
  s.SetBackColor(i32);  // also erases the drawing
  { c.FontSize() } -> std::convertible_to<float>;
  s.SetFontSize(f);
  { c.FontBold() } -> std::convertible_to<platform::Bool16>;
  s.SetFontBold(b);
  { c.Width() } -> std::convertible_to<float>;
  { c.Height() } -> std::convertible_to<float>;
  { c.Top() } -> std::convertible_to<float>;
  { c.Left() } -> std::convertible_to<float>;
  s.SetWidth(f);
  s.SetHeight(f);
  s.SetTop(f);
  s.SetLeft(f);
  { c.ScaleWidth() } -> std::convertible_to<float>;
  { c.ScaleHeight() } -> std::convertible_to<float>;
  s.SetScaleMode(i16);  // 3 makes a scale unit one pixel
  s.SetAutoRedraw(b);
  s.SetVisible(b);
  s.Image();
  { c.hDC() } -> std::convertible_to<int32_t>;
  s.Cls();
  { c.Point(f, f) } -> std::convertible_to<int32_t>;  // -1 outside the surface
  s.PSet(f, f, colour);
};

}  // namespace stripemark::control
