#include "pages/book/dialogs/move_volume_dialog.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/book/logics/catalogue_store.h"
#include "pages/book/logics/move_volume_logic.h"
#include "pages/bookshelf/widgets/rounded_list_box.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {
class VolumeRow : public MouseHover {
public:
    VolumeRow(const QString& text, bool selected)
        : text_(text)
        , selected_(selected) {
        setFixedHeight(44);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::Medium);
        setFont(f);
    }
    bool selected() const { return selected_; }
    void setSelected(bool selected) {
        selected_ = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The list box keeps its light ground in both themes, so the text keeps its dark grey.
        p.setPen(QColor::fromRgba(0xFF333333));
        p.drawText(rect().adjusted(15, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text_, Qt::ElideRight, width() - 55));
        if (selected_) {
            const QImage icon = SvgAssetWidget::render(QStringLiteral("assets/svgs/checked_stroke.svg"), 14,
                                                       QColor::fromRgba(0xFF0099FF), devicePixelRatioF());
            if (!icon.isNull())
                p.drawImage(QPointF(width() - 29, (height() - 14) / 2.0), icon);
        }
    }

private:
    QString text_;
    bool selected_;
};

class MoveVolumeContent : public QWidget {
public:
    MoveVolumeContent(const QString& bookId, std::function<void()> onCreated)
        : logic_(std::make_shared<MoveVolumeLogic>(bookId))
        , onCreated_(std::move(onCreated)) {
        setObjectName(QStringLiteral("moveVolume"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        box_ = new RoundedListBox(5, 0);
        box_->setFixedHeight(160);
        column->addWidget(box_);
        column->addSpacing(10);

        auto* create = new QWidget;
        create->setFixedHeight(44);
        auto* createRow = new QHBoxLayout(create);
        createRow->setContentsMargins(0, 0, 0, 1);
        field_ = new QLineEdit;
        field_->setPlaceholderText(QStringLiteral("输入新分卷名称"));
        field_->setMaxLength(CatalogueStore::nameLimit);
        field_->setFrame(false);
        field_->setStyleSheet(
            QStringLiteral("QLineEdit{background:transparent;border:none;font-size:14px;color:%1;}")
                .arg(ThemeUtil::titleColor().name(QColor::HexArgb)));
        createRow->addWidget(field_, 1);
        counter_ = new ThemedLabel(QString(), 12, [] { return ThemeUtil::placeholderColor(); });
        counter_->setObjectName(QStringLiteral("counter"));
        createRow->addWidget(counter_);
        createRow->addSpacing(10);
        auto* createLabel =
            new ThemedLabel(QStringLiteral("创建"), 13, [] { return QColor::fromRgba(0xFF0099FF); });
        createLabel->setWeight(QFont::Medium);
        createButton_ = new MouseHover(createLabel, nullptr);
        createButton_->setObjectName(QStringLiteral("createVolume"));
        createButton_->setCursor(Qt::PointingHandCursor);
        createButton_->setFixedSize(32, 30);
        createButton_->setOnTap([this](QWidget*, QPoint) { createVolume(); });
        createRow->addWidget(createButton_);
        column->addWidget(create);
        line_ = new QWidget(create);
        connect(field_, &QLineEdit::textChanged, this, [this] { updateCounter(); });
        connect(field_, &QLineEdit::returnPressed, this, [this] { createVolume(); });
        updateCounter();
        rebuildRows();
        QPointer<MoveVolumeContent> self(this);
        auto load = [](QPointer<MoveVolumeContent> self,
                       std::shared_ptr<MoveVolumeLogic> logic) -> QCoro::Task<> {
            co_await logic->load();
            if (self)
                self->rebuildRows();
        };
        auto task = load(self, logic_);
        fireAndForget(std::move(task), QStringLiteral("MoveVolumeDialog.load"));
    }

    std::shared_ptr<MoveVolumeLogic> logic() const { return logic_; }

    void createVolume() {
        QPointer<MoveVolumeContent> self(this);
        auto run = [](QPointer<MoveVolumeContent> self, std::shared_ptr<MoveVolumeLogic> logic,
                      std::function<void()> onCreated, QString name) -> QCoro::Task<> {
            auto task = logic->createVolume(name);
            const bool created = co_await std::move(task);
            if (!created)
                co_return;
            if (self) {
                self->field_->clearFocus();
                self->field_->clear();
                self->rebuildRows();
            }
            // The volume is stored whether or not the dialog is still there.
            if (onCreated)
                onCreated();
        };
        auto task = run(self, logic_, onCreated_, field_->text());
        fireAndForget(std::move(task), QStringLiteral("MoveVolumeDialog.createVolume"));
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        line_->setGeometry(0, line_->parentWidget()->height() - 1, line_->parentWidget()->width(), 1);
        line_->setStyleSheet(
            QStringLiteral("background:%1;").arg(ThemeUtil::containerSeparatorColor().name(QColor::HexArgb)));
    }

private:
    void updateCounter() {
        counter_->setText(QStringLiteral("%1/%2").arg(field_->text().size()).arg(CatalogueStore::nameLimit));
    }

    void rebuildRows() {
        QList<QWidget*> rows;
        for (int i = 0; i < logic_->rowCount(); ++i) {
            const QString text =
                i == 0 ? QStringLiteral("书籍目录") : QString(logic_->volumes().at(i - 1)->title);
            auto* row = new VolumeRow(text, i == logic_->selected());
            // The tapped row stays: only the marks change.
            row->setOnTap([this, i](QWidget*, QPoint) {
                logic_->select(i);
                const auto all = box_->rows();
                for (int r = 0; r < all.size(); ++r)
                    if (auto* other = dynamic_cast<VolumeRow*>(all.at(r)))
                        other->setSelected(r == logic_->selected());
            });
            rows.append(row);
        }
        box_->setRows(rows);
    }

    std::shared_ptr<MoveVolumeLogic> logic_;
    std::function<void()> onCreated_;
    RoundedListBox* box_;
    QLineEdit* field_;
    ThemedLabel* counter_;
    MouseHover* createButton_;
    QWidget* line_;
};
} // namespace

quint64 MoveVolumeDialog::show() const {
    OverlayHost* host = OverlayHost::current();
    if (!host)
        return 0;
    auto* content = new MoveVolumeContent(bookId, onCreated);
    auto* card = new DialogCard(QStringLiteral("移至分卷"), content);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    auto logic = content->logic();
    const auto selection = callback;
    card->addButton(QStringLiteral("确定"), DialogButton::Kind::confirm, [logic, selection] {
        if (selection)
            selection(logic->chosenId());
    });
    DialogOptions options;
    options.clickMaskDismiss = false;
    return host->showDialog(card, options);
}
