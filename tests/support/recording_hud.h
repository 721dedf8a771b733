#pragma once

#include "appearance/hud_util.h"

#include <QStringList>

// Records what the lower layers ask the overlay to show. Installs itself while it lives.
class RecordingHud : public HudPresenter {
public:
    RecordingHud() { HUDUtil::setPresenter(this); }
    ~RecordingHud() override { HUDUtil::setPresenter(nullptr); }

    void showToast(const QString& msg) override { toasts << msg; }
    void showLoading(const QString& msg) override {
        loading = true;
        loadingTexts << msg;
    }
    void dismiss() override { loading = false; }

    QStringList toasts;
    QStringList loadingTexts;
    bool loading = false;
};
