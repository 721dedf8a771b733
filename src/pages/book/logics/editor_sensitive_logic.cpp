#include "pages/book/logics/editor_sensitive_logic.h"

#include "logic/controller_registry.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/sensitive_util.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"
#include "widget/text_editor_controller/text_span.h"
#include "widget/text_editor_controller/word_matcher.h"

#include <QFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {
// How many characters of `now` differ from `before`: what lies between their common start and end.
qsizetype changedLength(const QString& before, const QString& now) {
    const TextSpan::Change change = TextSpan::change(before, now);
    return now.size() - change.prefix - change.suffix;
}
} // namespace

QStringList EditorSensitiveLogic::activeWords() {
    auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
    if (!config)
        return {};
    // Kept while the lists and switches stay: every keystroke asks, and the matcher recognises an
    // unchanged list by its shared data.
    struct Cache {
        QStringList diy;
        QStringList local;
        bool useDiy = false;
        bool useLocal = false;
        std::optional<QStringList> words;
    };
    static Cache cache;
    const bool useDiy = config->isUseDiySensitive();
    const bool useLocal = config->isUseLocalSensitive();
    const QStringList local = useLocal ? SensitiveUtil::instance().sensitiveList() : QStringList{};
    if (cache.words && cache.useDiy == useDiy && cache.useLocal == useLocal &&
        cache.diy == config->diySensitiveList() && cache.local == local) {
        // Equal lists held apart (a list set again, a new configuration) are shared from here
        // on, so that the next keystroke compares two pointers instead of every word.
        cache.diy = config->diySensitiveList();
        cache.local = local;
        return *cache.words;
    }
    const QStringList words =
        SensitiveUtil::instance().wordList(useDiy ? config->diySensitiveList() : QStringList{}, useLocal);
    cache = {config->diySensitiveList(), local, useDiy, useLocal, words};
    return words;
}

void EditorSensitiveLogic::detectSensitive(RichTextEditingController* field) {
    if (!field)
        return;
    auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
    if (!config || !config->isSensitiveHighlight()) {
        scans_.remove(field);
        pending_.remove(field);
        field->changeSensitiveAnnotations(-1, false, QList<RichTextAnnotation>{});
        return;
    }
    const QStringList words = activeWords();
    const QString& text = field->text();
    // A scan under way with the same words catches up with edits when it ends; a text that is
    // mostly new, or short enough to search at once, is searched anew.
    const auto running = pending_.constFind(field);
    if (running != pending_.cend() && running->words == words && text.size() > backgroundFrom &&
        changedLength(running->text, text) <= backgroundFrom)
        return;
    pending_.remove(field);
    // After a keystroke only the paragraphs it touched are searched again, when the field still
    // holds the hits of the last scan, found with the same words. A long text that is mostly new
    // (another chapter, a long paste) is searched on the worker instead.
    const auto last = scans_.constFind(field);
    const QList<RichTextAnnotation> shown = field->sensitiveAnnotations();
    const bool longText = text.size() > backgroundFrom && !words.isEmpty();
    const bool incremental = last != scans_.cend() && last->hits.constData() == shown.constData() &&
                             last->words == words &&
                             (!longText || changedLength(last->text, text) <= backgroundFrom);
    if (!incremental && longText) {
        scanInBackground(field, text, words);
        return;
    }
    if (incremental && spliceHits(field, last->text, shown, text, words)) {
        watch(field);
        scans_.insert(field, {text, words, field->sensitiveAnnotations()});
        Q_EMIT changed({});
        return;
    }
    const auto hits = incremental ? RichTextAnnotation::rematchWordList(last->text, shown, text,
                                                                        SensitiveUtil::sensitiveStyle(),
                                                                        AnnotationType::sensitive, words)
                                  : RichTextAnnotation::matchWordList(text, SensitiveUtil::sensitiveStyle(),
                                                                      AnnotationType::sensitive, words);
    // A new text clears the current word until the caret moves again.
    field->changeSensitiveAnnotations(-1, true, hits);
    watch(field);
    scans_.insert(field, {text, words, field->sensitiveAnnotations()});
    Q_EMIT changed({});
}

bool EditorSensitiveLogic::spliceHits(RichTextEditingController* field, const QString& oldText,
                                      const QList<RichTextAnnotation>& oldHits, const QString& newText,
                                      const QStringList& words) {
    // A word that spans lines, or a text emptied or filled from nothing, is searched whole.
    const HighlightStyle style = SensitiveUtil::sensitiveStyle();
    if (oldText.isEmpty() || newText.isEmpty() || words.isEmpty() ||
        (!oldHits.isEmpty() && oldHits.first().style != style))
        return false;
    const std::shared_ptr<const WordMatcher> matcher = WordMatcher::forWords(words);
    if (matcher->holdsLineBreak())
        return false;
    const auto [from, oldEnd, newEnd] = TextSpan::changedParagraphs(oldText, newText);
    const int delta = int(newText.size() - oldText.size());
    const std::vector<WordMatcher::Hit> found =
        matcher->findKept(QStringView(newText).mid(from, newEnd - from));
    // The hits the search replaces: those starting in the searched paragraphs.
    const auto byStart = [](const RichTextAnnotation& a, qsizetype at) { return a.range.start < at; };
    const auto first = std::lower_bound(oldHits.cbegin(), oldHits.cend(), from, byStart);
    const auto last = std::lower_bound(first, oldHits.cend(), oldEnd, byStart);
    const bool sameHits = std::equal(
        first, last, found.cbegin(), found.cend(), [from](const RichTextAnnotation& a, const auto& hit) {
            return a.range.start == from + hit.start && a.range.end == from + hit.start + hit.length;
        });
    if (sameHits && (delta == 0 || last == oldHits.cend())) {
        // Typing that adds or removes no hit, with none after it to move (the end of a chapter):
        // the layer stays as it is; the new text only clears the current word.
        field->changeSensitiveAnnotations(-1, true);
        return true;
    }
    QList<RichTextAnnotation> hits;
    hits.reserve(oldHits.size() - (last - first) + qsizetype(found.size()));
    hits.append(oldHits.cbegin(), first);
    for (const WordMatcher::Hit& hit : found)
        hits.push_back({AnnotationType::sensitive,
                        {int(from) + hit.start, int(from) + hit.start + hit.length},
                        style,
                        int(hits.size())});
    for (auto a = last; a != oldHits.cend(); ++a)
        hits.push_back({AnnotationType::sensitive,
                        {a->range.start + delta, a->range.end + delta},
                        style,
                        int(hits.size())});
    // A new text clears the current word until the caret moves again.
    field->changeSensitiveAnnotations(-1, true, hits);
    return true;
}

void EditorSensitiveLogic::watch(RichTextEditingController* field) {
    if (scans_.contains(field) || pending_.contains(field))
        return;
    connect(field, &QObject::destroyed, this, [this, field] {
        scans_.remove(field);
        pending_.remove(field);
    });
}

void EditorSensitiveLogic::scanInBackground(RichTextEditingController* field, const QString& text,
                                            const QStringList& words) {
    // The text shows at once; its hits follow when the worker is done. Until then the layer is
    // empty rather than holding the previous text's hits.
    watch(field);
    scans_.remove(field);
    const quint64 serial = ++nextSerial_;
    pending_.insert(field, {text, words, serial, field});
    field->changeSensitiveAnnotations(-1, true, QList<RichTextAnnotation>{});
    // The scan starts once the window has painted the new text: a long chapter's first paint does
    // not share the processor and the memory with it.
    if (!launches_)
        launches_ = new PaintFollowUp([this] { launchWaitingScans(); }, this);
    launches_->request();
    Q_EMIT changed({});
}

void EditorSensitiveLogic::launchWaitingScans() {
    // A scan replaced, switched off or ended meanwhile is no longer waiting here.
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (!it->started)
            launchScan(*it);
    }
}

void EditorSensitiveLogic::launchScan(Pending& waiting) {
    waiting.started = true;
    RichTextEditingController* const field = waiting.field;
    const quint64 serial = waiting.serial;
    const QString text = waiting.text;
    // The automaton is built (or found) here and only read on the worker; the text is shared.
    const std::shared_ptr<const WordMatcher> matcher = WordMatcher::forWords(waiting.words);
    const HighlightStyle style = SensitiveUtil::sensitiveStyle();
    auto scan = [matcher, text, style] {
        const std::vector<WordMatcher::Hit> found = matcher->findKept(text);
        QList<RichTextAnnotation> hits;
        hits.reserve(qsizetype(found.size()));
        for (const WordMatcher::Hit& hit : found)
            hits.push_back(
                {AnnotationType::sensitive, {hit.start, hit.start + hit.length}, style, int(hits.size())});
        return hits;
    };
    QFuture<QList<RichTextAnnotation>> future = QtConcurrent::run(std::move(scan));
    future.then(this, [this, field, serial](QList<RichTextAnnotation> hits) {
        takeBackgroundHits(field, serial, std::move(hits));
    });
}

void EditorSensitiveLogic::takeBackgroundHits(RichTextEditingController* field, quint64 serial,
                                              QList<RichTextAnnotation> hits) {
    // A later scan, a switch-off or the field's end made this one moot.
    const auto it = pending_.constFind(field);
    if (it == pending_.cend() || it->serial != serial)
        return;
    const Pending scan = *it;
    pending_.remove(field);
    const QString& text = field->text();
    // What the author typed meanwhile: only the paragraphs the edits touched are searched again.
    if (text != scan.text)
        hits = RichTextAnnotation::rematchWordList(scan.text, hits, text, SensitiveUtil::sensitiveStyle(),
                                                   AnnotationType::sensitive, scan.words);
    field->changeSensitiveAnnotations(-1, true, hits);
    scans_.insert(field, {text, scan.words, field->sensitiveAnnotations()});
    Q_EMIT changed({});
}

void EditorSensitiveLogic::onCursorChangedUpdateIndex(RichTextEditingController* field) {
    if (!field)
        return;
    auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
    if (!config || !config->isSensitiveHighlight())
        return;
    const TextSelection selection = field->selection();
    // The hits are sorted by their starts and never overlap, so their ends are sorted too: the
    // last hit starting at or before the selection is the only one that may hold it. A chapter
    // has thousands of hits, and this runs with every move of the caret.
    const auto hits = field->sensitiveAnnotations();
    const auto after =
        std::upper_bound(hits.cbegin(), hits.cend(), selection.start(),
                         [](int start, const RichTextAnnotation& a) { return start < a.range.start; });
    int current = -1;
    if (after != hits.cbegin()) {
        const RichTextAnnotation& a = *std::prev(after);
        if (selection.end() <= a.range.end)
            current = a.index;
    }
    field->changeSensitiveAnnotations(current);
}

void EditorSensitiveLogic::scrollToFirstSensitive() {
    auto* pane = ControllerRegistry::instance().find<EditorBodyTabLogic>(tag);
    if (!pane)
        return;
    const auto titleHits = pane->titleController()->sensitiveAnnotations();
    if (!titleHits.isEmpty()) {
        pane->titleController()->setSelection(TextSelection::collapsed(titleHits.first().range.end));
        pane->scrollToTextRange(std::nullopt);
        return;
    }
    const auto contentHits = pane->contentController()->sensitiveAnnotations();
    if (!contentHits.isEmpty())
        pane->scrollToTextRange(contentHits.first().range);
}
