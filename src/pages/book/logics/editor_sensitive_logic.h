#pragma once

#include "base/paint_follow_up.h"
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

    // Recomputes the field's sensitive layer (removed while highlighting is off). A whole-text
    // scan of a text longer than `backgroundFrom` runs on a worker: the layer is empty until its
    // hits arrive, brought up to date with whatever was typed meanwhile.
    void detectSensitive(RichTextEditingController* field);
    // Whether a field's hits are still being looked for.
    bool isScanning(const RichTextEditingController* field) const { return pending_.contains(field); }
    static constexpr int backgroundFrom = 100'000;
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
    // A scan on the worker: what it searches, with which words.
    struct Pending {
        QString text;
        QStringList words;
        quint64 serial = 0;
        RichTextEditingController* field = nullptr;
        // Handed to the worker (it waits for the window's next paint first).
        bool started = false;
    };
    QHash<const RichTextEditingController*, Pending> pending_;
    quint64 nextSerial_ = 0;

    void scanInBackground(RichTextEditingController* field, const QString& text, const QStringList& words);
    // Hands the scans that wait to the worker.
    void launchWaitingScans();
    void launchScan(Pending& waiting);
    PaintFollowUp* launches_ = nullptr;
    void takeBackgroundHits(RichTextEditingController* field, quint64 serial, QList<RichTextAnnotation> hits);
    void watch(RichTextEditingController* field);
    // After an edit, searches the paragraphs it touched again and keeps the other hits (those
    // after it moved along). False when the text needs a whole search.
    bool spliceHits(RichTextEditingController* field, const QString& oldText,
                    const QList<RichTextAnnotation>& oldHits, const QString& newText,
                    const QStringList& words);
};
