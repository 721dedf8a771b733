#pragma once

#include <QtGlobal>

// "帮助中心": the server's questions and answers in four kinds, one kind at a time.
struct FaqCenterDialog {
    int initialTab = 0;
    quint64 show() const;
};
