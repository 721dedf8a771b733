#pragma once

#include <QWidget>

// What an empty list shows: the empty-list picture 300 wide (at 55 % in the dark appearance),
// a 10 px gap and the message in 12 px subtitle colour, centred. The message is painted: it is
// also the placeholder's accessible name, which a screen reader reads.
class EmptyDataPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit EmptyDataPlaceholder(const QString& message, QWidget* parent = nullptr);

    QString message() const { return message_; }
    void setMessage(const QString& message);

    static constexpr int pictureWidth = 300;
    // The picture's opacity in the current appearance.
    static qreal pictureOpacity();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString message_;
};
