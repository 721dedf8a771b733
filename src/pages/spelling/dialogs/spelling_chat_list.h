#pragma once

#include <QList>
#include <QTextLayout>
#include <QWidget>

class CachedImage;

// One line of the room's chat as drawn: a bubble with the sender above it and the avatar beside
// it, or a centred notice.
struct SpellingChatLine {
    QString sender; // "" for a notice
    QString content;
    QString avatar;
    bool own = false;
    bool notice = false;
    // What a screen reader reads of the line: the notice, or the sender and what was said.
    QString spoken() const;
};

// A row of the chat. It lays its text out once per width, so rows already on screen cost nothing
// when another line arrives.
class SpellingChatRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int avatarSize = 30;
    static constexpr int avatarGap = 5;
    // The room a bubble leaves beside it: 15 on the avatar's side and 70 on the other.
    static constexpr int nearMargin = 15;
    static constexpr int farMargin = 70;
    static constexpr int noticeMargin = 40;

    explicit SpellingChatRow(const SpellingChatLine& line, QWidget* parent = nullptr);

    const SpellingChatLine& line() const { return line_; }
    // The row's height at `width`.
    int heightAt(int width);
    // The bubble (or the notice's box) at the width last laid out.
    QRect bubbleRect() const { return bubble_.toAlignedRect(); }
    // The sender's name as drawn (cut to the column), "" for a notice.
    QString drawnSender() const { return drawnSender_; }
    QRect avatarRect() const;
    CachedImage* avatar() const { return avatar_; }
    // How many times the text was laid out.
    int layoutCount() const { return layouts_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut(int width);

    SpellingChatLine line_;
    CachedImage* avatar_ = nullptr;
    QTextLayout text_;
    int laidWidth_ = -1;
    int height_ = 0;
    QRectF bubble_;
    QRectF name_;
    QString drawnSender_;
    int layouts_ = 0;
};

// The rows of the chat, top to bottom, 15 apart with 15 above the first. A new line lays out only
// its own row; only a change of width lays the others out again.
class SpellingChatList : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 15;
    static constexpr int spacing = 15;
    static inline const QString accessibleListName = QStringLiteral("聊天记录");

    explicit SpellingChatList(QWidget* parent = nullptr);

    void append(const SpellingChatLine& line);
    // Takes the `n` oldest rows away.
    void removeFirst(int n);
    void clear();
    int count() const { return int(rows_.size()); }
    SpellingChatRow* row(int i) const { return rows_.value(i); }
    QList<SpellingChatLine> lines() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeAll();
    void setContentHeight(int height);

    QList<SpellingChatRow*> rows_;
    // Where the next row goes.
    int bottom_ = margin;
    int laidWidth_ = -1;
};
