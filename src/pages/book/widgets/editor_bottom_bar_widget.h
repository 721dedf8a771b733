#pragma once

#include "pages/book/logics/editor_session.h"
#include "pages/book/widgets/editor_bars_common.h"

#include <QFont>
#include <QHash>
#include <QWidget>

class BookEditorLogic;
class BookEditorPresenter;
class EditorBandLabel;
class EditorBarButton;
class EditorBodyTabManagerLogic;
class EditorBottomBarLogic;
class QHBoxLayout;
class QFontMetricsF;
class QScrollArea;

// The band under the panes: the quick-input phrase row (when switched on) and the status bar with
// the session's figures, the chapter's word count, the clock and two switches.
class EditorBottomBarWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString invalidCaretToast = QStringLiteral("请先激活光标再操作");

    // What the bar shows and its buttons act on. The page's session owns them and outlives the bar.
    struct Controllers {
        EditorConfigLogic* config = nullptr;
        BookEditorLogic* editor = nullptr;         // the book's phrases
        EditorBottomBarLogic* statusBar = nullptr; // the session's figures and the clock
        EditorBodyTabManagerLogic* panes = nullptr;
        // The pane whose chapter the figures count and a phrase goes into.
        EditorSession::ActivePane activePane;
    };

    // Its dialogs show on the window of `presenter` (the page's), which outlives the bar.
    EditorBottomBarWidget(Controllers controllers, BookEditorPresenter* presenter, QWidget* parent = nullptr);

    // The whole figures line (the label may cut it); "" while the item is absent (no chapter).
    QString figuresText() const;
    // What the bar draws of it at its present width.
    QString shownFiguresText() const;
    bool hasFigures() const;
    QString clockText() const;
    QWidget* quickInputRow() const { return quickRow_; }
    // The phrase cells, in the book's order.
    QList<QWidget*> phraseCells() const;
    QWidget* quickInputManageButton() const;
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The figures and the clock alone: the status bar's own notices (a key, a second) change
    // nothing else the bar shows.
    void refreshFigures();
    void fitClock();
    void rebuildPhrases();
    // The width of `text` in the figures' font as the sum of its characters' own widths, each
    // measured once; negative when a character is not one the cache takes.
    qreal summedAdvance(const QFontMetricsF& metrics, const QString& text);

    EditorBodyTabLogic* activePane() const;

    Controllers c_;
    QWidget* quickRow_;
    QHBoxLayout* phrasesRow_;
    QList<QWidget*> phraseCells_;
    QStringList shownPhrases_;
    QWidget* statusRow_;
    // The figures line, in the place the layout gives it.
    EditorBandLabel* figures_;
    QWidget* figuresSlot_;
    EditorBandLabel* clock_;
    QWidget* clockGap_;
    EditorBarButton* themeButton_;
    EditorBarButton* quickButton_;
    EditorBarButton* manageButton_;
    EditorBars::BandLook band_;
    QFont advancesFont_;
    QHash<char16_t, qreal> advances_;
};
