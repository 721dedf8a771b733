#pragma once

#include "pages/book/logics/random_name_generator.h"
#include "widget/dialog_card.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class OverlayHost;

class QLabel;
class QGridLayout;
class QScrollArea;
class QVBoxLayout;

// The random name generator: six categories of names, 21 proposals drawn from the random-name
// database at a time, a click copies one. It writes nothing.
struct EditorRandomNameDialog {
    static inline const QStringList tabs = {QStringLiteral("人名"), QStringLiteral("地名"),
                                            QStringLiteral("势力"), QStringLiteral("功法"),
                                            QStringLiteral("装备"), QStringLiteral("杂项")};
    static inline const QString copiedToast = QStringLiteral("拷贝成功");

    // Where the names come from; empty means the random-name database.
    RandomNameSource source;

    // The overlay entry, 0 when there is no window to show it on.
    quint64 show(OverlayHost& host) const;
};

// A label and its options as chips that wrap; a click on a chip calls back with its index.
class SettingSingleSelectionWidget : public QWidget {
    Q_OBJECT
public:
    SettingSingleSelectionWidget(const QString& label, const QStringList& options, int selected,
                                 std::function<void(int)> onSelected, QWidget* parent = nullptr);
    int selected() const { return selected_; }
    QWidget* chip(int index) const { return chips_.value(index); }

private:
    int selected_;
    QList<QWidget*> chips_;
};

// A label and a one-line field of at most 10 characters.
class SettingTextFieldWidget : public QWidget {
    Q_OBJECT
public:
    SettingTextFieldWidget(const QString& label, const QString& hint, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    QString text() const { return field_->text(); }
    void setHint(const QString& hint) { field_->setPlaceholderText(hint); }

private:
    QLineEdit* field_;
};

// The settings view of one tab: builds its proposals from its current choices.
class RandomNameSettingWidget : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(const QStringList&)>;
    RandomNameSettingWidget(RandomNameSource source, Callback onNames, QWidget* parent = nullptr);
    virtual void generateRandomNameList() = 0;

protected:
    // After a choice changed, before the generation it starts.
    virtual void onChoiceChanged() {}
    // Runs a generation; the callback gets its list unless this view is gone or it failed.
    void deliver(QCoro::Task<std::optional<QStringList>> task);
    SettingSingleSelectionWidget* addChoice(const QString& label, const QStringList& options, int* selected);
    QVBoxLayout* column() const { return column_; }

    RandomNameSource source_;
    Callback onNames_;

private:
    QVBoxLayout* column_;
};

class PersonNameSettingWidget : public RandomNameSettingWidget {
    Q_OBJECT
public:
    PersonNameSettingWidget(RandomNameSource source, Callback onNames, QWidget* parent = nullptr);
    void generateRandomNameList() override;

protected:
    void onChoiceChanged() override;

private:
    int gender_ = 0, country_ = 0, surnameLength_ = 0;
    SettingSingleSelectionWidget* surnameLengthRow_;
    SettingTextFieldWidget* surname_;
    SettingTextFieldWidget* givenName_;
};

// A view of one choice whose option picks the type code of a single query.
class OneQueryNameSettingWidget : public RandomNameSettingWidget {
    Q_OBJECT
public:
    OneQueryNameSettingWidget(const QString& label, const QStringList& options, const QStringList& typeCodes,
                              RandomNameSource source, Callback onNames, QWidget* parent = nullptr);
    void generateRandomNameList() override;

private:
    QStringList typeCodes_;
    int kind_ = 0;
};

class PlaceNameSettingWidget : public OneQueryNameSettingWidget {
    Q_OBJECT
public:
    PlaceNameSettingWidget(RandomNameSource source, Callback onNames, QWidget* parent = nullptr);
};

class TechniqueNameSettingWidget : public OneQueryNameSettingWidget {
    Q_OBJECT
public:
    TechniqueNameSettingWidget(RandomNameSource source, Callback onNames, QWidget* parent = nullptr);
};

class MiscellaneousNameSettingWidget : public OneQueryNameSettingWidget {
    Q_OBJECT
public:
    MiscellaneousNameSettingWidget(RandomNameSource source, Callback onNames, QWidget* parent = nullptr);
};

class PowerNameSettingWidget : public RandomNameSettingWidget {
    Q_OBJECT
public:
    PowerNameSettingWidget(RandomNameSource source, Callback onNames, QWidget* parent = nullptr);
    void generateRandomNameList() override;

private:
    SettingTextFieldWidget* suffix_;
};

class ApparelNameSettingWidget : public RandomNameSettingWidget {
    Q_OBJECT
public:
    ApparelNameSettingWidget(RandomNameSource source, Callback onNames, QWidget* parent = nullptr);
    void generateRandomNameList() override;

protected:
    void onChoiceChanged() override;

private:
    int kind_ = 0;
    SettingTextFieldWidget* suffix_ = nullptr;
};

// The dialog's card: tab bar, the current tab's settings view with "生成", and the proposals.
class RandomNameDialogContent : public DialogCard {
    Q_OBJECT
public:
    static constexpr int maxWidth = 700;

    explicit RandomNameDialogContent(RandomNameSource source, QWidget* parent = nullptr);

    int currentTab() const { return currentTab_; }
    void setCurrentTab(int index);
    RandomNameSettingWidget* settingView() const { return settingView_; }
    const QStringList& proposals() const { return proposals_; }
    // The proposal cells, in grid order.
    QList<QWidget*> proposalCells() const;
    void generate();

private:
    void onGenerateRandomNames(const QStringList& names);
    void rebuildSettingView();
    void rebuildGrid();

    RandomNameSource source_;
    int currentTab_ = 0;
    QWidget* tabBar_;
    QVBoxLayout* settingHost_;
    QPointer<RandomNameSettingWidget> settingView_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    QStringList proposals_;
};
