#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QTextBlockFormat>
#include <QTextEdit>

#include "widget/line_painter.h"
#include "widget/text_editor_controller/text_span.h"

#include <climits>
#include <functional>
#include <optional>
#include <utility>

class PaintFollowUp;
class RichTextEditingController;
struct EditorTextStyle;
struct RichTextDisplay;
struct TextEditingValue;

// A Qt text field that mirrors a RichTextEditingController, which stays authoritative. User edits
// are read from the document's change notices as splices of the model's text (so a text holding
// "\r\n" or U+00A0 is stored exactly as it was loaded) and handed to the `formatter` before they
// are stored; program edits of the model are copied into the document under a guard and never
// reach the formatter. The field grows with its text and never scrolls itself.
class EditorContentField : public QTextEdit {
    Q_OBJECT
public:
    // Called before a user edit is stored: old value, new value, whether an input method
    // committed it.
    using Formatter = std::function<void(const TextEditingValue&, const TextEditingValue&, bool)>;

    EditorContentField(RichTextEditingController* model, bool multiLine, QWidget* parent = nullptr);

    void setFormatter(Formatter formatter) { formatter_ = std::move(formatter); }
    void setMaxLength(int length) { maxLength_ = length; }
    void applyStyle(const EditorTextStyle& style);
    // Document position <-> model offset (they differ only where the model holds "\r\n").
    int toModel(int documentPosition) const;
    int toDocument(int modelOffset) const;
    // The line a caret at a document position stands on, across its width: its top and
    // bottom are the caret's. Measured without a cursor: each cursor measures its place on the
    // line when put, and the caret check asks after every key.
    QRect lineRectAt(int documentPosition) const;
    // The lines of two document positions together; one line is measured once.
    QRectF linesRectAt(int first, int second) const;
    // Height of the text. While a long text is still being laid out in the background, the part
    // not laid out yet is estimated from the part that is, so asking never lays out the whole text.
    int contentHeight() const;
    // Whether the whole text is laid out.
    bool isLaidOut() const;
    // Edits touching more characters than this rebuild the document as a whole; Qt then lays out
    // what is seen first and the rest in the background instead of all of it at once.
    static constexpr int wholeTextThreshold = 100'000;

    // The page's colour and ruled lines, when the page under the field is that one opaque colour:
    // the field then paints them itself under its text, so that what it repaints (each key, the
    // caret) is painted by the field alone and not by every widget under it. `lines` are in the
    // field's coordinates. Without a ground the field is transparent.
    void setGround(std::optional<QColor> ground, const LinePainter& lines = {});
    std::optional<QColor> ground() const { return ground_; }

    // Draws the model's highlights over the visible part when the event loop comes back, after
    // the paint that is due.
    void refreshHighlights();
    // A highlight drawn as a plain background under the text: document positions start..end.
    struct Shade {
        int start = 0;
        int end = 0;
        QColor color;
        // Where it was last measured, in the viewport's coordinates; empty until measured again.
        QList<QRect> boxes;
        bool sameSpan(const Shade& other) const {
            return start == other.start && end == other.end && color == other.color;
        }
    };
    // The background highlights drawn now (those of the visible part). Highlights with an
    // underline are drawn as the field's extra selections.
    const QList<Shade>& shades() const { return shades_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A user edit has been stored in the model.
    void userEdited();
    void focusChanged(bool focused);
    void heightChanged();
    // Undo / redo keys inside the field.
    void undoRequested();
    void redoRequested();
    // A key moved the caret without changing the text (an arrow, Home/End, Page Up/Down): the
    // view around the field brings it into sight.
    void caretNavigated();
    // A key or an input method changed the text, and the text is laid out again around it.
    void editLaidOut();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect lineRectIn(const QTextBlock& block, int documentPosition) const;
    void onContentsChange(int position, int removed, int added);
    void onCursorMoved();
    void syncFromModel();
    // Replaces the document's text in one step (every block gets the line format).
    void showWholeText(const QString& text);
    // Stores a user edit in the model: formatter first, then the model, then `userEdited`.
    void storeUserEdit(const TextEditingValue& oldValue, TextEditingValue newValue,
                       std::optional<TextSpan::Change> change = std::nullopt);
    void pasteWholeText(const QString& text);
    // Page Up/Down by the height the window shows of the field (the field is as tall as its
    // text); false when it shows none.
    bool movePage(bool down, bool select);
    void applyHighlights();
    // Whether the highlights drawn still stand: only text after every range was edited since,
    // with the layers, the view and the field as they were.
    bool highlightsStand(const QRect& visible) const;
    // The boxes a shade covers, in the viewport's coordinates, as a selection of its characters
    // would fill them.
    QList<QRect> shadeBoxes(const Shade& shade) const;
    const QList<QRect>& measuredBoxes(Shade& shade) const;
    bool mayReach(const Shade& shade, const QRect& exposed) const;
    // Shades follow an edit of the document until the highlights are drawn again.
    void shiftShades(int position, int removed, int added);
    // The text was laid out anew (width, font): every shade is measured again.
    void remeasureShades();
    // The document positions from the start of the first block the rectangle (in the field's
    // coordinates) shows to the end of the last one.
    std::pair<int, int> shownStretch(const QRect& visible) const;
    void updateHeight();
    QString toPlainTextExact() const;
    // The last block of the laid-out prefix of the document; invalid when none is laid out.
    QTextBlock lastLaidOutBlock() const;
    // Whether `event` is the timer by which Qt lays out the rest of a long text in the background.
    bool isBackgroundLayoutTick(QObject* layout, QEvent* event) const;
    // Lays out the next stretch of a long text, at most about `layoutStepMs` of work; false when
    // it laid out nothing.
    bool layOutStep();
    static constexpr int layoutStepMs = 16;
    // How long the layout of a long text just shown waits for the field's first paint.
    static constexpr int firstPaintWaitMs = 100;
    static constexpr int layoutStepCharacters = 4000;

    RichTextEditingController* model_;
    bool multiLine_;
    Formatter formatter_;
    int maxLength_ = -1;
    bool guard_ = false;
    bool inputMethodCommit_ = false;
    bool hasCarriageReturn_ = false;
    // The highlights drawn again after the paint that is due.
    PaintFollowUp* highlightRefresh_;
    // What the highlights were last drawn for: the layers, the part of the field in view, and the
    // first document position edited since (none: INT_MAX). Stale when the field was resized,
    // shown or scrolled, or an edit moved a shade.
    quint64 drawnLayers_ = 0;
    QRect drawnVisible_;
    int editedSinceDrawn_ = INT_MAX;
    bool highlightsStale_ = true;
    // A long text was shown whole and Qt is still laying it out in the background.
    bool awaitingLayout_ = false;
    // A long text was shown whole and the field has not painted since.
    bool firstPaintDue_ = false;
    QElapsedTimer sinceShownWhole_;
    int lastHeight_ = -1;
    // The fixed line height every block of a multi-line field carries.
    QTextBlockFormat lineFormat_;
    // The model text the document shows.
    QString mirrored_;
    QList<Shade> shades_;
    std::optional<QColor> ground_;
    LinePainter groundLines_;
};
