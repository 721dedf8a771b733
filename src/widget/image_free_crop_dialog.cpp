/*
 * Lets the user cut a free frame out of a picture and adjust it with four effect sliders, then
 * delivers JPEG bytes. Decoding sets picture_, fit_ and frame_, which the gestures and renderings
 * depend on. Pointer gestures change only frame_ and repaint, whereas a released slider changes
 * effects_ and has a new preview rendered on a worker. confirm() does not reuse the preview: it
 * renders again from the decoded picture with the current frame and effects. The dialog closes
 * when finished() brings non-empty bytes.
 */
#include "widget/image_free_crop_dialog.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/image_adjust_util.h"
#include "base/image_util.h"
#include "base/scope_guard.h"
#include "platform/pc_screen_util.h"
#include "widget/close_dialog_then.h"
#include "widget/dialog_card.h"
#include "widget/image_crop_area.h"
#include "widget/image_crop_scale_dialog.h"
#include "widget/overlay/overlay_host.h"
#include "widget/themed_label.h"
#include "widget/thin_scroll_bar.h"
#include "widget/thin_slider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

// Either callback may be empty, and each is tested before use, since calling an empty
// std::function throws. The initial value is stored because resetSliderValue() needs it after the
// slider has moved.
EffectControlSlider::EffectControlSlider(const QString& label, double initialValue, double min, double max,
                                         std::function<void(double)> onChanged,
                                         std::function<void(double)> onChangeEnd, QWidget* parent)
    : QWidget(parent)
    , label_(label)
    , initialValue_(initialValue)
    , slider_(new ThinSlider(min, max, initialValue)) {
    setFixedHeight(30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(0);
    auto* text = new ThemedLabel(label, 12, [] { return ThemeUtil::titleColor(); });
    text->setWeight(QFont::Medium);
    text->setFixedWidth(38);
    row->addWidget(text);
    row->addSpacing(5);
    row->addWidget(slider_, 1);
    row->addSpacing(5);
    connect(slider_, &ThinSlider::moved, this, [onChanged = std::move(onChanged)](double v) {
        if (onChanged)
            onChanged(v);
    });
    connect(slider_, &ThinSlider::released, this, [onChangeEnd = std::move(onChangeEnd)](double v) {
        if (onChangeEnd)
            onChangeEnd(v);
    });
}

double EffectControlSlider::value() const {
    return slider_->value();
}

void EffectControlSlider::resetSliderValue() {
    slider_->setValue(initialValue_);
}

// The work area: the adjusted picture, the dimmed outside of the frame and its four handles.
class FreeCropArea : public ImageCropArea {
public:
    explicit FreeCropArea(ImageFreeCropView* view)
        : ImageCropArea(view)
        , view_(view) {}

protected:
    // The preview already covers the whole work area, with the picture in its place and
    // transparency around it, so it is stretched over the full rectangle and the page colour shows
    // through. At a device ratio of 1.5 it has 450 x 450 pixels for 300 x 300 logical ones. The
    // handles come last so that the cover does not dim them; where the frame touches the area's
    // edge, the clip cuts off part of their discs.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setClipRect(rect());
        p.fillRect(rect(), ThemeUtil::pageBgColor());
        if (view_->preview_.isNull())
            return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(rect()), view_->preview_);
        QPainterPath framePath;
        framePath.addRect(view_->frame_);
        ImageClipCoverPainter::paint(p, QRectF(rect()), framePath);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const QRectF f = view_->frame_;
        for (const QPointF c : {f.topLeft(), f.topRight(), f.bottomLeft(), f.bottomRight()})
            p.drawEllipse(c, ImageCropGeometry::handleRadius, ImageCropGeometry::handleRadius);
    }
    void dragStarted(QPointF at) override { view_->pointerDown(at); }
    void dragMoved(QPointF at) override { view_->pointerMove(at); }
    void dragEnded() override { view_->pointerUp(); }

private:
    ImageFreeCropView* view_;
};

ImageFreeCropView::ImageFreeCropView(QByteArray imageBytes, QWidget* parent)
    : QWidget(parent)
    , bytes_(std::move(imageBytes)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(0);
    area_ = new FreeCropArea(this);
    column->addWidget(area_, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    // The pointer to member lets one loop build the rows and lets setEffect() write any of the
    // fields.
    struct Row {
        QString label;
        double ImageEffects::*field;
        double min;
        double max;
    };
    const Row rows[] = {{QStringLiteral("模　糊"), &ImageEffects::blur, 0, 2},
                        {QStringLiteral("亮　度"), &ImageEffects::brightness, -1, 1},
                        {QStringLiteral("饱和度"), &ImageEffects::saturation, -1, 1},
                        {QStringLiteral("灰　度"), &ImageEffects::hue, -1, 1}};
    for (const Row& r : rows) {
        // Copied so that the callback holds the pointer itself; the array ends with the
        // constructor. The sliders start from the default effects, which is why reset() can
        // restore both sides separately and still have them agree.
        const auto field = r.field;
        // Movements only move the thumb; the picture follows when the slider is let go.
        auto* row = new EffectControlSlider(
            r.label, effects_.*field, r.min, r.max, {}, [this, field](double v) { setEffect(field, v); },
            this);
        sliders_ << row;
        column->addWidget(row);
    }
}

void ImageFreeCropView::setConfirmButton(DialogButton* button) {
    confirm_ = button;
    ImageCropArea::setUsable(confirm_, isDecoded());
}

void ImageFreeCropView::start() {
    ImageCropArea::decode(this, bytes_, QStringLiteral("ImageFreeCropDialog.decode"),
                          [this](const QImage& image) {
                              picture_ = image;
                              fit_ = ImageCropGeometry::containFit(image.size());
                              // The frame starts as the whole picture: 600 x 400 pixels fit as 300
                              // x 200 at (0, 50). dragBase_ must match its corner, because
                              // pointerDown() does not set it.
                              frame_ = fit_.rect();
                              dragBase_ = frame_.topLeft();
                              ImageCropArea::setUsable(confirm_, true);
                              refreshPreview();
                          });
}

// Each call takes a new generation number, and only the rendering that still holds the latest one
// is stored. If 3 finishes after 4 was started, its image is dropped, so a slow old rendering
// cannot replace a newer one. Before decoding nothing is rendered; effects set by then are used by
// the first preview.
void ImageFreeCropView::refreshPreview() {
    if (picture_.isNull())
        return;
    const int generation = ++previewGeneration_;
    ++previewPending_;
    QPointer<ImageFreeCropView> self(this);
    const double dpr = std::max(1.0, devicePixelRatioF());
    auto run = [](QPointer<ImageFreeCropView> self, QImage picture, ImageCropGeometry::Fit fit,
                  ImageEffects effects, double dpr, int generation) -> QCoro::Task<> {
        // Not co_await QtConcurrent::run([captures] {...}): see the note in base/async.h.
        auto work = QtConcurrent::run([picture, fit, effects, dpr] {
            return ImageCropGeometry::renderArea(picture, fit, effects, dpr);
        });
        QImage rendered = co_await work;
        if (!self)
            co_return;
        // Counted down before the generation test, so that dropped renderings count too and
        // isPreviewPending() turns false once the last one is back.
        --self->previewPending_;
        if (generation != self->previewGeneration_)
            co_return; // a newer rendering is on its way
        self->preview_ = std::move(rendered);
        self->area_->update();
    };
    auto task = run(self, picture_, fit_, effects_, dpr, generation);
    fireAndForget(std::move(task), QStringLiteral("ImageFreeCropDialog.preview"));
}

// Handles are tested before the frame because their discs reach into it: a press 3 pixels right of
// and below the top-left corner is about 4.2 away, within the radius of 8, and resizes instead of
// moving. At most one of handle_ and moving_ is set afterwards, and neither while the fit is
// empty.
void ImageFreeCropView::pointerDown(QPointF pos) {
    moving_ = false;
    handle_ = fit_.isEmpty() ? std::nullopt : ImageCropGeometry::handleAt(frame_, pos);
    lastPointer_ = pos;
    if (handle_)
        return;
    dragStart_ = pos;
    moving_ = !fit_.isEmpty() && ImageCropGeometry::isInsideFrame(frame_, pos);
}

void ImageFreeCropView::pointerMove(QPointF pos) {
    if (handle_) {
        // Resizing goes step by step: the frame just changed is the input for the next movement,
        // so lastPointer_ must advance with it or the same distance would be applied twice.
        frame_ = ImageCropGeometry::dragHandle(*handle_, frame_, pos - lastPointer_, fit_.rect());
        lastPointer_ = pos;
        area_->update();
        return;
    }
    if (!moving_)
        return;
    // Moving instead measures the whole way from the press, with dragBase_ and dragStart_
    // unchanged until the release.
    frame_ = ImageCropGeometry::moveFrame(frame_, dragBase_, dragStart_, pos, fit_.rect());
    area_->update();
}

void ImageFreeCropView::pointerUp() {
    moving_ = false;
    handle_.reset();
    // Also needed after a resize, which may have shifted the corner. Otherwise the next move would
    // start from the old corner and the frame would jump.
    dragBase_ = frame_.topLeft();
}

// An unchanged value returns early and saves a rendering.
void ImageFreeCropView::setEffect(double ImageEffects::*field, double value) {
    if (effects_.*field == value)
        return;
    effects_.*field = value;
    refreshPreview();
}

void ImageFreeCropView::reset() {
    // Read before the effects are cleared, since afterwards they are always neutral. One preview
    // then covers all four fields.
    const bool changed = !effects_.isNeutral();
    effects_ = {};
    for (EffectControlSlider* row : sliders_)
        row->resetSliderValue();
    if (changed)
        refreshPreview();
}

// The frame and effects are copied at the click, so later gestures do not alter the result. A
// second click while busy_ is set does nothing.
void ImageFreeCropView::confirm() {
    if (busy_ || !isDecoded())
        return;
    QPointer<ImageFreeCropView> self(this);
    auto run = [](QPointer<ImageFreeCropView> self, QImage picture, ImageCropGeometry::Fit fit, QRectF frame,
                  ImageEffects effects) -> QCoro::Task<> {
        QByteArray jpeg;
        {
            // The guards end in reverse order: the loading layer goes first, then busy_ is
            // released. Both happen before the view is checked, so the layer is dismissed even if
            // the view has been deleted meanwhile.
            const auto busy = busyScope(self.data(), &ImageFreeCropView::busy_);
            HUDUtil::showLoading(QStringLiteral("加载中"));
            const ScopeGuard loading([] { HUDUtil::dismiss(); });
            // Returns to the event loop for 100 ms, so the loading layer can be painted before the
            // rendering is queued.
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
            // Not co_await QtConcurrent::run([captures] {...}): see the note in base/async.h.
            auto work = QtConcurrent::run([picture, fit, frame, effects] {
                return ImageAdjustUtil::encodeJpeg(
                    ImageCropGeometry::freeCapture(picture, fit, frame, effects), 80);
            });
            jpeg = co_await work;
        }
        if (!self)
            co_return;
        if (jpeg.isEmpty())
            HUDUtil::showToast(QStringLiteral("图片处理失败"));
        // Emitted after a failure too, with an empty array; the handler in show() then leaves the
        // dialog open.
        Q_EMIT self->finished(jpeg);
    };
    auto task = run(self, picture_, fit_, frame_, effects_);
    fireAndForget(std::move(task), QStringLiteral("ImageFreeCropDialog.confirm"));
}

quint64 ImageFreeCropDialog::show(OverlayHost& host) const {
    auto* view = new ImageFreeCropView(imageBytes);
    auto* scroll = new QScrollArea;
    scroll->setWidget(view);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    // A slim bar: the card is only 25 px wider than the work area.
    ThinScrollBar::apply(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns the automatic background fill of its widget on.
    view->setAutoFillBackground(false);
    auto* card = new DialogCard(QStringLiteral("图片处理"), scroll);
    card->setFixedWidth(maxWidth + 2 * DialogCard::shadowMargin);
    // A maximum height of 0 or less falls back to 560. The shadow margin is added on both sides
    // because it is part of the card's own size.
    const int height = int(PcScreenUtil::instance().dialogMaxHeight());
    card->setFixedHeight((height > 0 ? height : 560) + 2 * DialogCard::shadowMargin);
    card->setContentMargins(0, 15, 0, 0);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    DialogButton* resetButton = card->addButton(QStringLiteral("重置"), DialogButton::Kind::confirm, {});
    resetButton->setOnTap([view](QWidget*, QPoint) { view->reset(); });
    DialogButton* confirm = card->addButton(QStringLiteral("确定"), DialogButton::Kind::confirm, {});
    confirm->setOnTap([view](QWidget*, QPoint) { view->confirm(); });
    view->setConfirmButton(confirm);
    const auto callback = onResult;
    QObject::connect(view, &ImageFreeCropView::finished, view, [view, callback](const QByteArray& jpeg) {
        // No toast here, as confirm() has already shown one.
        if (jpeg.isEmpty())
            return;
        closeDialogThen(view, callback, jpeg);
    });
    return ImageCropArea::showDialog(&host, card, view, [view] { view->start(); });
}
