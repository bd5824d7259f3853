// A Qt program built against the installed Stripemark::qt with its public headers only: it has
// the widget's control draw a symbol by member name, saves a picture of the widget, and shows
// the error of a call the control refuses.
#include <stripemark/qt/event_loop_yield.h>
#include <stripemark/qt/picbox_widget.h>
#include <stripemark/stripemark.h>

#include <QApplication>
#include <QPixmap>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  QApplication app(argc, argv);
  const stripemark::qt::EventLoopYield yield;
  stripemark::qt::PicBoxWidget widget;
  widget.Call(QStringLiteral("PicBoxScaleMode"), {3});
  widget.Call(QStringLiteral("PicBoxHeight"), {1500});
  widget.Call(QStringLiteral("PicBoxWidth"), {6000});
  widget.Call(QStringLiteral("PicBoxAutoRedraw"), {true});
  widget.Call(QStringLiteral("picboxbackcolor"), {0xFFFFFF});
  const QVariant drawn =
      widget.Call(QStringLiteral("PicBoxMakeStripemark"),
                  {QVariant::fromValue<QObject*>(&widget), QString::fromLocal8Bit(argv[1]), 24, 8,
                   48, 2, 8, false, 22, 17, true, true});
  widget.resize(widget.sizeHint());
  if (!widget.grab().save(QString::fromLocal8Bit(argv[2]))) return 1;
  try {
    widget.Call(QStringLiteral("NoSuchMember"));
    return 1;
  } catch (const stripemark::Error& error) {
    std::printf("%s %d %s\n", drawn.toBool() ? "drawn" : "not drawn", error.number(), error.what());
  }
  return 0;
}
