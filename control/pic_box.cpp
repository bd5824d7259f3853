#include "control/pic_box.h"

#include <utility>

#include "bitmap/deletion.h"
#include "bitmap/export.h"
#include "platform/error.h"
#include "render/composer.h"

namespace stripemark::control {

using platform::Boolean;
using platform::MemberInfo;
using platform::MemberKind;
using platform::Object;
using platform::ParamInfo;
using platform::Ref;
using platform::ToSingle;
using platform::Variant;
using platform::VarType;

PicBox::PicBox(std::shared_ptr<platform::Notifier> notifier)
    : notifier_(std::move(notifier)),
      picBarCode_(platform::MakeRef<platform::PictureBox>(120.0f, 120.0f, 240.0f, 360.0f)),
      picBarCode2_(platform::MakeRef<platform::PictureBox>(360.0f, 120.0f, 255.0f, 360.0f)) {
  if (!notifier_) platform::Raise(platform::err::kObjectNotSet);
}

void PicBox::PicBoxLine(double dblBeginX, double dblBeginY, double dblEndX, double dblEndY) {
  picBarCode_->Line(ToSingle(dblBeginX), ToSingle(dblBeginY), ToSingle(dblEndX), ToSingle(dblEndY),
                    platform::kBlack);
}

void PicBox::PicBoxForeColor(int32_t lngColor) {
  picBarCode_->SetForeColor(lngColor);
}
void PicBox::PicBoxFontSize(int16_t intFontSize) {
  picBarCode_->SetFontSize(intFontSize);
}
void PicBox::PicBoxFontBold(Bool16 blnFontBold) {
  picBarCode_->SetFontBold(blnFontBold);
}
void PicBox::PicBoxPrintWord(std::u16string strWord) {
  picBarCode_->Print(strWord);
}
void PicBox::PicBoxBackColor(int32_t lngBackColor) {
  picBarCode_->SetBackColor(lngBackColor);
}
void PicBox::PicBoxWidth(int32_t lngWidth) {
  picBarCode_->SetWidth(static_cast<float>(lngWidth));
}
void PicBox::PicBoxHeight(int32_t lngHeight) {
  picBarCode_->SetHeight(static_cast<float>(lngHeight));
}
void PicBox::PicBoxImage() {
  kept_image_ = picBarCode_->Image();
}
void PicBox::PicBoxAutoRedraw(Bool16 blnAutoRedraw) {
  picBarCode_->SetAutoRedraw(blnAutoRedraw);
}
void PicBox::PicBoxScaleMode(int16_t intScaleMode) {
  picBarCode_->SetScaleMode(intScaleMode);
}
void PicBox::PicBoxClearImage() {
  picBarCode_->SetPicture(platform::LoadPicture());
}

float PicBox::PropScaleWidth() {
  scale_width_ = picBarCode_->ScaleWidth();
  return scale_width_;
}

float PicBox::PropScaleHeight() {
  scale_height_ = picBarCode_->ScaleHeight();
  return scale_height_;
}

Ref<Object> PicBox::PropStdPictureHorizontal() const {
  return picBarCode_->Image();
}
Ref<Object> PicBox::PropStdPictureWertical() const {
  return picBarCode2_->Image();
}

void PicBox::PicBoxHorizontalVisable(Bool16 blnVisable) {
  picBarCode_->SetVisible(blnVisable);
}
void PicBox::PicBoxVerticalVisable(Bool16 blnVisable) {
  picBarCode2_->SetVisible(blnVisable);
}

Bool16 PicBox::PicBoxSaveBitmapWertical(Ref<Object>& pic, std::u16string strPathFile) {
  const Ref<PicBox> hold = Hold();
  return bitmap::PicBoxSaveBitmapWertical(*notifier_, pic, std::move(strPathFile));
}

Bool16 PicBox::PicBoxSaveBitmapHorizontal(Ref<Object>& pic, std::u16string strPathFile) {
  const Ref<PicBox> hold = Hold();
  return bitmap::PicBoxSaveBitmapHorizontal(*notifier_, pic, std::move(strPathFile));
}

Bool16 PicBox::PicBoxMakeStripemark(const Ref<Object>& opicBarCode, std::u16string strCodeString,
                                    double dblBeginX, double dblBeginY, double dblHeight,
                                    double dblWidth, int16_t intFontSize, Bool16& blnFontBoold,
                                    double dblWspSizeHeight, double dblWspSizeWidth,
                                    Bool16 blnOrntHorizontal, Bool16 blnDescCodeBar) {
  const Ref<PicBox> hold = Hold();
  return render::PicBoxMakeStripemark(*this, opicBarCode, std::move(strCodeString), dblBeginX,
                                      dblBeginY, dblHeight, dblWidth, intFontSize, blnFontBoold,
                                      dblWspSizeHeight, dblWspSizeWidth, blnOrntHorizontal,
                                      blnDescCodeBar);
}

Bool16 PicBox::PicBoxDeleteBitmap(std::u16string strPathFile) {
  const Ref<PicBox> hold = Hold();
  return bitmap::PicBoxDeleteBitmap(*notifier_, std::move(strPathFile));
}

Bool16 PicBox::PicBoxMakeStripemarkWertical(const Ref<Object>& opicBarCode,
                                            std::u16string strCodeString, double dblBeginX,
                                            double dblBeginY, double dblHeight, double dblWidth,
                                            int16_t intFontSize, Bool16& blnFontBoold,
                                            double dblWspSizeHeight, double dblWspSizeWidth,
                                            Bool16 blnOrntHorizontal, Bool16 blnDescCodeBar) {
  const Ref<PicBox> hold = Hold();
  return render::PicBoxMakeStripemarkWertical(*notifier_, *picBarCode_, *picBarCode2_, [&] {
    return PicBoxMakeStripemark(opicBarCode, strCodeString, dblBeginX, dblBeginY, dblHeight,
                                dblWidth, intFontSize, blnFontBoold, dblWspSizeHeight,
                                dblWspSizeWidth, blnOrntHorizontal, blnDescCodeBar);
  });
}

// The member table. Arguments reach each entry converted to its parameters' types.
namespace {

PicBox& Self(Object& object) {
  return static_cast<PicBox&>(object);
}
Bool16 Bool(const Variant& v) {
  return v.get<Boolean>().value;
}
const std::u16string& Str(const Variant& v) {
  return v.get<std::u16string>();
}

constexpr ParamInfo kLine[] = {{u"dblBeginX", VarType::kDouble},
                               {u"dblBeginY", VarType::kDouble},
                               {u"dblEndX", VarType::kDouble},
                               {u"dblEndY", VarType::kDouble}};
constexpr ParamInfo kColor[] = {{u"lngColor", VarType::kInt32}};
constexpr ParamInfo kFontSize[] = {{u"intFontSize", VarType::kInt16}};
constexpr ParamInfo kFontBold[] = {{u"blnFontBold", VarType::kBoolean}};
constexpr ParamInfo kWord[] = {{u"strWord", VarType::kString}};
constexpr ParamInfo kBackColor[] = {{u"lngBackColor", VarType::kInt32}};
constexpr ParamInfo kWidth[] = {{u"lngWidth", VarType::kInt32}};
constexpr ParamInfo kHeight[] = {{u"lngHeight", VarType::kInt32}};
constexpr ParamInfo kAutoRedraw[] = {{u"blnAutoRedraw", VarType::kBoolean}};
constexpr ParamInfo kScaleMode[] = {{u"intScaleMode", VarType::kInt16}};
constexpr ParamInfo kValueLong[] = {{u"vValue", VarType::kInt32}};
constexpr ParamInfo kValueSingle[] = {{u"vValue", VarType::kSingle}};
constexpr ParamInfo kVisable[] = {{u"blnVisable", VarType::kBoolean}};
constexpr ParamInfo kSave[] = {{u"pic", VarType::kObject, true},
                               {u"strPathFile", VarType::kString}};
constexpr ParamInfo kPathFile[] = {{u"strPathFile", VarType::kString}};
constexpr ParamInfo kStripemark[] = {
    {u"opicBarCode", VarType::kObject},        {u"strCodeString", VarType::kString},
    {u"dblBeginX", VarType::kDouble},          {u"dblBeginY", VarType::kDouble},
    {u"dblHeight", VarType::kDouble},          {u"dblWidth", VarType::kDouble},
    {u"intFontSize", VarType::kInt16},         {u"blnFontBoold", VarType::kBoolean, true},
    {u"dblWspSizeHeight", VarType::kDouble},   {u"dblWspSizeWidth", VarType::kDouble},
    {u"blnOrntHorizontal", VarType::kBoolean}, {u"blnDescCodeBar", VarType::kBoolean},
};

using Args = std::span<Variant>;

// Members 28 and 30 share their twelve parameters.
template <auto Method>
Variant CallStripemark(Object& self, Args a) {
  Bool16 bold = Bool(a[7]);
  return Boolean{(Self(self).*Method)(platform::ToObject(a[0]), Str(a[1]), a[2].get<double>(),
                                      a[3].get<double>(), a[4].get<double>(), a[5].get<double>(),
                                      a[6].get<int16_t>(), bold, a[8].get<double>(),
                                      a[9].get<double>(), Bool(a[10]), Bool(a[11]))};
}

template <auto Method>
Variant CallSave(Object& self, Args a) {
  Ref<Object> pic = platform::ToObject(a[0]);
  return Boolean{(Self(self).*Method)(pic, Str(a[1]))};
}

constexpr MemberKind kMethod = MemberKind::kMethod;
constexpr MemberKind kGet = MemberKind::kPropertyGet;
constexpr MemberKind kLet = MemberKind::kPropertyLet;

constexpr MemberInfo kPicBoxMembers[] = {
    {u"PicBoxLine", kMethod, 0x60030008, kLine, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PicBoxLine(a[0].get<double>(), a[1].get<double>(), a[2].get<double>(),
                          a[3].get<double>());
       return {};
     }},
    {u"PicBoxForeColor", kMethod, 0x60030009, kColor, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PicBoxForeColor(a[0].get<int32_t>());
       return {};
     }},
    {u"PicBoxFontSize", kMethod, 0x6003000a, kFontSize, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PicBoxFontSize(a[0].get<int16_t>());
       return {};
     }},
    {u"PicBoxFontBold", kMethod, 0x6003000b, kFontBold, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PicBoxFontBold(Bool(a[0]));
       return {};
     }},
    {u"PicBoxPrintWord", kMethod, 0x6003000c, kWord, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PicBoxPrintWord(Str(a[0]));
       return {};
     }},
    {u"PicBoxBackColor", kMethod, 0x6003000d, kBackColor, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PicBoxBackColor(a[0].get<int32_t>());
       return {};
     }},
    {u"PicBoxWidth", kMethod, 0x6003000e, kWidth, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PicBoxWidth(a[0].get<int32_t>());
       return {};
     }},
    {u"PicBoxHeight", kMethod, 0x6003000f, kHeight, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PicBoxHeight(a[0].get<int32_t>());
       return {};
     }},
    {u"PicBoxImage",
     kMethod,
     0x60030010,
     {},
     VarType::kEmpty,
     [](Object& s, Args) -> Variant {
       Self(s).PicBoxImage();
       return {};
     }},
    {u"PicBoxAutoRedraw", kMethod, 0x60030011, kAutoRedraw, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PicBoxAutoRedraw(Bool(a[0]));
       return {};
     }},
    {u"PicBoxScaleMode", kMethod, 0x60030012, kScaleMode, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PicBoxScaleMode(a[0].get<int16_t>());
       return {};
     }},
    {u"PicBoxClearImage",
     kMethod,
     0x60030013,
     {},
     VarType::kEmpty,
     [](Object& s, Args) -> Variant {
       Self(s).PicBoxClearImage();
       return {};
     }},
    {u"PropBackColor",
     kGet,
     0x68030007,
     {},
     VarType::kInt32,
     [](Object& s, Args) -> Variant { return Self(s).PropBackColor(); }},
    {u"PropBackColor", kLet, 0x68030007, kValueLong, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PropBackColor(a[0].get<int32_t>());
       return {};
     }},
    {u"BackColorProp",
     kGet,
     0x68030006,
     {},
     VarType::kInt32,
     [](Object& s, Args) -> Variant { return Self(s).BackColorProp(); }},
    {u"PropScaleWidth", kLet, 0x68030005, kValueSingle, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PropScaleWidth(a[0].get<float>());
       return {};
     }},
    {u"PropScaleWidth",
     kGet,
     0x68030005,
     {},
     VarType::kSingle,
     [](Object& s, Args) -> Variant { return Self(s).PropScaleWidth(); }},
    {u"PropScaleHeight", kLet, 0x68030004, kValueSingle, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PropScaleHeight(a[0].get<float>());
       return {};
     }},
    {u"PropScaleHeight",
     kGet,
     0x68030004,
     {},
     VarType::kSingle,
     [](Object& s, Args) -> Variant { return Self(s).PropScaleHeight(); }},
    {u"PropStdPictureHorizontal",
     kGet,
     0x68030003,
     {},
     VarType::kObject,
     [](Object& s, Args) -> Variant { return Self(s).PropStdPictureHorizontal(); }},
    {u"PropStdPictureWertical",
     kGet,
     0x68030002,
     {},
     VarType::kObject,
     [](Object& s, Args) -> Variant { return Self(s).PropStdPictureWertical(); }},
    {u"ProphDCHorizontal",
     kGet,
     0x68030001,
     {},
     VarType::kInt32,
     [](Object& s, Args) -> Variant { return Self(s).ProphDCHorizontal(); }},
    {u"ProphDCWertical",
     kGet,
     0x68030000,
     {},
     VarType::kInt32,
     [](Object& s, Args) -> Variant { return Self(s).ProphDCWertical(); }},
    {u"PicBoxHorizontalVisable", kMethod, 0x60030014, kVisable, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PicBoxHorizontalVisable(Bool(a[0]));
       return {};
     }},
    {u"PicBoxVerticalVisable", kMethod, 0x60030015, kVisable, VarType::kEmpty,
     [](Object& s, Args a) -> Variant {
       Self(s).PicBoxVerticalVisable(Bool(a[0]));
       return {};
     }},
    {u"PicBoxSaveBitmapWertical", kMethod, 0x60030016, kSave, VarType::kBoolean,
     CallSave<&PicBox::PicBoxSaveBitmapWertical>},
    {u"PicBoxSaveBitmapHorizontal", kMethod, 0x60030017, kSave, VarType::kBoolean,
     CallSave<&PicBox::PicBoxSaveBitmapHorizontal>},
    {u"PicBoxMakeStripemark", kMethod, 0x60030018, kStripemark, VarType::kBoolean,
     CallStripemark<&PicBox::PicBoxMakeStripemark>},
    {u"PicBoxDeleteBitmap", kMethod, 0x6003001b, kPathFile, VarType::kBoolean,
     [](Object& s, Args a) -> Variant { return Boolean{Self(s).PicBoxDeleteBitmap(Str(a[0]))}; }},
    {u"PicBoxMakeStripemarkWertical", kMethod, 0x6003001d, kStripemark, VarType::kBoolean,
     CallStripemark<&PicBox::PicBoxMakeStripemarkWertical>},
};

static_assert(std::size(kPicBoxMembers) == 30);

}  // namespace

std::span<const MemberInfo> PicBox::MemberTable() {
  return kPicBoxMembers;
}

}  // namespace stripemark::control
