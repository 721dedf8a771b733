/*
 * Loads the user's contest records and shows each as a row of two lines, with one text at the left
 * and one at the right of each line. The logic's change signal makes the list rebuild its rows
 * from scratch. Within a row, boxes() divides the width, drawnTexts() cuts the texts to those
 * boxes and paintEvent() draws from both. The list's accessors call the same two methods, so they
 * report the layout that is painted.
 */
#include "pages/spelling/dialogs/spelling_record_dialog.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/string_util.h"
#include "base/text_util.h"
#include "pages/spelling/logics/spelling_record_logic.h"
#include "pages/spelling/logics/spelling_text.h"
#include "platform/pc_screen_util.h"
#include "widget/content_dialog_frame.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int rowPadding = 10;
constexpr QRgb completedInk = ThemeUtil::primaryColor;

// How much of a line the right-hand text takes: all it needs when both fit; otherwise the left
// keeps what it needs when `leftFirst` (a label of the program's own) or half the width at least.
int rightShare(int width, int leftNeeds, int rightNeeds, bool leftFirst, int gap) {
    // With a width of 300 and a gap of 10, needs of 100 and 150 fit and the right gets its 150.
    // Needs of 200 and 200 do not: the right gets 90 when `leftFirst`, else 140, as the left then
    // keeps only half, 150.
    if (leftNeeds + gap + rightNeeds <= width)
        return rightNeeds;
    const int leftKeeps = leftFirst ? leftNeeds : std::min(leftNeeds, width / 2);
    // A left text wider than the line would make this negative; the clamp turns that into 0, and
    // the right text vanishes.
    return std::clamp(width - leftKeeps - gap, 0, rightNeeds);
}

class RecordRow : public QWidget {
public:
    RecordRow(const RoomPkRecordEntity& record, bool separator)
        : record_(record)
        , separator_(separator) {
        // Adds up to 62: padding of 10 above and below, lines of 20 and 17, and 5 between them.
        // boxes() uses the same numbers, so they must change together.
        setFixedHeight(rowPadding * 2 + 20 + 5 + 17);
        // The server's texts, cut to what one line can ever show before anything measures them.
        createdAt_ = StringUtil::cut(record_.createdAt.value_or(QString()), SpellingText::maxLineLength);
        progress_ = StringUtil::cut(record_.progress.value_or(QString()), SpellingText::maxLineLength);
        participate_ = StringUtil::cut(record_.participate.value_or(QString()), SpellingText::maxLineLength);
    }

    // Joins the uncut values, unlike drawnTexts(). A missing value becomes an empty string, so
    // there are four fields in every case.
    QString texts() const {
        return QStringList{SpellingRecordLogic::modeText(record_) + SpellingRecordLogic::resultText(record_),
                           record_.createdAt.value_or(QString()), record_.progress.value_or(QString()),
                           record_.participate.value_or(QString())}
            .join(QLatin1Char('|'));
    }

    // Where each text is drawn, in the order of texts(): the mode with its result, the time, the
    // progress and the participants.
    QList<QRect> boxes() const {
        const QRect box = rect().adjusted(0, rowPadding, 0, -rowPadding);
        const QRect top(box.left(), box.top(), box.width(), 20);
        // QRect::bottom() is the last pixel inside, hence the 1: the top line covers 10 to 29 and
        // this one starts at 35.
        const QRect bottom(box.left(), top.bottom() + 1 + 5, box.width(), 17);
        const QFont small = smallFont();
        // The mode and its result are drawn in different fonts, so each is measured in its own and
        // the widths are added.
        const int label = TextUtil::fullWidth(SpellingRecordLogic::modeText(record_), modeFont()) +
                          TextUtil::fullWidth(SpellingRecordLogic::resultText(record_), resultFont());
        const int createdAt = TextUtil::fullWidth(createdAt_, small);
        const int progress = rightShare(box.width(), label, TextUtil::fullWidth(progress_, small), true, gap);
        const int participate =
            rightShare(box.width(), createdAt, TextUtil::fullWidth(participate_, small), false, gap);
        // The gap is taken off only when there are participants to keep clear of. In a row 300
        // wide, 140 for them leaves the time 150; with none it may use all 300.
        const int time = std::max(0, box.width() - (participate > 0 ? participate + gap : 0));
        return {QRect(top.left(), top.top(), std::min(label, box.width()), top.height()),
                QRect(bottom.left(), bottom.top(), std::min(time, createdAt), bottom.height()),
                QRect(top.right() + 1 - progress, top.top(), progress, top.height()),
                QRect(bottom.right() + 1 - participate, bottom.top(), participate, bottom.height())};
    }

    // The time, the progress and the participants as drawn in their boxes, cut where they do not fit.
    QStringList drawnTexts() const {
        const QList<QRect> b = boxes();
        const QFontMetrics small(smallFont());
        // The label is not among these, so the indices are one behind those of boxes(): entry 0
        // belongs to box 1, entry 1 to box 2 and entry 2 to box 3. paintEvent() pairs them that
        // way.
        return {small.elidedText(createdAt_, Qt::ElideRight, b[1].width()),
                small.elidedText(progress_, Qt::ElideRight, b[2].width()),
                small.elidedText(participate_, Qt::ElideRight, b[3].width())};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QList<QRect> b = boxes();
        const QStringList drawn = drawnTexts();
        p.setFont(smallFont());
        p.setPen(ThemeUtil::subtitleColor());
        p.drawText(b[2], Qt::AlignRight | Qt::AlignVCenter, drawn[1]);
        p.drawText(b[3], Qt::AlignRight | Qt::AlignVCenter, drawn[2]);
        p.drawText(b[1], Qt::AlignLeft | Qt::AlignVCenter, drawn[0]);

        p.setFont(modeFont());
        p.setPen(ThemeUtil::titleColor());
        const QString modeText = SpellingRecordLogic::modeText(record_);
        p.drawText(b[0], Qt::AlignLeft | Qt::AlignVCenter, modeText);
        p.setFont(resultFont());
        p.setPen(SpellingRecordLogic::completed(record_) ? QColor::fromRgba(completedInk)
                                                         : ThemeUtil::subtitleColor());
        // The result follows the mode in the same box, moved right by the mode's width, because it
        // has its own font and colour.
        const int after = QFontMetrics(modeFont()).horizontalAdvance(modeText);
        p.drawText(b[0].adjusted(after, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   SpellingRecordLogic::resultText(record_));

        if (separator_)
            p.fillRect(QRect(0, height() - 1, width(), 1), ThemeUtil::containerSeparatorColor());
    }

private:
    static constexpr int gap = 10;
    QFont smallFont() const { return pixelFont(font(), 12); }
    QFont modeFont() const { return pixelFont(font(), 14, QFont::Medium); }
    QFont resultFont() const { return pixelFont(font(), 12, QFont::Medium); }

    RoomPkRecordEntity record_;
    bool separator_;
    QString createdAt_;
    QString progress_;
    QString participate_;
};
} // namespace

SpellingRecordList::SpellingRecordList(QWidget* parent)
    : QWidget(parent)
    , logic_(new SpellingRecordLogic(this)) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(ContentDialogFrame::scrollingColumn(&column_));
    // Connected before the load starts, so its result is not missed. Until the first change is
    // reported the list has no rows.
    connect(logic_, &SpellingRecordLogic::changed, this, [this] { redraw(); });
    fireAndForget(logic_->load(), QStringLiteral("拼字记录"));
}

QStringList SpellingRecordList::rowTexts() const {
    return rowTexts_;
}

QList<QRect> SpellingRecordList::rowTextBoxes(int row) const {
    if (row < 0 || row >= rows_.size())
        return {};
    // The cast holds because redraw() puts nothing but RecordRow widgets into rows_.
    return static_cast<const RecordRow*>(rows_[row])->boxes();
}

QStringList SpellingRecordList::rowDrawnTexts(int row) const {
    if (row < 0 || row >= rows_.size())
        return {};
    return static_cast<const RecordRow*>(rows_[row])->drawnTexts();
}

void SpellingRecordList::redraw() {
    // The column, the texts and the row pointers are emptied together; a pointer left in rows_
    // would refer to a row already taken out of the column.
    ContentDialogFrame::clear(column_);
    rowTexts_.clear();
    rows_.clear();
    const auto& records = logic_->records();
    for (qsizetype i = 0; i < records.size(); ++i) {
        // The separator goes between rows, not below the last: of three records the first two get
        // one.
        auto* row = new RecordRow(records[i], i + 1 < records.size());
        rowTexts_ << row->texts();
        rows_ << row;
        column_->addWidget(row);
    }
    column_->addStretch(1);
}

quint64 SpellingRecordDialog::show(OverlayHost& host) const {
    auto* card = new DialogCard(QStringLiteral("拼字记录"), new SpellingRecordList);
    card->setContentMargins(25, 15, 25, 0);
    const int m = DialogCard::shadowMargin;
    card->setMaximumWidth(ContentDialogFrame::maxWidth + 2 * m);
    // A window 320 wide leaves 280, which is raised to 300; a wide one stops at maxWidth. The
    // shadow's margins are added afterwards.
    card->setFixedWidth(std::min(ContentDialogFrame::maxWidth, std::max(300, host.width() - 40)) + 2 * m);
    const int height = int(PcScreenUtil::instance().dialogMaxHeight());
    // When the screen helper gives no positive height, 520 is used, so the card does not shrink to
    // its margins.
    card->setFixedHeight((height > 0 ? height : 520) + 2 * m);
    DialogOptions options;
    options.clickMaskDismiss = false;
    options.backDismiss = true;
    return host.showDialog(card, options);
}
