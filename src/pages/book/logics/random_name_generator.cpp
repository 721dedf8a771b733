/*
 * Draws name parts from a source and joins them into proposals. The coroutines build the queries
 * and await the source one query at a time; person names then go through composePersonNames, which
 * touches neither the source nor the screen. Nothing is kept between calls, so the result rests on
 * the options and on what the source returns. Lists shorter than the wanted count are cycled by
 * index modulo their size, which is why emptiness is tested before the loops.
 */
#include "pages/book/logics/random_name_generator.h"

#include "appearance/hud_util.h"
#include "services/names/db_random_name.h"

namespace {
// Gives the category code used in the person-name queries. The return after the switch covers a
// value outside the enumerators and falls back to the code for china.
QString countryCode(RandomNameGenerator::Country country) {
    switch (country) {
    case RandomNameGenerator::Country::china:
        return QStringLiteral("1");
    case RandomNameGenerator::Country::japan:
        return QStringLiteral("2");
    case RandomNameGenerator::Country::western:
        return QStringLiteral("3");
    }
    return QStringLiteral("1");
}
} // namespace

RandomNameSource RandomNameGenerator::databaseSource() {
    // The lambda captures nothing and takes the query by value, so the suspended coroutine depends
    // on no object that could end before it resumes.
    return [](RandomNameQuery query) -> QCoro::Task<QStringList> {
        auto task = DBRandomName::findRandomNameList(query.type, query.location, query.category,
                                                     query.condition, query.count);
        const auto rows = co_await std::move(task);
        QStringList out;
        for (const auto& row : rows)
            out << row.content;
        co_return out;
    };
}

QStringList RandomNameGenerator::composePersonNames(const QStringList& surnames,
                                                    const QStringList& givenNames,
                                                    const PersonOptions& options) {
    const QString surname = options.surname.trimmed();
    const QString given = options.givenName.trimmed();
    // A typed part stands in for its list, so only the other list has to hold something.
    const bool needSurnames = surname.isEmpty();
    // A typed surname wins over a typed given name in the loop below, so drawn given names are
    // needed whenever a surname is typed, even if a given name is typed as well.
    const bool needGiven = !needSurnames || given.isEmpty();
    if ((needSurnames && surnames.isEmpty()) || (needGiven && givenNames.isEmpty()))
        return {};
    QStringList out;
    for (int i = 0; i < proposalCount; ++i) {
        // The list that a typed part replaces may be empty here, and the test keeps the modulo
        // from dividing by zero. With 4 surnames, proposal 5 takes index 1.
        const QString s = surnames.isEmpty() ? QString() : surnames.at(i % surnames.size());
        const QString g = givenNames.isEmpty() ? QString() : givenNames.at(i % givenNames.size());
        // Western names put the given name first and a middle dot between the parts; the others
        // put the surname first with no separator.
        if (options.country == Country::western) {
            if (!surname.isEmpty())
                out << g + QStringLiteral("·") + surname;
            else if (!given.isEmpty())
                out << given + QStringLiteral("·") + s;
            else
                out << g + QStringLiteral("·") + s;
        } else {
            if (!surname.isEmpty())
                out << surname + g;
            else if (!given.isEmpty())
                out << s + given;
            else
                out << s + g;
        }
    }
    return out;
}

QCoro::Task<std::optional<QStringList>> RandomNameGenerator::personNames(RandomNameSource source,
                                                                         PersonOptions options) {
    // Compares trimmed text, so a field holding only blanks counts as not typed.
    if (!options.surname.trimmed().isEmpty() && !options.givenName.trimmed().isEmpty()) {
        HUDUtil::showToast(bothGivenToast);
        co_return std::nullopt;
    }
    const QString country = countryCode(options.country);
    // Keeps the default count rather than proposalCount, because the length filter below may
    // discard many of the rows drawn.
    RandomNameQuery surnameQuery{QStringLiteral("1"), QStringLiteral("1"), country, std::nullopt};
    auto surnameTask = source(surnameQuery);
    QStringList surnames = co_await std::move(surnameTask);
    // Only Chinese surnames are told apart by length: 1 for single, exactly 2 for compound. If
    // none is left and no surname was typed, the composition returns an empty list.
    if (options.country == Country::china) {
        const int length = options.surnameLength == SurnameLength::single ? 1 : 2;
        surnames.removeIf([length](const QString& s) { return s.size() != length; });
    }
    const QString gender = options.gender == Gender::male ? QStringLiteral("1") : QStringLiteral("2");
    // One row per proposal is enough here, since nothing is filtered out afterwards.
    RandomNameQuery givenQuery{QStringLiteral("1"), QStringLiteral("2"), country, gender, proposalCount};
    auto givenTask = source(givenQuery);
    const QStringList given = co_await std::move(givenTask);
    co_return composePersonNames(surnames, given, options);
}

QCoro::Task<QStringList> RandomNameGenerator::twoPartNames(RandomNameSource source, QString type,
                                                           QString suffix) {
    RandomNameQuery firstQuery{type, QStringLiteral("1"), std::nullopt, std::nullopt, proposalCount};
    auto firstTask = source(firstQuery);
    const QStringList first = co_await std::move(firstTask);
    RandomNameQuery secondQuery{type, QStringLiteral("2"), std::nullopt, std::nullopt, proposalCount};
    auto secondTask = source(secondQuery);
    const QStringList second = co_await std::move(secondTask);
    suffix = suffix.trimmed();
    // A typed suffix makes the second list unnecessary, so an empty one matters only when the
    // suffix is blank.
    if (first.isEmpty() || (suffix.isEmpty() && second.isEmpty()))
        co_return QStringList{};
    QStringList out;
    // With 5 first parts and 3 second parts, proposal 7 joins first part 2 and second part 1.
    for (int i = 0; i < proposalCount; ++i)
        out << first.at(i % first.size()) + (suffix.isEmpty() ? second.at(i % second.size()) : suffix);
    co_return out;
}

QCoro::Task<QStringList> RandomNameGenerator::oneQueryNames(RandomNameSource source, QString type) {
    RandomNameQuery query{type, std::nullopt, std::nullopt, std::nullopt, proposalCount};
    auto task = source(query);
    QStringList out = co_await std::move(task);
    // The source promises at most the count; a longer answer is cut to it.
    if (out.size() > proposalCount)
        out.resize(proposalCount);
    co_return out;
}
