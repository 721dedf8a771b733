#pragma once

#include "pages/book/logics/right_sidebar_logic.h"

#include <QPointer>
#include <QWidget>

class EditorSettingAsks;
class EditorConfigLogic;
class MouseHover;
class QScrollArea;
class ThemedLabel;

// The settings panel of the right sidebar for one of the four settings types: a 55-px header with
// the type's title and a close cross, and under it the type's rows, scrolling when taller than the
// column. It keeps no settings; its rows follow the editor configuration as it announces changes.
class EditorSettingWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int headerHeight = 55;

    // `presenter` builds the rows of the theme type ("主题") and opens the dialogs of the rows;
    // without one the theme panel is empty and those rows open nothing. The close cross closes the
    // panel in `sidebar`.
    EditorSettingWidget(FeaturePanelType type, EditorConfigLogic* config, RightSidebarLogic* sidebar,
                        EditorSettingAsks* presenter = nullptr, QWidget* parent = nullptr);

    // For the right sidebar's panels: a panel for the four settings types, nothing for any other.
    static QWidget* createPanel(FeaturePanelType type, EditorConfigLogic* config, RightSidebarLogic* sidebar,
                                EditorSettingAsks* presenter);
    // "字体", "排版", "主题", "更多", or "" for any other type.
    static QString titleOf(FeaturePanelType type);

    FeaturePanelType type() const { return type_; }
    QString title() const;
    MouseHover* closeCross() const { return cross_; }
    // The rows of the type; null for a type without rows.
    QWidget* list() const { return list_; }

private:
    void refresh();

    FeaturePanelType type_;
    QPointer<EditorConfigLogic> config_;
    ThemedLabel* title_;
    MouseHover* cross_;
    QScrollArea* scroll_;
    QWidget* list_ = nullptr;
};
