// The widgets' library: the shared headers without the lower layers' file classes, so that a view
// naming QFile or QDir without including it fails to compile (the `layers` test refuses the
// include in a view).
#pragma once
#include "pch/shared_pch.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>
