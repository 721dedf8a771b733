#pragma once

#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class MouseHover;
class OverlayHost;
class QLineEdit;
class RoundedListBox;
class ThemedLabel;

// The body of a move dialog: the possible targets in a rounded box (the top level first, one of
// them marked) and, below it, a field that creates a new target inline. The owner's controller
// holds the rows and the choice; this view only shows them and passes the taps on.
class MoveTargetList : public QWidget {
    Q_OBJECT
public:
    struct Source {
        std::function<QCoro::Task<>()> load;
        // Stores a target with the typed name; false when nothing was stored.
        std::function<QCoro::Task<bool>(QString name)> create;
        std::function<QStringList()> rowTexts;
        std::function<int()> selected;
        std::function<void(int row)> select;
    };

    // The part of a source every choice controller fills alike, from its load(), selected() and
    // select(row); the caller adds create and rowTexts.
    template <typename Choice>
    static Source sourceOf(const std::shared_ptr<Choice>& choice) {
        Source source;
        source.load = [choice] { return choice->load(); };
        source.selected = [choice] { return choice->selected(); };
        source.select = [choice](int row) { choice->select(row); };
        return source;
    }

    // Shows `list` on `host` in a dialog card titled `title` with "取消" and "确定"; a click on the
    // mask leaves it open. "确定" closes it and then hands `chosenId()` to `chosen` (when set).
    static quint64 showDialog(OverlayHost& host, const QString& title, MoveTargetList* list,
                              std::function<QString()> chosenId, std::function<void(const QString&)> chosen);

    // `onCreated` runs after each target created here, also when the dialog has gone meanwhile
    // (the target is stored either way).
    MoveTargetList(Source source, const QString& placeholder, int nameLimit, std::function<void()> onCreated,
                   QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    MouseHover* createButton() const { return createButton_; }
    // Creates a target named as the field reads now.
    void create();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateCounter();
    void rebuildRows();

    std::shared_ptr<Source> source_;
    int nameLimit_;
    std::function<void()> onCreated_;
    RoundedListBox* box_;
    QLineEdit* field_;
    ThemedLabel* counter_;
    MouseHover* createButton_;
    QWidget* line_;
};
