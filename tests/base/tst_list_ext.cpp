/*
 * Checks that ListExt::isValidIndex() accepts 0 up to size - 1, for Qt lists and std::vector
 * alike.
 */
#include "base/list_ext.h"
#include "support/test_env.h"

#include <QList>
#include <QStringList>

#include <vector>

class TestListExt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validIndex() {
        const QStringList list{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QVERIFY(!ListExt::isValidIndex(list, -1));
        QVERIFY(ListExt::isValidIndex(list, 0));
        QVERIFY(ListExt::isValidIndex(list, 2));
        QVERIFY(!ListExt::isValidIndex(list, 3));
        // An empty list has no valid index, so even 0 is refused.
        QVERIFY(!ListExt::isValidIndex(QList<int>(), 0));
        QVERIFY(ListExt::isValidIndex(std::vector<int>{1}, 0));
    }
};

QUILL_TEST_MAIN(TestListExt)
#include "tst_list_ext.moc"
