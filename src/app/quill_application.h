#pragma once

#include <QApplication>

// The application object: an exception that escapes an event handler is logged by the error
// hooks and the program goes on.
class QuillApplication : public QApplication {
    Q_OBJECT
public:
    QuillApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
