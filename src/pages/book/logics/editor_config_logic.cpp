/*
 * Holds the editor's settings in memory, keeps the store in step with them, and turns them into
 * the styles, margins and backgrounds that the editor draws. One macro table generates the
 * loading, the setters and the key list, so a row added there gets all three. Loading in onInit
 * comes first, since the getters read only the members. Many settings are indexes into the fixed
 * lists here, and the getters check them before use. Setters and list edits update the member,
 * write the store, then announce the change.
 */
#include "pages/book/logics/editor_config_logic.h"

#include "appearance/theme_util.h"
#include "base/color_util.h"
#include "base/file_util.h"
#include "platform/wake_lock.h"
#include "settings/hive_util.h"

#include <cmath>

namespace {
// Typed access to the store by the table's kind column.
bool readBool(const QString& key) {
    return HiveUtil::getBool(key);
}
int readInt(const QString& key) {
    return int(HiveUtil::getInt(key));
}
double readDouble(const QString& key) {
    return HiveUtil::getDouble(key);
}
QString readString(const QString& key) {
    return HiveUtil::getString(key);
}
QStringList readStringList(const QString& key) {
    return HiveUtil::getStringList(key);
}

void writeBool(const QString& key, bool v) {
    HiveUtil::setBool(key, v);
}
void writeInt(const QString& key, int v) {
    HiveUtil::setInt(key, v);
}
void writeDouble(const QString& key, double v) {
    HiveUtil::setDouble(key, v);
}
void writeString(const QString& key, const QString& v) {
    HiveUtil::setString(key, v);
}
void writeStringList(const QString& key, const QStringList& v) {
    HiveUtil::setStringList(key, v);
}

template <typename T>
bool validIndex(const QList<T>& list, int index) {
    return index >= 0 && index < list.size();
}

// The list must not be empty, because an index out of range falls back to first(). The callers
// pass fixed lists; the author's own lists can be empty and are checked with validIndex instead.
template <typename T>
T entryOrFirst(const QList<T>& list, int index) {
    return validIndex(list, index) ? list[index] : list.first();
}

// Gives 31 values from 1.0 to 4.0. Each is worked out from the integer i, so rounding errors do
// not add up along the list; index 5 gives 1.5.
QList<double> tenths() {
    QList<double> values;
    for (int i = 0; i <= 30; ++i)
        values << 1.0 + i / 10.0;
    return values;
}

// Both ends are included: range(1, 30) has 30 values.
QList<int> range(int from, int to) {
    QList<int> values;
    for (int i = from; i <= to; ++i)
        values << i;
    return values;
}

// Mixes each channel, alpha included: t = 0 gives a and t = 1 gives b. With x = 255, y = 215 and t
// = 0.25 a channel becomes 245. Nothing is clamped, so t has to stay within 0..1 for the channels
// to stay within 0..255.
QColor lerp(const QColor& a, const QColor& b, double t) {
    auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}
} // namespace

EditorConfigLogic::EditorConfigLogic(QObject* parent)
    : BaseLogic(parent) {}

QString EditorConfigLogic::firstSoundSetName() {
    return QStringLiteral("钢琴");
}

// The names come from the same table column that onInit and the setters use as store keys.
// Renaming a row therefore changes its key, and a value stored under the old name is no longer
// found.
QStringList EditorConfigLogic::settingKeys() {
    QStringList keys;
#define QUILL_KEY(Type, name, setter, kind, hasFirst, first) keys << QStringLiteral(#name);
    QUILL_EDITOR_SETTINGS(QUILL_KEY)
#undef QUILL_KEY
    return keys;
}

// Reads every setting before the wake lock is applied and the theme signal connected, so no
// announcement goes out with half the settings loaded. Each run adds a connection, so it is meant
// to run once.
void EditorConfigLogic::onInit() {
// A row with hasFirst set writes its first value when the key is missing. From then on the stored
// value wins, and changing the first value in the table does not reach a store that already has
// the key. Other rows take whatever the store returns for a missing key. The kind column is pasted
// onto read and write to pick the helper, so it must be one of Bool, Int, Double, String or
// StringList.
#define QUILL_READ(Type, name, setter, kind, hasFirst, first)                                                \
    {                                                                                                        \
        const QString key = QStringLiteral(#name);                                                           \
        if (hasFirst && !HiveUtil::containsKey(key)) {                                                       \
            name##_ = Type(first);                                                                           \
            write##kind(key, name##_);                                                                       \
        } else {                                                                                             \
            name##_ = read##kind(key);                                                                       \
        }                                                                                                    \
    }
    QUILL_EDITOR_SETTINGS(QUILL_READ)
#undef QUILL_READ
    WakeLock::instance().setEnabled(isScreenAlwaysOn_);
    // The font colour and the cover colour follow the appearance: a switch changes what the
    // panes and panels draw as much as a setting does.
    connect(ThemeUtil::notifier(), &ThemeNotifier::themeChanged, this, &EditorConfigLogic::announce);
}

// Looks the author's images up ahead of time, so that currentBackground finds their paths in the
// cache.
void EditorConfigLogic::onReady() {
    for (const QString& name : diyBgImageNameList_)
        cachedImageFile(name);
}

// All setters share this body, so the one setting with a side effect is picked out by comparing
// the row's name. The store is written before announce, so a listener sees the new value in both
// the member and the store. Setting an equal value still writes and announces.
#define QUILL_DEFINE_SETTER(Type, name, setter, kind, hasFirst, first)                                       \
    void EditorConfigLogic::setter(const Type& value) {                                                      \
        name##_ = value;                                                                                     \
        write##kind(QStringLiteral(#name), value);                                                           \
        if (QStringLiteral(#name) == QLatin1String("isScreenAlwaysOn"))                                      \
            WakeLock::instance().setEnabled(isScreenAlwaysOn_);                                              \
        announce();                                                                                          \
    }
QUILL_EDITOR_SETTINGS(QUILL_DEFINE_SETTER)
#undef QUILL_DEFINE_SETTER

void EditorConfigLogic::announce() {
    Q_EMIT changed({});
}

// Like the other fixed lists, this is built on the first call and kept until the program ends, so
// the returned reference stays valid.
const QStringList& EditorConfigLogic::enterChapterLocationList() {
    static const QStringList list{QStringLiteral("定位至顶部"), QStringLiteral("定位至底部")};
    return list;
}

// Settings hold a position in this list, not a colour. Reordering or inserting entries changes the
// colour behind an index that is already stored; the same goes for the other lists chosen by
// index.
const QStringList& EditorConfigLogic::fontColorList() {
    static const QStringList list{
        QStringLiteral("0xFF252a38"), QStringLiteral("0xFF93b0ce"), QStringLiteral("0xFF4a8e98"),
        QStringLiteral("0xFF71afb8"), QStringLiteral("0xFF5379b4"), QStringLiteral("0xFF746450"),
        QStringLiteral("0xFF4f767c"), QStringLiteral("0xFF6376ab"), QStringLiteral("0xFFae5a57"),
        QStringLiteral("0xFF95bc92"), QStringLiteral("0xFF4d473e"), QStringLiteral("0xFFa54e76"),
        QStringLiteral("0xFF636e7b"), QStringLiteral("0xFFd6b884")};
    return list;
}

const QList<int>& EditorConfigLogic::fontSizeList() {
    static const QList<int> list = range(1, 30);
    return list;
}

// The entries start at -1, so index 1 means 0 rows.
const QList<int>& EditorConfigLogic::emptyRowCountList() {
    static const QList<int> list{-1, 0, 1, 2, 3};
    return list;
}

const QList<double>& EditorConfigLogic::rowSpacingList() {
    static const QList<double> list = tenths();
    return list;
}

const QList<double>& EditorConfigLogic::wordSpacingList() {
    static const QList<double> list = tenths();
    return list;
}

const QList<int>& EditorConfigLogic::horizontalMarginList() {
    static const QList<int> list = range(0, 49);
    return list;
}

const QList<int>& EditorConfigLogic::bottomMarginList() {
    static const QList<int> list = range(0, 80);
    return list;
}

const QStringList& EditorConfigLogic::bgColorList() {
    static const QStringList list{
        QStringLiteral("0xFFffffff"), QStringLiteral("0xFFf0f1f3"), QStringLiteral("0xFFeef6f7"),
        QStringLiteral("0xFFcdddee"), QStringLiteral("0xFFeee0ce"), QStringLiteral("0xFFcadec9"),
        QStringLiteral("0xFFe2d5c3"), QStringLiteral("0xFFdddeed"), QStringLiteral("0xFFf2e9ed"),
        QStringLiteral("0xFFe2f3ef"), QStringLiteral("0xFFefdede"), QStringLiteral("0xFFcae0e3"),
        QStringLiteral("0xFFf3eee4"), QStringLiteral("0xFFf1f4f9")};
    return list;
}

// The files are numbered from 1 and the index from 0: index 0 is the image ending in _1.png.
const QStringList& EditorConfigLogic::bgImageList() {
    static const QStringList list = [] {
        QStringList l;
        for (int i = 1; i <= 8; ++i)
            l << QStringLiteral("assets/images/theme/book_editor_background_%1.png").arg(i);
        return l;
    }();
    return list;
}

// Runs parallel to bgImageList: bgIndex_ picks from both, so the two lists need the same length
// and order. These colours stand for the images where a plain colour is needed, as in
// adjustableContainerCoverColor.
const QStringList& EditorConfigLogic::bgImageColorList() {
    static const QStringList list{QStringLiteral("0xFFf3f3f3"), QStringLiteral("0xFFecece3"),
                                  QStringLiteral("0xFFb0d2f9"), QStringLiteral("0xFFe3fae8"),
                                  QStringLiteral("0xFFf7e5e4"), QStringLiteral("0xFFeddbcd"),
                                  QStringLiteral("0xFFdec392"), QStringLiteral("0xFFd9c7a4")};
    return list;
}

// Reads 0xAARRGGBB: 0xFF252a38 is opaque with red 0x25, green 0x2a and blue 0x38. The alpha digits
// are needed, since six digits alone give alpha 0. A missing prefix, a bad digit or a number over
// 32 bits gives transparent.
QColor EditorConfigLogic::parseColor(const QString& text) {
    if (!text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return QColor(Qt::transparent);
    bool ok = false;
    const uint argb = text.mid(2).toUInt(&ok, 16);
    return ok ? QColor::fromRgba(argb) : QColor(Qt::transparent);
}

QString EditorConfigLogic::bottomMarginLabel(int value) {
    if (value == 0)
        return QStringLiteral("编辑器底部");
    if (value == 50)
        return QStringLiteral("编辑器中间");
    return QString::number(value) + QLatin1Char('%');
}

// Writes the store itself instead of going through a generated setter, so the key is spelled out
// and must stay the one the list is loaded under. currentFontColor reads the entry back with
// parseColor, which needs the 0x form.
void EditorConfigLogic::addDiyFontColor(const QColor& color) {
    diyFontColorList_ << ColorUtil::toHex(color);
    writeStringList(QStringLiteral("diyFontColorList"), diyFontColorList_);
    announce();
}

// An index outside the list changes nothing: no write and no announcement.
void EditorConfigLogic::removeDiyFontColor(int index) {
    if (!validIndex(diyFontColorList_, index))
        return;
    diyFontColorList_.removeAt(index);
    writeStringList(QStringLiteral("diyFontColorList"), diyFontColorList_);
    announce();
}

// Keeps the relative path only; cachedImageFile resolves it to a file when the background is
// needed.
void EditorConfigLogic::addDiyBgImage(const QString& relativePath) {
    diyBgImageNameList_ << relativePath;
    writeStringList(QStringLiteral("diyBgImageNameList"), diyBgImageNameList_);
    announce();
}

void EditorConfigLogic::removeDiyBgImage(int index) {
    if (!validIndex(diyBgImageNameList_, index))
        return;
    diyBgImageNameList_.removeAt(index);
    writeStringList(QStringLiteral("diyBgImageNameList"), diyBgImageNameList_);
    announce();
}

// fontColorIndex_ serves both the author's colours and the fixed ones; isFontUseDIYColor_ says
// which list it points into.
QColor EditorConfigLogic::currentFontColor() const {
    if (isFontUseDIYColor_)
        return validIndex(diyFontColorList_, fontColorIndex_) ? parseColor(diyFontColorList_[fontColorIndex_])
                                                              : parseColor(fontColorList().first());
    // The first fixed colour is nearly black, so dark mode swaps it for a light grey. The other
    // colours are drawn as chosen in both modes.
    if (fontColorIndex_ == 0 && ThemeUtil::isDarkMode())
        return QColor::fromRgba(0xCCE9E9E9);
    return parseColor(entryOrFirst(fontColorList(), fontColorIndex_));
}

// The font size is 10 plus the list entry: index 4 holds 5 and gives 15, and the whole range is 11
// to 40. An index out of range falls back to the first entry, here 11.
EditorTextStyle EditorConfigLogic::contentStyle() const {
    return {currentFontColor(),
            10 + entryOrFirst(fontSizeList(), fontSizeIndex_),
            isChapterFontBold_ ? 600 : 400,
            entryOrFirst(wordSpacingList(), wordSpacingIndex_),
            entryOrFirst(rowSpacingList(), rowSpacingIndex_),
            ThemeUtil::editorFontFamily()};
}

// The title follows only the font colour and family; its size, weight and spacings are fixed,
// whatever is set for the content.
EditorTextStyle EditorConfigLogic::titleStyle() const {
    return {currentFontColor(), 24, 600, 0, 1, ThemeUtil::editorFontFamily()};
}

// A bad index gives 0 rows here and not the first entry, which is -1.
int EditorConfigLogic::emptyRowCount() const {
    return validIndex(emptyRowCountList(), emptyRowCountIndex_) ? emptyRowCountList()[emptyRowCountIndex_]
                                                                : 0;
}

// Steps of 10 above a base of 20: entry 0 gives 20, entry 3 gives 50 and entry 49 gives 510.
int EditorConfigLogic::horizontalPadding() const {
    return 20 + 10 * entryOrFirst(horizontalMarginList(), horizontalMarginIndex_);
}

int EditorConfigLogic::bottomMarginPercent() const {
    return entryOrFirst(bottomMarginList(), bottomMarginIndex_);
}

// bgIndex_ is shared by three lists and bgType_ picks one: 0 for colours, 1 for built-in images, 2
// for the author's images. This getter and the next three give transparent or an empty string when
// another type is active or the index is out of range.
QColor EditorConfigLogic::currentBgColor() const {
    return bgType_ == 0 && validIndex(bgColorList(), bgIndex_) ? parseColor(bgColorList()[bgIndex_])
                                                               : QColor(Qt::transparent);
}

QString EditorConfigLogic::currentNormalBgImagePath() const {
    return bgType_ == 1 && validIndex(bgImageList(), bgIndex_) ? bgImageList()[bgIndex_] : QString();
}

QString EditorConfigLogic::currentDiyBgImagePath() const {
    return bgType_ == 2 && validIndex(diyBgImageNameList_, bgIndex_) ? diyBgImageNameList_[bgIndex_]
                                                                     : QString();
}

QColor EditorConfigLogic::currentBgImageColor() const {
    return bgType_ == 1 && validIndex(bgImageColorList(), bgIndex_) ? parseColor(bgImageColorList()[bgIndex_])
                                                                    : QColor(Qt::transparent);
}

// Dark mode comes first and hides the chosen background without changing the setting. Not const,
// because looking up an author's image can fill the cache.
EditorBackground EditorConfigLogic::currentBackground() {
    if (ThemeUtil::isDarkMode())
        return {EditorBackground::Kind::color, ThemeUtil::pageBgColor(), {}};
    switch (bgType_) {
    case 0:
        return {EditorBackground::Kind::color, currentBgColor(), {}};
    case 1:
        return {EditorBackground::Kind::assetImage, {}, currentNormalBgImagePath()};
    case 2:
        // An empty path or a file that cannot be found gives a default background instead of a
        // broken image.
        if (auto file = cachedImageFile(currentDiyBgImagePath()))
            return {EditorBackground::Kind::fileImage, {}, *file};
        return {};
    default:
        return {};
    }
}

bool EditorConfigLogic::isNormalBgStyle() const {
    return bgType_ == 0 && bgIndex_ == 0 && !ThemeUtil::isDarkMode();
}

QColor EditorConfigLogic::adjustableContainerCoverColor() const {
    const QColor page = ThemeUtil::pageBgColor();
    const bool dark = ThemeUtil::isDarkMode();
    if (!dark && isNormalBgStyle())
        return page;
    // White stays the base for the author's own images, which have no matching colour in a list.
    QColor base(Qt::white);
    if (dark)
        base = QColor::fromRgba(0xFF292C33);
    else if (bgType_ == 0)
        base = ColorUtil::brighten(currentBgColor());
    else if (bgType_ == 1)
        base = ColorUtil::brighten(currentBgImageColor());
    // An opacity of 0 gives the base colour and 1 the page colour.
    return lerp(base, page, adjustableSidebarOpacity_);
}

// Only files that were found are cached, so a missing one is looked up again on the next call and
// is picked up once it exists.
std::optional<QString> EditorConfigLogic::cachedImageFile(const QString& relativePath) {
    auto it = diyBgImageFileCache_.constFind(relativePath);
    if (it != diyBgImageFileCache_.constEnd())
        return *it;
    if (relativePath.isEmpty())
        return std::nullopt;
    auto file = FileUtil::getFileFromSandBox(relativePath);
    if (file)
        diyBgImageFileCache_.insert(relativePath, *file);
    return file;
}
