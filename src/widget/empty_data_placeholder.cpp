/*
 * Paints a shared picture with a message below it, as one block centred vertically in the widget.
 * The picture's height comes from the file's header alone, so layout can ask for a size without
 * decoding the image; the pixels are loaded at the first paint and then kept for all instances.
 */
#include "widget/empty_data_placeholder.h"

#include "appearance/theme_util.h"
#include "widget/pixel_font.h"

#include <QImageReader>
#include <QPainter>

namespace {
// One picture for every placeholder, decoded when the first one is painted: most placeholders
// are built with pages the author may never open. Its size comes from the file's header.
const QString picturePath = QStringLiteral(":/assets/images/common/empty_placeholder.png");

QSize pictureSize() {
    static const QSize size = QImageReader(picturePath).size();
    return size;
}

const QImage& picture() {
    static const QImage image(picturePath);
    return image;
}

int pictureHeight() {
    // An unreadable file has an empty size, and the check also keeps the division from a zero
    // width. A 600 x 400 picture gives 300 * 400 / 600 = 200.
    const QSize size = pictureSize();
    return size.isEmpty() ? 0 : EmptyDataPlaceholder::pictureWidth * size.height() / size.width();
}
} // namespace

EmptyDataPlaceholder::EmptyDataPlaceholder(const QString& message, QWidget* parent)
    : QWidget(parent)
    , message_(message) {
    setFont(pixelSized(font(), 12));
    setAccessibleName(message_);
}

void EmptyDataPlaceholder::setMessage(const QString& message) {
    if (message == message_)
        return;
    message_ = message;
    setAccessibleName(message_);
    // A repaint is enough, as the size hint does not depend on the message.
    update();
}

qreal EmptyDataPlaceholder::pictureOpacity() {
    return ThemeUtil::isDarkMode() ? 0.55 : 1.0;
}

QSize EmptyDataPlaceholder::sizeHint() const {
    const int h = pictureHeight();
    return {pictureWidth, h + 10 + fontMetrics().height()};
}

void EmptyDataPlaceholder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize hint = sizeHint();
    const int top = (height() - hint.height()) / 2;
    int y = top;
    if (const int h = pictureHeight(); h > 0 && !picture().isNull()) {
        p.setOpacity(pictureOpacity());
        p.drawImage(QRect((width() - pictureWidth) / 2, y, pictureWidth, h), picture());
        // Restored before the text, which would otherwise be dimmed along with the picture.
        p.setOpacity(1.0);
        y += h + 10;
    }
    p.setPen(ThemeUtil::subtitleColor());
    p.drawText(QRect(0, y, width(), fontMetrics().height()), Qt::AlignHCenter | Qt::AlignTop, message_);
}
