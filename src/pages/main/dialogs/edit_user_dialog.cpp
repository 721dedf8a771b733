/*
 * Fills the profile dialog with a column of rows and turns a field edit into a one-field update
 * for the logic object. A tap opens a small dialog, whose callback sets one member of an Update
 * and hands it to save(), which does not wait for the result. The avatar takes a longer path: pick
 * a file, read it, crop it, upload the PNG. When the logic signals a change, the whole column is
 * built anew from the logic's static getters, so the rows hold no state of their own. Callbacks
 * and coroutines can outlive the body, so they reach it through a QPointer and test that first.
 */
#include "pages/main/dialogs/edit_user_dialog.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/file_util.h"
#include "base/log_util.h"
#include "pages/main/logics/edit_user_logic.h"
#include "platform/file_picker.h"
#include "services/cities/city_util.h"
#include "widget/cached_image.h"
#include "widget/content_dialog_frame.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/select_city_dialog.h"
#include "widget/select_date_dialog.h"
#include "widget/settings_list_item_widget.h"
#include "widget/single_field_dialog.h"
#include "widget/single_selection_dialog.h"
#include "widget/themed_label.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {
// The avatar in its 78 px circle with a thin ring in the container colour.
class AvatarCircle : public MouseHover {
public:
    explicit AvatarCircle(const QString& path) {
        setFixedSize(78, 78);
        setCursor(Qt::PointingHandCursor);
        image_ = new CachedImage(path, this);
        image_->setFit(CachedImage::Fit::cover);
        image_->setGeometry(rect());
        // Mouse events go past the image to this widget, which carries the hand cursor and the tap
        // handler.
        image_->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        // A widget mask is made of whole pixels, so the ellipse is flattened to a polygon and
        // rounded to integer points. It clips the square image to the circle.
        image_->setMask(QRegion(circle.toFillPolygon().toPolygon()));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ThemeUtil::containerColor(), 2));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    CachedImage* image_;
};

class ProfileBody : public QWidget {
public:
    explicit ProfileBody(EditUserDialog::Cropper cropper)
        : cropper_(std::move(cropper))
        , logic_(new EditUserLogic(this)) {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        // Connected before the first redraw(), which fills the column from what the logic already
        // knows.
        connect(logic_, &EditUserLogic::changed, this, [this] { redraw(); });
        redraw();
    }

private:
    // An empty `tap` makes a read-only row: neither the button text nor its handler is set. The ID
    // row uses this.
    void addRow(const QString& title, const QString& value, std::function<void()> tap) {
        SettingsListItemWidget::Fields fields;
        fields.title = title;
        fields.value = value;
        if (tap) {
            fields.buttonText = QStringLiteral("修改");
            fields.buttonTap = std::move(tap);
        }
        column_->addWidget(new SettingsListItemWidget(std::move(fields)));
    }

    // Throws away and recreates every row, the avatar included, so code elsewhere must not keep a
    // pointer to one of them. The order of the calls below is the order on screen.
    void redraw() {
        ContentDialogFrame::clear(column_);
        auto* avatar = new AvatarCircle(EditUserLogic::avatarPath());
        avatar->setOnTap(
            [this](QWidget*, QPoint) { fireAndForget(selectPhoto(), QStringLiteral("修改头像")); });
        column_->addSpacing(10);
        column_->addWidget(avatar, 0, Qt::AlignHCenter);
        column_->addSpacing(8);
        auto* hint = new ThemedLabel(QStringLiteral("点击上传/修改头像"), 12,
                                     [] { return ThemeUtil::subtitleColor(); });
        column_->addWidget(hint, 0, Qt::AlignHCenter);
        column_->addSpacing(10);
        addRow(QStringLiteral("ID"), EditUserLogic::idText(), {});
        addRow(QStringLiteral("昵称"), EditUserLogic::nickText(), [this] { modifyName(); });
        addRow(QStringLiteral("性别"), EditUserLogic::genderText(), [this] { modifyGender(); });
        addRow(QStringLiteral("生日"), EditUserLogic::birthdayText(), [this] { modifyBirthday(); });
        addRow(QStringLiteral("所在省市"), EditUserLogic::provinceCityText(),
               [this] { fireAndForget(modifyProvinceCity(), QStringLiteral("修改城市")); });
        // Takes up the spare height, so the rows stay together at the top.
        column_->addStretch(1);
    }

    // Callers set just the member they change and leave the rest of the Update at its defaults.
    // The logic is a child of this widget, and the QPointer turns null once it is destroyed.
    void save(EditUserLogic::Update update) {
        if (logic_)
            fireAndForget(logic_->updateUserInfo(std::move(update)), QStringLiteral("个人资料"));
    }

    // The dialog may be closed during either wait, which destroys this object while the coroutine
    // lives on. After each co_await `self` is therefore tested before a member is touched. A
    // cancelled pick gives no path and ends here quietly.
    QCoro::Task<> selectPhoto() {
        QPointer<ProfileBody> self(this);
        auto pick = FilePicker::openImage();
        const std::optional<QString> path = co_await std::move(pick);
        if (!self || !path)
            co_return;
        // The read runs on a pool thread, so a big or slow file does not freeze the window.
        // QtConcurrent copies the path into the task.
        QFuture<std::optional<QByteArray>> reading =
            QtConcurrent::run(&FileUtil::readWhole, *path, qint64(-1));
        const std::optional<QByteArray> read = co_await std::move(reading);
        if (!self)
            co_return;
        if (!read) {
            LogUtil::w(QStringLiteral("头像: cannot read %1").arg(*path));
            co_return;
        }
        const QByteArray bytes = *read;
        // The cropper may answer much later, so `done` holds a guarded pointer to the logic and
        // nothing of the body. An empty array, which circleCrop() returns for bytes that are no
        // image, uploads nothing.
        QPointer<EditUserLogic> logic(self->logic_);
        auto done = [logic](QByteArray png) {
            if (logic && !png.isEmpty())
                fireAndForget(logic->uploadAvatar(std::move(png)), QStringLiteral("上传头像"));
        };
        // With a cropper the upload waits for its call of `done`; without one `done` runs right
        // here with the automatic crop.
        if (self->cropper_)
            self->cropper_(bytes, done);
        else
            done(EditUserDialog::circleCrop(bytes));
    }

    void modifyName() {
        QPointer<ProfileBody> self(this);
        SingleFieldDialog field;
        field.title = QStringLiteral("修改昵称");
        field.initialText = EditUserLogic::nickText();
        field.hint = QStringLiteral("请输入新的昵称");
        // The field dialog can answer after this body is gone, hence the test of `self`. The text
        // is passed on as typed, with no check here.
        field.callback = [self](const QString& text) {
            if (!self)
                return;
            EditUserLogic::Update update;
            update.nick = text;
            self->save(std::move(update));
        };
        showOnHostOf(this, field);
    }

    void modifyGender() {
        QPointer<ProfileBody> self(this);
        SingleSelectionDialog dialog;
        dialog.title = QStringLiteral("修改性别");
        // The positions matter: genderIndex() picks the preselected item and genderCode()
        // translates the chosen one, so both must agree with this order, 0 for the first item and
        // 1 for the second.
        dialog.items = {QStringLiteral("男"), QStringLiteral("女")};
        dialog.selectedIndex = EditUserLogic::genderIndex();
        dialog.callback = [self](int index) {
            if (!self)
                return;
            EditUserLogic::Update update;
            update.gender = EditUserLogic::genderCode(index);
            self->save(std::move(update));
        };
        showOnHostOf(this, dialog);
    }

    void modifyBirthday() {
        QPointer<ProfileBody> self(this);
        SelectDateDialog dialog;
        dialog.title = QStringLiteral("修改生日");
        dialog.initialDate = EditUserLogic::birthdayDateTime();
        dialog.onSelected = [self](const QDateTime& date) {
            if (!self)
                return;
            EditUserLogic::Update update;
            // Only the calendar date goes on; the time of day in the dialog's answer is dropped.
            update.birthday = EditUserLogic::localMidnightMs(date.date());
            self->save(std::move(update));
        };
        showOnHostOf(this, dialog);
    }

    // The city list is awaited before the dialog opens. A load that throws a std::exception is
    // logged and the dialog is still shown. The test of `self` stands after the catch block, so it
    // covers both outcomes.
    QCoro::Task<> modifyProvinceCity() {
        QPointer<ProfileBody> self(this);
        try {
            auto load = CityUtil::instance().loadProvinceCityList();
            co_await std::move(load);
        } catch (const std::exception& e) {
            LogUtil::e(QStringLiteral("city.json: %1").arg(QString::fromUtf8(e.what())));
        }
        if (!self)
            co_return;
        SelectCityDialog dialog;
        dialog.title = QStringLiteral("修改城市");
        dialog.initialValue = EditUserLogic::provinceCityText();
        dialog.onSelected = [self](const QString& value) {
            if (!self)
                return;
            EditUserLogic::Update update;
            update.provinceCity = value;
            self->save(std::move(update));
        };
        showOnHostOf(self, dialog);
    }

    EditUserDialog::Cropper cropper_;
    QPointer<EditUserLogic> logic_;
    QVBoxLayout* column_;
};
} // namespace

// The cropper is copied into the body, so this struct may be a temporary that ends right after the
// call.
quint64 EditUserDialog::show(OverlayHost& host) const {
    return ContentDialogFrame::show(
        host, new ContentDialogFrame(QStringLiteral("个人资料"), new ProfileBody(cropper)));
}

// Cuts the largest centred square. An image of 300 x 200 gives side 200 and offset (50, 0), so 50
// px fall away left and right. Odd differences round down: a width of 301 also starts at 50.
QByteArray EditUserDialog::circleCrop(const QByteArray& bytes) {
    QImage source;
    if (!source.loadFromData(bytes))
        return {};
    const int side = std::min(source.width(), source.height());
    if (side <= 0)
        return {};
    const QImage square = source.copy((source.width() - side) / 2, (source.height() - side) / 2, side, side);
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size has undefined pixels. Clearing it first keeps the corners outside
    // the circle transparent, and PNG stores that alpha.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    p.setClipPath(circle);
    p.drawImage(0, 0, square);
    // Painting ends before the image is encoded, as the painter would otherwise still be active on
    // it.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    out.save(&buffer, "PNG");
    return png;
}
