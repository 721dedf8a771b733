// The yardsticks of the studio with a long chapter open: a bare QTextEdit holding the same text (a
// UTF-8 file named on the command line) in an 18-pixel font, at the studio's window size. With
// --plain it is a QPlainTextEdit instead, which lays out only the blocks it shows.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextEdit>

template <typename Edit>
int show(QApplication& app, QString text) {
    Edit edit;
    QFont font = edit.font();
    font.setPixelSize(18);
    edit.setFont(font);
    edit.setPlainText(text);
    // Only the editor holds the text from here on.
    text = QString();
    edit.resize(1080, 728);
    edit.show();
    return app.exec();
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool plain = args.contains(QStringLiteral("--plain"));
    QFile file(args.isEmpty() ? QString() : args.last());
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    return plain ? show<QPlainTextEdit>(app, std::move(text)) : show<QTextEdit>(app, std::move(text));
}
