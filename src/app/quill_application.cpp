/*
 * Event delivery runs inside one try block, since Qt's event loop is not made to carry exceptions;
 * a failed delivery returns false.
 */
#include "app/quill_application.h"

#include "app/error_hooks.h"

QuillApplication::QuillApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

bool QuillApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorHooks::handleEventException(receiver, event, std::current_exception());
        return false;
    }
}
