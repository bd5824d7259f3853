#include "qt/studio/studio_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "control/pic_box.h"
#include "qt/message_box_notifier.h"
#include "runtime/picture_box.h"
#include "stripemark/stripemark.h"

namespace stripemark::qt {
namespace {

using platform::Bool16;
using platform::kFalse;
using platform::kTrue;

constexpr double kTwipsPerPixel = platform::PictureBox::kTwipsPerPixel;
constexpr double kTopMargin = 5.0;
constexpr int kQuietModules = 10;
constexpr int32_t kWhite = 0xFFFFFF;

// Where and how large the symbol of `options` is drawn, in pixels.
struct Geometry {
  double begin_x;    // the quiet zone on the left
  double end_x;      // where the running X ends
  double width;      // the surface: the symbol and a quiet zone on either side
  double height;     // the surface: bars and label
  double wsp_width;  // outer size / drawn extent, as the renderer takes them
  double wsp_height;
};

// The modules of the control's symbol of `digits`: code set C, a leading zero in front of an odd
// count, the same symbol as the library's with OddDigits::kLeadingZero. None for digits the
// control refuses (it says why when it draws).
double ControlModules(const QString& digits) {
  try {
    return Encode(digits.toStdString(), EncodeOptions().odd(OddDigits::kLeadingZero))
        .module_count();
  } catch (const Error&) {
    return 0.0;
  }
}

// The height of a line of the control's label, in pixels: a line printed on a surface of its own.
double LabelLineHeight(const StudioOptions& options) {
  const platform::Ref<platform::PictureBox> scratch =
      platform::MakeRef<platform::PictureBox>(0.0f, 0.0f, 15.0f, 15.0f);
  scratch->SetFontSize(static_cast<float>(options.font_size));
  scratch->SetFontBold(options.bold ? kTrue : kFalse);
  scratch->Print(u"0123456789");
  return scratch->CurrentY();
}

// The modules of white either side of the control's symbol: Code 128's own unless asked.
int ControlQuietModules(const StudioOptions& options) {
  return options.quiet_zone == kAutoQuietZone ? kQuietModules : options.quiet_zone;
}

Geometry GeometryOf(const StudioOptions& options) {
  Geometry g{};
  const double modules = ControlModules(options.digits);
  g.begin_x = ControlQuietModules(options) * options.module_width;
  g.end_x = g.begin_x + modules * options.module_width;
  g.width = g.end_x + g.begin_x;
  double bars = options.bar_height;
  double below = kTopMargin;
  if (options.label) {
    below = LabelLineHeight(options) + 2.0;
  } else {
    bars += options.font_size + 4;  // the renderer lengthens the bars without a label
  }
  g.height = std::ceil(kTopMargin + bars + below);
  g.wsp_width = kTwipsPerPixel * g.width / g.end_x;
  g.wsp_height = kTwipsPerPixel * g.height / options.bar_height;
  return g;
}

// True when the element strings of `options` are drawn as their GS1 Digital Link address: asked,
// and GS1 data in QR Code or Data Matrix.
bool DrawsDigitalLink(const StudioOptions& options) {
  return options.digital_link && options.kind == DataKind::kGs1 && IsMatrix(options.symbology);
}

// A Data Matrix size written "RxC" ("16x48", "16 x 48"), or nothing; empty text is kAutoDmSize.
// Whether it is a size of Data Matrix is the library's to say.
std::optional<DmSize> DmSizeOf(const QString& text) {
  const QString size = text.trimmed();
  if (size.isEmpty()) return kAutoDmSize;
  const QStringList parts = size.split(QChar('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
  if (parts.size() != 2) return std::nullopt;
  bool rows_ok = false, columns_ok = false;
  const int rows = parts[0].trimmed().toInt(&rows_ok);
  const int columns = parts[1].trimmed().toInt(&columns_ok);
  if (!rows_ok || !columns_ok || rows <= 0 || columns <= 0) return std::nullopt;
  return DmSize{rows, columns};
}

// The typed library's options for a file of `options`: the preview's, with the printing options
// over them, checked by the library's one check. Nothing, with the library's words in `why`, for
// a size or colour that is not one or a value out of its range.
std::optional<std::pair<EncodeOptions, RenderOptions>> TypedOptions(const StudioOptions& options,
                                                                    QString& why) {
  std::pair<EncodeOptions, RenderOptions> typed;
  const std::optional<DmSize> dm_size = DmSizeOf(options.dm_size);
  if (!dm_size) {
    why = QStringLiteral("Size: '%1' is not rows x columns, such as 16x48").arg(options.dm_size);
    return std::nullopt;
  }
  typed.first
      .symbology(options.symbology)
      // A Digital Link is the text of its address.
      .kind(DrawsDigitalLink(options) ? DataKind::kText : options.kind)
      .odd(options.odd)
      .check_character(options.check_character)
      .full_ascii(options.full_ascii)
      .stars_shown(options.stars_shown)
      .qr_level(options.qr_level)
      .qr_version(options.qr_version)
      .qr_mask(options.qr_mask)
      .dm_shape(options.dm_shape)
      .dm_size(*dm_size)
      .dmre(options.dmre);
  RenderOptions& rendering = typed.second;
  rendering.module_width(options.module_width)
      .bar_height(options.bar_height)
      .human_readable(options.label)
      .font_size(options.font_size)
      .bold(options.bold)
      // Code 128's are the control's; the other symbologies have their own.
      .quiet_zone(options.symbology == Symbology::kCode128 ? ControlQuietModules(options)
                                                           : options.quiet_zone)
      .rotation(options.turned ? Rotation::k90 : Rotation::k0)
      .dpi(options.dpi)
      .wide_ratio(options.wide_ratio)
      .bearer(options.bearer)
      .bearer_width(options.bearer_width)
      .margin_indicators(options.margin_marks);
  std::string reason;
  const auto parsed = [&](const QString& text, const char* name, auto parse) {
    const auto value = parse(text.trimmed().toStdString(), &reason);
    if (!value)
      why = QStringLiteral("%1: %2").arg(QLatin1String(name), QString::fromStdString(reason));
    return value;
  };
  const auto length = [](std::string_view text, std::string* reason) {
    return ParseLength(text, reason);
  };
  const auto colour = [](std::string_view text, std::string* reason) {
    return ParseColour(text, reason);
  };
  if (!options.x_dim.trimmed().isEmpty()) {
    const auto x_dim = parsed(options.x_dim, "X dimension", length);
    if (!x_dim) return std::nullopt;
    rendering.module_width(*x_dim);
  }
  if (!options.print_height.trimmed().isEmpty()) {
    const auto height = parsed(options.print_height, "Bar height", length);
    if (!height) return std::nullopt;
    rendering.bar_height(*height);
  }
  const auto foreground = parsed(options.fg, "Bars", colour);
  if (!foreground) return std::nullopt;
  const auto background = parsed(options.bg, "Background", colour);
  if (!background) return std::nullopt;
  rendering.foreground(*foreground).background(*background);
  try {
    Validate(rendering, options.symbology);
  } catch (const Error& error) {
    why = QString::fromUtf8(error.what());
    return std::nullopt;
  }
  return typed;
}

// The data the typed library draws: the field's, and the add-on after a space where one is given
// to a symbology that takes it; or the GS1 Digital Link address of the element strings (throwing
// the library's Error for element strings it does not take or a domain that is not one).
std::string TypedData(const StudioOptions& options) {
  std::string data = options.digits.toStdString();
  if (DrawsDigitalLink(options)) {
    const std::string domain = options.domain.trimmed().toStdString();
    return DigitalLinkOf(data, domain.empty() ? kGs1Resolver : domain);
  }
  const bool takes_addon = options.symbology == Symbology::kEan13 ||
                           options.symbology == Symbology::kUpcA ||
                           options.symbology == Symbology::kUpcE;
  if (takes_addon && !options.addon.trimmed().isEmpty()) {
    data += " " + options.addon.trimmed().toStdString();
  }
  return data;
}

// The name a person knows an entry of kSymbologyNames by: "EAN-13", "GS1 DataMatrix".
QString ShownName(const SymbologyName& entry) {
  const QString name = QString::fromUtf8(NameOf(entry.symbology).data(),
                                         static_cast<int>(NameOf(entry.symbology).size()));
  if (!entry.gs1) return name;
  if (entry.symbology == Symbology::kCode128) return QStringLiteral("GS1-128");
  if (entry.symbology == Symbology::kDataMatrix) return QStringLiteral("GS1 DataMatrix");
  return QStringLiteral("GS1 ") + name;
}

}  // namespace

// Passes every notice on and counts them, so that the studio knows whether a call reported.
class StudioWindow::CountingNotifier final : public platform::Notifier {
 public:
  explicit CountingNotifier(std::shared_ptr<platform::Notifier> inner) : inner_(std::move(inner)) {}
  int32_t Show(std::u16string_view prompt, int32_t style, std::u16string_view title) override {
    ++count_;
    last_title_ = QString::fromStdU16String(std::u16string(title));
    return inner_->Show(prompt, style, title);
  }
  int count() const { return count_; }
  const QString& last_title() const { return last_title_; }

 private:
  std::shared_ptr<platform::Notifier> inner_;
  int count_ = 0;
  QString last_title_;
};

StudioWindow::StudioWindow(const StudioOptions& options,
                           std::shared_ptr<platform::Notifier> notifier, QWidget* parent)
    : QWidget(parent) {
  if (!notifier) notifier = std::make_shared<MessageBoxNotifier>(this);
  notifier_ = std::make_shared<CountingNotifier>(std::move(notifier));
  setWindowTitle(QStringLiteral("Stripemark Studio"));
  MakeFields();
  LayOutFields();
  SetOptions(options);
  Connect();
}

void StudioWindow::MakeFields() {
  digits_ = new QLineEdit(this);
  digits_->setObjectName(QStringLiteral("digits"));
  digits_->setPlaceholderText(QStringLiteral("digits, text or (AI)data"));
  barcode_ = new QComboBox(this);
  barcode_->setObjectName(QStringLiteral("barcode"));
  for (const SymbologyName& entry : kSymbologyNames) {
    barcode_->addItem(ShownName(entry));
    barcode_->setItemData(
        barcode_->count() - 1,
        QString::fromUtf8(entry.takes.data(), static_cast<int>(entry.takes.size())),
        Qt::ToolTipRole);
  }
  kind_ = new QComboBox(this);
  kind_->addItem(QStringLiteral("Digits"));
  kind_->addItem(QStringLiteral("Text"));
  kind_->addItem(QStringLiteral("GS1 element strings"));
  odd_ = new QComboBox(this);
  odd_->addItem(QStringLiteral("Encode as given"));
  odd_->addItem(QStringLiteral("Pad with a leading zero (as the control)"));
  odd_->addItem(QStringLiteral("Refuse"));
  module_width_ = new QSpinBox(this);
  module_width_->setRange(kMinModuleWidth, kMaxModuleWidth);
  module_width_->setSuffix(QStringLiteral(" px"));
  bar_height_ = new QSpinBox(this);
  bar_height_->setRange(kMinBarHeight, kMaxBarHeight);
  bar_height_->setSuffix(QStringLiteral(" px"));
  font_size_ = new QSpinBox(this);
  font_size_->setRange(kMinFontSize, kMaxFontSize);
  font_size_->setSuffix(QStringLiteral(" pt"));
  bold_ = new QCheckBox(QStringLiteral("Bold"), this);
  label_ = new QCheckBox(QStringLiteral("Text under the bars"), this);
  orientation_ = new QComboBox(this);
  orientation_->addItem(QStringLiteral("Horizontal"));
  orientation_->addItem(QStringLiteral("Turned"));
  dpi_ = new QSpinBox(this);
  dpi_->setRange(kMinDpi, kMaxDpi);
  dpi_->setSuffix(QStringLiteral(" dpi"));
  dpi_->setSpecialValueText(QStringLiteral("none (screen)"));
  x_dim_ = new QLineEdit(this);
  x_dim_->setPlaceholderText(QStringLiteral("the module width; or 0.33mm, 13mil"));
  print_height_ = new QLineEdit(this);
  print_height_->setPlaceholderText(QStringLiteral("the bar height; or 15mm, 0.5in"));
  fg_ = new QComboBox(this);
  fg_->setEditable(true);
  fg_->addItems({QStringLiteral("000000"), QStringLiteral("1F3A5C"), QStringLiteral("3B1F5C")});
  bg_ = new QComboBox(this);
  bg_->setEditable(true);
  bg_->addItems(
      {QStringLiteral("FFFFFF"), QStringLiteral("transparent"), QStringLiteral("FFF8E0")});
  addon_ = new QLineEdit(this);
  addon_->setPlaceholderText(QStringLiteral("none; or 2 or 5 digits"));
  margin_marks_ = new QCheckBox(QStringLiteral("Light margin indicators (> and <)"), this);
  bearer_ = new QComboBox(this);
  bearer_->addItems({QStringLiteral("The symbology's own"), QStringLiteral("None"),
                     QStringLiteral("A frame"), QStringLiteral("Bars above and below")});
  bearer_width_ = new QSpinBox(this);
  bearer_width_->setRange(kAutoBearerWidth, kMaxBearerWidth);
  bearer_width_->setSuffix(QStringLiteral(" modules"));
  bearer_width_->setSpecialValueText(QStringLiteral("the symbology's own"));
  wide_ratio_ = new QDoubleSpinBox(this);
  wide_ratio_->setRange(kAutoWideRatio, kMaxItfRatio);
  wide_ratio_->setSingleStep(0.25);
  wide_ratio_->setSpecialValueText(QStringLiteral("the symbology's own"));
  check_character_ = new QCheckBox(QStringLiteral("Modulo 43 check character"), this);
  full_ascii_ = new QCheckBox(QStringLiteral("Full ASCII"), this);
  stars_shown_ = new QCheckBox(QStringLiteral("* in the text"), this);
  // The fields of the options of one symbology are named after the command's options.
  qr_level_ = new QComboBox(this);
  qr_level_->setObjectName(QStringLiteral("ecc"));
  qr_level_->addItems({QStringLiteral("L (7%)"), QStringLiteral("M (15%)"),
                       QStringLiteral("Q (25%)"), QStringLiteral("H (30%)")});
  qr_version_ = new QSpinBox(this);
  qr_version_->setObjectName(QStringLiteral("qr-version"));
  qr_version_->setRange(kAutoQrVersion, kMaxQrVersion);
  qr_version_->setSpecialValueText(QStringLiteral("the smallest that holds the data"));
  qr_mask_ = new QSpinBox(this);
  qr_mask_->setObjectName(QStringLiteral("mask"));
  qr_mask_->setRange(kAutoQrMask, kMaxQrMask);
  qr_mask_->setSpecialValueText(QStringLiteral("the one of least penalty"));
  dm_shape_ = new QComboBox(this);
  dm_shape_->setObjectName(QStringLiteral("dm-shape"));
  dm_shape_->addItems(
      {QStringLiteral("Square"), QStringLiteral("Rectangular"), QStringLiteral("Either")});
  dmre_ = new QCheckBox(QStringLiteral("DMRE sizes too"), this);
  dmre_->setObjectName(QStringLiteral("dmre"));
  dm_size_ = new QLineEdit(this);
  dm_size_->setObjectName(QStringLiteral("dm-size"));
  dm_size_->setPlaceholderText(QStringLiteral("the smallest that holds the data; or 16x48"));
  digital_link_ = new QCheckBox(QStringLiteral("The web address, at"), this);
  digital_link_->setObjectName(QStringLiteral("digital-link"));
  digital_link_->setToolTip(
      QStringLiteral("GS1 element strings drawn as their web address, in QR Code or Data Matrix"));
  domain_ = new QLineEdit(this);
  domain_->setObjectName(QStringLiteral("domain"));
  domain_->setPlaceholderText(
      QString::fromUtf8(kGs1Resolver.data(), static_cast<int>(kGs1Resolver.size())));
  quiet_zone_ = new QSpinBox(this);
  quiet_zone_->setObjectName(QStringLiteral("quiet-zone"));
  quiet_zone_->setRange(kAutoQuietZone, kMaxQuietZone);
  quiet_zone_->setSuffix(QStringLiteral(" modules"));
  quiet_zone_->setSpecialValueText(QStringLiteral("the symbology's own"));
  save_ = new QPushButton(QStringLiteral("Save as..."), this);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The text, however long, does not widen the window: it is cut at its edge, whole in the tooltip.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  preview_ = new TypedPicBoxWidget(notifier_, nullptr);
  typed_preview_ = new QLabel(this);
  typed_preview_->setObjectName(QStringLiteral("typed-preview"));
  typed_preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  typed_preview_->hide();
}

void StudioWindow::LayOutFields() {
  auto* form = new QFormLayout;
  form_ = form;
  form->addRow(QStringLiteral("Symbology"), barcode_);
  form->addRow(QStringLiteral("Data"), digits_);
  form->addRow(QStringLiteral("Kind"), kind_);
  form->addRow(QStringLiteral("Odd count"), odd_);
  form->addRow(QStringLiteral("Add-on"), addon_);
  form->addRow(QString(), margin_marks_);
  form->addRow(QStringLiteral("Bearer bars"), bearer_);
  form->addRow(QStringLiteral("Bearer width"), bearer_width_);
  form->addRow(QStringLiteral("Wide to narrow"), wide_ratio_);
  auto* code39_row = new QHBoxLayout;
  code39_row->addWidget(check_character_);
  code39_row->addWidget(full_ascii_);
  code39_row->addWidget(stars_shown_);
  code39_row->addStretch();
  form->addRow(QStringLiteral("Code 39"), code39_row);
  code39_row_ = code39_row;
  form->addRow(QStringLiteral("Error correction"), qr_level_);
  form->addRow(QStringLiteral("Version"), qr_version_);
  form->addRow(QStringLiteral("Mask"), qr_mask_);
  form->addRow(QStringLiteral("Shape"), dm_shape_);
  form->addRow(QString(), dmre_);
  form->addRow(QStringLiteral("Size"), dm_size_);
  auto* digital_link_row = new QHBoxLayout;
  digital_link_row->addWidget(digital_link_);
  digital_link_row->addWidget(domain_, 1);
  form->addRow(QStringLiteral("Digital Link"), digital_link_row);
  digital_link_row_ = digital_link_row;
  form->addRow(QStringLiteral("Module width"), module_width_);
  form->addRow(QStringLiteral("Bar height"), bar_height_);
  form->addRow(QStringLiteral("Quiet zone"), quiet_zone_);
  auto* font_row = new QHBoxLayout;
  font_row->addWidget(font_size_);
  font_row->addWidget(bold_);
  font_row->addStretch();
  form->addRow(QStringLiteral("Font size"), font_row);
  form->addRow(QString(), label_);
  form->addRow(QStringLiteral("Orientation"), orientation_);
  // Files only: the control's preview is in pixels, black on white.
  form->addRow(QStringLiteral("Printing (files)"), dpi_);
  form->addRow(QStringLiteral("X dimension"), x_dim_);
  form->addRow(QStringLiteral("Bar height on paper"), print_height_);
  auto* colour_row = new QHBoxLayout;
  colour_row->addWidget(new QLabel(QStringLiteral("Bars"), this));
  colour_row->addWidget(fg_);
  colour_row->addWidget(new QLabel(QStringLiteral("on"), this));
  colour_row->addWidget(bg_);
  colour_row->addStretch();
  form->addRow(QStringLiteral("Colours"), colour_row);

  scroll_ = new QScrollArea(this);
  scroll_->setWidget(preview_);
  scroll_->setWidgetResizable(false);
  scroll_->setBackgroundRole(QPalette::Dark);
  scroll_->setMinimumSize(480, 240);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(status_, 1);
  buttons->addWidget(save_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(scroll_, 1);
  layout->addLayout(buttons);
}

void StudioWindow::Connect() {
  connect(barcode_, &QComboBox::currentIndexChanged, this, [this] {
    ShowSymbologyRows();
    ScheduleRender();
  });
  for (QLineEdit* field : {addon_, dm_size_, domain_}) {
    connect(field, &QLineEdit::textChanged, this, &StudioWindow::ScheduleRender);
  }
  for (QCheckBox* box : {margin_marks_, check_character_, full_ascii_, stars_shown_, dmre_}) {
    connect(box, &QCheckBox::toggled, this, &StudioWindow::ScheduleRender);
  }
  connect(digital_link_, &QCheckBox::toggled, this, [this] {
    ShowSymbologyRows();
    ScheduleRender();
  });
  for (QComboBox* box : {bearer_, qr_level_, dm_shape_}) {
    connect(box, &QComboBox::currentIndexChanged, this, &StudioWindow::ScheduleRender);
  }
  for (QSpinBox* box : {bearer_width_, qr_version_, qr_mask_, quiet_zone_}) {
    connect(box, &QSpinBox::valueChanged, this, &StudioWindow::ScheduleRender);
  }
  connect(wide_ratio_, &QDoubleSpinBox::valueChanged, this, &StudioWindow::ScheduleRender);
  connect(digits_, &QLineEdit::textChanged, this, &StudioWindow::ScheduleRender);
  connect(kind_, &QComboBox::currentIndexChanged, this, &StudioWindow::ScheduleRender);
  connect(odd_, &QComboBox::currentIndexChanged, this, &StudioWindow::ScheduleRender);
  connect(module_width_, &QSpinBox::valueChanged, this, &StudioWindow::ScheduleRender);
  connect(bar_height_, &QSpinBox::valueChanged, this, &StudioWindow::ScheduleRender);
  connect(font_size_, &QSpinBox::valueChanged, this, &StudioWindow::ScheduleRender);
  connect(bold_, &QCheckBox::toggled, this, &StudioWindow::ScheduleRender);
  connect(label_, &QCheckBox::toggled, this, &StudioWindow::ScheduleRender);
  connect(orientation_, &QComboBox::currentIndexChanged, this, &StudioWindow::ScheduleRender);
  // The printing options change only the note on the status line.
  const auto note = [this] { SetStatus(status_text_); };
  connect(dpi_, &QSpinBox::valueChanged, this, note);
  connect(x_dim_, &QLineEdit::textChanged, this, note);
  connect(print_height_, &QLineEdit::textChanged, this, note);
  connect(fg_, &QComboBox::currentTextChanged, this, note);
  connect(bg_, &QComboBox::currentTextChanged, this, note);
  connect(save_, &QPushButton::clicked, this, &StudioWindow::AskAndSave);
}

StudioOptions StudioWindow::options() const {
  StudioOptions options;
  options.digits = digits_->text();
  const SymbologyName& entry = kSymbologyNames[std::max(0, barcode_->currentIndex())];
  options.symbology = entry.symbology;
  // The kind is Code 128's choice; the other symbologies take their own data, or GS1's.
  options.kind =
      entry.gs1                                ? DataKind::kGs1
      : entry.symbology == Symbology::kCode128 ? static_cast<DataKind>(kind_->currentIndex())
      : entry.symbology == Symbology::kCode39 || IsMatrix(entry.symbology) ? DataKind::kText
                                                                           : DataKind::kDigits;
  options.addon = addon_->text();
  options.margin_marks = margin_marks_->isChecked();
  options.bearer = static_cast<Bearer>(bearer_->currentIndex());
  options.bearer_width = bearer_width_->value();
  options.wide_ratio = wide_ratio_->value();
  options.check_character = check_character_->isChecked();
  options.full_ascii = full_ascii_->isChecked();
  options.stars_shown = stars_shown_->isChecked();
  options.qr_level = static_cast<QrLevel>(qr_level_->currentIndex());
  options.qr_version = qr_version_->value();
  options.qr_mask = qr_mask_->value();
  options.dm_shape = static_cast<DmShape>(dm_shape_->currentIndex());
  options.dmre = dmre_->isChecked();
  options.dm_size = dm_size_->text();
  options.digital_link = digital_link_->isChecked();
  options.domain = domain_->text();
  options.quiet_zone = quiet_zone_->value();
  options.odd = static_cast<OddDigits>(odd_->currentIndex());
  options.module_width = module_width_->value();
  options.bar_height = bar_height_->value();
  options.font_size = font_size_->value();
  options.bold = bold_->isChecked();
  options.label = label_->isChecked();
  options.turned = orientation_->currentIndex() == 1;
  options.dpi = dpi_->value();
  options.x_dim = x_dim_->text();
  options.print_height = print_height_->text();
  options.fg = fg_->currentText();
  options.bg = bg_->currentText();
  return options;
}

void StudioWindow::SetOptions(const StudioOptions& options) {
  const QSignalBlocker blockers[] = {QSignalBlocker(digits_),
                                     QSignalBlocker(kind_),
                                     QSignalBlocker(odd_),
                                     QSignalBlocker(module_width_),
                                     QSignalBlocker(bar_height_),
                                     QSignalBlocker(font_size_),
                                     QSignalBlocker(bold_),
                                     QSignalBlocker(label_),
                                     QSignalBlocker(orientation_),
                                     QSignalBlocker(dpi_),
                                     QSignalBlocker(x_dim_),
                                     QSignalBlocker(print_height_),
                                     QSignalBlocker(fg_),
                                     QSignalBlocker(bg_),
                                     QSignalBlocker(barcode_),
                                     QSignalBlocker(addon_),
                                     QSignalBlocker(margin_marks_),
                                     QSignalBlocker(bearer_),
                                     QSignalBlocker(bearer_width_),
                                     QSignalBlocker(wide_ratio_),
                                     QSignalBlocker(check_character_),
                                     QSignalBlocker(full_ascii_),
                                     QSignalBlocker(stars_shown_),
                                     QSignalBlocker(qr_level_),
                                     QSignalBlocker(qr_version_),
                                     QSignalBlocker(qr_mask_),
                                     QSignalBlocker(dm_shape_),
                                     QSignalBlocker(dmre_),
                                     QSignalBlocker(dm_size_),
                                     QSignalBlocker(digital_link_),
                                     QSignalBlocker(domain_),
                                     QSignalBlocker(quiet_zone_)};
  digits_->setText(options.digits);
  // Code 128's GS1 is its kind; QR Code's and Data Matrix's their GS1 entries.
  const bool gs1_entry = options.kind == DataKind::kGs1 && IsMatrix(options.symbology);
  for (int i = 0; i < static_cast<int>(std::size(kSymbologyNames)); ++i) {
    const SymbologyName& entry = kSymbologyNames[i];
    if (entry.symbology == options.symbology && entry.gs1 == gs1_entry) {
      barcode_->setCurrentIndex(i);
      break;
    }
  }
  kind_->setCurrentIndex(static_cast<int>(options.kind));
  addon_->setText(options.addon);
  margin_marks_->setChecked(options.margin_marks);
  bearer_->setCurrentIndex(static_cast<int>(options.bearer));
  bearer_width_->setValue(options.bearer_width);
  wide_ratio_->setValue(options.wide_ratio);
  check_character_->setChecked(options.check_character);
  full_ascii_->setChecked(options.full_ascii);
  stars_shown_->setChecked(options.stars_shown);
  qr_level_->setCurrentIndex(static_cast<int>(options.qr_level));
  qr_version_->setValue(options.qr_version);
  qr_mask_->setValue(options.qr_mask);
  dm_shape_->setCurrentIndex(static_cast<int>(options.dm_shape));
  dmre_->setChecked(options.dmre);
  dm_size_->setText(options.dm_size);
  digital_link_->setChecked(options.digital_link);
  domain_->setText(options.domain);
  quiet_zone_->setValue(options.quiet_zone);
  odd_->setCurrentIndex(static_cast<int>(options.odd));
  module_width_->setValue(options.module_width);
  bar_height_->setValue(options.bar_height);
  font_size_->setValue(options.font_size);
  bold_->setChecked(options.bold);
  label_->setChecked(options.label);
  orientation_->setCurrentIndex(options.turned ? 1 : 0);
  dpi_->setValue(options.dpi);
  x_dim_->setText(options.x_dim);
  print_height_->setText(options.print_height);
  fg_->setCurrentText(options.fg);
  bg_->setCurrentText(options.bg);
  ShowSymbologyRows();
  ScheduleRender();
}

void StudioWindow::ShowSymbologyRows() {
  const SymbologyName& entry = kSymbologyNames[std::max(0, barcode_->currentIndex())];
  const Symbology s = entry.symbology;
  const bool code128 = s == Symbology::kCode128 && !entry.gs1;
  const bool addon = s == Symbology::kEan13 || s == Symbology::kUpcA || s == Symbology::kUpcE;
  const bool ean = s == Symbology::kEan13 || s == Symbology::kEan8;
  const bool itf = s == Symbology::kItf14 || s == Symbology::kItf;
  const bool code39 = s == Symbology::kCode39;
  const bool qr = s == Symbology::kQrCode;
  const bool dm = s == Symbology::kDataMatrix;
  const std::pair<QWidget*, bool> rows[] = {{kind_, code128},
                                            {odd_, code128},
                                            {addon_, addon},
                                            {margin_marks_, ean},
                                            {bearer_, itf},
                                            {bearer_width_, itf},
                                            {wide_ratio_, itf || code39},
                                            {qr_level_, qr},
                                            {qr_version_, qr},
                                            {qr_mask_, qr},
                                            {dm_shape_, dm},
                                            {dmre_, dm},
                                            {dm_size_, dm}};
  for (const auto& [field, shown] : rows) form_->setRowVisible(field, shown);
  form_->setRowVisible(code39_row_, code39);
  form_->setRowVisible(digital_link_row_, qr || dm);
  // A Digital Link is made of GS1 element strings: GS1 QR's and GS1 DataMatrix's data.
  digital_link_->setEnabled(entry.gs1 && (qr || dm));
  domain_->setEnabled(digital_link_->isEnabled() && digital_link_->isChecked());
}

void StudioWindow::ScheduleRender() {
  if (rendering_) {
    render_again_ = true;
    return;
  }
  if (render_scheduled_) return;
  render_scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    if (!render_scheduled_) return;  // drawn meanwhile by a direct call
    render_scheduled_ = false;
    Render();
  });
}

bool StudioWindow::Render() {
  if (rendering_) {  // called again at a yield of the drawing in progress
    render_again_ = true;
    return false;
  }
  // This drawing serves a drawing already scheduled for the same options: drawing them twice
  // would show a report of theirs twice.
  render_scheduled_ = false;
  // Handlers that run at the control's yields may close and delete this window: the control is
  // held for the whole call, and the window is looked at again only while it still exists.
  const platform::Ref<control::PicBox> box = preview_->control();
  const platform::Ref<platform::Object> self = preview_->object();
  QPointer<StudioWindow> alive(this);
  bool drawn = false;
  do {
    render_again_ = false;
    rendering_ = true;
    save_->setEnabled(false);
    const StudioOptions options = this->options();
    const bool control_draws = ControlDraws(options);
    ShowPreview(control_draws ? static_cast<QWidget*>(preview_) : typed_preview_);
    if (!control_draws) {
      drawn = RenderTyped(options);
      rendering_ = false;
      save_->setEnabled(true);
      continue;
    }
    const Geometry g = GeometryOf(options);
    try {
      box->PicBoxScaleMode(platform::PictureBox::kScalePixels);
      box->PicBoxHeight(static_cast<int32_t>(g.height * kTwipsPerPixel));
      box->PicBoxWidth(static_cast<int32_t>(g.width * kTwipsPerPixel));
      box->PicBoxAutoRedraw(kTrue);
      box->PicBoxBackColor(kWhite);
      box->PicBoxHorizontalVisable(options.turned ? kFalse : kTrue);
      box->PicBoxVerticalVisable(options.turned ? kTrue : kFalse);
    } catch (const platform::RuntimeError& error) {
      rendering_ = false;
      save_->setEnabled(true);
      SetStatus(QStringLiteral("The surface refused the size: error %1: %2")
                    .arg(error.number())
                    .arg(QString::fromStdU16String(error.description())));
      return false;
    }
    Bool16 bold = options.bold ? kTrue : kFalse;
    const Bool16 label = options.label ? kTrue : kFalse;
    Bool16 result;
    const int reports = notifier_->count();
    const std::u16string digits = options.digits.toStdU16String();
    if (options.turned) {
      result = box->PicBoxMakeStripemarkWertical(
          self, digits, g.begin_x, kTopMargin, options.bar_height, options.module_width,
          static_cast<int16_t>(options.font_size), bold, g.wsp_height, g.wsp_width, kTrue, label);
    } else {
      result = box->PicBoxMakeStripemark(
          self, digits, g.begin_x, kTopMargin, options.bar_height, options.module_width,
          static_cast<int16_t>(options.font_size), bold, g.wsp_height, g.wsp_width, kTrue, label);
    }
    if (!alive) return false;
    rendering_ = false;
    save_->setEnabled(true);
    // The composer says True after the renderer or the rotation has reported a failure of its
    // own, and so does the renderer after the encoder's: any report means a failed drawing.
    drawn = platform::IsExactlyTrue(result) && notifier_->count() == reports;
    const platform::Raster& shown =
        (options.turned ? box->picBarCode2() : box->picBarCode()).raster();
    SetStatus(drawn ? QStringLiteral("%1 digits, %2 x %3 pixels")
                          .arg(options.digits.size())
                          .arg(shown.width())
                          .arg(shown.height())
                    : QStringLiteral("Not drawn: the control reported a failure (%1)")
                          .arg(notifier_->last_title()));
  } while (render_again_);
  preview_->adjustSize();
  return drawn;
}

void StudioWindow::ShowPreview(QWidget* preview) {
  if (scroll_->widget() == preview) return;
  // The other preview is kept, hidden, for the next time it is needed.
  QWidget* other = scroll_->takeWidget();
  other->setParent(this);
  other->hide();
  scroll_->setWidget(preview);
  preview->show();
}

bool StudioWindow::ControlDraws(const StudioOptions& options) {
  // Digits the control would refuse (as "12a4" while it is typed) and a quiet zone out of range
  // are the typed library's to refuse, in words on the status line rather than the control's box.
  const bool quiet_zone =
      options.quiet_zone == kAutoQuietZone ||
      (options.quiet_zone >= kMinQuietZone && options.quiet_zone <= kMaxQuietZone);
  return options.symbology == Symbology::kCode128 && options.kind == DataKind::kDigits &&
         options.module_width <= kMaxControlModuleWidth && quiet_zone &&
         (options.odd == OddDigits::kLeadingZero || options.digits.size() % 2 == 0) &&
         ControlModules(options.digits) > 0;
}

// The typed library's drawing in the preview; a refusal of the data in the status line.
bool StudioWindow::RenderTyped(const StudioOptions& options) {
  QString why;
  const auto printing = TypedOptions(options, why);
  if (!printing) {
    typed_preview_->clear();
    SetStatus(QStringLiteral("Not drawn: %1").arg(why));
    return false;
  }
  try {
    const std::string data = TypedData(options);
    const Bitmap image = stripemark::Render(Encode(data, printing->first), printing->second);
    const QImage picture(image.data().data(), image.width(), image.height(), image.width(),
                         QImage::Format_Grayscale8);
    typed_preview_->setPixmap(QPixmap::fromImage(picture.copy()));
    typed_preview_->adjustSize();
    // A Digital Link's address is shown, for the person to try it.
    QString drawn = DrawsDigitalLink(options)
                        ? QString::fromStdString(data)
                        : QStringLiteral("%1 characters").arg(options.digits.size());
    drawn += QStringLiteral(", %1 x %2 pixels").arg(image.width()).arg(image.height());
    const std::string quiet = QuietZoneWarning(options.symbology, printing->second);
    if (!quiet.empty()) drawn += QStringLiteral("; warning: %1").arg(QString::fromStdString(quiet));
    SetStatus(drawn);
    return true;
  } catch (const Error& error) {
    typed_preview_->clear();
    SetStatus(QStringLiteral("Not drawn: %1").arg(QString::fromUtf8(error.what())));
    return false;
  }
}

void StudioWindow::FitPreview(const QSize& most) {
  adjustSize();
  layout()->activate();
  const QSize missing =
      (scroll_->widget()->sizeHint() - scroll_->viewport()->size()).expandedTo(QSize(0, 0));
  resize((size() + missing).boundedTo(most).expandedTo(size()));
}

QStringList StudioWindow::SaveFilters() {
  QStringList filters{QStringLiteral("BMP, one bit a pixel (*.bmp)")};
  for (const FormatInfo& info : kFormats) {
    if (info.format == Format::kBmp) continue;
    const QString name = QString::fromLatin1(info.name.data(), static_cast<int>(info.name.size()));
    filters << QStringLiteral("%1 (*%2)")
                   .arg(name.toUpper(),
                        QString::fromLatin1(info.extension.data(),
                                            static_cast<int>(info.extension.size())));
  }
  return filters;
}

bool StudioWindow::SaveAs(const QString& path) {
  if (rendering_) {  // asked at a yield: the surface holds half a drawing
    SetStatus(QStringLiteral("Not saved: the drawing is not finished."));
    return false;
  }
  const platform::Ref<control::PicBox> box = preview_->control();
  const QString kind = QFileInfo(path).suffix().toLower();
  if (kind == QStringLiteral("bmp") && ControlDraws(options())) {
    platform::Ref<platform::Object> pic = preview_->object();
    const Bool16 saved = options().turned
                             ? box->PicBoxSaveBitmapWertical(pic, path.toStdU16String())
                             : box->PicBoxSaveBitmapHorizontal(pic, path.toStdU16String());
    const bool ok = platform::IsExactlyTrue(saved);
    SetStatus(ok ? QStringLiteral("Saved %1").arg(path) : QStringLiteral("Not saved."));
    return ok;
  }
  if (FormatNamed(kind.toStdString())) {
    // The typed library draws the same symbol from the options, with its own quiet zones, its
    // own label and the printing options.
    const StudioOptions shown = options();
    QString why;
    const auto printing = TypedOptions(shown, why);
    if (!printing) {
      const QString text = QStringLiteral("Cannot save \"%1\": %2").arg(path, why);
      SetStatus(text);
      notifier_->Show(text.toStdU16String(), platform::kStyleWarning, u"Stripemark Studio");
      return false;
    }
    try {
      stripemark::Save(TypedData(shown), QFile::encodeName(path).toStdString(), printing->first,
                       printing->second);
      SetStatus(QStringLiteral("Saved %1").arg(path));
      return true;
    } catch (const stripemark::Error& error) {
      const QString text = QStringLiteral("Cannot save \"%1\": %2").arg(path, error.what());
      SetStatus(text);
      notifier_->Show(text.toStdU16String(), platform::kStyleWarning, u"Stripemark Studio");
      return false;
    }
  }
  const QString text = QStringLiteral("Cannot save \"%1\": the kinds are %2.")
                           .arg(path, SaveFilters().join(QStringLiteral(", ")));
  SetStatus(text);
  notifier_->Show(text.toStdU16String(), platform::kStyleWarning, u"Stripemark Studio");
  return false;
}

void StudioWindow::AskAndSave() {
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("Save as"), QStringLiteral("barcode.bmp"),
                                   SaveFilters().join(QStringLiteral(";;")));
  if (!path.isEmpty()) SaveAs(path);
}

QString StudioWindow::PrintNote(const StudioOptions& options, bool* usable) {
  if (usable != nullptr) *usable = true;
  QString why;
  const auto printing = TypedOptions(options, why);
  if (!printing) {
    if (usable != nullptr) *usable = false;
    return QStringLiteral("printing: %1").arg(why);
  }
  const RenderOptions& typed = printing->second;
  const stripemark::DrawnSizes sizes = stripemark::SizesOf(typed);
  QString note = QStringLiteral("printing: a module of %1 dots, bars of %2 dots")
                     .arg(sizes.module_width)
                     .arg(sizes.bar_height);
  if (typed.dpi() > 0) {
    note += QStringLiteral(" (%1 mm, %2 mm at %3 dpi)")
                .arg(sizes.module_width * 25.4 / typed.dpi(), 0, 'g', 3)
                .arg(sizes.bar_height * 25.4 / typed.dpi(), 0, 'g', 3)
                .arg(typed.dpi());
  }
  const std::string contrast = stripemark::DescribeContrast(typed.foreground(), typed.background());
  if (!contrast.empty())
    note += QStringLiteral("; warning: %1").arg(QString::fromStdString(contrast));
  return note;
}

void StudioWindow::SetStatus(const QString& text) {
  status_text_ = text;
  const QString note = PrintNote(options());
  QString shown = text;
  if (!note.isEmpty()) {
    if (shown.endsWith(QChar('.'))) shown.chop(1);  // "Not saved; printing: ...", not ".;"
    shown += QStringLiteral("; ") + note;
  }
  status_->setText(shown);
  status_->setToolTip(shown);
}

QString StudioWindow::status() const {
  return status_->text();
}

}  // namespace stripemark::qt
