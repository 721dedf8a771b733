#pragma once

#include "entity/corrected_fragment_entity.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class EditorBodyTabLogic;
class EditorBodyTabManagerLogic;
class EditorConfigLogic;
class MouseHover;
class QScrollArea;
class QVBoxLayout;
class TextSmartCorrectionLogic;

// One line of differently styled pieces, painted left to right; the last piece that does not fit
// ends with an ellipsis. Pieces from `struckFrom` on can be struck through.
class RunLine : public QWidget {
    Q_OBJECT
public:
    struct Run {
        QString text;
        int pixelSize = 12;
        std::function<QColor()> color;
        QFont::Weight weight = QFont::Normal;
    };
    explicit RunLine(QWidget* parent = nullptr);

    void setRuns(QList<Run> runs);
    // Strikes the pieces from `from` to the end with a 1-px line of `color`; -1 for none.
    void setStrike(int from, QColor color = {});
    void setAlignment(Qt::Alignment alignment);
    QString text() const;
    bool isStruck() const { return struckFrom_ >= 0; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont fontOf(const Run& run) const;

    QList<Run> runs_;
    int struckFrom_ = -1;
    QColor strikeColor_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

// The proofreading panel of the right sidebar: what a check of the open chapter costs, the check
// button, and the findings with their corrections. A view over TextSmartCorrectionLogic; it keeps
// nothing of its own.
class TextSmartCorrectionWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int headerHeight = 55;
    static constexpr int rowHeight = 40;
    static constexpr int wordsPerPoint = 550;

    // `pane`: the left pane, whose chapter is checked and whose typing the cost follows; `panes`:
    // the pane manager, whose changes refresh the panel.
    TextSmartCorrectionWidget(TextSmartCorrectionLogic* correctionLogic, EditorConfigLogic* configLogic,
                              EditorBodyTabLogic* pane, EditorBodyTabManagerLogic* panes,
                              QWidget* parent = nullptr);

    // The cost line's figures: W words; the figure shown and whether it is struck through. Until
    // the server has priced this chapter the usual price shows, struck through.
    struct Cost {
        int words = 0;
        QString figure;
        bool struck = false;
        QString text() const;
    };
    static Cost costOf(int wordCount, std::optional<int> gold);

    RunLine* costLine() const { return costLine_; }
    MouseHover* checkButton() const { return checkButton_; }
    QString checkButtonText() const;
    QWidget* resultLine() const { return resultLine_; }
    RunLine* resultText() const { return resultText_; }
    MouseHover* replaceAllLink() const { return replaceAll_; }
    QWidget* noErrorsLabel() const { return noErrors_; }
    MouseHover* closeButton() const { return close_; }
    // The finding rows in list order; each has the children "ignore" and "replace".
    QList<MouseHover*> rows() const { return rows_; }

    void refresh();

private:
    void refreshCost();
    void rebuildRows();
    MouseHover* buildRow(int index, const CorrectedFragmentEntity& fragment);
    // The finding behind row `index` as the controller holds it at the moment of the click.
    std::optional<CorrectedFragmentEntity> fragmentAt(int index) const;

    QPointer<TextSmartCorrectionLogic> logic_;
    EditorConfigLogic* config_;
    QPointer<EditorBodyTabLogic> pane_;
    MouseHover* close_;
    RunLine* costLine_;
    MouseHover* checkButton_;
    QWidget* resultLine_;
    RunLine* resultText_;
    MouseHover* replaceAll_;
    QScrollArea* scroll_;
    QWidget* listBox_;
    QVBoxLayout* listLayout_;
    QWidget* noErrors_;
    QList<MouseHover*> rows_;
    // What the rows show: a refresh rebuilds them only when this changes.
    QList<std::pair<QString, QString>> shownTexts_;
    bool shownChecked_ = false;
};
