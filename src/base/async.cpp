/*
 * Rethrows a stored exception to read its message, the one way to look inside an exception_ptr.
 */
#include "base/async.h"

#include <stdexcept>

QString async_detail::describe(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
    return QStringLiteral("no exception");
}
