#pragma once

#include "logic/base_logic.h"

#include <QColor>
#include <QHash>
#include <QStringList>

#include <optional>

// Every editor setting, stored under a key named like the property. Columns: type, property,
// setter, store kind, whether a first-run value is written, that value.
#define QUILL_EDITOR_SETTINGS(X)                                                                             \
    X(bool, isScreenAlwaysOn, setIsScreenAlwaysOn, Bool, false, false)                                       \
    X(bool, isJumpToRecentChapter, setIsJumpToRecentChapter, Bool, true, true)                               \
    X(bool, isCompletePunctuation, setIsCompletePunctuation, Bool, true, true)                               \
    X(int, enterChapterLocationIndex, setEnterChapterLocationIndex, Int, false, 0)                           \
    X(bool, isEnableKeyboardSound, setIsEnableKeyboardSound, Bool, false, false)                             \
    X(QString, keyboardSoundSetName, setKeyboardSoundSetName, String, true, firstSoundSetName())             \
    X(double, keyboardSoundVolume, setKeyboardSoundVolume, Double, true, 1.0)                                \
    X(double, keyboardSoundPlaybackRate, setKeyboardSoundPlaybackRate, Double, true, 1.0)                    \
    X(double, feePer1kWords, setFeePer1kWords, Double, true, 0.0)                                            \
    X(bool, isShowSystemTime, setIsShowSystemTime, Bool, true, true)                                         \
    X(bool, isShowWordCount, setIsShowWordCount, Bool, true, true)                                           \
    X(bool, isShowRealTimeWriteSpeed, setIsShowRealTimeWriteSpeed, Bool, true, true)                         \
    X(bool, isShowQuickInput, setIsShowQuickInput, Bool, false, false)                                       \
    X(bool, isHideBottomToolBar, setIsHideBottomToolBar, Bool, false, false)                                 \
    X(int, underlineType, setUnderlineType, Int, false, 0)                                                   \
    X(bool, isChapterFontBold, setIsChapterFontBold, Bool, false, false)                                     \
    X(int, fontColorIndex, setFontColorIndex, Int, false, 0)                                                 \
    X(bool, isFontUseDIYColor, setIsFontUseDIYColor, Bool, false, false)                                     \
    X(QStringList, diyFontColorList, setDiyFontColorListValue, StringList, false, QStringList())             \
    X(int, fontSizeIndex, setFontSizeIndex, Int, true, 6)                                                    \
    X(int, rowSpacingIndex, setRowSpacingIndex, Int, true, 8)                                                \
    X(int, wordSpacingIndex, setWordSpacingIndex, Int, true, 1)                                              \
    X(bool, isFormatIntent, setIsFormatIntent, Bool, true, true)                                             \
    X(int, emptyRowCountIndex, setEmptyRowCountIndex, Int, true, 0)                                          \
    X(bool, isFormatRemoveSpace, setIsFormatRemoveSpace, Bool, false, false)                                 \
    X(int, horizontalMarginIndex, setHorizontalMarginIndex, Int, false, 0)                                   \
    X(bool, isAdaptiveEditorScroll, setIsAdaptiveEditorScroll, Bool, true, true)                             \
    X(int, bottomMarginIndex, setBottomMarginIndex, Int, false, 0)                                           \
    X(int, bgType, setBgType, Int, false, 0)                                                                 \
    X(int, bgIndex, setBgIndex, Int, false, 0)                                                               \
    X(QStringList, diyBgImageNameList, setDiyBgImageNameListValue, StringList, false, QStringList())         \
    X(double, adjustableSidebarOpacity, setAdjustableSidebarOpacity, Double, true, 0.3)                      \
    X(bool, isSensitiveHighlight, setIsSensitiveHighlight, Bool, false, false)                               \
    X(bool, isUseLocalSensitive, setIsUseLocalSensitive, Bool, true, true)                                   \
    X(bool, isUseDiySensitive, setIsUseDiySensitive, Bool, false, false)                                     \
    X(QStringList, diySensitiveList, setDiySensitiveList, StringList, false, QStringList())

// How a text field of the editor is drawn.
struct EditorTextStyle {
    QColor color;
    int fontSize = 0;
    int fontWeight = 400;
    double letterSpacing = 0;
    double lineHeight = 1; // a multiple of the font size
    QString fontFamily;
    bool operator==(const EditorTextStyle&) const = default;
};

// What the editor background shows.
struct EditorBackground {
    enum class Kind { color, assetImage, fileImage, empty };
    Kind kind = Kind::empty;
    QColor color; // Kind::color
    QString path; // asset path ("assets/...") or absolute file path
    bool operator==(const EditorBackground&) const = default;
};

// The editor's settings and the option tables of its settings panel. Permanent: put at start-up,
// read once there, never removed with the editor page. Setters write their key at once and
// announce the change.
class EditorConfigLogic : public BaseLogic {
    Q_OBJECT
public:
    explicit EditorConfigLogic(QObject* parent = nullptr);

    void onInit() override;
    void onReady() override;

#define QUILL_DECLARE_SETTING(Type, name, setter, kind, hasFirst, first)                                     \
    const Type& name() const {                                                                               \
        return name##_;                                                                                      \
    }                                                                                                        \
    void setter(const Type& value);
    QUILL_EDITOR_SETTINGS(QUILL_DECLARE_SETTING)
#undef QUILL_DECLARE_SETTING

    // Every key of the table, in the table's order.
    static QStringList settingKeys();
    // The first entry of the typing-sound sets.
    static QString firstSoundSetName();

    static constexpr int maxDiyFontColors = 6;
    static constexpr int maxDiyBgImages = 3;

    // Option tables.
    static const QStringList& enterChapterLocationList();
    static const QStringList& fontColorList();
    static const QList<int>& fontSizeList();
    static const QList<int>& emptyRowCountList();
    static const QList<double>& rowSpacingList();
    static const QList<double>& wordSpacingList();
    static const QList<int>& horizontalMarginList();
    static const QList<int>& bottomMarginList();
    static const QStringList& bgColorList();
    static const QStringList& bgImageList();
    static const QStringList& bgImageColorList();
    // "0xAARRGGBB" as a colour; transparent for anything else.
    static QColor parseColor(const QString& text);
    // "编辑器底部", "编辑器中间" or "N%".
    static QString bottomMarginLabel(int value);

    // Announces a change made outside the setters (the applied font), so the views rebuild.
    void notifyListeners() {
        announce();
    }

    void addDiyFontColor(const QColor& color);
    void removeDiyFontColor(int index);
    void addDiyBgImage(const QString& relativePath);
    void removeDiyBgImage(int index);

    QColor currentFontColor() const;
    EditorTextStyle contentStyle() const;
    EditorTextStyle titleStyle() const;
    // Values behind the indexes, with an invalid index read as the first entry.
    int emptyRowCount() const;
    int horizontalPadding() const; // logical pixels each side
    int bottomMarginPercent() const;

    EditorBackground currentBackground();
    bool isNormalBgStyle() const;
    QColor adjustableContainerCoverColor() const;

    // The absolute path of an own background, cached once it was found on disk.
    std::optional<QString> cachedImageFile(const QString& relativePath);
    bool isImageCached(const QString& relativePath) const {
        return diyBgImageFileCache_.contains(relativePath);
    }

private:
    QColor currentBgColor() const;
    QString currentNormalBgImagePath() const;
    QString currentDiyBgImagePath() const;
    QColor currentBgImageColor() const;
    void announce();

#define QUILL_SETTING_FIELD(Type, name, setter, kind, hasFirst, first) Type name##_{};
    QUILL_EDITOR_SETTINGS(QUILL_SETTING_FIELD)
#undef QUILL_SETTING_FIELD

    QHash<QString, QString> diyBgImageFileCache_;
};
