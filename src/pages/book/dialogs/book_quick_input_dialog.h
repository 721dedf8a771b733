#pragma once

#include "pages/book/logics/book_quick_input_logic.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class OverlayHost;

class EditorConfigLogic;
class QLineEdit;
class ReorderableList;

// The quick-input phrase manager of one book: Enter in the field adds a phrase, a row's menu edits
// or deletes it, its handle drags it. Every change stores the whole list into the book and then
// runs `onChanged`.
struct BookQuickInputDialog {
    static inline const QString title = QStringLiteral("快捷短语管理");
    static inline const QString separatorRefused = QStringLiteral("快捷短语不能包含“;”");
    static constexpr int entryLimit = 20;
    static constexpr int editLimit = 40;

    QString bookId;
    std::function<void()> onChanged;
    // The editor configuration the rows' hover follows; the page colour without one.
    EditorConfigLogic* config = nullptr;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;
    // Why a phrase cannot be stored, or none: a blank one, or one holding the ";" that joins the
    // stored list (it would come back as two).
    static std::optional<QString> refusal(const QString& phrase);
};

// The dialog's card.
class BookQuickInputContent : public QWidget {
    Q_OBJECT
public:
    using QuickInput = BookQuickInputLogic::Phrase;

    BookQuickInputContent(QString bookId, std::function<void()> onChanged, EditorConfigLogic* config,
                          QWidget* parent = nullptr);

    const QList<QuickInput>& items() const { return logic_->phrases(); }
    QStringList texts() const { return logic_->texts(); }
    QLineEdit* entry() const { return entry_; }
    ReorderableList* list() const { return list_; }

    QCoro::Task<> getBookQuickInputList();
    // How many loads have finished.
    int loadCount() const { return loads_; }
    QCoro::Task<> addQuickInputText(QString text);
    QCoro::Task<> modifyQuickInputText(QString key, QString text);
    QCoro::Task<> deleteQuickInputText(QString key);
    void showModifyQuickInputTextDialog(const QString& key);
    void showRowMenu(const QString& key, QPoint windowPos);

Q_SIGNALS:
    // After each load.
    void reloaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Reads the list again once a store ran and this card still exists.
    QCoro::Task<> reloadAfter(QCoro::Task<bool> store);
    bool onReorder(const QString& dragged, const QString& target);

    BookQuickInputLogic* logic_;
    QLineEdit* entry_;
    ReorderableList* list_;
    int loads_ = 0;
};
