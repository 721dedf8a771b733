#pragma once

#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <stdexcept>

// A backup run that could not create its folder or write a book's file. Files written before
// stay; the time of the last backup keeps its previous value.
class BakError : public std::runtime_error {
public:
    explicit BakError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Backs every book on the shelf up as text files: one new folder per run, named by its local
// time, one file per book in the marker form ("专用格式") or plain text ("通用格式"). Runs on
// demand and, when switched on, at most once per calendar day as the main window opens. All its
// state is four settings keys.
class BakUtil {
public:
    static inline const QString allBookAutoBakKey = QStringLiteral("allBookAutoBak");
    static inline const QString isInnerFormatKey = QStringLiteral("isInnerFormat");
    static inline const QString customBakPathKey = QStringLiteral("customBakPath");
    static inline const QString lastBakTimeKey = QStringLiteral("lastBakTime");
    static inline const QString folderPattern = QStringLiteral("yyyy-MM-dd HH-mm-ss");

    // One run. An automatic run stops when the last backup was today. Throws BakError.
    static QCoro::Task<> doOnceBak(bool isAuto);

    // The backup folder ("customBakPath", else Documents/青简写作备份), created when missing;
    // throws BakError when it cannot be.
    static QString getBakDirectory();

    static bool isAutoBak();
    static void switchAutoBak();
    static bool isInnerFormat();
    static void modifyBakFormat(bool isInnerFormat);
    static void modifyBakDirectory(const QString& path);
    // "yyyy-MM-dd HH:mm:ss" of the last completed run, "" before the first.
    static QString lastBakTime();

    // A book name made safe as a file name on every common file system: no path separators,
    // no : * ? " < > | or control characters, no leading dots, no trailing dots or blanks, no
    // reserved device name, at most maxNameBytes of UTF-8; never empty.
    static QString safeFileStem(const QString& bookName);
    // The file name of a book within one run: "<stem>-专用格式.txt" or "<stem>-通用格式.txt",
    // with "(2)", "(3)" ... after the stem when a book of the run already took the name.
    // `taken` holds the names used so far (case-folded) and gets the new one.
    static QString bakFileName(const QString& bookName, bool isInnerFormat, QSet<QString>& taken);

    static constexpr int maxNameBytes = 180;
};
