/*
 * Builds the font dialog: a list of fonts in a rounded box, a note, and an import button. The rows
 * are made anew from ThemeUtil's font list by redraw(), and imported fonts also get buttons to
 * delete and rename them. Each of the three actions first changes the stored fonts, then redraws
 * the rows and calls the change callback. Import and rename can finish after the view is gone, so
 * they reach it through a QPointer and test that before use.
 */
#include "pages/book/dialogs/font_manage_dialog.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/text_util.h"
#include "pages/book/logics/font_import.h"
#include "platform/file_picker.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/rounded_fill.h"
#include "widget/single_field_dialog.h"
#include "widget/themed_label.h"
#include "widget/thin_scroll_bar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace {
// A framed 60 x 30 button of a font row.
class FontRowButton : public MouseHover {
public:
    // The colour is a function asked at each paint, so a button shows the current appearance
    // without being rebuilt.
    FontRowButton(const QString& text, std::function<QColor()> color)
        : text_(text)
        , color_(std::move(color)) {
        setFixedSize(60, 30);
        setCursor(Qt::PointingHandCursor);
        setObjectName(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(0xFFD7DADF), 1));
        p.setBrush(Qt::NoBrush);
        // A 1-px pen is centred on its path, so the half-pixel inset keeps the whole line inside
        // the widget: on 60 x 30 the path runs from 0.5 to 59.5 and from 0.5 to 29.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        QFont f = pixelFont(font(), 12, QFont::Medium);
        p.setFont(f);
        p.setPen(color_());
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    std::function<QColor()> color_;
};

// "导入字体文件": 40 high, dark fill, light text.
class ImportButton : public MouseHover {
public:
    ImportButton() {
        setFixedHeight(40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        fillRoundedRect(p, QRectF(rect()), 5, QColor::fromRgba(0xFF22252B));
        p.setFont(pixelSized(font(), 12));
        // The fill is the same in both appearances; only the text is dimmed in dark mode.
        p.setPen(ThemeUtil::isDarkMode() ? QColor::fromRgba(0xFFAAAAAA) : QColor(Qt::white));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("导入字体文件"));
    }
};

// The note under the list: 10 px, weight 600, wrapped at any character to the box's width. Its
// height is measured as the paint lays it out (fractional advances, rounded up), so the last
// line is never cut.
class NoteText : public QWidget {
public:
    explicit NoteText(const QString& text)
        : text_(text) {
        QFont f = pixelFont(font(), 10, QFont::DemiBold);
        setFont(f);
        setObjectName(QStringLiteral("fontNote"));
        setAccessibleName(text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QString text() const { return text_; }
    bool hasHeightForWidth() const override { return true; }
    // The height of 100000 is just a bound that the text will not reach, so the width alone
    // decides the wrapping. A measured height of 24.2 gives 25.
    int heightForWidth(int width) const override {
        const QRectF r = QFontMetricsF(font()).boundingRect(QRectF(0, 0, width, 100000), flags, text_);
        return int(std::ceil(r.height()));
    }
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

protected:
    // Fixes the height that belongs to the new width. This can cause one more resize, but with the
    // same width it yields the same height, so it settles there.
    void resizeEvent(QResizeEvent*) override { setFixedHeight(heightForWidth(width())); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(ThemeUtil::placeholderColor());
        p.drawText(rect(), flags, text_);
    }

private:
    // Shared by the measuring and the painting. If they used different flags, the lines could
    // break at other places than those the height was computed for.
    static constexpr int flags = Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop;
    QString text_;
};

// The rounded box of the font list, in the container colour of the appearance shown now.
class FontListBox : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        fillRoundedRect(p, QRectF(rect()), 5, ThemeUtil::containerColor());
    }
};

// The body of the dialog. It keeps nothing: every redraw reads the font list again.
class FontManageView : public QWidget {
public:
    explicit FontManageView(std::function<void()> changeCallback)
        : changeCallback_(std::move(changeCallback)) {
        // The card's full width less its 30-px sides; the list, the note and the button follow it.
        setFixedSize(DialogCard::maxWidth - 60, 350 - 20);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 20);
        column->setSpacing(0);

        auto* box = new FontListBox;
        box->setObjectName(QStringLiteral("fontListBox"));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 5, 0, 5);
        scroll_ = new QScrollArea;
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
        scroll_->viewport()->setAutoFillBackground(false);
        ThinScrollBar::apply(scroll_);
        boxLayout->addWidget(scroll_);
        // The one stretching item: the box takes what the note, the button and the spacings leave
        // of the fixed height, and longer lists scroll inside it.
        column->addWidget(box, 1);

        column->addSpacing(10);
        auto* note = new NoteText(QStringLiteral("*支持 ttf/otf 格式的字体文件，导入的字体只在当前设备生效，"
                                                 "并且可侧滑重命名字体名字或删除字体"));
        column->addWidget(note);
        column->addSpacing(20);

        auto* importRow = new QHBoxLayout;
        // The button sits 40 px from the card's edge, of which the card's own side margin already
        // gives 30, so 10 remain here.
        importRow->setContentsMargins(40 - 30, 0, 40 - 30, 0);
        import_ = new ImportButton;
        QPointer<FontManageView> self(this);
        import_->setOnTap([self](QWidget*, QPoint) {
            // Passes the guarded pointer and the callback rather than relying on this view, which
            // may be closed while the import waits.
            if (self)
                fireAndForget(importDynamicFont(self, self->changeCallback_),
                              QStringLiteral("importDynamicFont"));
        });
        importRow->addWidget(import_);
        column->addLayout(importRow);
        // Comes last because it needs scroll_ to exist.
        redraw();
    }

    // Builds a complete new list and swaps it in rather than patching rows, so the rows match the
    // stored fonts after any change. The scroll area itself stays.
    void redraw() {
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        QPointer<FontManageView> self(this);
        for (const DynamicFontEntity& font : ThemeUtil::allFontList()) {
            auto* row = new QWidget;
            row->setFixedHeight(44);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(15, 0, 15, 0);
            line->setSpacing(0);
            auto* name = new ElidedName(font.fontName);
            line->addWidget(name, 1);
            // Other fonts get a row with the name alone, so they cannot be renamed or deleted from
            // here.
            if (font.type == DynamicFontEntity::importedFont) {
                // Caps the name beside the buttons, which take 60 + 5 + 60 = 125 px; a longer name
                // is elided.
                name->setMaximumWidth(130);
                auto* remove = new FontRowButton(QStringLiteral("删除"),
                                                 [] { return QColor::fromRgba(ThemeUtil::redAccentColor); });
                // The handler keeps its own copy of the font, since the loop's reference ends with
                // the loop and the tap comes later.
                remove->setOnTap([self, font](QWidget*, QPoint) {
                    if (self)
                        self->deleteDynamicFont(font);
                });
                auto* rename =
                    new FontRowButton(QStringLiteral("重命名"), [] { return ThemeUtil::titleColor(); });
                rename->setOnTap([self, font](QWidget*, QPoint) {
                    if (self)
                        self->showRenameFontNameDialog(font);
                });
                line->addWidget(remove);
                line->addSpacing(5);
                line->addWidget(rename);
            }
            rows->addWidget(row);
        }
        // Keeps a short list at the top of the box instead of spreading its rows over the height.
        rows->addStretch(1);
        scroll_->setWidget(list);           // deletes the previous rows
        list->setAutoFillBackground(false); // setWidget turned it on; the box shows through
    }

private:
    // One line of the font's name, cut with an ellipsis.
    class ElidedName : public QWidget {
    public:
        explicit ElidedName(const QString& text)
            : text_(text) {
            setObjectName(QStringLiteral("fontName"));
            // As plain text: the name is the file's or the author's.
            setToolTip(Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap));
            setMinimumWidth(20);
        }
        QString text() const { return text_; }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            QFont f = pixelFont(font(), 14, QFont::Medium);
            p.setFont(f);
            p.setPen(ThemeUtil::titleColor());
            // Cut at paint time with the font that draws it, so the ellipsis follows the row's
            // current width.
            p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, TextUtil::elided(text_, f, width()));
        }

    private:
        QString text_;
    };

    // The last step of a rename or delete, after ThemeUtil has changed the fonts. Import does the
    // same two steps itself, because its view may be gone by then.
    void changed() {
        redraw();
        if (changeCallback_)
            changeCallback_();
    }

    // The callback is copied: the font list changes even when the dialog closed while the file
    // chooser was open.
    static QCoro::Task<> importDynamicFont(QPointer<FontManageView> self,
                                           std::function<void()> changeCallback) {
        // Tested before the file chooser opens, so the user is not asked to pick a file that would
        // then be turned down.
        if (!FontImport::canImport()) {
            HUDUtil::showToast(FontImport::onlyOneFontToast);
            co_return;
        }
        QStringList extensions;
        extensions << QStringLiteral("ttf") << QStringLiteral("otf");
        auto pick = FilePicker::openFile(QStringLiteral("font"), std::move(extensions));
        const std::optional<QString> path = co_await std::move(pick);
        // No file was picked: nothing has changed, so it ends without a toast or a callback.
        if (!path)
            co_return;
        auto importing = FontImport::importFile(*path);
        const QString refused = co_await std::move(importing);
        // An empty result means the import succeeded. Otherwise the text is shown as the reason,
        // and neither the list nor the callback is touched.
        if (!refused.isEmpty()) {
            HUDUtil::showToast(refused);
            co_return;
        }
        // Tested only now, because the view can be destroyed during either of the waits above.
        if (self)
            self->redraw();
        if (changeCallback)
            changeCallback();
    }

    // Opens a field filled with the current name. The rename runs when that dialog calls back, by
    // which time `font` may no longer be valid, so the callback holds a copy.
    void showRenameFontNameDialog(const DynamicFontEntity& font) {
        QPointer<FontManageView> self(this);
        SingleFieldDialog dialog;
        dialog.title = QStringLiteral("修改字体名字");
        dialog.initialText = font.fontName;
        dialog.hint = QStringLiteral("请输入新的字体名字");
        dialog.confirmText = QStringLiteral("确定");
        dialog.callback = [self, font](const QString& name) {
            ThemeUtil::renameFontName(font, name);
            if (self)
                self->changed();
        };
        showOnHostOf(this, dialog);
    }

    // Deletes at once, without asking. If the font is not the applied one, the applied font stays
    // as it is.
    void deleteDynamicFont(const DynamicFontEntity& font) {
        // The applied font goes: the default font takes its place first.
        if (font.fontFamily == ThemeUtil::customFontFamily() && !ThemeUtil::allFontList().isEmpty())
            ThemeUtil::changeFont(ThemeUtil::allFontList().first());
        ThemeUtil::deleteFont(font);
        changed();
    }

    // May be empty; both places that call it test it first.
    std::function<void()> changeCallback_;
    QScrollArea* scroll_;
    ImportButton* import_;
};
} // namespace

// The view takes a copy of the callback, so this struct need not outlive the call. The side
// margins of 30 set below match the 60 px that the view takes off the card's width; change them
// together.
quint64 FontManageDialog::show(OverlayHost& host) const {
    auto* card = new DialogCard(QStringLiteral("字体管理"), new FontManageView(changeCallback));
    // The body carries its own 20 px above the list and under the import button; the card has
    // no buttons, so nothing follows.
    card->setContentMargins(30, 20, 30, 0);
    // Removes the space of the unused button row, which would otherwise add to the 20 px the view
    // leaves at its bottom.
    card->setButtonRowMargins(0, 0, 0, 0);
    DialogOptions options;
    options.clickMaskDismiss = false;
    return host.showDialog(card, options);
}
