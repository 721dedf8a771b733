#pragma once

#include <QPointer>
#include <QWidget>

class BookFullSearchLogic;
class EditorConfigLogic;
class MouseHover;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;
class RightSidebarLogic;
class SearchTextField;
class ThemedLabel;

// The full-book search panel of the right sidebar: the search field, "搜索结果" with the reload
// button, and one row per chapter or outline entry holding the word (title, the excerpt with the
// hit marked, the number of hits). A row opens its chapter with the find box on the word. The
// panel shows BookFullSearchLogic and keeps nothing of its own.
class BookFullSearchWidget : public QWidget {
    Q_OBJECT
public:
    // `sidebar` closes the panel; `config` gives the page the panel is read over.
    BookFullSearchWidget(BookFullSearchLogic* logic, RightSidebarLogic* sidebar, EditorConfigLogic* config,
                         QWidget* parent = nullptr);

    SearchTextField* searchField() const { return field_; }
    MouseHover* closeButton() const { return close_; }
    MouseHover* reloadButton() const { return reload_; }
    // The result rows, in list order.
    QList<MouseHover*> rows() const { return rows_; }
    bool isEmptyNoticeShown() const;
    bool isSpinning() const;
    double reloadAngle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh(const QString& id);
    void rebuildRows();
    void updateSpin();

    QPointer<BookFullSearchLogic> logic_;
    QPointer<RightSidebarLogic> sidebar_;
    EditorConfigLogic* config_;
    SearchTextField* field_;
    MouseHover* close_;
    MouseHover* reload_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QWidget* empty_;
    QList<MouseHover*> rows_;
    QStringList shownSignature_;
    QVariantAnimation* spin_;
    double angle_ = 0;
};
