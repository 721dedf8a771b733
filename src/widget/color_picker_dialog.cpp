/*
 * Lets the user choose a colour with the mouse or as hexadecimal text and previews it on sample
 * text. The picker area holds hue, saturation, value and opacity and signals each user change; the
 * view writes that colour into the field and the preview. Valid typed text goes the other way,
 * moving the picker without a signal, and a flag stops the field's own rewrites from looping back.
 * The dialog reads the view's current colour when the confirm button is tapped.
 */
#include "widget/color_picker_dialog.h"

#include "appearance/accent_color.h"
#include "appearance/theme_util.h"
#include "widget/close_dialog_then.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextOption>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

// Keeps the longest valid start of the text and drops the rest: "12g4" becomes "12". At least one
// digit is required, so a lone "#" or "xyz" gives an empty string.
QString ColorPickerDialog::filterHexInput(const QString& text) {
    static const QRegularExpression prefix(QStringLiteral("^#?[0-9a-fA-F]{1,8}"));
    const QRegularExpressionMatch m = prefix.match(text.toUpper());
    return m.hasMatch() ? m.captured(0) : QString();
}

// "F80" doubles to "FF8800" and gets an opaque alpha in front, giving 0xFFFF8800, while "80FF0000"
// is read as it stands, with alpha 0x80. Other lengths, such as 4 or 7 digits, give no colour,
// which is how half-typed text is told apart.
std::optional<QRgb> ColorPickerDialog::parseHex(const QString& text) {
    static const QRegularExpression whole(
        QStringLiteral("^#?([0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"));
    const QRegularExpressionMatch m = whole.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString digits = m.captured(1);
    if (digits.size() == 3) {
        QString doubled;
        for (QChar c : digits)
            doubled += QString(2, c);
        digits = doubled;
    }
    // Three-digit input has six digits by now, so this one step makes both short forms opaque.
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("FF"));
    bool ok = false;
    const uint argb = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QRgb(argb);
}

QString ColorPickerDialog::hexText(QRgb color) {
    // The zero padding carries meaning: the fully transparent 0x00123456 would otherwise print as
    // "123456", which parseHex() reads as opaque.
    return QStringLiteral("%1").arg(uint(color), 8, 16, QLatin1Char('0')).toUpper();
}

QString ColorPickerDialog::sampleText() {
    QStringList parts;
    for (int i = 0; i < 15; ++i)
        parts << QStringLiteral("正文内容示例");
    return QStringLiteral("\u3000\u3000") + parts.join(QStringLiteral("，"));
}

namespace {
// Layout of the picker area. The sliders are right-aligned under the square, which leaves 350 -
// 275 = 75 for the disc on their left.
constexpr double squareWidth = 350;
constexpr double squareHeight = 175;
constexpr double sliderWidth = 275;
constexpr double sliderHeight = 40;
constexpr double discSize = 50;
constexpr double gap = 10;

// Fills the clip shape with 6-pixel squares in two tones. Columns and rows are counted from the
// shape's own corner, so the first cell is white wherever the shape lies; save and restore keep
// the clip from affecting later drawing.
void paintChecker(QPainter& p, const QPainterPath& clip) {
    p.save();
    p.setClipPath(clip, Qt::IntersectClip);
    const QRectF box = clip.boundingRect();
    constexpr int cell = 6;
    for (int y = int(box.top()); y < box.bottom(); y += cell)
        for (int x = int(box.left()); x < box.right(); x += cell)
            p.fillRect(QRect(x, y, cell, cell),
                       ((x - int(box.left())) / cell + (y - int(box.top())) / cell) % 2
                           ? QColor(0xCC, 0xCC, 0xCC)
                           : Qt::white);
    p.restore();
}

void paintThumb(QPainter& p, QPointF centre, double radius) {
    p.setBrush(Qt::NoBrush);
    // A translucent dark ring under a narrower white one keeps the thumb visible on light and dark
    // colours alike.
    p.setPen(QPen(QColor(0, 0, 0, 60), 3));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(centre, radius, radius);
}

// Input rule of the hexadecimal field; it rewrites what is typed instead of refusing it.
class HexValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        // Pasting "12G4" leaves "12" and moves the cursor from 4 to 2, since a position past the
        // shortened text would be out of range. As the text is already filtered, Acceptable is the
        // only answer.
        input = ColorPickerDialog::filterHexInput(input);
        pos = std::min(pos, int(input.size()));
        return Acceptable;
    }
};

// The sample text in the current colour, on a transparent layer over the caller's background.
class PreviewTextLayer : public QWidget {
public:
    PreviewTextLayer(QRgb color, QWidget* parent)
        : QWidget(parent)
        , color_(color) {
        // Mouse events pass through to the background widget underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(QRgb color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(pixelSized(font(), 14));
        p.setPen(QColor::fromRgba(color_));
        QTextOption option;
        // The sample has no spaces between words, so lines may break at any character.
        option.setWrapMode(QTextOption::WrapAnywhere);
        p.drawText(QRectF(rect()).adjusted(5, 5, -5, -5), ColorPickerDialog::sampleText(), option);
    }

private:
    QRgb color_;
};

// Stacks the sample text on the caller's background, which may be null and otherwise becomes a
// child here. There is no layout: both children are stretched over the whole area on each resize.
class ColorPreview : public QWidget {
public:
    ColorPreview(QWidget* background, QRgb color) {
        if (background) {
            background->setParent(this);
            background_ = background;
        }
        text_ = new PreviewTextLayer(color, this);
        // Keeps the text above the background, its sibling.
        text_->raise();
    }
    void setColor(QRgb color) { text_->setColor(color); }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (background_)
            background_->setGeometry(rect());
        text_->setGeometry(rect());
    }

private:
    QWidget* background_ = nullptr;
    PreviewTextLayer* text_;
};
} // namespace

ColorPickerArea::ColorPickerArea(QRgb color, QWidget* parent)
    : QWidget(parent) {
    // A grey starting colour leaves hue_ at its initial 0, so the square starts out red.
    setColor(color);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

QSize ColorPickerArea::sizeHint() const {
    // 350 wide and 175 + 10 + 2 * 40 = 265 high.
    return QSize(int(squareWidth), int(squareHeight + gap + 2 * sliderHeight));
}

QRectF ColorPickerArea::squareRect() const {
    return {0, 0, squareWidth, squareHeight};
}

QRectF ColorPickerArea::discRect() const {
    // Centred on the line between the two sliders: y runs from 200 to 250 around 225.
    return {0, squareHeight + gap + sliderHeight - discSize / 2, discSize, discSize};
}

QRectF ColorPickerArea::hueRect() const {
    return {squareWidth - sliderWidth, squareHeight + gap, sliderWidth, sliderHeight};
}

QRectF ColorPickerArea::alphaRect() const {
    return {squareWidth - sliderWidth, squareHeight + gap + sliderHeight, sliderWidth, sliderHeight};
}

// Stores the colour as given and derives the thumb positions from it. color_ is not rebuilt from
// those values, as rounding could change it.
void ColorPickerArea::setColor(QRgb color) {
    color_ = color;
    const QColor c = QColor::fromRgba(color).toHsv();
    // A grey has no hue of its own: keep the square's hue.
    if (c.hsvHueF() >= 0)
        hue_ = c.hsvHueF() * 360;
    sat_ = c.hsvSaturationF();
    val_ = c.valueF();
    alpha_ = c.alphaF();
    update();
}

// Rebuilds the colour from the four components after a user change and reports it. The components
// keep their full precision, so moving the hue slider on a grey still recolours the square
// although the resulting colour stays the same.
void ColorPickerArea::updateFromHsv() {
    color_ =
        QColor::fromHsvF(float(std::clamp(hue_, 0.0, 359.999) / 360), float(sat_), float(val_), float(alpha_))
            .rgba();
    update();
    Q_EMIT colorPicked(color_);
}

// Turns a position into the components of the part being dragged. Clamping lets a drag leave the
// widget and stay at the nearest edge.
void ColorPickerArea::pickAt(QPointF pos) {
    switch (dragging_) {
    case Part::square: {
        const QRectF r = squareRect();
        // At (175, 43.75) saturation is 0.5 and value 0.75; y is inverted because full value lies
        // at the top.
        sat_ = std::clamp((pos.x() - r.left()) / r.width(), 0.0, 1.0);
        val_ = 1 - std::clamp((pos.y() - r.top()) / r.height(), 0.0, 1.0);
        break;
    }
    case Part::hue: {
        // The inset of 10 matches the track drawn in paintEvent(), so the thumb sits under the
        // pointer. The track runs from 85 to 340, and x = 212.5 gives hue 180. Change both insets
        // together.
        const QRectF r = hueRect().adjusted(10, 0, -10, 0);
        hue_ = 360 * std::clamp((pos.x() - r.left()) / r.width(), 0.0, 1.0);
        break;
    }
    case Part::alpha: {
        const QRectF r = alphaRect().adjusted(10, 0, -10, 0);
        alpha_ = std::clamp((pos.x() - r.left()) / r.width(), 0.0, 1.0);
        break;
    }
    case Part::none:
        // Returning here keeps moves outside a drag from emitting colorPicked.
        return;
    }
    updateFromHsv();
}

void ColorPickerArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    // The part is fixed at the press, so a drag that strays over another slider keeps moving the
    // first one. The two sliders share the edge y = 225, where the hue bar wins as it is tested
    // first.
    if (squareRect().contains(pos))
        dragging_ = Part::square;
    else if (hueRect().contains(pos))
        dragging_ = Part::hue;
    else if (alphaRect().contains(pos))
        dragging_ = Part::alpha;
    else
        dragging_ = Part::none;
    // Picks at once, so a plain click works without any movement.
    pickAt(pos);
}

void ColorPickerArea::mouseMoveEvent(QMouseEvent* event) {
    pickAt(event->position());
}

void ColorPickerArea::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = Part::none;
}

void ColorPickerArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The square: white to the hue across, black upwards from the bottom.
    const QRectF sq = squareRect();
    QPainterPath sqPath;
    sqPath.addRoundedRect(sq, 5, 5);
    QLinearGradient across(sq.topLeft(), sq.topRight());
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, QColor::fromHsvF(float(std::min(hue_, 359.999) / 360), 1, 1));
    p.fillPath(sqPath, across);
    // Black of rising opacity over the white-to-hue blend reproduces the HSV formula: for red at
    // saturation 0.5 and value 0.5, (255, 128, 128) is halved to about (128, 64, 64). The square
    // thus shows the very colour pickAt() yields.
    QLinearGradient down(sq.topLeft(), sq.bottomLeft());
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, Qt::black);
    p.fillPath(sqPath, down);
    paintThumb(p, QPointF(sq.left() + sat_ * sq.width(), sq.top() + (1 - val_) * sq.height()), 7);

    // The disc of the current colour, over a checker for its transparency.
    QPainterPath disc;
    disc.addEllipse(discRect().adjusted(5, 5, -5, -5));
    paintChecker(p, disc);
    p.fillPath(disc, QColor::fromRgba(color_));

    // The hue bar and the opacity bar, each a rounded track with a thumb.
    const auto track = [](const QRectF& r) {
        QPainterPath path;
        // The bar is 12 high, centred in the slider's 40, and inset by 10 at both ends so that the
        // thumb has room at the extremes.
        const QRectF t(r.left() + 10, r.center().y() - 6, r.width() - 20, 12);
        path.addRoundedRect(t, 6, 6);
        return path;
    };
    const QPainterPath hueTrack = track(hueRect());
    QLinearGradient hues(hueTrack.boundingRect().topLeft(), hueTrack.boundingRect().topRight());
    // Seven stops lie 60 degrees apart. Between neighbours only one RGB channel changes, so the
    // linear blend follows the hue circle.
    for (int i = 0; i <= 6; ++i)
        hues.setColorAt(i / 6.0, QColor::fromHsvF(float(std::min(i / 6.0, 0.9999)), 1, 1));
    p.fillPath(hueTrack, hues);
    const QRectF ht = hueTrack.boundingRect();
    paintThumb(p, QPointF(ht.left() + hue_ / 360 * ht.width(), ht.center().y()), 8);

    const QPainterPath alphaTrack = track(alphaRect());
    paintChecker(p, alphaTrack);
    // Both ends of the gradient use the current RGB, so only opacity varies along the bar,
    // whatever alpha the colour has now.
    QColor opaque = QColor::fromRgba(color_);
    opaque.setAlpha(255);
    QColor clear = opaque;
    clear.setAlpha(0);
    const QRectF at = alphaTrack.boundingRect();
    QLinearGradient alphas(at.topLeft(), at.topRight());
    alphas.setColorAt(0, clear);
    alphas.setColorAt(1, opaque);
    p.fillPath(alphaTrack, alphas);
    paintThumb(p, QPointF(at.left() + alpha_ * at.width(), at.center().y()), 8);
}

ColorPickerView::ColorPickerView(QWidget* background, QRgb initialColor, QWidget* parent)
    : QWidget(parent)
    , currentColor_(initialColor) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    picker_ = new ColorPickerArea(initialColor);
    column->addWidget(picker_, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* hexBlock = new QWidget;
    // A little wider than 110 so that eight digits fit the field at 14 px.
    hexBlock->setFixedSize(130 + 15, 38);
    auto* hexRow = new QHBoxLayout(hexBlock);
    hexRow->setContentsMargins(0, 0, 15, 0);
    hexRow->setSpacing(5);
    auto* hash = new ThemedLabel(QStringLiteral("#"), 20, [] { return ThemeUtil::titleColor(); });
    hash->setWeight(QFont::DemiBold);
    hexRow->addWidget(hash);
    field_ = new QLineEdit;
    field_->setPlaceholderText(QStringLiteral("自定义颜色"));
    // The validator is a child of the field and goes with it.
    field_->setValidator(new HexValidator(field_));
    field_->setMinimumHeight(34);
    field_->setStyleSheet(
        QStringLiteral("QLineEdit{background:transparent;border:0.5px solid %1;border-radius:5px;"
                       "padding:0 10px;font-size:14px;color:%2;}"
                       "QLineEdit:focus{border:1px solid %3;}")
            .arg(ThemeUtil::containerShadowColor().name(QColor::HexArgb),
                 ThemeUtil::titleColor().name(QColor::HexArgb), accentColor().name(QColor::HexArgb)));
    QPalette pal = field_->palette();
    pal.setColor(QPalette::PlaceholderText, ThemeUtil::placeholderColor());
    field_->setPalette(pal);
    hexRow->addWidget(field_, 1);
    row->addWidget(hexBlock, 0, Qt::AlignVCenter);
    auto* preview = new ColorPreview(background, initialColor);
    preview_ = preview;
    preview->setFixedHeight(120);
    row->addWidget(preview, 1);
    column->addLayout(row);

    // The field starts with the colour as it was given; rewriting it never reports back.
    writingField_ = true;
    field_->setText(ColorPickerDialog::hexText(initialColor));
    writingField_ = false;

    // Picker to field. Without the flag, setText would come back through textChanged into
    // setColor(), which derives the components again from the rounded colour: dragging to black
    // would reset saturation to 0.
    connect(picker_, &ColorPickerArea::colorPicked, this, [this](QRgb color) {
        writingField_ = true;
        field_->setText(ColorPickerDialog::hexText(color));
        writingField_ = false;
        changeColor(color);
    });
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (writingField_)
            return;
        // Text that does not parse leaves the last valid colour in force. Typing FF0000 passes
        // through yellow at "FF0", holds it for the next two digits, then turns red; confirming in
        // between returns yellow.
        if (const auto color = ColorPickerDialog::parseHex(text)) {
            picker_->setColor(*color);
            changeColor(*color);
        }
    });
}

void ColorPickerView::changeColor(QRgb color) {
    currentColor_ = color;
    // preview_ is declared as a plain QWidget because its class is local to this source; the
    // constructor assigns nothing but a ColorPreview, which makes the cast valid.
    static_cast<ColorPreview*>(preview_)->setColor(color);
}

quint64 ColorPickerDialog::show(OverlayHost& host) const {
    auto* view = new ColorPickerView(background ? background() : nullptr, initialColor.rgba());
    auto* card = new DialogCard(QString(), view);
    auto* noTitle = new QWidget;
    // An empty header of no height takes the place of a title row.
    noTitle->setFixedHeight(0);
    card->setHeader(noTitle);
    // The card's size includes its shadow margin on both sides, which is added so that the visible
    // card may reach maxWidth.
    card->setMaximumWidth(maxWidth + 2 * DialogCard::shadowMargin);
    card->setContentMargins(25, 5, 25, 0);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    // Copied because the dialog outlives this call, and the ColorPickerDialog object may be gone
    // by the time of the tap.
    const auto callback = onResult;
    DialogButton* confirm = card->addButton(QStringLiteral("确定"), DialogButton::Kind::confirm, {});
    confirm->setOnTap([view, callback](QWidget*, QPoint) {
        // Read at the tap, before closing, since the view goes away with its overlay entry;
        // opacity is kept.
        const QColor color = QColor::fromRgba(view->currentColor());
        closeDialogThen(view, callback, color);
    });
    DialogOptions options;
    options.clickMaskDismiss = false;
    return host.showDialog(card, options);
}
