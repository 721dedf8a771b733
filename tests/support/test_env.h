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
} // namespace quill_test

#define QUILL_TEST_MAIN(TestObject)                                                                          \
    int main(int argc, char** argv) {                                                                        \
        quill_test::prepareEnvironment();                                                                    \
        QApplication app(argc, argv);                                                                        \
        app.setApplicationName(QStringLiteral("quill"));                                                     \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
