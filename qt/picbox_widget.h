// The PicBox control on a Qt form: a widget that owns a control and shows its two surfaces as the
// control would, each at its outer place and size (twips at the screen's resolution), while its
// visibility member has it shown. It repaints whenever a member changes what a surface shows.
#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>
#include <memory>

#include "control/pic_box.h"
#include "platform/automation.h"
#include "platform/notifier.h"

namespace stripemark::qt {

class PicBoxWidget : public QWidget {
  Q_OBJECT

 public:
  // Reports of the control are message boxes over this widget.
  explicit PicBoxWidget(QWidget* parent = nullptr);
  // Reports go to `notifier`.
  PicBoxWidget(std::shared_ptr<platform::Notifier> notifier, QWidget* parent);
  ~PicBoxWidget() override;

  // The control. A host whose event handlers may delete this widget while a call yields holds
  // this reference across the call: the control then outlives the widget.
  const platform::Ref<control::PicBox>& control() const { return control_; }
  // The control as an object, for hosts that call it by name.
  platform::Ref<platform::Object> object() const {
    return platform::Ref<platform::Object>(control_);
  }

  // Pixels of a length in twips at this widget's resolution, across and down.
  int ToDeviceX(double twips) const;
  int ToDeviceY(double twips) const;
  // Where a surface is painted, in widget coordinates; empty while it is hidden.
  QRect SurfaceRect(const platform::PictureBox& surface) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct View {
    platform::PictureBox* surface;
    QImage image;
    bool stale = true;
  };
  void Watch(View& view);
  void OnChanged(View& view);
  // Repaints, and tells the layout when the surfaces' extent has changed.
  void Refresh();
  static QImage ImageOf(const platform::PictureBox& surface);

  platform::Ref<control::PicBox> control_;
  View views_[2];
  bool refresh_pending_ = false;
  QSize extent_;
};

}  // namespace stripemark::qt
