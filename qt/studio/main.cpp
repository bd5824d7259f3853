// stripemark-studio: type digits, text or GS1 element strings, see the barcode drawn, turn it and
// save it.
//
//   stripemark-studio [--digits D] [--text | --gs1] [--odd exact|pad|refuse] [--module-width N]
//                     [--height PX] [--font-size PT] [--bold] [--notext] [--rotate 0|90]
//                     [--dpi N] [--x-dim SIZE] [--fg RRGGBB] [--bg RRGGBB] [--quiet-zone N]
//                     [-b NAME] [the options of one symbology] [--grab FILE.png]
//   stripemark-studio --help | --version
//
// The options are named as the command's, and their values are checked by the library's one check,
// in its words; --bar-height, --no-label and --turned (--rotate 90) still work. The options of one
// symbology (--addon, --margin-marks, --bearer, --bearer-width, --ratio, --check, --full-ascii,
// --no-stars, --ecc, --qr-version, --mask, --dm-shape, --dm-size, --dmre, --digital-link
// [DOMAIN]) set their fields, which the window shows for their symbology alone.
//
// With --grab the window is drawn off-screen (unless QT_QPA_PLATFORM names a platform), saved as
// a picture and the program exits: 0 when the symbol was drawn and the picture saved, 1 otherwise.
// Exit status 2 for options that cannot be used.
#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "qt/event_loop_yield.h"
#include "qt/studio/studio_window.h"
#include "runtime/notifier.h"
#include "stripemark/version.h"

namespace {

using stripemark::qt::StudioOptions;
using stripemark::qt::StudioWindow;

// The studio's command-line options.
struct StudioParser {
  QCommandLineParser parser;
  QCommandLineOption digits{QStringLiteral("digits"),
                            QStringLiteral("The data: digits, or text with --text, or GS1 element "
                                           "strings with --gs1."),
                            QStringLiteral("D")};
  QCommandLineOption barcode{
      QStringList{QStringLiteral("b"), QStringLiteral("barcode")},
      QStringLiteral("The symbology: code128 (the default), gs1-128, ean13, ean8, upca, upce, "
                     "itf14, itf, code39, qr, gs1-qr, datamatrix or gs1-datamatrix."),
      QStringLiteral("NAME")};
  QCommandLineOption text{QStringLiteral("text"), QStringLiteral("The data is any text.")};
  QCommandLineOption gs1{QStringLiteral("gs1"),
                         QStringLiteral("The data is GS1 element strings, (AI)data...")};
  QCommandLineOption odd{QStringLiteral("odd"),
                         QStringLiteral("An odd count of digits: exact (as given), pad (a leading "
                                        "zero) or refuse."),
                         QStringLiteral("POLICY")};
  QCommandLineOption module_width{
      QStringLiteral("module-width"),
      QStringLiteral("Module width in pixels, %1 to %2 (the control draws 1 and 2).")
          .arg(stripemark::kMinModuleWidth)
          .arg(stripemark::kMaxModuleWidth),
      QStringLiteral("N")};
  QCommandLineOption bar_height{QStringList{QStringLiteral("height"), QStringLiteral("bar-height")},
                                QStringLiteral("Bar height in pixels."), QStringLiteral("PX")};
  QCommandLineOption font_size{QStringLiteral("font-size"),
                               QStringLiteral("Label font size in points."), QStringLiteral("PT")};
  QCommandLineOption bold{QStringLiteral("bold"), QStringLiteral("Bold label.")};
  QCommandLineOption no_label{QStringList{QStringLiteral("notext"), QStringLiteral("no-label")},
                              QStringLiteral("No digits under the bars.")};
  QCommandLineOption rotate{QStringLiteral("rotate"),
                            QStringLiteral("0, or 90 for the symbol turned upright."),
                            QStringLiteral("0|90")};
  QCommandLineOption turned{QStringLiteral("turned"), QStringLiteral("The same as --rotate 90.")};
  QCommandLineOption dpi{QStringLiteral("dpi"),
                         QStringLiteral("Printing: the resolution of the files saved."),
                         QStringLiteral("N")};
  QCommandLineOption x_dim{QStringLiteral("x-dim"),
                           QStringLiteral("Printing: the module width of the files saved, such as "
                                          "0.33mm."),
                           QStringLiteral("SIZE")};
  QCommandLineOption fg{QStringLiteral("fg"),
                        QStringLiteral("Printing: the colour of the bars, RRGGBB."),
                        QStringLiteral("RRGGBB")};
  QCommandLineOption bg{QStringLiteral("bg"),
                        QStringLiteral("Printing: the background's colour, RRGGBB or transparent."),
                        QStringLiteral("RRGGBB")};
  QCommandLineOption quiet_zone{
      QStringLiteral("quiet-zone"),
      QStringLiteral("Modules of white on each side (default: the symbology's own)."),
      QStringLiteral("N")};
  QCommandLineOption addon{QStringLiteral("addon"),
                           QStringLiteral("EAN-13, UPC-A, UPC-E: an add-on of 2 or 5 digits."),
                           QStringLiteral("DIGITS")};
  QCommandLineOption margin_marks{QStringLiteral("margin-marks"),
                                  QStringLiteral("EAN-13, EAN-8: the light margin indicators.")};
  QCommandLineOption bearer{QStringLiteral("bearer"),
                            QStringLiteral("ITF-14, ITF: the bearer bars (default: the "
                                           "symbology's own)."),
                            QStringLiteral("frame|bars|none")};
  QCommandLineOption bearer_width{QStringLiteral("bearer-width"),
                                  QStringLiteral("ITF-14, ITF: the bearer bars' width in modules."),
                                  QStringLiteral("N")};
  QCommandLineOption ratio{QStringLiteral("ratio"),
                           QStringLiteral("ITF-14, ITF, Code 39: the wide elements' width in "
                                          "narrow ones."),
                           QStringLiteral("R")};
  QCommandLineOption check{QStringLiteral("check"),
                           QStringLiteral("Code 39: the modulo 43 check character.")};
  QCommandLineOption full_ascii{QStringLiteral("full-ascii"),
                                QStringLiteral("Code 39: any ASCII, as pairs of its characters.")};
  QCommandLineOption no_stars{QStringLiteral("no-stars"),
                              QStringLiteral("Code 39: no * in the text.")};
  QCommandLineOption ecc{QStringLiteral("ecc"),
                         QStringLiteral("QR Code: the error correction level (default: M)."),
                         QStringLiteral("L|M|Q|H")};
  QCommandLineOption qr_version{QStringLiteral("qr-version"),
                                QStringLiteral("QR Code: the version (default: the smallest that "
                                               "holds the data)."),
                                QStringLiteral("N")};
  QCommandLineOption mask{QStringLiteral("mask"),
                          QStringLiteral("QR Code: the mask (default: the one of least penalty)."),
                          QStringLiteral("N")};
  QCommandLineOption dm_shape{QStringLiteral("dm-shape"),
                              QStringLiteral("Data Matrix: the shapes its size is chosen from "
                                             "(default: square)."),
                              QStringLiteral("square|rect|any")};
  QCommandLineOption dm_size{QStringLiteral("dm-size"),
                             QStringLiteral("Data Matrix: the size, rows by columns, such as 16x48 "
                                            "(default: the smallest that holds the data)."),
                             QStringLiteral("RxC")};
  QCommandLineOption dmre{QStringLiteral("dmre"),
                          QStringLiteral("Data Matrix: DMRE's rectangular sizes may be chosen.")};
  QCommandLineOption digital_link{
      QStringLiteral("digital-link"),
      QStringLiteral("GS1 QR, GS1 DataMatrix: --digital-link [DOMAIN] draws the element strings "
                     "as their GS1 Digital Link address (default domain: https://id.gs1.org).")};
  // --digital-link's domain: --digital-link=DOMAIN, or the word after it that is a web address.
  QString domain;
  QCommandLineOption grab_file{QStringLiteral("grab"),
                               QStringLiteral("Save a picture of the window and exit."),
                               QStringLiteral("FILE.png")};

  StudioParser() {
    parser.setApplicationDescription(QStringLiteral(
        "Draws Code 128 barcodes of digits, of any text or of GS1 element strings, and the other "
        "symbologies of --barcode."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({digits,       barcode,      text,         gs1,      odd,        module_width,
                       bar_height,   font_size,    bold,         no_label, rotate,     turned,
                       dpi,          x_dim,        fg,           bg,       quiet_zone, addon,
                       margin_marks, bearer,       bearer_width, ratio,    check,      full_ascii,
                       no_stars,     ecc,          qr_version,   mask,     dm_shape,   dm_size,
                       dmre,         digital_link, grab_file});
  }

  // Parses the arguments, taking --digital-link's domain out of them first (the parser knows the
  // option as a flag).
  bool Parse(QStringList arguments) {
    for (qsizetype i = 1; i < arguments.size() && arguments[i] != QStringLiteral("--"); ++i) {
      const QString link = QStringLiteral("--digital-link");
      if (arguments[i].startsWith(link + QChar('='))) {
        domain = arguments[i].mid(link.size() + 1);
        arguments[i] = link;
      } else if (arguments[i] == link && i + 1 < arguments.size() &&
                 (arguments[i + 1].startsWith(QStringLiteral("https://")) ||
                  arguments[i + 1].startsWith(QStringLiteral("http://")))) {
        domain = arguments.takeAt(i + 1);  // element strings never begin so
      }
    }
    return parser.parse(arguments);
  }
};

// A whole number option into `out` (its range is the library's to check); false, after a message,
// for one that is not a whole number.
bool TakeNumber(const QCommandLineParser& parser, const QCommandLineOption& option, int& out) {
  if (!parser.isSet(option)) return true;
  bool ok = false;
  const int value = parser.value(option).toInt(&ok);
  if (!ok) {
    std::fprintf(stderr, "stripemark-studio: --%s takes a whole number, not '%s'\n",
                 qPrintable(option.names().first()), qPrintable(parser.value(option)));
    return false;
  }
  out = value;
  return true;
}

// A choice among `names` into `out` as its index; false, after a message, for another word.
bool TakeChoice(const QCommandLineParser& parser, const QCommandLineOption& option,
                const QStringList& names, int& out) {
  if (!parser.isSet(option)) return true;
  const qsizetype index = names.indexOf(parser.value(option));
  if (index < 0) {
    std::fprintf(stderr, "stripemark-studio: --%s takes %s, not '%s'\n",
                 qPrintable(option.names().first()), qPrintable(names.join(QStringLiteral(", "))),
                 qPrintable(parser.value(option)));
    return false;
  }
  out = static_cast<int>(index);
  return true;
}

// The options of one symbology; false after a message. Their ranges are the library's to check.
bool TakeSymbologyOptions(const StudioParser& given, StudioOptions& options) {
  const QCommandLineParser& parser = given.parser;
  if (parser.isSet(given.addon)) options.addon = parser.value(given.addon);
  if (parser.isSet(given.dm_size)) options.dm_size = parser.value(given.dm_size);
  options.margin_marks = parser.isSet(given.margin_marks);
  options.check_character = parser.isSet(given.check);
  options.full_ascii = parser.isSet(given.full_ascii);
  options.stars_shown = !parser.isSet(given.no_stars);
  options.dmre = parser.isSet(given.dmre);
  options.digital_link = parser.isSet(given.digital_link);
  options.domain = given.domain;
  if (options.digital_link && options.kind != stripemark::DataKind::kGs1) {
    std::fprintf(stderr,
                 "stripemark-studio: --digital-link draws GS1 element strings: give --gs1 or "
                 "--barcode gs1-qr or gs1-datamatrix with it\n");
    return false;
  }
  if (options.digital_link && !parser.isSet(given.barcode)) {
    options.symbology = stripemark::Symbology::kQrCode;  // as the command draws it
  }
  if (options.digital_link && !stripemark::IsMatrix(options.symbology)) {
    std::fprintf(stderr,
                 "stripemark-studio: --digital-link draws in QR Code or Data Matrix, not %s\n",
                 std::string(stripemark::NameOf(options.symbology)).c_str());
    return false;
  }
  if (parser.isSet(given.ratio)) {
    bool ok = false;
    options.wide_ratio = parser.value(given.ratio).toDouble(&ok);
    if (!ok) {
      std::fprintf(stderr, "stripemark-studio: --ratio takes a number such as 2.5, not '%s'\n",
                   qPrintable(parser.value(given.ratio)));
      return false;
    }
  }
  // In the order of the enumerations.
  int bearer = static_cast<int>(options.bearer);
  int level = static_cast<int>(options.qr_level);
  int shape = static_cast<int>(options.dm_shape);
  if (!TakeChoice(parser, given.bearer,
                  {QStringLiteral("default"), QStringLiteral("none"), QStringLiteral("frame"),
                   QStringLiteral("bars")},
                  bearer) ||
      !TakeChoice(
          parser, given.ecc,
          {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("Q"), QStringLiteral("H")},
          level) ||
      !TakeChoice(parser, given.dm_shape,
                  {QStringLiteral("square"), QStringLiteral("rect"), QStringLiteral("any")},
                  shape) ||
      !TakeNumber(parser, given.bearer_width, options.bearer_width) ||
      !TakeNumber(parser, given.qr_version, options.qr_version) ||
      !TakeNumber(parser, given.mask, options.qr_mask) ||
      !TakeNumber(parser, given.quiet_zone, options.quiet_zone)) {
    return false;
  }
  options.bearer = static_cast<stripemark::Bearer>(bearer);
  options.qr_level = static_cast<stripemark::QrLevel>(level);
  options.dm_shape = static_cast<stripemark::DmShape>(shape);
  // The window's fields hold QR Code's version and mask in their ranges alone: the library refuses
  // others here, in its words (a symbol of one digit fits every version).
  try {
    stripemark::Encode("0", stripemark::EncodeOptions()
                                .symbology(stripemark::Symbology::kQrCode)
                                .qr_version(options.qr_version)
                                .qr_mask(options.qr_mask));
  } catch (const stripemark::Error& error) {
    std::fprintf(stderr, "stripemark-studio: %s\n", error.what());
    return false;
  }
  return true;
}

// The data's kind and odd-count policy; false after a message.
bool TakeData(const StudioParser& given, StudioOptions& options) {
  const QCommandLineParser& parser = given.parser;
  if (parser.isSet(given.digits)) options.digits = parser.value(given.digits);
  if (parser.isSet(given.text) && parser.isSet(given.gs1)) {
    std::fprintf(stderr, "stripemark-studio: --text and --gs1 exclude each other\n");
    return false;
  }
  if (parser.isSet(given.text)) options.kind = stripemark::DataKind::kText;
  if (parser.isSet(given.gs1)) options.kind = stripemark::DataKind::kGs1;
  if (parser.isSet(given.barcode)) {
    const QString name = parser.value(given.barcode);
    const stripemark::SymbologyName* entry = stripemark::SymbologyNamed(name.toStdString());
    if (entry == nullptr) {
      std::fprintf(stderr,
                   "stripemark-studio: --barcode takes a name of `stripemark --barcode "
                   "list`, not '%s'\n",
                   qPrintable(name));
      return false;
    }
    options.symbology = entry->symbology;
    if (entry->gs1) options.kind = stripemark::DataKind::kGs1;
  }
  if (!parser.isSet(given.odd)) return true;
  const QString policy = parser.value(given.odd);
  if (policy == QStringLiteral("exact")) {
    options.odd = stripemark::OddDigits::kExact;
  } else if (policy == QStringLiteral("pad") || policy == QStringLiteral("leading-zero")) {
    options.odd = stripemark::OddDigits::kLeadingZero;
  } else if (policy == QStringLiteral("refuse")) {
    options.odd = stripemark::OddDigits::kRefuse;
  } else {
    std::fprintf(stderr, "stripemark-studio: --odd takes exact, pad or refuse, not %s\n",
                 qPrintable(policy));
    return false;
  }
  return true;
}

// The options the command line gives, checked by the library; nothing after a message.
std::optional<StudioOptions> OptionsOf(const StudioParser& given) {
  const QCommandLineParser& parser = given.parser;
  StudioOptions options;
  if (!TakeData(given, options) || !TakeSymbologyOptions(given, options) ||
      !TakeNumber(parser, given.module_width, options.module_width) ||
      !TakeNumber(parser, given.bar_height, options.bar_height) ||
      !TakeNumber(parser, given.font_size, options.font_size) ||
      !TakeNumber(parser, given.dpi, options.dpi)) {
    return std::nullopt;
  }
  if (parser.isSet(given.x_dim)) options.x_dim = parser.value(given.x_dim);
  if (parser.isSet(given.fg)) options.fg = parser.value(given.fg);
  if (parser.isSet(given.bg)) options.bg = parser.value(given.bg);
  options.bold = parser.isSet(given.bold);
  options.label = !parser.isSet(given.no_label);
  options.turned = parser.isSet(given.turned);
  if (parser.isSet(given.rotate)) {
    const QString degrees = parser.value(given.rotate);
    if (degrees != QStringLiteral("0") && degrees != QStringLiteral("90")) {
      std::fprintf(stderr, "stripemark-studio: --rotate takes 0 or 90, not '%s'\n",
                   qPrintable(degrees));
      return std::nullopt;
    }
    options.turned = options.turned || degrees == QStringLiteral("90");
  }
  bool usable = true;
  const QString note = StudioWindow::PrintNote(options, &usable);
  if (!usable) {
    std::fprintf(stderr, "stripemark-studio: %s\n", qPrintable(note));
    return std::nullopt;
  }
  return options;
}

// The name and version --help and --version show.
void NameTheApplication() {
  QCoreApplication::setApplicationName(QStringLiteral("stripemark-studio"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(stripemark::kVersion));
}

// True when an argument asks for the help or the version, which need no window system.
bool AsksForHelpOrVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    for (const char* asked : {"-h", "-?", "--help", "--help-all", "-v", "--version"}) {
      if (qstrcmp(argv[i], asked) == 0) return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool grab = false;
  for (int i = 1; i < argc; ++i) {
    if (qstrcmp(argv[i], "--grab") == 0 || qstrncmp(argv[i], "--grab=", 7) == 0) grab = true;
  }
  // The help and the version are answered before the window system is opened, so that they
  // work without a display.
  if (AsksForHelpOrVersion(argc, argv)) {
    const QCoreApplication bare(argc, argv);
    NameTheApplication();
    StudioParser given;
    if (!given.Parse(QCoreApplication::arguments())) {
      std::fprintf(stderr, "stripemark-studio: %s\n", qPrintable(given.parser.errorText()));
      return 2;
    }
    if (given.parser.isSet(QStringLiteral("help"))) given.parser.showHelp(0);
    if (given.parser.isSet(QStringLiteral("version"))) given.parser.showVersion();
  }
  if (grab && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  NameTheApplication();

  StudioParser given;
  QCommandLineParser& parser = given.parser;
  if (!given.Parse(QApplication::arguments())) {
    std::fprintf(stderr, "stripemark-studio: %s\n", qPrintable(parser.errorText()));
    return 2;
  }
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
  if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
  const std::optional<StudioOptions> options = OptionsOf(given);
  if (!options) return 2;
  const QCommandLineOption& grab_file = given.grab_file;

  const stripemark::qt::EventLoopYield yield;
  if (parser.isSet(grab_file)) {
    // Nobody is there to answer a box: reports go to standard error.
    StudioWindow window(*options,
                        std::make_shared<stripemark::platform::TerminalNotifier>(stderr, nullptr));
    const bool drawn = window.Render();
    if (!drawn) std::fprintf(stderr, "stripemark-studio: %s\n", qPrintable(window.status()));
    window.FitPreview(QSize(1600, 1200));
    window.show();
    QApplication::processEvents();
    const bool saved = window.grab().save(parser.value(grab_file), "PNG");
    if (!saved) {
      std::fprintf(stderr, "stripemark-studio: cannot save %s\n",
                   qPrintable(parser.value(grab_file)));
    }
    return drawn && saved ? 0 : 1;
  }
  StudioWindow window(*options);
  window.show();
  return QApplication::exec();
}
