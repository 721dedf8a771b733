#pragma once

#include "entity/corrected_fragment_entity.h"
#include "logic/base_logic.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class EditorBodyTabLogic;
class EditorPresenter;
namespace TextDiff {
struct Diff;
}

// Proofreading ("智能纠错") of the chapter open in the left pane: the server prices a check by
// the text's length and returns suspected errors with a correction each. The findings are kept
// sorted and free of overlaps, drawn as the correction layer of the pane's content, moved along
// with every edit, and replaced or dismissed one by one or all at once. Split screen refuses the
// feature, so the pane it works on is always the left one.
class TextSmartCorrectionLogic : public BaseLogic {
    Q_OBJECT
public:
    using Fragment = CorrectedFragmentEntity;

    // Background of a finding: the red accent at 0.35 × 255; the current one uses the layer's
    // stronger alpha.
    static constexpr int fragmentAlpha = 89;
    static HighlightStyle fragmentStyle();

    // `presenter` shows the alerts and, from the login alert's "立即登录", the login dialog; it
    // outlives the controller.
    explicit TextSmartCorrectionLogic(EditorPresenter* presenter = nullptr);

    const QList<Fragment>& fragments() const { return fragments_; }
    const QList<RichTextAnnotation>& annotations() const { return annotations_; }
    bool isOpen() const { return isOpen_; }
    int currentIndex() const { return currentIndex_; }
    bool isChecked() const { return isChecked_; }
    // A check request is on its way.
    bool isChecking() const { return checking_; }
    // The price of a check of the open chapter as the server last gave it since the panel opened
    // (or the chapter changed); absent until then.
    std::optional<int> goldForCorrection() const;

    // The toolbar button: the login alert when logged out, else closes an open panel, refuses
    // split screen with a toast, or opens the panel.
    void switchTextSmartCorrectionPanel();
    void openTextSmartCorrectionPanel();
    void closeTextSmartCorrectionPanel();
    // The name the panes, the catalogue and the sidebar call.
    void closeCorrectionPanel() { closeTextSmartCorrectionPanel(); }

    // The check button: runs the check once the price for the chapter as it is now is known,
    // after a confirmation when it costs points.
    QCoro::Task<> onClickCheckBtn();
    void scroll(const Fragment& fragment);
    void replace(const Fragment& fragment);
    void ignore(const Fragment& fragment);
    void replaceAll();
    // Every content edit of a pane: the findings follow the text.
    void adjustCorrectedFragmentPositions(const QString& oldText, const QString& newText);

    // The pure steps, for the tests.
    // Sorted by start; a finding that starts at or before the end of the last one kept is left out.
    static QList<Fragment> removeOverlappingFragments(QList<Fragment> fragments);
    // The findings of a reply that fit `text`: 0 <= begin < end <= length and the text there equals
    // `oriFrag`; any other item (not an object, wrong range, other text) is left out.
    static QList<Fragment> validFragments(const nlohmann::ordered_json& list, const QString& text);
    // Moves the findings along an edit described by `diffs` (old text to `newText`) and drops those
    // whose characters were touched or no longer read as written.
    static QList<Fragment> followEdit(QList<Fragment> fragments, const QList<TextDiff::Diff>& diffs,
                                      const QString& newText);
    // Whether the finding still reads as written in `text`.
    static bool matches(const Fragment& fragment, const QString& text);

private:
    EditorBodyTabLogic* pane() const;
    void _resetData();
    void changeCorrectionAnnotations();
    QCoro::Task<> _getGoldForCorrection();
    QCoro::Task<> _handleTextCorrect();
    void _matchCorrectedFragmentResult();
    void runConfirmed(const QString& chapterId, qsizetype length);
    qsizetype indexOf(const Fragment& fragment) const;

    EditorPresenter* presenter_;
    QList<Fragment> fragments_;
    bool isOpen_ = false;
    QList<RichTextAnnotation> annotations_;
    int currentIndex_ = -1;
    bool isChecked_ = false;
    bool checking_ = false;
    bool pricing_ = false;

    // The price and what it was given for: a price counts only for this chapter at this length.
    std::optional<int> gold_;
    QString goldChapterId_;
    qsizetype goldTextLength_ = -1;
    // Each reset (open, close, another chapter) starts a new panel session; a reply that belongs
    // to an earlier one is dropped. Price replies also drop when a newer price was asked for.
    quint64 session_ = 0;
    quint64 goldSerial_ = 0;
};
