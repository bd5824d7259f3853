// The studio's kinds of data and odd-count policy: what its window shows and what it saves reads
// back as the data given; bad data is refused in the status line and nothing is saved.
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QtTest>
#include <memory>

#include "qt/studio/studio_window.h"
#include "runtime/notifier.h"
#include "support/temp_folder.h"

using stripemark::Bearer;
using stripemark::DataKind;
using stripemark::OddDigits;
using stripemark::Symbology;
using stripemark::platform::RecordingNotifier;
using stripemark::qt::StudioOptions;
using stripemark::qt::StudioWindow;
using stripemark::testing_support::TempFolder;

namespace {

QByteArray Run(const QString& program, const QStringList& arguments, int* status = nullptr) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60000);
  if (status != nullptr) *status = process.exitCode();
  return process.readAllStandardOutput().trimmed();
}

// What zbarimg reads in a picture, or, for a BMP, in netpbm's conversion of it.
QByteArray Read(const QString& path) {
  QString readable = path;
  if (path.endsWith(QStringLiteral(".bmp"))) {
    readable = path + QStringLiteral(".pnm");
    QProcess convert;
    convert.setStandardOutputFile(readable);
    convert.start(QStringLiteral("bmptopnm"), {path});
    convert.waitForFinished(60000);
  }
  return Run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), readable});
}

// What ZXingReader reads in a picture, told its format: "Text" lines without their quotes.
QByteArray ZxingRead(const QString& path, const QString& format) {
  const QByteArray out =
      Run(QStringLiteral("ZXingReader"), {QStringLiteral("-format"), format, path});
  QByteArray text;
  for (const QByteArray& line : out.split('\n')) {
    if (line.startsWith("Text:")) text = line.mid(5).trimmed().chopped(1).mid(1);
  }
  return text;
}

}  // namespace

class StudioDataTest : public QObject {
  Q_OBJECT

 private slots:
  void grabShowsTheData_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("odd digits as given")
        << QStringList{QStringLiteral("--digits"), QStringLiteral("1234567")}
        << QByteArray("1234567");
    QTest::newRow("odd digits padded")
        << QStringList{QStringLiteral("--digits"), QStringLiteral("1234567"),
                       QStringLiteral("--odd"), QStringLiteral("pad")}
        << QByteArray("01234567");
    QTest::newRow("text, turned") << QStringList{QStringLiteral("--text"),
                                                 QStringLiteral("--digits"),
                                                 QStringLiteral("AB-12 x"),
                                                 QStringLiteral("--turned")}
                                  << QByteArray("AB-12 x");
    QTest::newRow("gs1") << QStringList{QStringLiteral("--gs1"), QStringLiteral("--digits"),
                                        QStringLiteral("(10)ABC(17)261231")}
                         << QByteArray(
                                "10ABC\x1d"
                                "17261231");
  }

  void grabShowsTheData() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, read);
    TempFolder folder("studio-data-grab-");
    const QString shot = QString::fromStdString(folder.path() + "/shot.png");
    int status = -1;
    Run(QStringLiteral(STRIPEMARK_STUDIO), options + QStringList{QStringLiteral("--grab"), shot},
        &status);
    QCOMPARE(status, 0);
    QCOMPARE(Read(shot), read);
  }

  void savedFilesReadAsTheData_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("bmp") << QStringLiteral("symbol.bmp");
    QTest::newRow("png") << QStringLiteral("symbol.png");
  }

  void savedFilesReadAsTheData() {
    QFETCH(QString, name);
    auto notices = std::make_shared<RecordingNotifier>();
    StudioOptions options;
    options.digits = QStringLiteral("Größe 7");
    options.kind = DataKind::kText;
    StudioWindow window(options, notices);
    QVERIFY(window.Render());
    TempFolder folder("studio-data-save-");
    const QString file = QString::fromStdString(folder.path() + "/") + name;
    QVERIFY(window.SaveAs(file));
    QVERIFY(notices->notices().empty());
    // zbar reads Latin-1 without FNC4: 'ö' and 'ß' as their lower seven bits.
    QCOMPARE(Read(file), QByteArray("Grv_e 7"));
  }

  void badDataIsRefusedAndNotSaved() {
    auto notices = std::make_shared<RecordingNotifier>();
    StudioOptions options;
    options.digits = QStringLiteral("(01)09501101530004");
    options.kind = DataKind::kGs1;
    StudioWindow window(options, notices);
    QVERIFY(!window.Render());
    QVERIFY2(window.status().contains(
                 QStringLiteral("AI (01) GTIN: the check digit of '09501101530004' is 4, "
                                "expected 3")),
             qPrintable(window.status()));
    TempFolder folder("studio-data-bad-");
    const QString file = QString::fromStdString(folder.path() + "/symbol.png");
    QVERIFY(!window.SaveAs(file));
    QVERIFY(!QFile::exists(file));
  }

  void everySymbologyIsSavedAsChosen_data() {
    QTest::addColumn<int>("symbology");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("addon");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("read");
    const auto row = [](const char* name, Symbology symbology, DataKind kind, const char* data,
                        const char* addon, const char* format, const char* read) {
      QTest::newRow(name) << static_cast<int>(symbology) << static_cast<int>(kind)
                          << QString::fromUtf8(data) << QString::fromUtf8(addon)
                          << QString::fromUtf8(format) << QByteArray(read);
    };
    row("ean13 with an add-on", Symbology::kEan13, DataKind::kDigits, "400638133393", "12",
        "EAN-13", "4006381333931 12");
    row("upce", Symbology::kUpcE, DataKind::kDigits, "0425261", "", "UPC-E", "04252614");
    row("itf14", Symbology::kItf14, DataKind::kDigits, "1540014128876", "", "ITF",
        "15400141288763");
    row("code39", Symbology::kCode39, DataKind::kText, "CODE 39", "", "Code39", "CODE 39");
    row("qr", Symbology::kQrCode, DataKind::kText, "https://example.com", "", "QRCode",
        "https://example.com");
    row("gs1 datamatrix", Symbology::kDataMatrix, DataKind::kGs1,
        "(01)09506000134352(17)261231(10)ABC", "", "DataMatrix", "01095060001343521726123110ABC");
  }

  void everySymbologyIsSavedAsChosen() {
    QFETCH(int, symbology);
    QFETCH(int, kind);
    QFETCH(QString, data);
    QFETCH(QString, addon);
    QFETCH(QString, format);
    QFETCH(QByteArray, read);
    auto notices = std::make_shared<RecordingNotifier>();
    StudioOptions options;
    options.symbology = static_cast<Symbology>(symbology);
    options.kind = static_cast<DataKind>(kind);
    options.digits = data;
    options.addon = addon;
    StudioWindow window(options, notices);
    QVERIFY2(window.Render(), qPrintable(window.status()));
    // The window gives back what it was set to.
    QCOMPARE(static_cast<int>(window.options().symbology), symbology);
    QCOMPARE(static_cast<int>(window.options().kind), kind);
    TempFolder folder("studio-symbology-");
    const QString file = QString::fromStdString(folder.path() + "/symbol.png");
    QVERIFY(window.SaveAs(file));
    QVERIFY(notices->notices().empty());
    QCOMPARE(ZxingRead(file, format), read);
  }

  void onlyTheOptionsOfTheSymbologyChosenAreShown() {
    StudioOptions options;
    options.symbology = Symbology::kItf;
    options.digits = QStringLiteral("12345678");
    options.bearer = Bearer::kFrame;
    StudioWindow window(options, std::make_shared<RecordingNotifier>());
    window.show();
    const auto shown = [&](const QString& label) {
      for (QLabel* field : window.findChildren<QLabel*>()) {
        if (field->text() == label) return field->isVisible();
      }
      return false;
    };
    QVERIFY(shown(QStringLiteral("Bearer bars")));
    QVERIFY(shown(QStringLiteral("Wide to narrow")));
    QVERIFY(!shown(QStringLiteral("Error correction")));
    QVERIFY(!shown(QStringLiteral("Code 39")));
    QVERIFY(!shown(QStringLiteral("Add-on")));
    QVERIFY(!shown(QStringLiteral("Odd count")));
    QCOMPARE(window.options().bearer, Bearer::kFrame);
    options.symbology = Symbology::kQrCode;
    window.SetOptions(options);
    QVERIFY(shown(QStringLiteral("Error correction")));
    QVERIFY(!shown(QStringLiteral("Bearer bars")));
    options.symbology = Symbology::kCode39;
    window.SetOptions(options);
    QVERIFY(shown(QStringLiteral("Code 39")));
    QVERIFY(shown(QStringLiteral("Wide to narrow")));
    QVERIFY(!shown(QStringLiteral("Bearer bars")));
    options.symbology = Symbology::kCode128;
    window.SetOptions(options);
    QVERIFY(shown(QStringLiteral("Odd count")));
    QVERIFY(!shown(QStringLiteral("Error correction")));
  }

  void anOptionOfTheSymbologyRefusedIsSaidInTheLibrarysWords() {
    StudioOptions options;
    options.symbology = Symbology::kItf14;
    options.digits = QStringLiteral("1540014128876");
    options.bearer_width = 1;
    StudioWindow window(options, std::make_shared<RecordingNotifier>());
    QVERIFY(!window.Render());
    QVERIFY2(
        window.status().contains(QStringLiteral("bearer_width=1 is outside 2 to 20 for ITF-14")),
        qPrintable(window.status()));
  }

  void anOddCountCanBeRefused() {
    StudioOptions options;
    options.digits = QStringLiteral("123");
    options.odd = OddDigits::kRefuse;
    StudioWindow window(options, std::make_shared<RecordingNotifier>());
    QVERIFY(!window.Render());
    QVERIFY2(window.status().contains(QStringLiteral("'123' has an odd number of digits")),
             qPrintable(window.status()));
  }
};

QTEST_MAIN(StudioDataTest)
#include "studio_data_test.moc"
