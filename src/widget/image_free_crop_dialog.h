#pragma once

#include "widget/image_crop_geometry.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class OverlayHost;

class DialogButton;
class ThinSlider;

// Cuts a free rectangle out of a picture, adjusts its blur, brightness, saturation and hue, and
// hands back the result as JPEG bytes (quality 80) after the loading layer and the dialog have
// closed. The cross, "取消" and Esc call nothing; a click on the mask does nothing. A picture that
// cannot be decoded leaves "确定" unusable; a capture that cannot be encoded shows a toast and
// keeps the dialog open.
struct ImageFreeCropDialog {
    QByteArray imageBytes;
    std::function<void(QByteArray)> onResult;

    quint64 show(OverlayHost& host) const;

    static constexpr int maxWidth = 325;
};

// A labelled slider row of the effects: reports every movement and the release; its shown value
// survives rebuilds of the dialog until resetSliderValue() puts `initialValue` back.
class EffectControlSlider : public QWidget {
    Q_OBJECT
public:
    EffectControlSlider(const QString& label, double initialValue, double min, double max,
                        std::function<void(double)> onChanged, std::function<void(double)> onChangeEnd,
                        QWidget* parent = nullptr);

    QString label() const { return label_; }
    double value() const;
    ThinSlider* slider() const { return slider_; }
    void resetSliderValue();

private:
    QString label_;
    double initialValue_;
    ThinSlider* slider_;
};

// The dialog's body: the work area with the crop frame and the four effect rows.
class ImageFreeCropView : public QWidget {
    Q_OBJECT
public:
    explicit ImageFreeCropView(QByteArray imageBytes, QWidget* parent = nullptr);

    void start();
    void setConfirmButton(DialogButton* button);

    bool isDecoded() const { return !picture_.isNull(); }
    const ImageCropGeometry::Fit& fit() const { return fit_; }
    QRectF frame() const { return frame_; }
    const ImageEffects& effects() const { return effects_; }
    QWidget* workArea() const { return area_; }
    QList<EffectControlSlider*> sliders() const { return sliders_; }
    // The work area as shown (effects applied once a slider was let go); null before decoding.
    QImage preview() const { return preview_; }
    bool isPreviewPending() const { return previewPending_ > 0; }

    // Pointer gestures in work-area coordinates: a press on a handle drags it, a press strictly
    // inside the frame moves it, anything else moves nothing.
    void pointerDown(QPointF pos);
    void pointerMove(QPointF pos);
    void pointerUp();

    void setEffect(double ImageEffects::*field, double value);
    // "重置": neutral effects and sliders, the frame kept.
    void reset();
    // "确定": loading layer, capture off the UI thread, JPEG; emits finished() with the bytes, or
    // with an empty array after a failure toast. The loading layer is closed in every case.
    void confirm();

Q_SIGNALS:
    void finished(QByteArray jpeg);

private:
    friend class FreeCropArea;
    void refreshPreview();

    QByteArray bytes_;
    QImage picture_;
    ImageCropGeometry::Fit fit_;
    QRectF frame_;
    QPointF dragBase_;
    QPointF dragStart_;
    QPointF lastPointer_;
    bool moving_ = false;
    std::optional<ImageCropGeometry::Handle> handle_;
    ImageEffects effects_;
    QImage preview_;
    int previewGeneration_ = 0;
    int previewPending_ = 0;
    bool busy_ = false;
    QWidget* area_;
    QList<EffectControlSlider*> sliders_;
    DialogButton* confirm_ = nullptr;
};
