#include "base/id_util.h"

#include <QUuid>

QString IDUtil::getId() {
    // createUuid() is version 4 from the system's random source; Id128 drops braces and dashes.
    return QUuid::createUuid().toString(QUuid::Id128).toLower();
}
