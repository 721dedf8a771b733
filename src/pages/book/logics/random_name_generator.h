#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// One query of the random-name table: the codes to match and the most rows to draw.
struct RandomNameQuery {
    QString type;
    std::optional<QString> location;
    std::optional<QString> category;
    std::optional<QString> condition;
    qint64 count = 9999;
    bool operator==(const RandomNameQuery&) const = default;
};

// Where name parts come from: the random-name database, or a test's table. The contents of the
// matching rows, in random order.
using RandomNameSource = std::function<QCoro::Task<QStringList>(RandomNameQuery)>;

// The proposals of the random-name dialog: 21 at most per generation. Lists shorter than that are
// cycled; an empty part list gives no proposals.
class RandomNameGenerator {
public:
    static constexpr int proposalCount = 21;
    static inline const QString bothGivenToast = QStringLiteral("不能同时指定姓氏和名字");

    enum class Gender { male, female };
    enum class Country { china, japan, western };
    enum class SurnameLength { single, compound };

    struct PersonOptions {
        Gender gender = Gender::male;
        Country country = Country::china;
        SurnameLength surnameLength = SurnameLength::single;
        QString surname; // typed, optional
        QString givenName;
    };

    static RandomNameSource databaseSource();

    // Nothing (and the toast) when both a surname and a given name are typed.
    static QCoro::Task<std::optional<QStringList>> personNames(RandomNameSource source,
                                                               PersonOptions options);
    // The pure composition of person names from the drawn surnames and given names.
    static QStringList composePersonNames(const QStringList& surnames, const QStringList& givenNames,
                                          const PersonOptions& options);
    // First part followed by the suffix when one is typed, else by a drawn second part.
    static QCoro::Task<QStringList> twoPartNames(RandomNameSource source, QString type, QString suffix);
    static QCoro::Task<QStringList> oneQueryNames(RandomNameSource source, QString type);
};
