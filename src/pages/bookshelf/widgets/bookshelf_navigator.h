#pragma once

#include <QWidget>

#include <functional>
#include <memory>

// The navigator inside the bookshelf tab: the shelf's pages replace one another here while the
// main window's side bar stays. A push shows the page at once and calls `onPopped` once it has
// been popped, so the pusher can reload.
class BookshelfNavigator : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(const QString& name, const QString& argument)>;

    explicit BookshelfNavigator(Builder builder, QWidget* parent = nullptr);
    ~BookshelfNavigator() override;

    void push(const QString& name, const QString& argument = {}, std::function<void()> onPopped = {});
    // Removes the top page (the first stays); its pusher is told.
    bool pop();

    int depth() const;
    QWidget* currentPage() const;
    QString currentRoute() const;

    // The navigator that holds `inside`, or null.
    static BookshelfNavigator* of(const QWidget* inside);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
