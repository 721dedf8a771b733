#pragma once

#include <QList>
#include <QString>

// One endpoint of the server's HTTP JSON API. Descriptors are immutable and shared; a server call
// is Http::request with one of the static members below. The full address joins the configured
// base with the path at the moment of the call, so the base can be set after start-up (tests point
// it at a fake server on a free port).
class API {
public:
    QString path;
    QString method;          // "get" or "post"
    QString contentType;     // the same for every endpoint
    QString contentEncoding; // "gzip" for the chapter uploads, empty for every other endpoint
    bool needSign = false;

    QString url() const;
    bool isGet() const { return method == QLatin1String("get"); }

    static inline const QString jsonContentType = QStringLiteral("application/json;charset=UTF-8");

    static const API authBindMobile;
    static const API authMobileLogin;
    static const API authPwdLogin;
    static const API authResetPwd;
    static const API authThirdLogin;
    static const API textCorrect;
    static const API getGoldForCorrection;
    static const API checkDevice;
    static const API deleteDevice;
    static const API getDeviceList;
    static const API updateDevice;
    static const API getFaqList;
    static const API getNoticeList;
    static const API getCurrentActivePopup;
    static const API getQnyToken;
    static const API getActiveRoom;
    static const API createRoom;
    static const API exitRoom;
    static const API getRoomHistory;
    static const API getRoomInfo;
    static const API joinRoom;
    static const API roomKickOut;
    static const API getRoomList;
    static const API roomUserPrepare;
    static const API getRandomRoomInfo;
    static const API roomStartPk;
    static const API updateRoom;
    static const API urgingRoomOwner;
    static const API smsSend;
    static const API smsVerify;
    static const API clearFragment;
    static const API pullBook;
    static const API pullChapter;
    static const API pullGroup;
    static const API pullStatistic;
    static const API pullTrash;
    static const API pullVolume;
    static const API pushBook;
    static const API pushGroup;
    static const API pushReduceChapter;
    static const API pushStatistic;
    static const API pushUpdateChapter;
    static const API pushVolume;
    static const API getSyncState;
    static const API getStorage;
    static const API getTaskList;
    static const API userBindThird;
    static const API getUserInfo;
    static const API updateUserInfo;
    static const API resetMobile;
    static const API userUnbindThird;
    static const API getVersionUpgrade;

    // Every descriptor, in catalogue order.
    static QList<const API*> all();
};
