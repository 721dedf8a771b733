#pragma once

#include <QWidget>

#include <functional>

// The nickname under the avatar: 14 px semi-bold, centred, elided to the width.
class NickLabel : public QWidget {
    Q_OBJECT
public:
    explicit NickLabel(std::function<QString()> text, QWidget* parent = nullptr);
    QString text() const { return text_(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QString()> text_;
};
