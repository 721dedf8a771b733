#pragma once

#include <QWidget>

#include <functional>

// A page built the first time it is shown: a tab the author may never open (with its charts, its
// database read and its pictures) costs neither time nor memory at start.
class LazyPage : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;
    explicit LazyPage(Factory factory, QWidget* parent = nullptr);

    // The page, once built; null before.
    QWidget* page() const { return page_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Factory factory_;
    QWidget* page_ = nullptr;
};
