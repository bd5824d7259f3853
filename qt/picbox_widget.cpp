#include "qt/picbox_widget.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/raster.h"
#include "qt/message_box_notifier.h"

namespace stripemark::qt {
namespace {

constexpr double kTwipsPerInch = 1440.0;

QRgb ToRgb(platform::Colour colour) {
  return qRgb(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
              static_cast<int>((colour >> 16) & 0xFF));
}

int ToPixels(double twips, int dpi) {
  const double pixels = twips * dpi / kTwipsPerInch;
  return static_cast<int>(std::lround(std::clamp(pixels, -1e9, 1e9)));
}

}  // namespace

PicBoxWidget::PicBoxWidget(QWidget* parent) : PicBoxWidget(nullptr, parent) {}

PicBoxWidget::PicBoxWidget(std::shared_ptr<platform::Notifier> notifier, QWidget* parent)
    : QWidget(parent),
      control_(platform::MakeRef<control::PicBox>(
          notifier ? std::move(notifier) : std::make_shared<MessageBoxNotifier>(this))),
      views_{{&control_->picBarCode(), {}}, {&control_->picBarCode2(), {}}} {
  setAutoFillBackground(true);
  extent_ = sizeHint();
  for (View& view : views_) Watch(view);
}

PicBoxWidget::~PicBoxWidget() {
  // The control may outlive the widget (a host holds it across a call): it must not call back.
  for (View& view : views_) view.surface->SetChangeHandler({});
}

void PicBoxWidget::Watch(View& view) {
  view.surface->SetChangeHandler([this, &view] { OnChanged(view); });
}

void PicBoxWidget::OnChanged(View& view) {
  view.stale = true;
  if (refresh_pending_) return;
  // Once for any number of changes: at the next pass of the event loop, or the next yield.
  refresh_pending_ = true;
  QMetaObject::invokeMethod(this, &PicBoxWidget::Refresh, Qt::QueuedConnection);
}

void PicBoxWidget::Refresh() {
  refresh_pending_ = false;
  const QSize extent = sizeHint();
  if (extent != extent_) {
    extent_ = extent;
    updateGeometry();
  }
  update();
}

int PicBoxWidget::ToDeviceX(double twips) const {
  return ToPixels(twips, logicalDpiX());
}
int PicBoxWidget::ToDeviceY(double twips) const {
  return ToPixels(twips, logicalDpiY());
}

QRect PicBoxWidget::SurfaceRect(const platform::PictureBox& surface) const {
  if (surface.Visible() == platform::kFalse) return {};
  const platform::Raster& raster = surface.raster();
  // The raster holds the outer size at 15 twips a pixel; scaled to this screen's resolution.
  constexpr double kTwipsPerPixel = platform::PictureBox::kTwipsPerPixel;
  return QRect(ToDeviceX(surface.Left()), ToDeviceY(surface.Top()),
               ToDeviceX(raster.width() * kTwipsPerPixel),
               ToDeviceY(raster.height() * kTwipsPerPixel));
}

QSize PicBoxWidget::sizeHint() const {
  QRect extent(0, 0, ToDeviceX(control::PicBox::kControlWidth),
               ToDeviceY(control::PicBox::kControlHeight));
  for (const View& view : views_) extent |= SurfaceRect(*view.surface);
  return QSize(std::max(extent.right() + 1, 0), std::max(extent.bottom() + 1, 0));
}

QImage PicBoxWidget::ImageOf(const platform::PictureBox& surface) {
  const platform::Raster& raster = surface.raster();
  QImage image(raster.width(), raster.height(), QImage::Format_RGB32);
  for (int32_t y = 0; y < raster.height(); ++y) {
    const std::span<const platform::Colour> row = raster.Row(y);
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::transform(row.begin(), row.end(), line, ToRgb);
  }
  return image;
}

void PicBoxWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  for (View& view : views_) {
    const QRect rect = SurfaceRect(*view.surface);
    if (rect.isEmpty() || !rect.intersects(event->rect())) continue;
    if (view.stale) {
      view.image = ImageOf(*view.surface);
      view.stale = false;
    }
    if (rect.size() == view.image.size()) {
      painter.drawImage(rect.topLeft(), view.image);
    } else {
      painter.drawImage(rect, view.image);
    }
  }
}

}  // namespace stripemark::qt
