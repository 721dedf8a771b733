#pragma once

#include <QWidget>

#include <any>
#include <memory>

class BookEditorPresenter;
class EditorBackgroundWidget;
class EditorBodyWidget;
class EditorSession;
class QHBoxLayout;

// The editor route ("/bookEditor", given one book): the background, the top bar over the row of
// catalogue | panes and status bar | right sidebar, and the floating find box. The page holds no
// data; its session registers the controllers when it is built and removes them when it goes.
// Its dialogs and working views come from `presenter`, which the page holds while it lives.
class BookEditorPage : public QWidget {
    Q_OBJECT
public:
    BookEditorPage(const std::any& book, std::shared_ptr<BookEditorPresenter> presenter,
                   QWidget* parent = nullptr);
    ~BookEditorPage() override;

    QString bookName() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildPanes();
    // The view of the pane `tag`, over the session's controllers of that pane.
    EditorBodyWidget* newPane(const QString& tag) const;

    // Declared first: the session's controllers and the views hold it until they are gone.
    std::shared_ptr<BookEditorPresenter> presenter_;
    std::unique_ptr<EditorSession> session_;
    EditorBackgroundWidget* background_ = nullptr;
    QWidget* content_ = nullptr;
    QHBoxLayout* panesRow_ = nullptr;
    EditorBodyWidget* rightPane_ = nullptr;
};
