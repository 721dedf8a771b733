/*
 * Exercises FileUtil's sandbox: how relative paths become absolute ones, how files are saved,
 * found and deleted, and which paths are refused. QtTest calls init() before each test function
 * and each data row, so a case starts with an emptied root and an outside folder holding one known
 * file. The tests act through FileUtil and then look at the disk directly with read() or
 * QFileInfo. The outside folder is the control: the escape cases aim at it and compare its content
 * and listing afterwards.
 */
#include "base/file_util.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

class TestFileUtil : public QObject {
    Q_OBJECT

    QString root;
    QString outside;

    // Gives an empty array when the file cannot be opened, so a missing file looks like an empty
    // one. The callers compare with non-empty bytes, which keeps the two apart.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // QVERIFY returns from this helper alone: a failed open is recorded as a failure, but the
    // caller runs on.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private Q_SLOTS:
    void init() {
        root = FileUtil::rootPath();
        QDir(root).removeRecursively();
        // Asked again because the folder was just removed: escapingPathsAreRefused() puts links
        // straight into root without creating it, so this call has to leave the folder in place.
        // The removal matters too, since QFile::link() fails while a link of the previous row
        // still exists.
        root = FileUtil::rootPath();
        outside = quill_test::sandboxRoot() + QStringLiteral("/outside");
        QDir(outside).removeRecursively();
        QDir().mkpath(outside);
        write(outside + QStringLiteral("/secret.txt"), "keep me");
    }

    void roots() {
        QVERIFY(root.startsWith(quill_test::sandboxRoot()));
        QCOMPARE(FileUtil::getAbsolutePathFromSandBox(QString()).path, root);
        // The temporary root is the user's own folder inside the system's temporary folder.
        QCOMPARE(FileUtil::getAbsolutePathFromSandBox(QString(), DirectoryType::temporary).path,
                 FileUtil::userTempRoot());
        // The added slash ends the match at a folder boundary: with /tmp as the temporary folder,
        // /tmpx/a does not pass.
        QVERIFY(FileUtil::userTempRoot().startsWith(QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/')));
        QCOMPARE(FileUtil::getAbsolutePathFromSandBox(QStringLiteral("quill_images/a.jpg")).path,
                 root + QStringLiteral("/quill_images/a.jpg"));
        const QString bak = FileUtil::getDefaultBakPath();
        QCOMPARE(bak, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                          QStringLiteral("/青简写作备份"));
        // Asking for the backup path must not create the folder.
        QVERIFY(!QFileInfo::exists(bak));
    }

    void saveFindDelete() {
        const auto bare = FileUtil::saveFileToSandBox("one", QStringLiteral("a.txt"), QString());
        QVERIFY2(bare.ok(), qPrintable(bare.error));
        // The returned path is relative to the root, so it can be handed back to the find and
        // delete calls unchanged, as nested.path is below.
        QCOMPARE(bare.path, QStringLiteral("a.txt"));
        QCOMPARE(read(root + QStringLiteral("/a.txt")), QByteArray("one"));

        const auto nested = FileUtil::saveFileToSandBox("cover", QStringLiteral("cover_1.jpg"),
                                                        QStringLiteral("quill_images/x"));
        QCOMPARE(nested.path, QStringLiteral("quill_images/x/cover_1.jpg"));
        // Saving again replaces the content.
        FileUtil::saveFileToSandBox("new", QStringLiteral("cover_1.jpg"), QStringLiteral("quill_images/x"));
        const auto found = FileUtil::getFileFromSandBox(nested.path);
        QVERIFY(found);
        QCOMPARE(read(*found), QByteArray("new"));

        const auto temp = FileUtil::saveFileToSandBox(
            "t", QStringLiteral("avatar_1.jpg"), QStringLiteral("quill_images"), DirectoryType::temporary);
        QCOMPARE(read(FileUtil::userTempRoot() + QStringLiteral("/quill_images/avatar_1.jpg")),
                 QByteArray("t"));
        QVERIFY(temp.ok());

        // An empty path resolves to the root in roots(), yet as a file to look up it finds
        // nothing.
        QVERIFY(!FileUtil::getFileFromSandBox(QString()));
        QVERIFY(!FileUtil::getFileFromSandBox(QStringLiteral("missing.jpg")));
        // A folder is not a file.
        QVERIFY(!FileUtil::getFileFromSandBox(QStringLiteral("quill_images")));

        QVERIFY(FileUtil::deleteFileFromSandBox(nested.path));
        QVERIFY(!QFileInfo::exists(root + QLatin1Char('/') + nested.path));
        // Missing files and empty paths are nothing to do.
        QVERIFY(FileUtil::deleteFileFromSandBox(nested.path));
        QVERIFY(FileUtil::deleteFileFromSandBox(QString()));
    }

    void escapingPathsAreRefused_data() {
        QTest::addColumn<QString>("relative");
        QTest::newRow("parent") << QStringLiteral("../outside/secret.txt");
        QTest::newRow("parent inside a path") << QStringLiteral("quill_images/../../outside/secret.txt");
        // QtTest builds the rows before init() runs for them, so outside may still be unset here.
        // The placeholder is replaced in the test body.
        QTest::newRow("absolute") << QStringLiteral("%OUTSIDE%/secret.txt");
        QTest::newRow("link to a folder outside") << QStringLiteral("linked/secret.txt");
        QTest::newRow("link to a file outside") << QStringLiteral("secret_link.txt");
        QTest::newRow("dangling link pointing outside") << QStringLiteral("dangling.txt");
        QTest::newRow("link loop") << QStringLiteral("loop_a/x.txt");
    }
    void escapingPathsAreRefused() {
        QFETCH(QString, relative);
        relative.replace(QStringLiteral("%OUTSIDE%"), outside);
        QVERIFY(QFile::link(outside, root + QStringLiteral("/linked")));
        QVERIFY(
            QFile::link(outside + QStringLiteral("/secret.txt"), root + QStringLiteral("/secret_link.txt")));
        // The target does not exist, so a check for existing files would miss this link, while a
        // write through it would create created.txt outside.
        QVERIFY(
            QFile::link(outside + QStringLiteral("/created.txt"), root + QStringLiteral("/dangling.txt")));
        // loop_a points at loop_b before that exists, which a symbolic link allows; the next link
        // closes the circle.
        QVERIFY(QFile::link(root + QStringLiteral("/loop_b"), root + QStringLiteral("/loop_a")));
        QVERIFY(QFile::link(root + QStringLiteral("/loop_a"), root + QStringLiteral("/loop_b")));

        const auto absolute = FileUtil::getAbsolutePathFromSandBox(relative);
        QVERIFY(!absolute.ok());
        QVERIFY(absolute.path.isEmpty());
        QVERIFY(absolute.error.contains(relative));
        QVERIFY(!FileUtil::getFileFromSandBox(relative));
        QVERIFY(!FileUtil::deleteFileFromSandBox(relative));

        // Writing through the same path, as a folder or as the file, touches nothing outside.
        const QString dir =
            QFileInfo(relative).path() == QStringLiteral(".") ? QString() : QFileInfo(relative).path();
        // The first save splits the path into folder and name, the second takes the whole path as
        // the folder. For secret_link.txt the first folder is empty, because QFileInfo gives "."
        // for a bare name.
        QVERIFY(!FileUtil::saveFileToSandBox("evil", QFileInfo(relative).fileName(), dir).ok());
        QVERIFY(!FileUtil::saveFileToSandBox("evil", QStringLiteral("x.txt"), relative).ok());
        QCOMPARE(read(outside + QStringLiteral("/secret.txt")), QByteArray("keep me"));
        // The listing catches a newly created file, which the content check on secret.txt cannot
        // see.
        QCOMPARE(QDir(outside).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("secret.txt")});
    }

    // What counts is where a link ends, not that it is one: alias leads to real inside the root,
    // so the save goes through and lands there.
    void linksThatStayInsideAreFollowed() {
        QDir().mkpath(root + QStringLiteral("/real"));
        QVERIFY(QFile::link(root + QStringLiteral("/real"), root + QStringLiteral("/alias")));
        const auto saved = FileUtil::saveFileToSandBox("x", QStringLiteral("f.txt"), QStringLiteral("alias"));
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(read(root + QStringLiteral("/real/f.txt")), QByteArray("x"));
    }

    // A file name has to be a single path component; folders go in the separate argument. The
    // backslash is refused as well, though on Unix it is an ordinary character in a name.
    void badFileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("slash") << QStringLiteral("a/b.txt");
        QTest::newRow("backslash") << QStringLiteral("..\\b.txt");
    }
    void badFileNames() {
        QFETCH(QString, name);
        const auto r = FileUtil::saveFileToSandBox("x", name, QStringLiteral("quill_images"));
        QVERIFY(!r.ok());
        QVERIFY(!r.error.isEmpty());
    }
};

QUILL_TEST_MAIN(TestFileUtil)
#include "tst_file_util.moc"
