// The studio: a window in which a person types digits, text or GS1 element strings, chooses how
// the symbol looks, sees it drawn as it changes, and saves it. The control draws what it can
// encode (digits, an odd count with its leading zero); the typed library draws the rest.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "qt/typed_picbox_widget.h"
#include "runtime/notifier.h"
#include "stripemark/stripemark.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace stripemark::qt {

struct StudioOptions {
  QString digits = QStringLiteral("0123456789");  // the data, of `kind`
  // The symbology, by its entry of the library's kSymbologyNames (a GS1 form's takes kGs1 data).
  Symbology symbology = Symbology::kCode128;
  DataKind kind = DataKind::kDigits;
  OddDigits odd = OddDigits::kExact;
  // The command's defaults: the library's module width and bar height, and the label's size that
  // suits two-pixel modules (FontSizeOf the default RenderOptions).
  int module_width = 2;  // pixels, kMinModuleWidth..kMaxModuleWidth (the library's ranges)
  int bar_height = 50;   // pixels, kMinBarHeight..kMaxBarHeight
  int font_size = 12;    // points, kMinFontSize..kMaxFontSize
  bool bold = false;
  bool label = true;
  bool turned = false;
  // Printing: what PNG and SVG files are drawn with. The resolution (0: none), the module width and
  // the bar height as sizes ("0.33mm", "15mm", or dots; empty: the preview's) and the two colours
  // ("RRGGBB"; the background may be "transparent").
  int dpi = 0;
  QString x_dim;
  QString print_height;
  QString fg = QStringLiteral("000000");
  QString bg = QStringLiteral("FFFFFF");
  // The options of one symbology, each used by its own alone (the library's defaults).
  QString addon;                        // EAN-13, UPC-A, UPC-E: 2 or 5 digits, or empty
  bool margin_marks = false;            // EAN-13, EAN-8
  Bearer bearer = Bearer::kDefault;     // ITF-14, ITF
  int bearer_width = kAutoBearerWidth;  // ITF-14, ITF
  double wide_ratio = kAutoWideRatio;   // ITF-14, ITF, Code 39
  bool check_character = false;         // Code 39
  bool full_ascii = false;              // Code 39
  bool stars_shown = true;              // Code 39
  QrLevel qr_level = QrLevel::kM;       // QR Code
  int qr_version = kAutoQrVersion;      // QR Code
  int qr_mask = kAutoQrMask;            // QR Code
  DmShape dm_shape = DmShape::kSquare;  // Data Matrix
  bool dmre = false;                    // Data Matrix
  QString dm_size;                      // Data Matrix: "RxC", such as 16x48; empty: the smallest
  // GS1 QR and GS1 DataMatrix: the element strings drawn as their GS1 Digital Link address, under
  // `domain` (empty: the library's kGs1Resolver).
  bool digital_link = false;
  QString domain;
  // Modules of white on each side: kAutoQuietZone for the symbology's own (QuietZoneOf), or
  // kMinQuietZone to kMaxQuietZone.
  int quiet_zone = kAutoQuietZone;
};

class StudioWindow : public QWidget {
  Q_OBJECT

 public:
  // The widest module the control draws for the preview; wider modules are the typed library's.
  static constexpr int kMaxControlModuleWidth = 2;

  // Reports of the control, and the studio's own notices, go to `notifier` (message boxes over
  // the window when it is null).
  explicit StudioWindow(const StudioOptions& options,
                        std::shared_ptr<platform::Notifier> notifier = nullptr,
                        QWidget* parent = nullptr);

  StudioOptions options() const;
  void SetOptions(const StudioOptions& options);
  TypedPicBoxWidget& preview() { return *preview_; }
  // True when the control draws the symbol of `options` (digits it encodes as they are asked
  // for, modules of at most kMaxControlModuleWidth); otherwise the typed library draws it, or
  // refuses it in its words on the status line.
  static bool ControlDraws(const StudioOptions& options);

  // Draws the symbol of the current options now; false when the control reported a failure or
  // refused a size. Changes made while a drawing runs (at its yields) draw again once it is done.
  bool Render();
  // Saves the symbol as it is shown: BMP through the control where it drew the symbol, PNG, SVG
  // and any other BMP through the typed library. The kind follows the file's extension. False after
  // a failure, which has been reported, and while a drawing runs (the button is disabled then).
  bool SaveAs(const QString& path);
  // The kinds "Save as" offers, as file dialog filters.
  static QStringList SaveFilters();
  // What the printing options say about a file: its module and bars in dots, and a warning for
  // colours scanners may not read; or, for a size or colour that is not one or a value the
  // library refuses, the library's words (and `usable` is false).
  static QString PrintNote(const StudioOptions& options, bool* usable = nullptr);

  // Grows the window, up to `most`, so that the preview shows the whole drawing.
  void FitPreview(const QSize& most);

  // The status line: what was drawn, or what failed.
  QString status() const;

 private:
  // The constructor's steps: the fields, their layout and what their changes do.
  void MakeFields();
  void LayOutFields();
  void Connect();
  void ScheduleRender();
  void AskAndSave();
  void SetStatus(const QString& text);
  bool RenderTyped(const StudioOptions& options);
  void ShowPreview(QWidget* preview);

  // Shows the rows of the options that belong to the symbology chosen, and hides the others;
  // enables the Digital Link where the data is GS1 element strings, and its domain while it is on.
  void ShowSymbologyRows();

  QLineEdit* digits_;
  QComboBox* barcode_;  // the entries of kSymbologyNames, in its order
  QComboBox* kind_;
  QComboBox* odd_;
  QSpinBox* module_width_;
  QSpinBox* bar_height_;
  QSpinBox* font_size_;
  QCheckBox* bold_;
  QCheckBox* label_;
  QComboBox* orientation_;
  QSpinBox* dpi_;
  QLineEdit* x_dim_;
  QLineEdit* print_height_;
  QComboBox* fg_;
  QComboBox* bg_;
  QLineEdit* addon_;
  QCheckBox* margin_marks_;
  QComboBox* bearer_;
  QSpinBox* bearer_width_;
  QDoubleSpinBox* wide_ratio_;
  QCheckBox* check_character_;
  QCheckBox* full_ascii_;
  QCheckBox* stars_shown_;
  QComboBox* qr_level_;
  QSpinBox* qr_version_;
  QSpinBox* qr_mask_;
  QComboBox* dm_shape_;
  QCheckBox* dmre_;
  QLineEdit* dm_size_;
  QCheckBox* digital_link_;
  QLineEdit* domain_;
  QSpinBox* quiet_zone_;
  QFormLayout* form_ = nullptr;
  QLayout* code39_row_ = nullptr;        // its three choices
  QLayout* digital_link_row_ = nullptr;  // the check box and the domain
  QPushButton* save_;
  QLabel* status_;
  QString status_text_;  // without the printing note
  QScrollArea* scroll_;
  TypedPicBoxWidget* preview_;
  QLabel* typed_preview_;  // the typed library's drawing, shown in place of the control's
  class CountingNotifier;
  std::shared_ptr<CountingNotifier> notifier_;
  bool rendering_ = false;
  bool render_again_ = false;
  bool render_scheduled_ = false;
};

}  // namespace stripemark::qt
