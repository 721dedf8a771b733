#pragma once

#include "base/text_diff.h"

#include <QColor>
#include <QTextEdit>

// A title and a content shown as marked diff runs: inserted runs on light blue, deleted runs on
// light red and struck through, equal runs plain. The text wraps at the view's width, can be
// selected and copied but not edited, and every line stands 1.8 times the font size apart.
class DiffTextView : public QTextEdit {
    Q_OBJECT
public:
    struct Style {
        QColor color;
        QFont::Weight titleWeight = QFont::DemiBold;
        int titlePixelSize = 18;
        QFont::Weight contentWeight = QFont::Normal;
        int contentPixelSize = 16;
    };

    static QColor insertBackground();
    static QColor deleteBackground();

    explicit DiffTextView(QWidget* parent = nullptr);

    // Replaces what the view shows. An empty title or content shows nothing for it.
    void showRuns(const QList<TextDiff::Diff>& title, const QList<TextDiff::Diff>& content,
                  const Style& style);
    void clearRuns();

    // The runs as shown, read back from the document's formats (title and content joined by the
    // paragraph break between them, which counts as equal).
    QList<TextDiff::Diff> shownRuns() const;

    QSize sizeHint() const override;
};
