/*
 * Writes the shelf's books out as text files, one folder per run. A run passes the once-a-day
 * check, lists the books, makes its folder, then loads, names, converts and writes one book at a
 * time, so a single book's content is fetched per step. The time of the last backup is stored only
 * after the loop: a BakError on the way leaves it unchanged, and the next automatic run tries
 * again.
 */
#include "services/backup/bak_util.h"

#include "base/clock.h"
#include "base/file_util.h"
#include "base/log_util.h"
#include "base/time_util.h"
#include "data/local/tb_book.h"
#include "services/book_io/book_ie_util.h"
#include "settings/hive_util.h"

#include <QDir>
#include <QSaveFile>

namespace {
// Case, and blanks before the first dot, make no difference: "con .txt" gives the base "CON" and
// matches.
bool isReservedDeviceName(const QString& stem) {
    // Windows refuses these as a name's first part, whatever follows the first dot.
    const QString base = stem.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QSet<QString> names = [] {
        QSet<QString> set{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                          QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i) {
            set.insert(QStringLiteral("COM%1").arg(i));
            set.insert(QStringLiteral("LPT%1").arg(i));
        }
        return set;
    }();
    return names.contains(base);
}

void stripEdges(QString& text) {
    text = text.trimmed();
    // Dots and blanks can alternate, so the end is taken off one character at a time: "Book. ."
    // loses a dot, a blank and a dot.
    while (text.startsWith(QLatin1Char('.')))
        text.remove(0, 1);
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(' ')) || text.endsWith(QChar(0x3000)))
        text.chop(1);
    text = text.trimmed();
}

// QSaveFile writes to a temporary file and renames it in commit(), so a failed write leaves no
// half-written book under the final name.
void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw BakError(QStringLiteral("备份文件写入失败: %1: %2").arg(path, file.errorString()));
    FileUtil::makePrivateFile(path, false);
}
} // namespace

QString BakUtil::safeFileStem(const QString& bookName) {
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString stem;
    stem.reserve(bookName.size());
    for (const QChar c : bookName) {
        const bool control =
            c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
        // Each UTF-16 unit is judged alone. Surrogate halves are not in the control category, so
        // characters outside the basic plane pass unchanged.
        stem.append(control || forbidden.contains(c) ? QLatin1Char('_') : c);
    }
    stripEdges(stem);
    // The limit counts UTF-8 bytes, not characters: 61 Chinese characters of three bytes make 183,
    // so one goes and 180 remain.
    while (stem.toUtf8().size() > maxNameBytes) {
        // A surrogate pair goes as a whole; half of one would not be valid text.
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
        // The cut can bring a dot or blank to the end.
        stripEdges(stem);
    }
    if (stem.isEmpty())
        stem = QStringLiteral("未命名");
    // Checked last, on the stem as it will be used, since stripping can uncover a reserved name.
    if (isReservedDeviceName(stem))
        stem.prepend(QLatin1Char('_'));
    return stem;
}

QString BakUtil::bakFileName(const QString& bookName, bool isInnerFormat, QSet<QString>& taken) {
    const QString stem = safeFileStem(bookName);
    const QString suffix = isInnerFormat ? QStringLiteral("-专用格式.txt") : QStringLiteral("-通用格式.txt");
    QString name = stem + suffix;
    // Compared case-folded: on Windows and macOS "Book" and "book" are one file.
    for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
        name = QStringLiteral("%1(%2)%3").arg(stem).arg(n).arg(suffix);
    // Numbered names are recorded too. After "Book" and "book", the second being "book(2)", a book
    // really called "Book(2)" becomes "Book(2)(2)".
    taken.insert(name.toCaseFolded());
    return name;
}

QString BakUtil::getBakDirectory() {
    const QString custom = HiveUtil::getString(customBakPathKey);
    const QString path = custom.isEmpty() ? FileUtil::getDefaultBakPath() : custom;
    QDir dir(path);
    // A chosen folder must sit in a folder that still exists (a removed drive is not re-created as
    // a folder of the system disk), and keeps the mode its owner gave it; the default one comes
    // with its parents and only this user may read it.
    const bool made =
        custom.isEmpty() ? FileUtil::makePrivateFolder(path) : dir.exists() || QDir().mkdir(path);
    if (!made)
        throw BakError(QStringLiteral("备份目录创建失败: ") + path);
    return dir.absolutePath();
}

bool BakUtil::isAutoBak() {
    return HiveUtil::getBool(allBookAutoBakKey);
}

void BakUtil::switchAutoBak() {
    HiveUtil::setBool(allBookAutoBakKey, !isAutoBak());
}

bool BakUtil::isInnerFormat() {
    return HiveUtil::getBool(isInnerFormatKey);
}

void BakUtil::modifyBakFormat(bool isInnerFormat) {
    HiveUtil::setBool(isInnerFormatKey, isInnerFormat);
}

// Nothing is checked or created here; getBakDirectory does that when next called. An empty path
// brings back the default folder.
void BakUtil::modifyBakDirectory(const QString& path) {
    HiveUtil::setString(customBakPathKey, path);
}

QString BakUtil::lastBakTime() {
    return HiveUtil::getString(lastBakTimeKey);
}

QCoro::Task<> BakUtil::doOnceBak(bool isAuto) {
    const QString last = lastBakTime();
    if (isAuto && !last.isEmpty()) {
        const std::optional<qint64> lastMs = TimeUtil::getFormattedTimeMilliseconds(last);
        if (!lastMs) {
            LogUtil::e(QStringLiteral("备份日期解析失败:") + QStringLiteral("Invalid date format: ") + last);
            // An unreadable time counts as no backup: it is dropped and the run goes on.
            HiveUtil::remove(lastBakTimeKey);
        } else if (TimeUtil::isSameDay(QDateTime::fromMSecsSinceEpoch(*lastMs), Clock::now())) {
            LogUtil::d(QStringLiteral("今日已自动备份，无需重复备份: ") + last);
            co_return;
        }
    }

    // Tasks are named before they are awaited: g++ 12 destroys temporaries of an awaited
    // expression twice.
    auto listing = TBBook().findBookList(BookListFilter{.isDeleted = false, .isExpunged = false});
    const QList<BookPtr> books = co_await std::move(listing);
    // An empty shelf leaves no folder behind and does not count as today's backup.
    if (books.isEmpty())
        co_return;

    const QString folderName = Clock::now().toString(folderPattern);
    const QString root = getBakDirectory();
    // Each backup's folder is this user's alone, in a chosen folder too: it holds whole books.
    if (!FileUtil::makePrivateFolder(QDir(root).filePath(folderName)))
        throw BakError(QStringLiteral("备份目录创建失败: ") + QDir(root).filePath(folderName));
    const QString folder = QDir(root).absoluteFilePath(folderName);

    // Read once, so a setting changed while the run is suspended cannot mix two formats in one
    // folder.
    const bool inner = isInnerFormat();
    QSet<QString> taken;
    for (const BookPtr& listed : books) {
        auto reading = TBBook().findBook(
            listed->id, true,
            BookFindOptions{.containsContent = true, .isDeleted = false, .isExpunged = false});
        const BookPtr book = co_await std::move(reading);
        if (!book)
            continue; // trashed or removed since the list was read
        // The name comes from the book just loaded, not from the list, so a rename during the run
        // is followed.
        const QString path = QDir(folder).filePath(bakFileName(book->name, inner, taken));
        if (!FileUtil::isInside(folder, path))
            throw BakError(QStringLiteral("备份文件不在备份目录内: ") + path);
        writeFile(path, BookIEUtil::generateExportBookContent(*book, inner).toUtf8());
    }

    // This is the finishing time, while the folder carries the starting time. A run from 23:59 to
    // 00:01 counts for the new day, and manual runs count as well.
    HiveUtil::setString(lastBakTimeKey, Clock::now().toString(TimeUtil::defaultFormat));
}
