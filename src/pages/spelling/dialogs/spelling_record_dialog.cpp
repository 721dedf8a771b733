#include "pages/spelling/dialogs/spelling_record_dialog.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/main/dialogs/content_dialog_frame.h"
#include "pages/spelling/logics/spelling_record_logic.h"
#include "platform/pc_screen_util.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int rowPadding = 10;
constexpr QRgb completedInk = 0xFF0099FF;

class RecordRow : public QWidget {
public:
    RecordRow(const RoomPkRecordEntity& record, bool separator)
        : record_(record)
        , separator_(separator) {
        setFixedHeight(rowPadding * 2 + 20 + 5 + 17);
    }

    QString texts() const {
        return QStringList{SpellingRecordLogic::modeText(record_) + SpellingRecordLogic::resultText(record_),
                           record_.createdAt.value_or(QString()), record_.progress.value_or(QString()),
                           record_.participate.value_or(QString())}
            .join(QLatin1Char('|'));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect box = rect().adjusted(0, rowPadding, 0, -rowPadding);
        const QRect top(box.left(), box.top(), box.width(), 20);
        const QRect bottom(box.left(), top.bottom() + 1 + 5, box.width(), 17);

        QFont small = font();
        small.setPixelSize(12);
        p.setFont(small);
        const QFontMetrics smallMetrics(small);
        const QString progress = record_.progress.value_or(QString());
        const QString participate = record_.participate.value_or(QString());
        const int rightWidth =
            std::max(smallMetrics.horizontalAdvance(progress), smallMetrics.horizontalAdvance(participate));
        p.setPen(ThemeUtil::subtitleColor());
        p.drawText(top, Qt::AlignRight | Qt::AlignVCenter, progress);
        p.drawText(bottom, Qt::AlignRight | Qt::AlignVCenter, participate);

        const int leftWidth = std::max(0, box.width() - rightWidth - 10);
        p.drawText(QRect(bottom.left(), bottom.top(), leftWidth, bottom.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   smallMetrics.elidedText(record_.createdAt.value_or(QString()), Qt::ElideRight, leftWidth));

        QFont mode = font();
        mode.setPixelSize(14);
        mode.setWeight(QFont::Medium);
        p.setFont(mode);
        p.setPen(ThemeUtil::titleColor());
        const QString modeText = SpellingRecordLogic::modeText(record_);
        p.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, modeText);
        QFont result = small;
        result.setWeight(QFont::Medium);
        p.setFont(result);
        p.setPen(SpellingRecordLogic::completed(record_) ? QColor::fromRgba(completedInk)
                                                         : ThemeUtil::subtitleColor());
        const int after = QFontMetrics(mode).horizontalAdvance(modeText);
        p.drawText(top.adjusted(after, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   SpellingRecordLogic::resultText(record_));

        if (separator_)
            p.fillRect(QRect(0, height() - 1, width(), 1), ThemeUtil::containerSeparatorColor());
    }

private:
    RoomPkRecordEntity record_;
    bool separator_;
};
} // namespace

SpellingRecordList::SpellingRecordList(QWidget* parent)
    : QWidget(parent)
    , logic_(new SpellingRecordLogic(this)) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(ContentDialogFrame::scrollingColumn(&column_));
    connect(logic_, &SpellingRecordLogic::changed, this, [this] { redraw(); });
    fireAndForget(logic_->load(), QStringLiteral("拼字记录"));
}

QStringList SpellingRecordList::rowTexts() const {
    return rowTexts_;
}

void SpellingRecordList::redraw() {
    ContentDialogFrame::clear(column_);
    rowTexts_.clear();
    const auto& records = logic_->records();
    for (qsizetype i = 0; i < records.size(); ++i) {
        auto* row = new RecordRow(records[i], i + 1 < records.size());
        rowTexts_ << row->texts();
        column_->addWidget(row);
    }
    column_->addStretch(1);
}

quint64 SpellingRecordDialog::show() const {
    OverlayHost* host = OverlayHost::current();
    if (!host)
        return 0;
    auto* card = new DialogCard(QStringLiteral("拼字记录"), new SpellingRecordList);
    card->setContentMargins(25, 15, 25, 0);
    const int m = DialogCard::shadowMargin;
    card->setMaximumWidth(ContentDialogFrame::maxWidth + 2 * m);
    card->setFixedWidth(std::min(ContentDialogFrame::maxWidth, std::max(300, host->width() - 40)) + 2 * m);
    const int height = int(PcScreenUtil::instance().dialogMaxHeight());
    card->setFixedHeight((height > 0 ? height : 520) + 2 * m);
    DialogOptions options;
    options.clickMaskDismiss = false;
    options.backDismiss = true;
    return host->showDialog(card, options);
}
