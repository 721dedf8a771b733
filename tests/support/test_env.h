#pragma once

#include <QApplication>
#include <QString>
#include <QTest>

// Every test executable starts from fresh state: HOME, TMPDIR and the XDG folders point into a
// temporary folder removed at exit, and QStandardPaths runs in test mode.
namespace quill_test {
void prepareEnvironment();
// The temporary folder that stands in for HOME.
QString sandboxRoot();

// One test program's entry: runs its test object in an application of its own.
using TestEntry = int (*)(int argc, char** argv);
// Records a test program under the name of its source file (tst_x.cpp: "tst_x"). Several test
// programs are built into one executable; support/program_entry.cpp runs the one named on the command
// line (or by the name the executable is started under).
bool registerTest(const char* sourceFile, TestEntry entry);
} // namespace quill_test

#define QUILL_TEST_MAIN(TestObject)                                                                          \
    static int quillRun##TestObject(int argc, char** argv) {                                                 \
        quill_test::prepareEnvironment();                                                                    \
        QApplication app(argc, argv);                                                                        \
        app.setApplicationName(QStringLiteral("quill"));                                                     \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }                                                                                                        \
    [[maybe_unused]] static const bool quillRegistered##TestObject =                                         \
        quill_test::registerTest(__FILE__, quillRun##TestObject);
