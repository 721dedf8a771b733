#pragma once

#include "logic/base_logic.h"

#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Sensitive-word highlights of one pane (tag "1" or "2"): matches the configured words in a field
// and hands them to the field's sensitive layer.
class EditorSensitiveLogic : public BaseLogic {
    Q_OBJECT
public:
    explicit EditorSensitiveLogic(QString tag, QObject* parent = nullptr)
        : BaseLogic(parent)
        , tag(std::move(tag)) {}
    QString tag;

    // The words in use: own words (when on), then the built-in ones (when on), each once.
    static QStringList activeWords();

    // Recomputes the field's sensitive layer (removed while highlighting is off).
    void detectSensitive(RichTextEditingController* field);
    // Moves the current hit to the one under the caret.
    void onCursorChangedUpdateIndex(RichTextEditingController* field);
    // The badge's click: shows the first hit (the title's when it has one).
    void scrollToFirstSensitive();

private:
    // What each field's layer was last computed from.
    struct Scan {
        QString text;
        QStringList words;
        QList<RichTextAnnotation> hits;
    };
    QHash<const RichTextEditingController*, Scan> scans_;
};
