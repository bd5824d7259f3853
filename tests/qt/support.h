// Helpers of the Qt tests: drawing a symbol on a control as a host does, and answering the
// message boxes the control shows.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <string>
#include <vector>

#include "control/pic_box.h"
#include "platform/arith.h"
#include "platform/raster.h"
#include "support/stripemark_args.h"

namespace stripemark::testing_support {

// A string of `count` digits, 0123456789 over and over.
inline std::u16string Digits(int count) {
  std::u16string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char16_t>(u'0' + i % 10);
  return digits;
}

// Prepares the first surface as a host does (pixels, white, large enough) and draws the symbol
// of `digits` with the label, two-pixel modules, horizontal or turned.
inline platform::Bool16 DrawSymbol(control::PicBox& box, const std::u16string& digits,
                                   bool turned) {
  box.PicBoxScaleMode(3);
  const int32_t width = static_cast<int32_t>(20 + (11 * (digits.size() / 2 + 3) + 13) * 2);
  box.PicBoxHeight(70 * 15);
  box.PicBoxWidth(width * 15);
  box.PicBoxAutoRedraw(platform::kTrue);
  box.PicBoxBackColor(0xFFFFFF);
  const platform::Ref<platform::Object> self(&box);
  testing_support::StripemarkArgs args{
      .digits = digits, .bar_height = 40, .module_width = 2, .height_factor = 22};
  return turned ? args.MakeVerticalStripemark(box, self) : args.MakeStripemark(box, self);
}

// What one message box showed.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  Qt::WindowModality modality;
  bool on_top;
};

// Answers every message box that comes up while it lives by pressing its OK button, as a user
// would, and keeps what each box showed.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      seen_.push_back({box->windowTitle(), box->text(), box->icon(), box->windowModality(),
                       box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)});
      box->button(QMessageBox::Ok)->click();
    });
    timer_.start();
  }
  const std::vector<SeenBox>& seen() const { return seen_; }

 private:
  QTimer timer_;
  std::vector<SeenBox> seen_;
};

}  // namespace stripemark::testing_support
