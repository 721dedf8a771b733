/*
 * Prices and runs a correction check over HTTP on the left pane's chapter, then keeps its findings
 * in step with the text. Opening the panel resets the state and asks for a price; the check goes
 * on only with a price for the present chapter and text length, confirmed by the author when it is
 * 1 or more. The reply is filtered, carried over edits made meanwhile and turned into annotations
 * for the content controller. Later edits, replacements and dismissals change fragments_ and
 * rebuild those annotations. session_ and goldSerial_ let late replies be recognised.
 */
#include "pages/book/logics/text_smart_correction_logic.h"

#include "account/account.h"
#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/log_util.h"
#include "base/text_diff.h"
#include "data/http/api.h"
#include "data/http/http.h"
#include "entity/json_field.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_presenter.h"
#include "pages/book/logics/right_sidebar_logic.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace {
constexpr int diffTimeoutMs = 1000;

// Asks the sidebar which panel is open instead of using isOpen_, since the sidebar can also switch
// panels by itself.
bool isPanelShown() {
    auto* side = findController<RightSidebarLogic>();
    return side && side->currentPanelType() == FeaturePanelType::smartCorrection;
}

// Findings carry no id here, so they are compared by position and content; the same mistake at two
// places counts as two findings.
bool sameFragment(const CorrectedFragmentEntity& a, const CorrectedFragmentEntity& b) {
    return a.beginPos == b.beginPos && a.endPos == b.endPos && a.oriFrag == b.oriFrag &&
           a.correctFrag == b.correctFrag;
}

bool sameList(const QList<CorrectedFragmentEntity>& a, const QList<CorrectedFragmentEntity>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameFragment);
}
} // namespace

HighlightStyle TextSmartCorrectionLogic::fragmentStyle() {
    HighlightStyle style;
    QColor background = RichTextEditingController::correctionColor();
    background.setAlpha(fragmentAlpha);
    style.background = background;
    style.underlineColor = QColor(244, 67, 54);
    style.underline = HighlightStyle::Underline::wavy;
    style.underlineThickness = 1.0;
    return style;
}

TextSmartCorrectionLogic::TextSmartCorrectionLogic(EditorPresenter* presenter)
    : presenter_(presenter) {}

// Gives the price only while the left pane shows the chapter it was asked for. The text length is
// not compared here; onClickCheckBtn does that before a check.
std::optional<int> TextSmartCorrectionLogic::goldForCorrection() const {
    auto* p = pane();
    if (!gold_ || !p || !p->chapter() || p->chapter()->id != goldChapterId_)
        return std::nullopt;
    return gold_;
}

// Looked up anew on each call, and the result may be null. A pane held across a co_await could be
// gone, so callers fetch it again afterwards.
EditorBodyTabLogic* TextSmartCorrectionLogic::pane() const {
    return findController<EditorBodyTabLogic>(EditorBodyTabManagerLogic::leftTag);
}

void TextSmartCorrectionLogic::switchTextSmartCorrectionPanel() {
    if (!Account::_getInstance().isLogin()) {
        EditorAlert alert;
        alert.content = QStringLiteral("此功能需要登录后才能使用");
        alert.confirmText = QStringLiteral("立即登录");
        alert.onConfirm = [self = QPointer<TextSmartCorrectionLogic>(this)] {
            if (self && self->presenter_)
                self->presenter_->openLogin();
        };
        EditorPrompts::alert(presenter_, alert);
        return;
    }
    // Tested before the double-pane refusal, so an open panel can still be closed while two panes
    // are shown.
    if (isPanelShown()) {
        closeTextSmartCorrectionPanel();
        return;
    }
    auto* manager = findController<EditorBodyTabManagerLogic>();
    if (manager && manager->isDoubleTab()) {
        HUDUtil::showToast(QStringLiteral("双屏编辑不能使用智能纠错"));
        return;
    }
    openTextSmartCorrectionPanel();
}

void TextSmartCorrectionLogic::openTextSmartCorrectionPanel() {
    // togglePanel closes the panel if it is already the open one, so it is called only when the
    // panel is not shown.
    if (auto* side = findController<RightSidebarLogic>(); side && !isPanelShown())
        side->togglePanel(FeaturePanelType::smartCorrection);
    // Set before _resetData, which passes isOpen_ on to the content controller.
    isOpen_ = true;
    _resetData();
    // Must follow _resetData: the request remembers session_, and a reset after it would make its
    // reply count as stale.
    fireAndForget(_getGoldForCorrection(), QStringLiteral("correction price"));
}

void TextSmartCorrectionLogic::closeTextSmartCorrectionPanel() {
    if (auto* side = findController<RightSidebarLogic>(); side && isPanelShown())
        side->togglePanel(FeaturePanelType::smartCorrection);
    isOpen_ = false;
    _resetData();
}

void TextSmartCorrectionLogic::_resetData() {
    // Makes replies to requests of the earlier session recognisable as stale. checking_ and
    // pricing_ are left alone, so a request still running after a reopen goes on blocking a second
    // one until it ends.
    ++session_;
    isChecked_ = false;
    currentIndex_ = -1;
    fragments_.clear();
    annotations_.clear();
    gold_.reset();
    goldChapterId_.clear();
    // No text has a length of -1, so this cannot match a real chapter.
    goldTextLength_ = -1;
    changeCorrectionAnnotations();
    Q_EMIT changed({});
}

void TextSmartCorrectionLogic::changeCorrectionAnnotations() {
    if (auto* p = pane())
        p->contentController()->changeCorrectionAnnotations(currentIndex_, annotations_, isOpen_);
}

QCoro::Task<> TextSmartCorrectionLogic::_getGoldForCorrection() {
    QPointer<TextSmartCorrectionLogic> self(this);
    auto* p = pane();
    if (!p || !p->chapter())
        co_return;
    const QString chapterId = p->chapter()->id;
    // Chapter and length are taken before the wait and stored with the price, so the price stays
    // tied to the text it was asked for, even if the author types meanwhile.
    const qsizetype length = p->contentController()->text().size();
    const quint64 serial = ++goldSerial_;
    const quint64 session = session_;

    HttpRequestArgs args;
    args.queryParameters = nlohmann::ordered_json{{"textLength", qint64(length)}};
    auto request = Http::_getInstance().request(API::getGoldForCorrection, std::move(args));
    const ResponseEntity reply = co_await std::move(request);
    // Only the newest question of this panel session may set the price.
    if (!self || serial != goldSerial_ || session != session_)
        co_return;
    if (reply.status != 200) {
        HUDUtil::showToast(reply.message);
        co_return;
    }
    const std::optional<qint64> price =
        reply.data ? jsonConvert().convert<qint64>(*reply.data) : std::optional<qint64>();
    // The price is kept as an int, so a value above its range is refused along with missing and
    // negative ones, before the narrowing cast.
    if (!price || *price < 0 || *price > std::numeric_limits<int>::max()) {
        LogUtil::w(QStringLiteral("纠错积分数据异常: ") + reply.toString());
        HUDUtil::showToast(QStringLiteral("获取检测所需积分失败"));
        co_return;
    }
    gold_ = int(*price);
    goldChapterId_ = chapterId;
    goldTextLength_ = length;
    Q_EMIT changed({});
}

QCoro::Task<> TextSmartCorrectionLogic::onClickCheckBtn() {
    QPointer<TextSmartCorrectionLogic> self(this);
    // Ignores the button while a check or a price request started by it is running, so a double
    // click cannot start two.
    if (checking_ || pricing_)
        co_return;
    auto* p = pane();
    if (!p || !p->chapter())
        co_return;
    const auto knownFor = [this](EditorBodyTabLogic* pane) {
        return gold_ && pane && pane->chapter() && pane->chapter()->id == goldChapterId_ &&
               pane->contentController()->text().size() == goldTextLength_;
    };
    // A price given for another chapter or another length of this one never decides whether the
    // author is asked: it is asked for again, and a failed answer runs nothing.
    if (!knownFor(p)) {
        pricing_ = true;
        auto ask = _getGoldForCorrection();
        co_await std::move(ask);
        if (!self)
            co_return;
        // Cleared before the price is judged; otherwise one failed price request would leave the
        // button dead.
        pricing_ = false;
        p = pane();
        if (!knownFor(p))
            co_return;
    }
    const QString chapterId = goldChapterId_;
    const qsizetype length = goldTextLength_;
    // A price of 0 costs the author nothing, so the check starts without a question.
    if (*gold_ < 1) {
        runConfirmed(chapterId, length);
        co_return;
    }
    EditorAlert alert;
    alert.content =
        QStringLiteral("本次检测需消耗 ") + QString::number(*gold_) + QStringLiteral(" 积分，是否继续");
    // Captures the chapter and length the question was about, because the author may edit or
    // switch chapters before answering. The guarded pointer covers an answer given after this
    // object is gone.
    alert.onConfirm = [self, chapterId, length] {
        if (self)
            self->runConfirmed(chapterId, length);
    };
    EditorPrompts::alert(presenter_, alert);
}

void TextSmartCorrectionLogic::runConfirmed(const QString& chapterId, qsizetype length) {
    auto* p = pane();
    if (!p || !p->chapter())
        return;
    // The text changed after the price was given: price it again and ask again.
    if (p->chapter()->id != chapterId || p->contentController()->text().size() != length) {
        // Example: priced at 1200 characters, then one more typed. 1201 differs from 1200, so
        // onClickCheckBtn finds the price outdated and requests a new one.
        fireAndForget(onClickCheckBtn(), QStringLiteral("correction check"));
        return;
    }
    fireAndForget(_handleTextCorrect(), QStringLiteral("correction check"));
}

QCoro::Task<> TextSmartCorrectionLogic::_handleTextCorrect() {
    QPointer<TextSmartCorrectionLogic> self(this);
    auto* p = pane();
    if (!p || !p->chapter() || checking_)
        co_return;
    // The positions in the reply count from this exact text, so it is kept for checking them and
    // as the starting point of the later diff.
    const QString sent = p->contentController()->text();
    const QString chapterId = p->chapter()->id;
    const quint64 session = session_;
    checking_ = true;
    HUDUtil::showLoading(QStringLiteral("检测中"));

    HttpRequestArgs args;
    args.data = nlohmann::ordered_json{{"text", sent.toStdString()}};
    auto request = Http::_getInstance().request(API::textCorrect, std::move(args));
    const ResponseEntity reply = co_await std::move(request);
    // The loading display does not belong to this object, so it is dismissed even when the object
    // is gone.
    if (!self) {
        HUDUtil::dismiss();
        co_return;
    }
    // Cleared before the reply is examined, so that each of the exits below leaves the button
    // usable.
    checking_ = false;
    if (reply.status != 200) {
        HUDUtil::dismiss();
        HUDUtil::showToast(reply.message);
        co_return;
    }
    if (!reply.data || !reply.data->is_array()) {
        LogUtil::w(QStringLiteral("纠错结果数据异常: ") + reply.toString());
        HUDUtil::dismiss();
        HUDUtil::showToast(QStringLiteral("检测结果异常，请稍后重试"));
        co_return;
    }
    // Not awaited, so the findings do not wait for the new price.
    fireAndForget(_getGoldForCorrection(), QStringLiteral("correction price"));
    HUDUtil::dismiss();

    // The answer belongs to the panel session and the chapter that asked; after a close, a reopen
    // or another chapter it would mark text it was never about.
    auto* now = pane();
    if (session != session_ || !now || !now->chapter() || now->chapter()->id != chapterId)
        co_return;
    // Validated against the text that was sent, not the present one: after typing, correct
    // positions would look wrong here.
    QList<Fragment> found = removeOverlappingFragments(validFragments(*reply.data, sent));
    // Typing while the check ran: the findings follow it like any other edit.
    const QString current = now->contentController()->text();
    if (current != sent && !found.isEmpty()) {
        QList<TextDiff::Diff> diffs = TextDiff::diff(sent, current, diffTimeoutMs);
        TextDiff::cleanupSemantic(diffs);
        found = followEdit(std::move(found), diffs, current);
    }
    isChecked_ = true;
    currentIndex_ = -1;
    fragments_ = std::move(found);
    _matchCorrectedFragmentResult();
    Q_EMIT changed({});
}

QList<CorrectedFragmentEntity>
TextSmartCorrectionLogic::removeOverlappingFragments(QList<Fragment> fragments) {
    // The sort is stable, so of two findings that begin at the same position the one listed first
    // is kept.
    std::stable_sort(fragments.begin(), fragments.end(),
                     [](const Fragment& a, const Fragment& b) { return a.beginPos < b.beginPos; });
    QList<Fragment> kept;
    for (const Fragment& f : fragments) {
        // The comparison is strict, so a finding that merely touches the one before is dropped
        // too: after 3..5, a finding at 5..8 goes and one at 6..8 stays.
        if (kept.isEmpty() || f.beginPos > kept.last().endPos)
            kept.append(f);
    }
    return kept;
}

bool TextSmartCorrectionLogic::matches(const Fragment& f, const QString& text) {
    // The range is half-open and must not be empty. The bounds are tested first because sliced
    // requires a range inside the text.
    return f.beginPos >= 0 && f.beginPos < f.endPos && f.endPos <= text.size() &&
           QStringView(text).sliced(f.beginPos, f.endPos - f.beginPos) == f.oriFrag;
}

QList<CorrectedFragmentEntity> TextSmartCorrectionLogic::validFragments(const nlohmann::ordered_json& list,
                                                                        const QString& text) {
    QList<Fragment> out;
    if (!list.is_array())
        return out;
    for (const auto& item : list) {
        if (!item.is_object())
            continue;
        const Fragment f = Fragment::fromJson(item);
        // One bad entry costs only itself; it is logged and the rest of the list is still used.
        if (matches(f, text))
            out.append(f);
        else
            LogUtil::w(QStringLiteral("纠错结果与原文不符，已忽略: ") + jsonDumpText(item));
    }
    return out;
}

QList<CorrectedFragmentEntity> TextSmartCorrectionLogic::followEdit(QList<Fragment> fragments,
                                                                    const QList<TextDiff::Diff>& diffs,
                                                                    const QString& newText) {
    QList<bool> dropped(fragments.size(), false);
    // Position in the text as edited so far. Equal and inserted text move it on, deleted text does
    // not, and the ranges are kept in the same coordinates. Example: a finding at 10..12 with 3
    // characters inserted at 4 becomes 13..15, and p goes from 4 to 7.
    qint64 p = 0;
    for (const TextDiff::Diff& d : diffs) {
        const qint64 length = d.text.size();
        switch (d.operation) {
        case TextDiff::Operation::Equal:
            p += length;
            break;
        case TextDiff::Operation::Insert:
            for (Fragment& f : fragments) {
                // Text inserted exactly at the start pushes the finding along. Text inserted
                // inside leaves the range as it is, and the final comparison with the new text
                // decides whether it survives.
                if (f.beginPos >= p) {
                    f.beginPos += length;
                    f.endPos += length;
                }
            }
            p += length;
            break;
        case TextDiff::Operation::Delete:
            // The old text's p..p+length is gone.
            for (qsizetype i = 0; i < fragments.size(); ++i) {
                // Example with 4..7 deleted: 9..11 moves to 6..8, 2..6 is cut to 2..4, 5..9
                // becomes 4..6, and 4..6 lies wholly inside and is dropped. A finding ending at or
                // before 4 is untouched.
                Fragment& f = fragments[i];
                if (f.endPos <= p)
                    continue;
                if (f.beginPos >= p + length) {
                    f.beginPos -= length;
                    f.endPos -= length;
                } else if (f.beginPos < p) {
                    f.endPos = p;
                } else if (f.endPos > p + length) {
                    f.beginPos = p;
                    f.endPos -= length;
                } else {
                    dropped[i] = true;
                }
            }
            break;
        }
    }
    QList<Fragment> kept;
    for (qsizetype i = 0; i < fragments.size(); ++i) {
        // A finding whose own characters changed no longer reads as written; one that only moved
        // does. A range that left the text cannot be marked at all.
        if (!dropped[i] && matches(fragments[i], newText))
            kept.append(fragments[i]);
    }
    return removeOverlappingFragments(std::move(kept));
}

void TextSmartCorrectionLogic::adjustCorrectedFragmentPositions(const QString& oldText,
                                                                const QString& newText) {
    if (fragments_.isEmpty())
        return;
    // The findings live in the left pane's content; the panes hand in the edits of every field,
    // which is announced before the field stores the new text.
    auto* p = pane();
    if (!p || p->contentController()->text() != oldText)
        return;
    QList<TextDiff::Diff> diffs = TextDiff::diff(oldText, newText, diffTimeoutMs);
    TextDiff::cleanupSemantic(diffs);
    QList<Fragment> next = followEdit(fragments_, diffs, newText);
    // An edit behind the last finding changes no range, so there is nothing to redraw or announce.
    if (sameList(next, fragments_))
        return;
    // Losing a finding shifts the indexes of those after it, so the selection could point at the
    // wrong one. With the same count they have only moved, and the selection holds.
    if (next.size() != fragments_.size())
        currentIndex_ = -1;
    fragments_ = std::move(next);
    _matchCorrectedFragmentResult();
    Q_EMIT changed({});
}

void TextSmartCorrectionLogic::_matchCorrectedFragmentResult() {
    annotations_.clear();
    const HighlightStyle style = fragmentStyle();
    for (qsizetype i = 0; i < fragments_.size(); ++i) {
        RichTextAnnotation a;
        a.type = AnnotationType::correction;
        a.range = TextRange{int(fragments_[i].beginPos), int(fragments_[i].endPos)};
        a.style = style;
        // The index is the place in fragments_, the same numbering as currentIndex_, so the
        // annotations must be rebuilt whenever a finding is added or removed.
        a.index = int(i);
        annotations_.append(a);
    }
    changeCorrectionAnnotations();
}

// Searches by value, so a finding the list no longer holds, for instance after an edit moved it,
// gives -1.
qsizetype TextSmartCorrectionLogic::indexOf(const Fragment& fragment) const {
    for (qsizetype i = 0; i < fragments_.size(); ++i)
        if (sameFragment(fragments_[i], fragment))
            return i;
    return -1;
}

void TextSmartCorrectionLogic::scroll(const Fragment& fragment) {
    const qsizetype i = indexOf(fragment);
    // An unknown finding sets this to -1, which clears the selection; the pane is then not
    // scrolled.
    currentIndex_ = int(i);
    changeCorrectionAnnotations();
    if (auto* p = pane(); p && i >= 0)
        p->scrollToTextRange(TextRange{int(fragment.beginPos), int(fragment.endPos)});
    Q_EMIT changed({});
}

void TextSmartCorrectionLogic::replace(const Fragment& fragment) {
    const qsizetype i = indexOf(fragment);
    if (i < 0)
        return;
    // Taken out before the text changes, so if the edit comes back through
    // adjustCorrectedFragmentPositions, only the remaining findings are moved.
    const Fragment f = fragments_.takeAt(i);
    currentIndex_ = -1;
    // Checked against the text as it is now: a finding that no longer reads as written is only
    // dropped, so that nothing but the marked characters is ever replaced.
    if (auto* p = pane(); p && matches(f, p->contentController()->text()))
        p->replaceText(TextRange{int(f.beginPos), int(f.endPos)}, f.correctFrag);
    _matchCorrectedFragmentResult();
    Q_EMIT changed({});
}

void TextSmartCorrectionLogic::ignore(const Fragment& fragment) {
    const qsizetype i = indexOf(fragment);
    if (i < 0)
        return;
    // Drops the finding and leaves the text alone; the annotations are rebuilt because later
    // indexes move down by one.
    fragments_.removeAt(i);
    currentIndex_ = -1;
    _matchCorrectedFragmentResult();
    Q_EMIT changed({});
}

void TextSmartCorrectionLogic::replaceAll() {
    auto* p = pane();
    if (!p)
        return;
    const QString text = p->contentController()->text();
    QList<Fragment> valid;
    for (const Fragment& f : std::as_const(fragments_))
        if (matches(f, text))
            valid.append(f);
    // Findings that no longer match the text are dropped here and take no part in the replacement.
    fragments_ = valid;
    // From the end backwards: each replacement leaves the ranges before it where they were.
    std::sort(valid.begin(), valid.end(),
              [](const Fragment& a, const Fragment& b) { return a.beginPos > b.beginPos; });
    // The two lists run in parallel: the text at index i replaces the range at index i, so both
    // must be filled in the same order.
    QList<TextRange> ranges;
    QStringList texts;
    for (const Fragment& f : std::as_const(valid)) {
        ranges.append(TextRange{int(f.beginPos), int(f.endPos)});
        texts.append(f.correctFrag);
    }
    if (!ranges.isEmpty())
        p->replaceMultiText(ranges, texts);
    currentIndex_ = -1;
    _matchCorrectedFragmentResult();
    Q_EMIT changed({});
}
