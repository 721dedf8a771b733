#pragma once

#include "pages/book/logics/editor_body_tab_logic.h"

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class EditorBackgroundWidget;
class EditorBodyTabLogic;
class EditorBodyTabManagerLogic;
class EditorConfigLogic;
class EditorContentField;
class EditorSensitiveLogic;
class EditorSensitiveWidget;
class ThemedLabel;
class QLabel;
class QScrollArea;
class QStackedLayout;

// One editor pane: a placeholder while the pane holds no chapter; otherwise the split-screen
// header, the scrolling page with the title and content fields over the ruled lines, and the
// sensitive-word badge. The pane keeps no data: it mirrors its pane controller.
class EditorBodyWidget : public QWidget, public PaneViewport {
    Q_OBJECT
public:
    // What the pane shows and acts on: its own controller and sensitive-word detection, the pane
    // manager (split screen, the active pane) and the editor configuration.
    struct Controllers {
        EditorBodyTabLogic* pane = nullptr;
        EditorSensitiveLogic* sensitive = nullptr;
        EditorBodyTabManagerLogic* panes = nullptr;
        EditorConfigLogic* config = nullptr;
    };
    // The pane `tag` ("1" left, "2" right); without a pane controller only the placeholder shows.
    EditorBodyWidget(const QString& tag, const Controllers& controllers, QWidget* parent = nullptr);
    ~EditorBodyWidget() override;

    static QString placeholderText() { return QStringLiteral("请新建或选择目录中的章节或大纲进行编辑"); }
    static constexpr int headerHeight = 24;

    EditorContentField* titleField() const { return titleField_; }
    EditorContentField* contentField() const { return contentField_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Side space P, bottom space B and minimum content height M of the last layout.
    int sidePadding() const { return sidePadding_; }
    int bottomSpace() const { return bottomSpace_; }
    int minContentHeight() const { return minContentHeight_; }
    qreal lineHeight() const;
    // The chapter title the split-screen header shows (elided only where it is drawn).
    QString headerTitle() const;

    // The page's background under the pane. While it is one opaque colour the page and its
    // fields paint that colour themselves: a key or a scroll then repaints the pane alone, not
    // the window's layers under it.
    void setBackdrop(EditorBackgroundWidget* backdrop);

    // PaneViewport
    void requestContentFocus() override;
    std::optional<QRectF> contentRangeRect(int start, int end) override;
    double scrollOffset() const override;
    double maxScrollOffset() const override;
    void scrollTo(double offset, int animationMs) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void applyStyles();
    void relayoutPage();
    // Scrolls the page so that the content field's caret shows.
    void showContentCaret();
    // After an edit: the page follows at once by what it takes to show the caret's line.
    void keepCaretShown();
    // Where the content field's caret line lies on the page, from its top to under it.
    struct LineSpan {
        int top = 0;
        int bottom = 0;
    };
    LineSpan caretLineOnPage() const;
    // After the page got shorter: `offset` and `heightBefore` are what it showed before.
    void keepCaretOnShorterPage(int offset, int heightBefore);
    // Scrolls the page so that a line ending at `bottom` (on the page) stands over the bottom
    // margin typing keeps the caret above.
    void showLineOverMargin(int bottom);
    void refreshHeaderTitle();
    // Gives the page and its fields the backdrop's colour, or leaves them transparent.
    void applyGround();
    // Anchors the sensitive-word badge at its size 15 px from the right and 10 px from the
    // bottom of the page area.
    void placeBadge();

    QString tag_;
    QPointer<EditorBodyTabLogic> logic_;
    QPointer<EditorBodyTabManagerLogic> manager_;
    EditorConfigLogic* config_ = nullptr;
    QPointer<EditorBackgroundWidget> backdrop_;
    QStackedLayout* stack_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* editor_ = nullptr;
    QWidget* header_ = nullptr;
    ThemedLabel* headerTitle_ = nullptr;
    QLabel* saveNotice_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* page_ = nullptr;
    EditorContentField* titleField_ = nullptr;
    EditorContentField* contentField_ = nullptr;
    EditorSensitiveWidget* badge_ = nullptr;
    int sidePadding_ = 20;
    int bottomSpace_ = 20;
    int minContentHeight_ = 0;
    // The caret last asked to be shown lay below the page's end: shown again when the page grows.
    bool caretBeyondPage_ = false;
};

// The sensitive-word badge of a pane: "敏感词: N个" over the page's lower right corner. A child of
// the scrolling page that the pane keeps in the corner of the page area.
class EditorSensitiveWidget : public QWidget {
    Q_OBJECT
public:
    // The badge of `pane`, counting its marks while `config` highlights them; `sensitive` tells of
    // new detections and scrolls to the first mark on a click.
    EditorSensitiveWidget(const QString& tag, EditorSensitiveLogic* sensitive, EditorBodyTabLogic* pane,
                          EditorConfigLogic* config, QWidget* parent = nullptr);
    int count() const;
    QString text() const;
    QSize sizeHint() const override;
    // Repaints when the count it shows changed.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString tag_;
    QPointer<EditorSensitiveLogic> sensitive_;
    QPointer<EditorBodyTabLogic> pane_;
    EditorConfigLogic* config_;
    int shown_ = -1;
    // The size of the text for the count measured last: every detection run asks for it.
    mutable int sizedCount_ = -1;
    mutable QSize sized_;
    // The badge as last drawn, and what it was drawn for: the text under it is painted again on
    // every key typed on its line, and the badge over it each time.
    struct BadgeLook {
        int count = 0;
        QRgb box = 0;
        bool dark = false;
        QSize size;
        qreal ratio = 0;
        QFont font;
        bool operator==(const BadgeLook&) const = default;
    };
    QPixmap drawn_;
    BadgeLook drawnFor_;
};
