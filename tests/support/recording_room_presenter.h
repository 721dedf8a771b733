#pragma once

#include "pages/spelling/logics/spelling_page_presenter.h"

#include <QList>
#include <QPair>
#include <QString>

namespace quill_test {

// What the session asked the screen to do.
struct RoomScreenLog {
    int roomDialogs = 0;
    int entryShows = 0;
    int entryDismissals = 0;
    QList<qint64> ranks;
    QList<QPair<QString, QString>> notices;
};

// The session's presenter of a test: records what the session opens in `log`, opens nothing. The
// lobby's dialogs are no business of the session's.
class RecordingRoomPresenter : public SpellingPagePresenter {
public:
    explicit RecordingRoomPresenter(RoomScreenLog& log)
        : log_(log) {}

    void showLogin() override {}
    void showCreateRoom(std::function<void(const RoomEntity&)>) override {}
    void showRecords() override {}
    void showRoom() override { ++log_.roomDialogs; }
    void askRoomNumber(std::function<void(const QString&)>) override {}
    void askRoomPassword(std::function<void(const QString&)>) override {}
    void askRoomMode(std::function<void(int)>) override {}
    void showGlobalEntry() override { ++log_.entryShows; }
    void dismissGlobalEntry() override { ++log_.entryDismissals; }
    void showRank(qint64 roomId) override { log_.ranks << roomId; }
    void showNotice(const QString& title, const QString& content) override {
        log_.notices << qMakePair(title, content);
    }

private:
    RoomScreenLog& log_;
};

} // namespace quill_test
