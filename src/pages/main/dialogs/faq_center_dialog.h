#pragma once

#include <QtGlobal>

class OverlayHost;

// "帮助中心": the server's questions and answers in four kinds, one kind at a time.
struct FaqCenterDialog {
    int initialTab = 0;
    quint64 show(OverlayHost& host) const;
};
