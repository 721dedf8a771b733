#pragma once

#include <QWidget>

class EditorBodyTabLogic;
class QStackedLayout;

// One editor pane: a placeholder while the pane holds no chapter.
class EditorBodyWidget : public QWidget {
    Q_OBJECT
public:
    explicit EditorBodyWidget(const QString& tag, QWidget* parent = nullptr);

    static QString placeholderText() { return QStringLiteral("请新建或选择目录中的章节或大纲进行编辑"); }

private:
    void refresh();

    EditorBodyTabLogic* logic_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* editor_ = nullptr;
};
