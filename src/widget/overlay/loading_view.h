#pragma once

#include <QWidget>

class QVariantAnimation;

// The body of the loading layer: a turning arc over the caller's text.
class LoadingView : public QWidget {
    Q_OBJECT
public:
    explicit LoadingView(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    int angle_ = 0;
    QVariantAnimation* spin_;
};
