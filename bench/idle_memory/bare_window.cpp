// The yardstick of the studio's idle memory: a Qt Widgets window with one label in Chinese (so the
// CJK font is loaded on both sides), at the studio's window size on a 1366×768 display.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("青简：空白窗口"));
    label.resize(1080, 728);
    label.show();
    return app.exec();
}
