#pragma once

#include <QPointer>
#include <QWidget>

class OverlayHost;

class SpellingRankLogic;
class QVBoxLayout;
class ThemedLabel;

// The live ranking of a room's contest: writing and finished members by word count, then those who
// gave up, read from the server every five seconds while the dialog is open.
struct SpellingRankDialog {
    static inline const QString tag = QStringLiteral("spellingRankDialog");

    qint64 roomId = 0;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;
};

// The dialog's content (public for the tests that look at it).
class SpellingRankContent : public QWidget {
    Q_OBJECT
public:
    explicit SpellingRankContent(qint64 roomId, QWidget* parent = nullptr);
    ~SpellingRankContent() override;

    SpellingRankLogic* logic() const { return logic_; }
    // The rows as drawn: place, nick (with "自己"), word count, progress 0..1, typing.
    struct RowView {
        QString place;
        QString nick;
        bool self = false;
        QString words;
        double progress = 0;
        bool typing = false;
    };
    QList<RowView> rowViews() const;
    QString bottomText() const;

private:
    void rebuild();

    SpellingRankLogic* logic_;
    QVBoxLayout* rows_ = nullptr;
    ThemedLabel* bottom_ = nullptr;
};
