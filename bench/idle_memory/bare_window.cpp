// The yardstick of the studio's idle memory: a Qt Widgets window with one label, at the studio's
// window size on a 1366×768 display.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("bare"));
    label.resize(1080, 728);
    label.show();
    return app.exec();
}
