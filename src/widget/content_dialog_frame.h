#pragma once

#include <QWidget>

class OverlayHost;

class DialogCloseCross;

// A rounded card inside a content dialog: the container colour with a thin ring of its shadow
// colour. It grows with what it holds.
class ContentCard : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The frame of the account, device, profile, notices, help and tasks dialogs: a rounded card at
// most 400 wide and as high as the dialogs may be, the title at the left of its top bar and the
// close cross at the right, the body under them. Esc closes it, a click on the mask does not.
class ContentDialogFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 400;

    // `titleExtra` (optional) sits right after the title. Both are taken over.
    ContentDialogFrame(const QString& title, QWidget* body, QWidget* titleExtra = nullptr,
                       QWidget* parent = nullptr);

    QWidget* body() const { return body_; }
    DialogCloseCross* closeCross() const { return cross_; }

    // Puts the frame on the window's overlay; 0 when there is no window.
    static quint64 show(OverlayHost& host, ContentDialogFrame* frame);

    // A scrolling column without a frame or ground of its own; rows go into `column`.
    static QWidget* scrollingColumn(class QVBoxLayout** column);
    // Removes and deletes every item of `layout`.
    static void clear(class QLayout* layout);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* body_;
    DialogCloseCross* cross_;
};
