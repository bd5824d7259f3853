// The PicBox control on a Qt form: a widget that owns a control and shows its two surfaces as the
// control would, each at its outer place and size (twips at the screen's resolution), while its
// visibility member has it shown. It repaints whenever a member changes what a surface shows.
//
// This header is installed as <stripemark/qt/picbox_widget.h> and needs none of the control's
// own headers: a program calls the control by member name with Qt's values (Call, Get, Let).
// Programs built with the control's headers reach it typed through control() and object().
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWidget>
#include <memory>

namespace stripemark::platform {
class Notifier;
class Object;
class PictureBox;
template <typename T>
class Ref;
}  // namespace stripemark::platform
namespace stripemark::control {
class PicBox;
}  // namespace stripemark::control

namespace stripemark::qt {

class PicBoxWidget : public QWidget {
  Q_OBJECT

 public:
  // Reports of the control are message boxes over this widget.
  explicit PicBoxWidget(QWidget* parent = nullptr);
  // Reports go to `notifier`.
  PicBoxWidget(std::shared_ptr<platform::Notifier> notifier, QWidget* parent);
  ~PicBoxWidget() override;

  // Calls a member of the control by name (any case) as a late-bound host does: a method, or a
  // property read (Get) or assigned (Let). Arguments may be invalid (an empty value), bool,
  // whole numbers, reals, strings, and a PicBoxWidget (its control) or a null QObject* (Nothing)
  // for an object parameter; they are converted to the parameters' types by the automation
  // rules. The result is invalid for none, bool for a Boolean, int, float or double for numbers,
  // QString for text; an object comes back as its value (its default member), Nothing as an
  // invalid QVariant. A call the control refuses (no such member, a wrong count of arguments, an
  // argument that does not convert, a failure the control raises) throws stripemark::Error with
  // the run-time error number and its text. The control reports its own failures to the user as
  // ever.
  QVariant Call(const QString& member, const QVariantList& arguments = {});
  QVariant Get(const QString& property);
  void Let(const QString& property, const QVariant& value);

  // The control. A host whose event handlers may delete this widget while a call yields holds
  // this reference across the call: the control then outlives the widget.
  const platform::Ref<control::PicBox>& control() const;
  // The control as an object, for hosts that call it by name.
  platform::Ref<platform::Object> object() const;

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
  struct State;
  // Repaints, and tells the layout when the surfaces' extent has changed.
  void Refresh();

  std::unique_ptr<State> state_;
};

}  // namespace stripemark::qt
