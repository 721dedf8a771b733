#pragma once

#include <QtGlobal>

class OverlayHost;

// "积分中心": the daily and one-time tasks with their awards and whether each is done.
struct TaskDialog {
    quint64 show(OverlayHost& host) const;
};
