#pragma once

#include <QStringList>
#include <QWidget>

// The centred text of an announcement dialog (version notes, server popups): 15 px, weight 500,
// 0xFF666666, line height 1.5, at most 10 lines with an ellipsis closing the tenth when the text
// goes on. The widget is exactly as tall as the lines it shows.
class DialogNoticeText : public QWidget {
    Q_OBJECT
public:
    explicit DialogNoticeText(const QString& text, QWidget* parent = nullptr);

    QStringList lines() const { return lines_; }

    static constexpr int textWidth = 290;
    static constexpr int maxLines = 10;
    static QStringList layoutLines(const QString& text);
    static QFont textFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList lines_;
};
