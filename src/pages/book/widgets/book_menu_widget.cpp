#include "pages/book/widgets/book_menu_widget.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/text_util.h"
#include "base/time_util.h"
#include "logic/controller_registry.h"
#include "pages/book/dialogs/create_outline_dialog.h"
#include "pages/book/dialogs/export_book_dialog.h"
#include "pages/book/dialogs/move_volume_dialog.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/widgets/book_chapter_sort_widget.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "pages/book/widgets/book_outline_sort_widget.h"
#include "pages/book/widgets/book_trash_widget.h"
#include "widget/custom_alert_dialog.h"
#include "widget/custom_popover_menu.h"
#include "widget/mouse_hover.h"
#include "widget/named_parts.h"
#include "widget/single_field_dialog.h"
#include "widget/single_selection_dialog.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int nameLimit = 40;
constexpr int handleWidth = 3;

QColor accent(int alpha = 255) {
    QColor c = QColor::fromRgba(ThemeUtil::primaryColor);
    c.setAlpha(alpha);
    return c;
}

QColor coverColor() {
    auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
    return config ? config->adjustableContainerCoverColor() : ThemeUtil::pageBgColor();
}

QFont sized(QFont f, int px, QFont::Weight weight = QFont::Normal) {
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// The two lines of a 50-px row: the name (13 px) and 3 px under it the figures (10 px).
constexpr int firstLineTop = 9;
constexpr int firstLineHeight = 18;
constexpr int secondLineTop = firstLineTop + firstLineHeight + 3;
constexpr int secondLineHeight = 13;

// Chapter and outline rows: inset 45 inside a volume, else 30 for a chapter and 15 for an
// outline entry; the accent marks the active row.
void paintChapterRow(QPainter& p, const QRect& r, const ChapterEntity& chapter, bool active, bool hovered) {
    if (active)
        p.fillRect(r, accent(26));
    else if (hovered)
        p.fillRect(r, coverColor());
    const bool outline = chapter.type > ChapterEntity::chapterType;
    const int left = !chapter.volumeId.isEmpty() ? 45 : (outline ? 15 : 30);
    const QColor titleColor = active ? accent() : ThemeUtil::titleColor();
    QRect first(r.left() + left, r.top() + firstLineTop, r.width() - left - 15, firstLineHeight);
    if (outline) {
        p.setFont(sized(p.font(), 10));
        p.setPen(titleColor);
        const QString kind = BookMenuLogic::outlineTypeList().value(int(chapter.type));
        p.drawText(first, Qt::AlignRight | Qt::AlignVCenter, kind);
        first.setRight(first.right() - p.fontMetrics().horizontalAdvance(kind) - 8);
    }
    p.setFont(sized(p.font(), 13));
    p.setPen(titleColor);
    p.drawText(first, Qt::AlignVCenter | Qt::AlignLeft,
               TextUtil::elided(chapter.title.trimmed(), p.font(), first.width()));
    QStringList figures{QStringLiteral("%1字").arg(chapter.wordCount),
                        TimeUtil::dateTimeStr(chapter.updatedAt)};
    if (chapter.dirty == 1)
        figures << QStringLiteral("尚未同步");
    p.setFont(sized(p.font(), 10));
    p.setPen(active ? accent(140) : ThemeUtil::subtitleColor());
    int x = r.left() + left;
    for (const auto& text : figures) {
        p.drawText(QRect(x, r.top() + secondLineTop, r.right() - x, secondLineHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, text);
        x += p.fontMetrics().horizontalAdvance(text) + 15;
    }
}

void openNameDialog(const QString& title, const QString& initial, const QString& hint,
                    std::function<void(const QString&)> done) {
    SingleFieldDialog dialog;
    dialog.title = title;
    dialog.initialText = initial;
    dialog.hint = hint;
    dialog.maxLength = nameLimit;
    dialog.callback = std::move(done);
    dialog.show();
}

void showCreateChapterDialog(BookMenuLogic* logic, const VolumePtr& volume) {
    const QString initial = volume ? BookMenuLogic::nextChapterTitle(volume->chapterList) : QString();
    openNameDialog(QStringLiteral("新建章节"), initial, QStringLiteral("请输入章节名称"),
                   [logic, volume](const QString& text) {
                       fireAndForget(logic->createChapter(volume, text), QStringLiteral("create chapter"));
                   });
}

void exportChapters(const QList<ChapterPtr>& chapters) {
    if (chapters.isEmpty()) {
        HUDUtil::showToast(QStringLiteral("没有可导出章节"));
        return;
    }
    ExportBookDialog dialog;
    dialog.exportMode = chapters.size() == 1 ? ExportMode::singleChapter : ExportMode::multiChapter;
    dialog.exportChapters = chapters;
    dialog.show();
}

void confirm(const QString& title, const QString& content, std::function<void()> action) {
    CustomAlertDialog dialog;
    dialog.title = title;
    dialog.content = content;
    dialog.confirmCallback = std::move(action);
    dialog.show();
}

void showDeleteChapterDialog(BookMenuLogic* logic, const ChapterPtr& chapter) {
    confirm(
        QStringLiteral("删除章节"),
        QStringLiteral("是否确认删除章节？在删除后，您仍然可以在恢复有效期内从回收站中恢复被删除的章节。"),
        [logic, chapter] { fireAndForget(logic->deleteChapter(chapter), QStringLiteral("delete chapter")); });
}

void showDeleteVolumeDialog(BookMenuLogic* logic, const VolumePtr& volume) {
    confirm(QStringLiteral("删除分卷"),
            QStringLiteral(
                "是否确认删除分卷？在删除后，您仍然可以在恢复有效期内从回收站中恢复被删除的分卷中的章节。"),
            [logic, volume] { fireAndForget(logic->deleteVolume(volume), QStringLiteral("delete volume")); });
}

// "修改类型": the six kinds in the single-choice dialog, the entry's own preselected.
void showOutlineTypeMenu(BookMenuLogic* logic, const ChapterPtr& entry, QPoint) {
    SingleSelectionDialog dialog;
    dialog.title = QStringLiteral("选择大纲类型");
    dialog.items = CreateOutlineDialog::kindNames();
    dialog.selectedIndex = std::clamp(int(entry->type) - 1, 0, int(dialog.items.size()) - 1);
    QPointer<BookMenuLogic> guard(logic);
    dialog.callback = [guard, entry](int index) {
        if (guard)
            fireAndForget(guard->changeOutlineType(entry, index + 1), QStringLiteral("outline type"));
    };
    dialog.show();
}

void showCreateVolumeDialog(BookMenuLogic* logic) {
    openNameDialog(QStringLiteral("新建分卷"), {}, QStringLiteral("请输入分卷名称"),
                   [logic](const QString& text) {
                       fireAndForget(logic->createVolume(text), QStringLiteral("create volume"));
                   });
}

// "新建章节" of the header: straight to the name when the book has no volumes, else first the
// section ("未分卷" or a volume).
void showCreateChapterOfVolumeDialog(BookMenuLogic* logic) {
    const QList<VolumePtr> volumes = logic->book().volumeList;
    if (volumes.isEmpty()) {
        showCreateChapterDialog(logic, nullptr);
        return;
    }
    SingleSelectionDialog dialog;
    dialog.title = QStringLiteral("请选择分卷");
    dialog.items << QStringLiteral("未分卷");
    for (const auto& v : volumes)
        dialog.items << v->title;
    dialog.selectedIndex = 0;
    QPointer<BookMenuLogic> guard(logic);
    dialog.callback = [guard, volumes](int index) {
        if (guard)
            showCreateChapterDialog(guard, index > 0 ? volumes.value(index - 1) : VolumePtr());
    };
    dialog.show();
}

void showCreateOutlineDialog(BookMenuLogic* logic) {
    QPointer<BookMenuLogic> guard(logic);
    CreateOutlineDialog(logic->bookId(), logic->createOutlineType(), [guard](const ChapterPtr&) {
        if (guard)
            guard->updateBookInfo();
    }).show();
}

// "导入章节": a .txt file, then its place in the book.
void importChapter(BookMenuLogic* logic) {
    auto run = [](QPointer<BookMenuLogic> guard) -> QCoro::Task<> {
        auto pick = BookMenuLogic::pickImportChapter();
        const auto imported = co_await std::move(pick);
        if (!imported || !guard)
            co_return;
        const QString title = imported->title;
        const QString content = imported->content;
        MoveVolumeDialog dialog(
            guard->bookId(),
            [guard, title, content](const QString& volumeId) {
                if (guard)
                    fireAndForget(guard->createImportChapter(content, title, volumeId),
                                  QStringLiteral("import chapter"));
            },
            [guard] {
                if (guard)
                    guard->updateBookInfo();
            });
        dialog.show();
    };
    auto task = run(QPointer<BookMenuLogic>(logic));
    fireAndForget(std::move(task), QStringLiteral("import chapter"));
}

void modifyBookInfo(BookMenuLogic* logic, BookEditorPresenter* presenter) {
    if (!presenter)
        return;
    QPointer<BookMenuLogic> guard(logic);
    presenter->editBookInfo(logic->book(), [guard] {
        if (guard)
            guard->updateBookInfo();
    });
}

void showDeleteBookDialog(BookMenuLogic* logic) {
    QPointer<BookMenuLogic> guard(logic);
    confirm(
        QStringLiteral("删除书籍"),
        QStringLiteral("是否确认删除书籍？在删除后，您仍然可以在恢复有效期内从回收站中恢复被删除的书籍。"),
        [guard] {
            if (guard)
                fireAndForget(guard->deleteBook(), QStringLiteral("delete book"));
        });
}

// The header menus start 10 px left of and 25 px above the button's corner.
QPoint headerMenuPosition(QPoint corner, QSize) {
    return corner + QPoint(-10, -25);
}
} // namespace

// The chapter tab's rows, painted from the controller's row model so the heights the view uses are
// the ones the controller scrolls by.
class CatalogueRowsView : public QWidget {
public:
    explicit CatalogueRowsView(BookMenuLogic* logic)
        : logic_(logic) {
        setMouseTracking(true);
    }

    void reload() {
        rows_ = logic_->rows();
        int h = 0;
        for (const auto& r : rows_)
            h += r.height();
        setFixedHeight(std::max(h, 1));
        nameRows();
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        int y = 0;
        const QString active = logic_->activeChapterId().value_or(QString());
        // Only the rows in the exposed stretch: a book holds thousands, the scroll area shows a
        // screenful, and each row shapes its texts.
        const QRect exposed = event->rect();
        for (int i = 0; i < rows_.size(); ++i) {
            const CatalogueRow& row = rows_.at(i);
            const QRect r(0, y, width(), row.height());
            y += row.height();
            if (r.bottom() < exposed.top())
                continue;
            if (r.top() > exposed.bottom())
                break;
            const bool hovered = i == hovered_;
            switch (row.kind) {
            case CatalogueRow::Kind::volume:
                paintVolume(p, r, *row.volume, hovered);
                break;
            case CatalogueRow::Kind::chapter:
                paintChapterRow(p, r, *row.chapter, row.chapter->id == active, hovered);
                break;
            case CatalogueRow::Kind::newChapter: {
                const int left = row.volume ? 46 : 30;
                const QImage icon =
                    SvgAssetWidget::render(QStringLiteral("assets/svgs/add_circle_stroke.svg"), 14,
                                           ThemeUtil::subtitleColor(), devicePixelRatioF());
                if (!icon.isNull())
                    p.drawImage(QPointF(left, r.center().y() - 6.5), icon);
                p.setFont(sized(p.font(), 12));
                p.setPen(ThemeUtil::subtitleColor());
                p.drawText(r.adjusted(left + 14 + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           QStringLiteral("新建章节"));
                break;
            }
            case CatalogueRow::Kind::caption:
                p.setFont(sized(p.font(), 10, QFont::Medium));
                p.setPen(ThemeUtil::subtitleColor());
                p.drawText(r, Qt::AlignCenter, QStringLiteral("未分卷（以下%1章）").arg(row.looseCount));
                break;
            }
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        setHovered(rowIndexAt(event->position().toPoint().y()));
        QWidget::mouseMoveEvent(event);
    }
    void leaveEvent(QEvent*) override { setHovered(-1); }

    void mousePressEvent(QMouseEvent* event) override {
        const CatalogueRow* row = rowAt(event->position().toPoint().y());
        if (!row)
            return;
        const bool right = event->button() == Qt::RightButton;
        switch (row->kind) {
        case CatalogueRow::Kind::volume:
            if (right)
                showVolumeMenu(row->volume, event->globalPosition().toPoint());
            else
                logic_->onLeftClickVolume(row->volume);
            break;
        case CatalogueRow::Kind::chapter:
            if (right)
                showChapterMenu(logic_, row->chapter, mapTo(window(), event->position().toPoint()));
            else
                fireAndForget(logic_->onLeftClickChapter(row->chapter), QStringLiteral("catalogue click"));
            break;
        case CatalogueRow::Kind::newChapter:
            if (!right)
                fireAndForget(logic_->createChapter(row->volume), QStringLiteral("new chapter row"));
            break;
        case CatalogueRow::Kind::caption:
            break;
        }
    }

public:
    static void showChapterMenu(BookMenuLogic* logic, const ChapterPtr& chapter, QPoint windowPos) {
        CustomPopoverMenu menu;
        menu.windowPosition = windowPos;
        const bool outline = chapter->type != ChapterEntity::chapterType;
        menu.items << CustomPopoverMenuItem{QStringLiteral("分屏编辑"), std::nullopt, {}, [logic, chapter] {
                                                fireAndForget(logic->rightTabOpenChapter(chapter),
                                                              QStringLiteral("split open"));
                                            }};
        if (outline)
            menu.items << CustomPopoverMenuItem{
                QStringLiteral("修改类型"), std::nullopt, {}, [logic, chapter, windowPos] {
                    showOutlineTypeMenu(logic, chapter, windowPos);
                }};
        menu.items << CustomPopoverMenuItem{outline ? QStringLiteral("导出大纲") : QStringLiteral("导出章节"),
                                            std::nullopt,
                                            {},
                                            [chapter] { exportChapters({chapter}); }};
        menu.items << CustomPopoverMenuItem{outline ? QStringLiteral("删除大纲") : QStringLiteral("删除章节"),
                                            QColor::fromRgba(ThemeUtil::redAccentColor),
                                            {},
                                            [logic, chapter] { showDeleteChapterDialog(logic, chapter); }};
        menu.show();
    }

private:
    void showVolumeMenu(const VolumePtr& volume, QPoint) {
        CustomPopoverMenu menu;
        menu.windowPosition = mapTo(window(), mapFromGlobal(QCursor::pos()));
        BookMenuLogic* logic = logic_;
        menu.items << CustomPopoverMenuItem{QStringLiteral("新建章节"), std::nullopt, {}, [logic, volume] {
                                                showCreateChapterDialog(logic, volume);
                                            }};
        menu.items << CustomPopoverMenuItem{
            QStringLiteral("重命名"), std::nullopt, {}, [logic, volume] {
                openNameDialog(QStringLiteral("重命名分卷"), volume->title,
                               QStringLiteral("请输入新的分卷名称"), [logic, volume](const QString& text) {
                                   fireAndForget(logic->renameVolume(volume, text),
                                                 QStringLiteral("rename volume"));
                               });
            }};
        menu.items << CustomPopoverMenuItem{
            QStringLiteral("导出分卷"), std::nullopt, {}, [volume] { exportChapters(volume->chapterList); }};
        menu.items << CustomPopoverMenuItem{QStringLiteral("删除分卷"),
                                            QColor::fromRgba(ThemeUtil::redAccentColor),
                                            {},
                                            [logic, volume] { showDeleteVolumeDialog(logic, volume); }};
        menu.show();
    }

    void paintVolume(QPainter& p, const QRect& r, const VolumeEntity& v, bool hovered) {
        if (hovered)
            p.fillRect(r, coverColor());
        const int left = r.left() + 15;
        const QImage arrow = SvgAssetWidget::render(
            v.isExpanded ? QStringLiteral("assets/svgs/arrow_bottom.svg")
                         : QStringLiteral("assets/svgs/arrow_right.svg"),
            10, v.isExpanded ? accent() : ThemeUtil::titleColor(), devicePixelRatioF());
        if (!arrow.isNull())
            p.drawImage(QPointF(left, r.top() + firstLineTop + (firstLineHeight - 10) / 2.0), arrow);
        p.setFont(sized(p.font(), 13));
        p.setPen(ThemeUtil::titleColor());
        const QRect first(left + 15, r.top() + firstLineTop, r.width() - 45, firstLineHeight);
        p.drawText(first, Qt::AlignVCenter | Qt::AlignLeft,
                   TextUtil::elided(v.title, p.font(), first.width()));
        QStringList figures{QStringLiteral("%1章").arg(v.chapterCount()),
                            QStringLiteral("%1字").arg(v.wordCount())};
        if (v.isDirty())
            figures << QStringLiteral("尚未同步");
        p.setFont(sized(p.font(), 10));
        p.setPen(ThemeUtil::subtitleColor());
        int x = left + 15;
        for (const auto& text : figures) {
            p.drawText(QRect(x, r.top() + secondLineTop, r.right() - x, secondLineHeight),
                       Qt::AlignVCenter | Qt::AlignLeft, text);
            x += p.fontMetrics().horizontalAdvance(text) + 15;
        }
    }

    void setHovered(int index) {
        if (index == hovered_)
            return;
        hovered_ = index;
        update();
    }

    int rowIndexAt(int y) const {
        int top = 0;
        for (int i = 0; i < rows_.size(); ++i) {
            if (y >= top && y < top + rows_.at(i).height())
                return i;
            top += rows_.at(i).height();
        }
        return -1;
    }

    const CatalogueRow* rowAt(int y) const {
        int top = 0;
        for (const auto& row : rows_) {
            if (y >= top && y < top + row.height())
                return &row;
            top += row.height();
        }
        return nullptr;
    }

    // The rows are painted; each row in sight gets a named stand-in over it (clicks pass through to
    // this view), so that a row can be found by its title as a screen reader reads it. Only the
    // rows in sight: a long book keeps a handful of them, moved along as the list scrolls.
    void nameRows() {
        const QRect seen = visibleRegion().boundingRect();
        int top = 0;
        QList<std::pair<QRect, QString>> named;
        for (const CatalogueRow& row : std::as_const(rows_)) {
            const QRect r(0, top, width(), row.height());
            top += row.height();
            const QString name =
                row.kind == CatalogueRow::Kind::chapter      ? QString(row.chapter->title).trimmed()
                : row.kind == CatalogueRow::Kind::volume     ? QString(row.volume->title).trimmed()
                : row.kind == CatalogueRow::Kind::newChapter ? QStringLiteral("新建章节")
                                                             : QString();
            if (!name.isEmpty() && r.intersects(seen))
                named.append({r, name});
        }
        rowNames_.place(named);
    }
    void resizeEvent(QResizeEvent*) override { nameRows(); }
    void moveEvent(QMoveEvent*) override { nameRows(); }
    void showEvent(QShowEvent*) override { nameRows(); }

    BookMenuLogic* logic_;
    QList<CatalogueRow> rows_;
    NamedParts rowNames_{this};
    int hovered_ = -1;
};

// The outline tab's list: the entries of the chosen type in stored order.
class OutlineRowsView : public QWidget {
public:
    explicit OutlineRowsView(BookMenuLogic* logic)
        : logic_(logic) {
        setMouseTracking(true);
    }

    void reload() {
        entries_ = logic_->showOutlineList();
        setFixedHeight(std::max<int>(int(entries_.size()) * CatalogueRow::rowHeight, 1));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QString active = logic_->activeChapterId().value_or(QString());
        for (int i = 0; i < entries_.size(); ++i)
            paintChapterRow(p, QRect(0, i * CatalogueRow::rowHeight, width(), CatalogueRow::rowHeight),
                            *entries_[i], entries_[i]->id == active, i == hovered_);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const int i = event->position().toPoint().y() / CatalogueRow::rowHeight;
        const int next = i >= 0 && i < entries_.size() ? i : -1;
        if (next != hovered_) {
            hovered_ = next;
            update();
        }
    }
    void leaveEvent(QEvent*) override {
        hovered_ = -1;
        update();
    }
    void mousePressEvent(QMouseEvent* event) override {
        const int i = event->position().toPoint().y() / CatalogueRow::rowHeight;
        if (i < 0 || i >= entries_.size())
            return;
        if (event->button() == Qt::RightButton)
            CatalogueRowsView::showChapterMenu(logic_, entries_[i],
                                               mapTo(window(), event->position().toPoint()));
        else
            fireAndForget(logic_->onLeftClickChapter(entries_[i]), QStringLiteral("outline click"));
    }

private:
    BookMenuLogic* logic_;
    QList<ChapterPtr> entries_;
    int hovered_ = -1;
};

// The outline filter: the seven names as chips that wrap, 8 px apart.
class OutlineFilterChips : public QWidget {
public:
    explicit OutlineFilterChips(BookMenuLogic* logic)
        : logic_(logic) {
        setCursor(Qt::PointingHandCursor);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const auto chips = layoutChips(width);
        return chips.isEmpty() ? 0 : chips.last().bottom() + 1 + 2 * margin;
    }
    QSize sizeHint() const override { return {250, heightForWidth(250)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(sized(font(), 11));
        const auto chips = layoutChips(width());
        for (int i = 0; i < chips.size(); ++i) {
            const bool selected = i == logic_->outlineSelectedIndex();
            QPainterPath path;
            path.addRoundedRect(QRectF(chips[i]), 4, 4);
            p.fillPath(path, selected ? ThemeUtil::titleColor() : ThemeUtil::pageBgColor());
            p.setPen(selected ? ThemeUtil::containerColor() : ThemeUtil::subtitleColor());
            p.drawText(chips[i], Qt::AlignCenter, BookMenuLogic::outlineTypeList().at(i));
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        const auto chips = layoutChips(width());
        for (int i = 0; i < chips.size(); ++i)
            if (chips[i].contains(event->position().toPoint()))
                logic_->setOutlineSelectedIndex(i);
    }
    // Each chip is named by its type for assistive tools.
    void resizeEvent(QResizeEvent*) override {
        const auto chips = layoutChips(width());
        QList<std::pair<QRect, QString>> named;
        for (int i = 0; i < chips.size(); ++i)
            named.append({chips[i], BookMenuLogic::outlineTypeList().at(i)});
        chipNames_.place(named);
    }

private:
    static constexpr int margin = 10;
    static constexpr int gap = 8;

    QList<QRect> layoutChips(int width) const {
        QFontMetrics fm(sized(font(), 11));
        QList<QRect> out;
        int x = margin;
        int y = margin;
        const int h = fm.height() + 6;
        for (const auto& name : BookMenuLogic::outlineTypeList()) {
            const int w = fm.horizontalAdvance(name) + 10;
            if (x > margin && x + w > width - margin) {
                x = margin;
                y += h + gap;
            }
            out << QRect(x, y, w, h);
            x += w + gap;
        }
        return out;
    }

    BookMenuLogic* logic_;
    NamedParts chipNames_{this};
};

// The header's tabs: labels sized to their text, the selected one bold with a 12 x 2 bar in the
// accent 8 px above the bottom.
class CatalogueTabs : public QWidget {
public:
    explicit CatalogueTabs(BookMenuLogic* logic)
        : logic_(logic) {
        setCursor(Qt::PointingHandCursor);
        setFixedWidth(tabRects().last().right() + 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto rects = tabRects();
        for (int i = 0; i < rects.size(); ++i) {
            const bool selected = i == logic_->tabIndex();
            p.setFont(sized(font(), 13, selected ? QFont::DemiBold : QFont::Medium));
            p.setPen(selected ? ThemeUtil::titleColor() : ThemeUtil::placeholderColor());
            p.drawText(rects[i], Qt::AlignCenter, BookMenuLogic::tabTitles().at(i));
            if (selected)
                p.fillRect(QRectF(rects[i].center().x() - 5.5, height() - 10, 12, 2), accent());
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        const auto rects = tabRects();
        for (int i = 0; i < rects.size(); ++i)
            if (rects[i].contains(event->position().toPoint()))
                logic_->setTabIndex(i);
    }
    // Each tab is named by its title for assistive tools.
    void resizeEvent(QResizeEvent*) override {
        const auto rects = tabRects();
        QList<std::pair<QRect, QString>> named;
        for (int i = 0; i < rects.size(); ++i)
            named.append({rects[i], BookMenuLogic::tabTitles().at(i)});
        tabNames_.place(named);
    }

private:
    QList<QRect> tabRects() const {
        QFontMetrics fm(sized(font(), 13, QFont::DemiBold));
        QList<QRect> out;
        int x = 0;
        for (const auto& title : BookMenuLogic::tabTitles()) {
            const int w = fm.horizontalAdvance(title) + 24;
            out << QRect(x, 0, w, height() > 0 ? height() : 44);
            x += w;
        }
        return out;
    }

    BookMenuLogic* logic_;
    NamedParts tabNames_{this};
};

BookMenuWidget::BookMenuWidget(BookMenuLogic* logic, EditorConfigLogic* config,
                               BookEditorPresenter* presenter, QWidget* parent)
    : QWidget(parent)
    , logic_(logic)
    , presenter_(presenter) {
    Q_UNUSED(config);
    auto* column = new QVBoxLayout(this);
    // The drag handle keeps the rightmost pixels.
    column->setContentsMargins(0, 0, handleWidth, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 5, 0);
    header->setSpacing(0);
    tabs_ = new CatalogueTabs(logic);
    header->addWidget(tabs_);
    header->addStretch(1);
    const auto headerButton = [](const QString& icon, int width) {
        auto* button =
            new MouseHover(new SvgAssetWidget(icon, 15, [] { return ThemeUtil::titleColor(); }), nullptr);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedWidth(width);
        button->setAttribute(Qt::WA_StyledBackground);
        QObject::connect(button, &MouseHover::hoverChanged, button, [button](bool hovered) {
            button->setStyleSheet(
                hovered ? QStringLiteral("background:%1;").arg(coverColor().name(QColor::HexArgb))
                        : QString());
        });
        return button;
    };
    auto* more = headerButton(QStringLiteral("assets/svgs/more.svg"), 30);
    more->setObjectName(QStringLiteral("moreButton"));
    more->setAccessibleName(QStringLiteral("更多"));
    more->setOnTap([this](QWidget* w, QPoint) { showMoreMenu(w); });
    auto* add = headerButton(QStringLiteral("assets/svgs/add_circle_stroke.svg"), 35);
    add->setObjectName(QStringLiteral("addButton"));
    add->setAccessibleName(QStringLiteral("新建"));
    add->setOnTap([this](QWidget* w, QPoint) { showAddMenu(w); });
    header->addWidget(more);
    header->addWidget(add);
    auto* headerBox = new QWidget;
    headerBox->setFixedHeight(44);
    headerBox->setLayout(header);
    column->addWidget(headerBox);

    stack_ = new QStackedWidget;
    chapterRows_ = new CatalogueRowsView(logic);
    chapterScroll_ = new QScrollArea;
    chapterScroll_->setFrameShape(QFrame::NoFrame);
    chapterScroll_->setWidgetResizable(true);
    chapterScroll_->setWidget(chapterRows_);
    chapterScroll_->setAlignment(Qt::AlignTop);
    chapterScroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    chapterScroll_->viewport()->setAutoFillBackground(false);
    chapterRows_->setAutoFillBackground(false);
    stack_->addWidget(chapterScroll_);

    auto* outlinePage = new QWidget;
    auto* outlineColumn = new QVBoxLayout(outlinePage);
    outlineColumn->setContentsMargins(0, 0, 0, 0);
    outlineColumn->setSpacing(0);
    filterRow_ = new OutlineFilterChips(logic);
    outlineColumn->addWidget(filterRow_);
    outlineRows_ = new OutlineRowsView(logic);
    auto* outlineScroll = new QScrollArea;
    outlineScroll->setFrameShape(QFrame::NoFrame);
    outlineScroll->setWidgetResizable(true);
    outlineScroll->setWidget(outlineRows_);
    outlineScroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    outlineScroll->viewport()->setAutoFillBackground(false);
    outlineColumn->addWidget(outlineScroll, 1);
    stack_->addWidget(outlinePage);
    column->addWidget(stack_, 1);

    CatalogueScrollPort port;
    QScrollBar* bar = chapterScroll_->verticalScrollBar();
    port.position = [bar] { return double(bar->value()); };
    port.viewportHeight = [this] {
        return chapterScroll_->isVisible() ? double(chapterScroll_->viewport()->height()) : 0;
    };
    port.maxExtent = [bar] { return double(bar->maximum()); };
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(BookMenuLogic::scrollAnimationMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    port.scrollTo = [this, bar, animation](double target, bool animated) {
        if (!chapterScroll_->isVisible())
            return;
        animation->stop();
        if (!animated) {
            bar->setValue(int(target));
            return;
        }
        animation->setStartValue(bar->value());
        animation->setEndValue(int(target));
        animation->start();
    };
    port.showOutlineTab = [this] { stack_->setCurrentIndex(1); };
    logic->setScrollPort(std::move(port));

    setCursor(Qt::ArrowCursor);
    setMouseTracking(true);
    connect(logic, &BaseLogic::changed, this, &BookMenuWidget::refresh);
    if (auto* editor = ControllerRegistry::instance().find<BookEditorLogic>())
        connect(editor, &BaseLogic::changed, this, &BookMenuWidget::refresh);
    refresh();
}

void BookMenuWidget::refresh() {
    auto* editor = ControllerRegistry::instance().find<BookEditorLogic>();
    const bool hidden = logic_->isCollapsed() || (editor && editor->isImmersiveMode());
    setVisible(!hidden);
    setFixedWidth(int(logic_->sidebarWidth()));
    stack_->setCurrentIndex(logic_->tabIndex());
    chapterRows_->reload();
    outlineRows_->reload();
    tabs_->update();
    filterRow_->updateGeometry();
    filterRow_->update();
    for (auto* child : filterRow_->findChildren<QWidget*>())
        child->update();
    showModeView();
    update();
}

void BookMenuWidget::showAddMenu(QWidget* anchor) {
    BookMenuLogic* logic = logic_;
    if (logic_->tabIndex() == 1) {
        showCreateOutlineDialog(logic);
        return;
    }
    CustomPopoverMenu menu;
    menu.target = anchor;
    menu.position = &headerMenuPosition;
    menu.width = 85;
    menu.items << CustomPopoverMenuItem{
        QStringLiteral("新建章节"), std::nullopt, {}, [logic] { showCreateChapterOfVolumeDialog(logic); }};
    menu.items << CustomPopoverMenuItem{
        QStringLiteral("新建分卷"), std::nullopt, {}, [logic] { showCreateVolumeDialog(logic); }};
    menu.show();
}

void BookMenuWidget::showMoreMenu(QWidget* anchor) {
    CustomPopoverMenu menu;
    menu.target = anchor;
    menu.position = &headerMenuPosition;
    menu.width = 105;
    BookMenuLogic* logic = logic_;
    auto row = [](const QString& text, const QString& icon, std::function<void()> action = {},
                  std::optional<QColor> color = std::nullopt) {
        return CustomPopoverMenuItem{text, color, QStringLiteral("assets/svgs/") + icon, std::move(action)};
    };
    menu.items << row(QStringLiteral("修改信息"), QStringLiteral("edit.svg"),
                      [logic, presenter = presenter_] { modifyBookInfo(logic, presenter); })
               << row(logic->isDescOrder() ? QStringLiteral("章节正序") : QStringLiteral("章节倒序"),
                      QStringLiteral("sort.svg"), [logic] { logic->switchOrder(); })
               << row(QStringLiteral("大纲排序"), QStringLiteral("outline_sort.svg"),
                      [logic] { logic->setMenuMode(BookMenuLogic::outlineSort); })
               << row(QStringLiteral("章节排序"), QStringLiteral("article_sort.svg"),
                      [logic] { logic->setMenuMode(BookMenuLogic::chapterSort); })
               << row(QStringLiteral("批量操作"), QStringLiteral("batch.svg"),
                      [logic, canBatch = presenter_ != nullptr] {
                          if (canBatch)
                              logic->setMenuMode(BookMenuLogic::batchEdit);
                      })
               << row(QStringLiteral("导入章节"), QStringLiteral("article_import.svg"),
                      [logic] { importChapter(logic); })
               << row(QStringLiteral("全书排版"), QStringLiteral("format.svg"),
                      [logic] { fireAndForget(logic->formatAllChapter(), QStringLiteral("format book")); })
               << row(QStringLiteral("导出书籍"), QStringLiteral("article_export.svg"),
                      [logic] {
                          ExportBookDialog dialog;
                          dialog.exportMode = ExportMode::book;
                          dialog.exportBook = logic->book();
                          dialog.show();
                      })
               << row(QStringLiteral("回收站"), QStringLiteral("trash_stroke.svg"),
                      [logic] { logic->setMenuMode(BookMenuLogic::trash); })
               << row(
                      QStringLiteral("删除书籍"), QStringLiteral("article_delete.svg"),
                      [logic] { showDeleteBookDialog(logic); }, QColor::fromRgba(ThemeUtil::redAccentColor));
    menu.show();
}

void BookMenuWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    auto* config = ControllerRegistry::instance().find<EditorConfigLogic>();
    QColor ground = ThemeUtil::containerColor();
    if (config)
        ground.setAlphaF(float(std::clamp(config->adjustableSidebarOpacity(), 0.0, 1.0)));
    p.fillRect(rect(), ground);
    const bool ruled = !config || config->isNormalBgStyle();
    if (ruled) {
        p.fillRect(QRect(width() - 1, 0, 1, height()), ThemeUtil::containerSeparatorColor());
        p.fillRect(QRect(0, 43, width(), 1), ThemeUtil::containerSeparatorColor());
    }
}

void BookMenuWidget::mousePressEvent(QMouseEvent* event) {
    if (event->position().x() >= width() - handleWidth) {
        dragStartX_ = int(event->globalPosition().x());
        dragStartWidth_ = logic_->sidebarWidth();
    }
}

void BookMenuWidget::mouseMoveEvent(QMouseEvent* event) {
    const bool onHandle = event->position().x() >= width() - handleWidth;
    setCursor(onHandle || dragStartX_ >= 0 ? Qt::SizeHorCursor : Qt::ArrowCursor);
    if (dragStartX_ >= 0)
        logic_->setSidebarWidth(dragStartWidth_ + (event->globalPosition().x() - dragStartX_));
}

void BookMenuWidget::mouseReleaseEvent(QMouseEvent*) {
    dragStartX_ = -1;
}

// Modes 1 to 4 put their working view in place of the header and the tabs, which stay built for
// the return to mode 0. Each view reads the book itself when it starts; its close action goes
// back to the tabs and reloads the book once.
void BookMenuWidget::showModeView() {
    int mode = logic_->menuMode();
    if (mode == BookMenuLogic::batchEdit && !presenter_)
        mode = BookMenuLogic::tabs;
    if (mode == modeViewMode_)
        return;
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (modeView_) {
        column->removeWidget(modeView_);
        // The close click that got here is still running inside the view.
        modeView_->hide();
        modeView_->deleteLater();
        modeView_ = nullptr;
    }
    modeViewMode_ = mode;
    for (int i = 0; i < column->count(); ++i)
        if (QWidget* w = column->itemAt(i)->widget())
            w->setVisible(mode == BookMenuLogic::tabs);
    if (mode == BookMenuLogic::tabs)
        return;
    QPointer<BookMenuLogic> logic(logic_);
    std::function<void()> onClose = [logic] {
        if (logic)
            logic->closeModeView();
    };
    const QString bookId = logic_->bookId();
    switch (mode) {
    case BookMenuLogic::outlineSort:
        modeView_ = new BookOutlineSortWidget(bookId, onClose);
        break;
    case BookMenuLogic::chapterSort:
        modeView_ = new BookChapterSortWidget(bookId, onClose);
        break;
    case BookMenuLogic::batchEdit:
        modeView_ = presenter_->createBatchEditView(bookId, onClose, nullptr);
        break;
    default:
        modeView_ = new BookTrashWidget(bookId, onClose);
        break;
    }
    if (modeView_) {
        column->addWidget(modeView_, 1);
        modeView_->show();
    }
}
