// The yardstick of the studio with a long chapter open: a bare QTextEdit holding the same text (a
// UTF-8 file named on the command line) in an 18-pixel font, at the studio's window size.
#include <QApplication>
#include <QFile>
#include <QTextEdit>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QFile file(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QTextEdit edit;
    QFont font = edit.font();
    font.setPixelSize(18);
    edit.setFont(font);
    edit.setPlainText(QString::fromUtf8(file.readAll()));
    file.close();
    edit.resize(1080, 728);
    edit.show();
    return app.exec();
}
