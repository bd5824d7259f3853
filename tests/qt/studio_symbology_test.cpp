// The studio's options of one symbology, set through their fields as a person sets them: what the
// preview then shows, read back by ZXingReader (a GS1 Digital Link as its address, a Data Matrix
// of the size asked, QR Code at the level and version asked), the quiet zone, and the library's
// refusals on the status line.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QSpinBox>
#include <QtTest>
#include <memory>
#include <string>

#include "control/pic_box.h"
#include "qt/studio/studio_window.h"
#include "runtime/notifier.h"
#include "runtime/picture_box.h"
#include "stripemark/stripemark.h"
#include "support/temp_folder.h"

using stripemark::DataKind;
using stripemark::Symbology;
using stripemark::platform::RecordingNotifier;
using stripemark::qt::StudioOptions;
using stripemark::qt::StudioWindow;
using stripemark::testing_support::TempFolder;

namespace {

constexpr const char* kElementStrings = "(01)09506000134352(10)ABC(17)261231";

// What ZXingReader reads in a picture: the text, the format, the error correction level and the
// symbol's size in modules (from the corners it found), or an empty text.
struct Reading {
  QByteArray text;
  QByteArray format;
  QByteArray level;
  int columns = 0;
  int rows = 0;
};

Reading ZxingRead(const QString& path, int module_width) {
  QProcess process;
  process.start(QStringLiteral("ZXingReader"), {path});
  process.waitForFinished(60000);
  Reading reading;
  for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
    const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
    if (line.startsWith("Text:")) reading.text = value.mid(1).chopped(1);
    if (line.startsWith("Format:")) reading.format = value;
    if (line.startsWith("EC Level:")) reading.level = value;
    if (line.startsWith("Position:")) {
      // "16x16 208x16 208x80 16x80": top left, top right, bottom right, bottom left.
      const QList<QByteArray> corners = value.split(' ');
      const auto at = [&](int corner, int axis) {
        return corners[corner].split('x')[axis].toInt();
      };
      reading.columns = (at(1, 0) - at(0, 0)) / module_width;
      reading.rows = (at(3, 1) - at(0, 1)) / module_width;
    }
  }
  return reading;
}

// The typed library's drawing the window shows, on a white margin of 16 pixels (the window's
// grey round the preview is no quiet zone), saved for the reader.
QString SavePreview(StudioWindow& window, const TempFolder& folder) {
  const QLabel* preview = window.findChild<QLabel*>(QStringLiteral("typed-preview"));
  const QImage shown = preview->pixmap().toImage();
  QImage padded(shown.width() + 32, shown.height() + 32, QImage::Format_Grayscale8);
  padded.fill(Qt::white);
  QPainter(&padded).drawImage(16, 16, shown);
  const QString path = QString::fromStdString(folder.path() + "/preview.png");
  padded.save(path);
  return path;
}

QImage PreviewImage(StudioWindow& window) {
  return window.findChild<QLabel*>(QStringLiteral("typed-preview"))->pixmap().toImage();
}

// The entry of the symbology chooser named as the command names it.
void Choose(StudioWindow& window, const char* name) {
  const std::string_view wanted(name);
  int index = 0;
  for (const stripemark::SymbologyName& entry : stripemark::kSymbologyNames) {
    if (entry.name == wanted) break;
    ++index;
  }
  window.findChild<QComboBox*>(QStringLiteral("barcode"))->setCurrentIndex(index);
}

template <typename Field>
Field* FieldNamed(StudioWindow& window, const char* name) {
  Field* field = window.findChild<Field*>(QString::fromLatin1(name));
  if (field == nullptr) qFatal("no field %s", name);
  return field;
}

// A window with `data` in the symbology named, modules of 4 pixels.
std::unique_ptr<StudioWindow> WindowOf(const char* barcode, const QString& data,
                                       std::shared_ptr<RecordingNotifier> notices) {
  StudioOptions options;
  options.digits = data;
  options.module_width = 4;
  auto window = std::make_unique<StudioWindow>(options, std::move(notices));
  Choose(*window, barcode);
  return window;
}

}  // namespace

class StudioSymbologyTest : public QObject {
  Q_OBJECT

 private slots:
  void aDigitalLinkReadsBackAsItsAddress_data() {
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("gs1 qr, the GS1 resolver")
        << QStringLiteral("gs1-qr") << QString() << QByteArray("QRCode")
        << QByteArray("https://id.gs1.org/01/09506000134352/10/ABC?17=261231");
    QTest::newRow("gs1 datamatrix, a domain of its own")
        << QStringLiteral("gs1-datamatrix") << QStringLiteral("https://example.com")
        << QByteArray("DataMatrix")
        << QByteArray("https://example.com/01/09506000134352/10/ABC?17=261231");
  }

  void aDigitalLinkReadsBackAsItsAddress() {
    QFETCH(QString, barcode);
    QFETCH(QString, domain);
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, read);
    auto notices = std::make_shared<RecordingNotifier>();
    auto window =
        WindowOf(barcode.toLatin1().constData(), QString::fromLatin1(kElementStrings), notices);
    auto* link = FieldNamed<QCheckBox>(*window, "digital-link");
    auto* domain_field = FieldNamed<QLineEdit>(*window, "domain");
    QVERIFY(link->isEnabled());
    QVERIFY(!domain_field->isEnabled());  // until the box is checked
    link->setChecked(true);
    QVERIFY(domain_field->isEnabled());
    domain_field->setText(domain);
    QVERIFY2(window->Render(), qPrintable(window->status()));
    QVERIFY(notices->notices().empty());
    QVERIFY2(window->status().startsWith(QString::fromLatin1(read) + QStringLiteral(", ")),
             qPrintable(window->status()));
    TempFolder folder("studio-digital-link-");
    const Reading reading = ZxingRead(SavePreview(*window, folder), 4);
    QCOMPARE(reading.format, format);
    QCOMPARE(reading.text, read);
    // "Save as" writes the same address.
    const QString file = QString::fromStdString(folder.path() + "/link.png");
    QVERIFY(window->SaveAs(file));
    QCOMPARE(ZxingRead(file, 4).text, read);
    // Unchecked, the same window draws the element strings themselves.
    link->setChecked(false);
    QVERIFY(window->Render());
    const Reading plain = ZxingRead(SavePreview(*window, folder), 4);
    QCOMPARE(plain.format, format);
    QCOMPARE(plain.text, QByteArray("010950600013435210ABC\x1d"
                                    "17261231"));
  }

  // The box is shown for QR Code and Data Matrix alone, and can be checked only where the data is
  // GS1 element strings; checked and then out of reach, it changes nothing.
  void theDigitalLinkIsForGs1InAMatrix_data() {
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("gs1-qr") << QStringLiteral("gs1-qr") << true << true;
    QTest::newRow("gs1-datamatrix") << QStringLiteral("gs1-datamatrix") << true << true;
    QTest::newRow("qr") << QStringLiteral("qr") << true << false;
    QTest::newRow("datamatrix") << QStringLiteral("datamatrix") << true << false;
    QTest::newRow("gs1-128") << QStringLiteral("gs1-128") << false << false;
    QTest::newRow("ean13") << QStringLiteral("ean13") << false << false;
  }

  void theDigitalLinkIsForGs1InAMatrix() {
    QFETCH(QString, barcode);
    QFETCH(bool, shown);
    QFETCH(bool, enabled);
    StudioOptions options;
    options.symbology = Symbology::kQrCode;
    options.kind = DataKind::kGs1;
    options.digital_link = true;
    options.digits = QString::fromLatin1(kElementStrings);
    StudioWindow window(options, std::make_shared<RecordingNotifier>());
    window.show();
    Choose(window, barcode.toLatin1().constData());
    const auto* link = FieldNamed<QCheckBox>(window, "digital-link");
    QCOMPARE(link->isVisible(), shown);
    QCOMPARE(link->isEnabled(), enabled);
    QCOMPARE(FieldNamed<QLineEdit>(window, "domain")->isEnabled(), enabled);
    if (barcode == QStringLiteral("qr")) {
      // Text QR Code: the field's characters as they are.
      QVERIFY(window.Render());
      TempFolder folder("studio-digital-link-off-");
      QCOMPARE(ZxingRead(SavePreview(window, folder), 2).text, QByteArray(kElementStrings));
    }
  }

  // Element strings a Digital Link does not take and a domain that is not one are said in the
  // library's words on the status line; no box, nothing saved.
  void aDigitalLinkRefusedIsSaidInTheLibrarysWords_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("said");
    QTest::newRow("no primary key")
        << QStringLiteral("(17)261231") << QString()
        << QStringLiteral("Not drawn: no primary key: a Digital Link is of one of (00), (01)");
    QTest::newRow("not a domain")
        << QStringLiteral("(01)09506000134352") << QStringLiteral("ftp://example.com")
        << QStringLiteral("Not drawn: 'ftp://example.com' is not a domain for a Digital Link");
  }

  void aDigitalLinkRefusedIsSaidInTheLibrarysWords() {
    QFETCH(QString, data);
    QFETCH(QString, domain);
    QFETCH(QString, said);
    auto notices = std::make_shared<RecordingNotifier>();
    auto window = WindowOf("gs1-qr", data, notices);
    FieldNamed<QCheckBox>(*window, "digital-link")->setChecked(true);
    FieldNamed<QLineEdit>(*window, "domain")->setText(domain);
    QVERIFY(!window->Render());
    QVERIFY(notices->notices().empty());
    QVERIFY2(window->status().startsWith(said), qPrintable(window->status()));
    TempFolder folder("studio-digital-link-refused-");
    const QString file = QString::fromStdString(folder.path() + "/link.png");
    QVERIFY(!window->SaveAs(file));
    QVERIFY(!QFile::exists(file));
  }

  void aDataMatrixSizeAskedIsTheSizeDrawn_data() {
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("shape");  // the index of the shape's entry
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::newRow("the smallest") << QString() << 0 << 12 << 12;
    QTest::newRow("square") << QStringLiteral("24x24") << 0 << 24 << 24;
    QTest::newRow("rectangular") << QStringLiteral("16x48") << 0 << 16 << 48;
    QTest::newRow("with spaces, capital X") << QStringLiteral(" 12 X 26 ") << 0 << 12 << 26;
    QTest::newRow("DMRE") << QStringLiteral("8x48") << 0 << 8 << 48;
    QTest::newRow("the smallest rectangle") << QString() << 1 << 8 << 18;
  }

  void aDataMatrixSizeAskedIsTheSizeDrawn() {
    QFETCH(QString, size);
    QFETCH(int, shape);
    QFETCH(int, rows);
    QFETCH(int, columns);
    auto notices = std::make_shared<RecordingNotifier>();
    auto window = WindowOf("datamatrix", QStringLiteral("hello"), notices);
    FieldNamed<QLineEdit>(*window, "dm-size")->setText(size);
    FieldNamed<QComboBox>(*window, "dm-shape")->setCurrentIndex(shape);
    QVERIFY2(window->Render(), qPrintable(window->status()));
    QVERIFY(notices->notices().empty());
    TempFolder folder("studio-dm-size-");
    const Reading reading = ZxingRead(SavePreview(*window, folder), 4);
    QCOMPARE(reading.format, QByteArray("DataMatrix"));
    QCOMPARE(reading.text, QByteArray("hello"));
    QCOMPARE(reading.rows, rows);
    QCOMPARE(reading.columns, columns);
    // One module of quiet zone, Data Matrix's own, on each side.
    QCOMPARE(PreviewImage(*window).width(), (columns + 2) * 4);
  }

  void aDataMatrixSizeRefusedIsSaid_data() {
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("said");
    QTest::newRow("not a size") << QStringLiteral("11x11") << QStringLiteral("hello")
                                << QStringLiteral(
                                       "Not drawn: dm_size=11x11 is not a Data Matrix size: "
                                       "10x10 to 144x144 square");
    QTest::newRow("too small") << QStringLiteral("10x10") << QStringLiteral("hello world")
                               << QStringLiteral("Not drawn: Data Matrix: the data needs ");
    QTest::newRow("not rows by columns")
        << QStringLiteral("16by48") << QStringLiteral("hello")
        << QStringLiteral("Not drawn: Size: '16by48' is not rows x columns, such as 16x48");
    QTest::newRow("no columns") << QStringLiteral("16x") << QStringLiteral("hello")
                                << QStringLiteral(
                                       "Not drawn: Size: '16x' is not rows x columns, such as "
                                       "16x48");
  }

  void aDataMatrixSizeRefusedIsSaid() {
    QFETCH(QString, size);
    QFETCH(QString, data);
    QFETCH(QString, said);
    auto notices = std::make_shared<RecordingNotifier>();
    auto window = WindowOf("datamatrix", data, notices);
    FieldNamed<QLineEdit>(*window, "dm-size")->setText(size);
    QVERIFY(!window->Render());
    QVERIFY(notices->notices().empty());
    QVERIFY2(window->status().startsWith(said), qPrintable(window->status()));
  }

  // QR Code's level and version reach the symbol; the mask asked is the mask drawn (the image is
  // the library's for that mask, and another mask draws another image).
  void theQrOptionsReachTheSymbol() {
    auto notices = std::make_shared<RecordingNotifier>();
    auto window = WindowOf("qr", QStringLiteral("hello"), notices);
    FieldNamed<QComboBox>(*window, "ecc")->setCurrentIndex(3);  // H
    FieldNamed<QSpinBox>(*window, "qr-version")->setValue(7);
    QVERIFY2(window->Render(), qPrintable(window->status()));
    TempFolder folder("studio-qr-");
    const Reading reading = ZxingRead(SavePreview(*window, folder), 4);
    QCOMPARE(reading.text, QByteArray("hello"));
    QCOMPARE(reading.level, QByteArray("H"));
    QCOMPARE(reading.columns, 17 + 4 * 7);
    for (const int mask : {2, 5}) {
      FieldNamed<QSpinBox>(*window, "mask")->setValue(mask);
      QVERIFY(window->Render());
      const stripemark::Bitmap expected =
          stripemark::Render(stripemark::Encode("hello", stripemark::EncodeOptions()
                                                             .symbology(Symbology::kQrCode)
                                                             .kind(DataKind::kText)
                                                             .qr_level(stripemark::QrLevel::kH)
                                                             .qr_version(7)
                                                             .qr_mask(mask)),
                             stripemark::RenderOptions().module_width(4).font_size(12));
      const QImage shown = PreviewImage(*window).convertToFormat(QImage::Format_Grayscale8);
      const QImage library(expected.data().data(), expected.width(), expected.height(),
                           expected.width(), QImage::Format_Grayscale8);
      QCOMPARE(shown, library);
      QCOMPARE(ZxingRead(SavePreview(*window, folder), 4).text, QByteArray("hello"));
    }
    FieldNamed<QSpinBox>(*window, "mask")->setValue(2);
    QVERIFY(window->Render());
    const QImage two = PreviewImage(*window);
    FieldNamed<QSpinBox>(*window, "mask")->setValue(5);
    QVERIFY(window->Render());
    QVERIFY(PreviewImage(*window) != two);
    // A version too small for the data is the library's to say.
    FieldNamed<QSpinBox>(*window, "qr-version")->setValue(1);
    FieldNamed<QLineEdit>(*window, "digits")
        ->setText(QStringLiteral("a text too long for version 1"));
    QVERIFY(!window->Render());
    QVERIFY2(window->status().startsWith(QStringLiteral("Not drawn: QR Code: the data needs ")) &&
                 window->status().contains(QStringLiteral("more than version 1-H holds")),
             qPrintable(window->status()));
    QVERIFY(notices->notices().empty());
  }

  // The quiet zone asked is drawn on both sides, by the control for Code 128 and by the typed
  // library for the others; below QR Code's 4 modules it is drawn with the library's warning, and
  // below Data Matrix's 1 it is refused in the library's words.
  void theQuietZoneAskedIsDrawn_data() {
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("modules");  // the symbol's own width
    QTest::addColumn<int>("quiet");
    QTest::addColumn<QString>("said");
    // 1234: start, two pairs and check of 11 modules, stop of 13: 57; modules of 2 pixels.
    QTest::newRow("code128, none") << QStringLiteral("code128") << QStringLiteral("1234") << 57 << 0
                                   << QStringLiteral("4 digits, ");
    QTest::newRow("code128, 25") << QStringLiteral("code128") << QStringLiteral("1234") << 57 << 25
                                 << QStringLiteral("4 digits, ");
    QTest::newRow("qr, 8") << QStringLiteral("qr") << QStringLiteral("hello") << 21 << 8
                           << QStringLiteral("5 characters, ");
    QTest::newRow("qr, 2, warned")
        << QStringLiteral("qr") << QStringLiteral("hello") << 21 << 2
        << QStringLiteral(
               "5 characters, 50 x 50 pixels; warning: quiet_zone=2 is below the 4 "
               "modules QR Code asks for");
    QTest::newRow("datamatrix, 0, refused")
        << QStringLiteral("datamatrix") << QStringLiteral("hello") << 0 << 0
        << QStringLiteral("Not drawn: quiet_zone=0 is outside 1 to 100");
  }

  void theQuietZoneAskedIsDrawn() {
    QFETCH(QString, barcode);
    QFETCH(QString, data);
    QFETCH(int, modules);
    QFETCH(int, quiet);
    QFETCH(QString, said);
    auto notices = std::make_shared<RecordingNotifier>();
    StudioOptions options;
    options.digits = data;
    StudioWindow window(options, notices);
    Choose(window, barcode.toLatin1().constData());
    FieldNamed<QSpinBox>(window, "quiet-zone")->setValue(quiet);
    QCOMPARE(window.Render(), modules > 0);
    QVERIFY(notices->notices().empty());
    QVERIFY2(window.status().startsWith(said), qPrintable(window.status()));
    if (modules == 0) return;
    const int width = (modules + 2 * quiet) * 2;
    if (barcode == QStringLiteral("code128")) {
      QVERIFY(StudioWindow::ControlDraws(window.options()));
      QCOMPARE(window.preview().control()->picBarCode().raster().width(), width);
    } else {
      QCOMPARE(PreviewImage(window).width(), width);
      TempFolder folder("studio-quiet-zone-");
      QCOMPARE(ZxingRead(SavePreview(window, folder), 2).text, data.toLatin1());
    }
  }

  // The command line sets the same fields: a Digital Link drawn in the picture of the window, and
  // options that cannot be used refused with exit status 2.
  void theCommandLineSetsTheFields_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("a digital link") << QStringList{QStringLiteral("--gs1"),
                                                   QStringLiteral("--digital-link"),
                                                   QStringLiteral("https://example.com"),
                                                   QStringLiteral("--digits"),
                                                   QString::fromLatin1(kElementStrings),
                                                   QStringLiteral("--module-width"),
                                                   QStringLiteral("4")}
                                    << 0 << QByteArray();
    QTest::newRow("a digital link, =DOMAIN")
        << QStringList{QStringLiteral("--barcode"),
                       QStringLiteral("gs1-qr"),
                       QStringLiteral("--digital-link=https://example.com"),
                       QStringLiteral("--digits"),
                       QString::fromLatin1(kElementStrings),
                       QStringLiteral("--module-width"),
                       QStringLiteral("4")}
        << 0 << QByteArray();
    QTest::newRow("a digital link of text")
        << QStringList{QStringLiteral("--digital-link"), QStringLiteral("--digits"),
                       QStringLiteral("hello")}
        << 2 << QByteArray("stripemark-studio: --digital-link draws GS1 element strings");
    QTest::newRow("a digital link in GS1-128")
        << QStringList{QStringLiteral("--barcode"), QStringLiteral("gs1-128"),
                       QStringLiteral("--digital-link"), QStringLiteral("--digits"),
                       QString::fromLatin1(kElementStrings)}
        << 2
        << QByteArray(
               "stripemark-studio: --digital-link draws in QR Code or Data Matrix, not "
               "Code 128");
    QTest::newRow("a mask out of range")
        << QStringList{QStringLiteral("--barcode"), QStringLiteral("qr"), QStringLiteral("--mask"),
                       QStringLiteral("9")}
        << 2 << QByteArray("stripemark-studio: qr_mask=9 is outside 0 to 7");
    QTest::newRow("a level of none")
        << QStringList{QStringLiteral("--barcode"), QStringLiteral("qr"), QStringLiteral("--ecc"),
                       QStringLiteral("X")}
        << 2 << QByteArray("stripemark-studio: --ecc takes L, M, Q, H, not 'X'");
    QTest::newRow("a quiet zone out of range")
        << QStringList{QStringLiteral("--quiet-zone"), QStringLiteral("101")} << 2
        << QByteArray("quiet_zone=101 is outside");
  }

  void theCommandLineSetsTheFields() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, said);
    TempFolder folder("studio-command-line-");
    const QString shot = QString::fromStdString(folder.path() + "/shot.png");
    QProcess process;
    process.start(QStringLiteral(STRIPEMARK_STUDIO),
                  arguments + QStringList{QStringLiteral("--grab"), shot});
    QVERIFY(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitCode(), status);
    QVERIFY2(err.contains(said), err.constData());
    if (status != 0) return;
    QCOMPARE(ZxingRead(shot, 4).text,
             QByteArray("https://example.com/01/09506000134352/10/ABC?17=261231"));
  }
};

QTEST_MAIN(StudioSymbologyTest)
#include "studio_symbology_test.moc"
