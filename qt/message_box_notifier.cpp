#include "qt/message_box_notifier.h"

#include <QMessageBox>
#include <QString>

namespace stripemark::qt {
namespace {

// The icon bits of a style.
constexpr int32_t kIconMask = 0x70;
constexpr int32_t kIconCritical = 16;
constexpr int32_t kIconQuestion = 32;
constexpr int32_t kIconExclamation = 48;
constexpr int32_t kIconInformation = 64;
constexpr int32_t kSystemModal = 4096;

QMessageBox::Icon IconOf(int32_t style) {
  switch (style & kIconMask) {
    case kIconCritical:
      return QMessageBox::Critical;
    case kIconQuestion:
      return QMessageBox::Question;
    case kIconExclamation:
      return QMessageBox::Warning;
    case kIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

MessageBoxNotifier::MessageBoxNotifier(QWidget* parent) : parent_(parent) {}

int32_t MessageBoxNotifier::Ask(std::u16string_view prompt, int32_t style,
                                std::u16string_view title) {
  QMessageBox box(IconOf(style), ToQString(title), ToQString(prompt), QMessageBox::Ok,
                  parent_.data());
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  // Qt has no system-modal box; the nearest is a box that stays above the other windows.
  if ((style & kSystemModal) != 0) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
  return kAnswerOk;
}

int32_t MessageBoxNotifier::Show(std::u16string_view prompt, int32_t style,
                                 std::u16string_view title) {
  return Ask(prompt, style, title);
}

}  // namespace stripemark::qt
