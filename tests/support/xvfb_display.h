#pragma once

#include "support/test_env.h"

#include <QString>

// A private X server for the tests that need real key grabs and real focus changes between X
// clients. The server picks a free display itself; it ends with the test process.
namespace quill_test {
// Starts Xvfb and points Qt (and the tools the test runs) at it. Call before the application
// object exists. Without Xvfb the test runs offscreen and x11Unavailable() says why.
void prepareX11();
// Empty while the private server runs; otherwise why it does not.
QString x11Unavailable();
} // namespace quill_test

// Skips the current test function, naming the reason, when the private X server is missing.
#define QUILL_REQUIRE_X11()                                                                                  \
    do {                                                                                                     \
        if (!quill_test::x11Unavailable().isEmpty())                                                         \
            QSKIP(qPrintable(quill_test::x11Unavailable()));                                                 \
    } while (false)

#define QUILL_X11_TEST_MAIN(TestObject)                                                                      \
    int main(int argc, char** argv) {                                                                        \
        quill_test::prepareEnvironment();                                                                    \
        quill_test::prepareX11();                                                                            \
        QApplication app(argc, argv);                                                                        \
        app.setApplicationName(QStringLiteral("quill"));                                                     \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
