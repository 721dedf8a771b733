/*
 * Defines the catalogue of server endpoints as constant descriptors, each pairing a path with the
 * method, content headers and signing flag its request needs. A descriptor holds no host: url()
 * puts the configured base in front at each call. The descriptors and the list in all() are kept
 * in the same order, sorted by path, and both need an entry for a new endpoint.
 */
#include "data/http/api.h"

#include "config/service_config.h"

namespace {
// These strings must stay above the descriptors: objects in one source file are initialised from
// top to bottom, and the descriptors copy them. The spelling matters too, because isGet() compares
// with lower-case "get" exactly.
const QString get = QStringLiteral("get");
const QString post = QStringLiteral("post");
const QString gzip = QStringLiteral("gzip");
} // namespace

// Plain joining works because the base has no trailing slash and each path starts with one. When
// the base is unset or refused, the result is the bare path, such as "/app/version", with no
// scheme or host, so a caller can't take a non-empty result as proof that a server is configured.
QString API::url() const {
    return ServiceConfig::apiBaseUrl() + path;
}

// The values follow the field order: path, method, content type, content encoding, signing flag.
// The first four are all strings, so swapping two of them still compiles. In this table gets are
// unsigned and posts are signed, except for the posts under /app/sync/. Static objects in other
// source files must not read these descriptors while they are being initialised, since the order
// between files is not fixed.
const API API::authBindMobile{QStringLiteral("/app/auth/bindMobile"), post, jsonContentType, {}, true};
const API API::authMobileLogin{QStringLiteral("/app/auth/mobileLogin"), post, jsonContentType, {}, true};
const API API::authPwdLogin{QStringLiteral("/app/auth/pwdLogin"), post, jsonContentType, {}, true};
const API API::authResetPwd{QStringLiteral("/app/auth/resetPwd"), post, jsonContentType, {}, true};
const API API::authThirdLogin{QStringLiteral("/app/auth/thirdLogin"), post, jsonContentType, {}, true};
const API API::textCorrect{QStringLiteral("/app/correction/correct"), post, jsonContentType, {}, true};
const API API::getGoldForCorrection{QStringLiteral("/app/correction/gold"), get, jsonContentType, {}, false};
const API API::checkDevice{QStringLiteral("/app/device/check"), post, jsonContentType, {}, true};
// Deleting is a post as well: the table uses just the two methods, and the action is told by the
// path.
const API API::deleteDevice{QStringLiteral("/app/device/delete"), post, jsonContentType, {}, true};
const API API::getDeviceList{QStringLiteral("/app/device/list"), get, jsonContentType, {}, false};
const API API::updateDevice{QStringLiteral("/app/device/update"), post, jsonContentType, {}, true};
// A name starting with "get" does not imply the get method. This list and the next, like several
// room queries below, are signed posts, so go by the method field.
const API API::getFaqList{QStringLiteral("/app/faq/list"), post, jsonContentType, {}, true};
const API API::getNoticeList{QStringLiteral("/app/notice/list"), post, jsonContentType, {}, true};
const API API::getCurrentActivePopup{QStringLiteral("/app/popup"), get, jsonContentType, {}, false};
const API API::getQnyToken{QStringLiteral("/app/qny/token"), get, jsonContentType, {}, false};
// The one room endpoint fetched with get, and so the one that is not signed.
const API API::getActiveRoom{QStringLiteral("/app/room/activeRoom"), get, jsonContentType, {}, false};
const API API::createRoom{QStringLiteral("/app/room/create"), post, jsonContentType, {}, true};
const API API::exitRoom{QStringLiteral("/app/room/exit"), post, jsonContentType, {}, true};
const API API::getRoomHistory{QStringLiteral("/app/room/history"), post, jsonContentType, {}, true};
const API API::getRoomInfo{QStringLiteral("/app/room/info"), post, jsonContentType, {}, true};
const API API::joinRoom{QStringLiteral("/app/room/join"), post, jsonContentType, {}, true};
const API API::roomKickOut{QStringLiteral("/app/room/kickOut"), post, jsonContentType, {}, true};
const API API::getRoomList{QStringLiteral("/app/room/list"), post, jsonContentType, {}, true};
const API API::roomUserPrepare{QStringLiteral("/app/room/prepare"), post, jsonContentType, {}, true};
const API API::getRandomRoomInfo{QStringLiteral("/app/room/random"), post, jsonContentType, {}, true};
const API API::roomStartPk{QStringLiteral("/app/room/start"), post, jsonContentType, {}, true};
const API API::updateRoom{QStringLiteral("/app/room/update"), post, jsonContentType, {}, true};
const API API::urgingRoomOwner{QStringLiteral("/app/room/urging"), post, jsonContentType, {}, true};
const API API::smsSend{QStringLiteral("/app/sms/send"), post, jsonContentType, {}, true};
const API API::smsVerify{QStringLiteral("/app/sms/verify"), post, jsonContentType, {}, true};
// From here through the /app/sync/ paths nothing is signed, posts included. A new sync endpoint
// that copies a line from another group would bring the wrong flag with it.
const API API::clearFragment{QStringLiteral("/app/sync/clearFragment"), post, jsonContentType, {}, false};
const API API::pullBook{QStringLiteral("/app/sync/pull/book"), get, jsonContentType, {}, false};
const API API::pullChapter{QStringLiteral("/app/sync/pull/chapter"), get, jsonContentType, {}, false};
const API API::pullGroup{QStringLiteral("/app/sync/pull/group"), get, jsonContentType, {}, false};
const API API::pullStatistic{QStringLiteral("/app/sync/pull/statistic"), get, jsonContentType, {}, false};
const API API::pullTrash{QStringLiteral("/app/sync/pull/trash"), get, jsonContentType, {}, false};
const API API::pullVolume{QStringLiteral("/app/sync/pull/volume"), get, jsonContentType, {}, false};
const API API::pushBook{QStringLiteral("/app/sync/push/book"), post, jsonContentType, {}, false};
const API API::pushGroup{QStringLiteral("/app/sync/push/group"), post, jsonContentType, {}, false};
// This and pushUpdateChapter are the two entries with a content encoding. The field only describes
// the body, so the body sent must really be gzip data; the other entries leave it empty.
const API API::pushReduceChapter{QStringLiteral("/app/sync/push/reduceChapter"), post, jsonContentType, gzip,
                                 false};
const API API::pushStatistic{QStringLiteral("/app/sync/push/statistic"), post, jsonContentType, {}, false};
const API API::pushUpdateChapter{QStringLiteral("/app/sync/push/updateChapter"), post, jsonContentType, gzip,
                                 false};
const API API::pushVolume{QStringLiteral("/app/sync/push/volume"), post, jsonContentType, {}, false};
const API API::getSyncState{QStringLiteral("/app/sync/state"), get, jsonContentType, {}, false};
const API API::getStorage{QStringLiteral("/app/sync/storage"), get, jsonContentType, {}, false};
const API API::getTaskList{QStringLiteral("/app/task/list"), get, jsonContentType, {}, false};
const API API::userBindThird{QStringLiteral("/app/user/bindThird"), post, jsonContentType, {}, true};
// Shares its path with updateUserInfo below; only the method and the signing flag differ. A path
// alone therefore does not identify an endpoint, and a lookup or a fake server must match on
// method and path together.
const API API::getUserInfo{QStringLiteral("/app/user/info"), get, jsonContentType, {}, false};
const API API::updateUserInfo{QStringLiteral("/app/user/info"), post, jsonContentType, {}, true};
const API API::resetMobile{QStringLiteral("/app/user/resetMobile"), post, jsonContentType, {}, true};
const API API::userUnbindThird{QStringLiteral("/app/user/unbindThird"), post, jsonContentType, {}, true};
const API API::getVersionUpgrade{QStringLiteral("/app/version"), get, jsonContentType, {}, false};

// Written out by hand, so a descriptor left out here still works for requests but is missed by
// code that walks the catalogue. The pointers refer to the static objects above: they stay valid
// until the program shuts down, must not be deleted, and can be compared with the address of a
// descriptor to identify it. Each call builds a new list, so a caller may change its own copy
// freely.
QList<const API*> API::all() {
    return {&authBindMobile,
            &authMobileLogin,
            &authPwdLogin,
            &authResetPwd,
            &authThirdLogin,
            &textCorrect,
            &getGoldForCorrection,
            &checkDevice,
            &deleteDevice,
            &getDeviceList,
            &updateDevice,
            &getFaqList,
            &getNoticeList,
            &getCurrentActivePopup,
            &getQnyToken,
            &getActiveRoom,
            &createRoom,
            &exitRoom,
            &getRoomHistory,
            &getRoomInfo,
            &joinRoom,
            &roomKickOut,
            &getRoomList,
            &roomUserPrepare,
            &getRandomRoomInfo,
            &roomStartPk,
            &updateRoom,
            &urgingRoomOwner,
            &smsSend,
            &smsVerify,
            &clearFragment,
            &pullBook,
            &pullChapter,
            &pullGroup,
            &pullStatistic,
            &pullTrash,
            &pullVolume,
            &pushBook,
            &pushGroup,
            &pushReduceChapter,
            &pushStatistic,
            &pushUpdateChapter,
            &pushVolume,
            &getSyncState,
            &getStorage,
            &getTaskList,
            &userBindThird,
            &getUserInfo,
            &updateUserInfo,
            &resetMobile,
            &userUnbindThird,
            &getVersionUpgrade};
}
