/*
 * Checks the arithmetic and selection rules behind the bookshelf without opening a window.
 * ShelfGridLayout::compute is asked for columns, gap and cell width at given widths, and
 * BookTileRules for cut titles, the books in a group's mosaic and the place a cover is read from.
 * A function ending in _data fills a table, and QTest runs the function of the same name once per
 * row, where QFETCH reads the columns back. No state passes between the cases.
 */
#include "pages/bookshelf/logics/book_tile_rules.h"
#include "pages/bookshelf/logics/shelf_grid.h"
#include "support/test_env.h"

#include <cmath>

namespace {
// Builds a book whose id is its sort written as text, so 7 gives id "7"; the other fields keep
// their defaults.
BookPtr bookWithSort(qint64 sort) {
    auto b = std::make_shared<BookEntity>();
    b->id = QString::number(sort);
    b->sort = sort;
    return b;
}
} // namespace

class TestBookshelfRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gridExamples_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("gap");
        QTest::addColumn<double>("cell");
        // The columns of a row hang together as cell = (width - (columns + 1) * gap) / columns, as
        // there is one gap more than there are cells. For 870 that is (870 - 6 * 44) / 5 = 606 / 5
        // = 121.2.
        QTest::newRow("600") << 600 << 3 << 55 << 126.6667;
        QTest::newRow("870") << 870 << 5 << 44 << 121.2;
        QTest::newRow("1000") << 1000 << 6 << 36 << 124.6667;
        QTest::newRow("1500") << 1500 << 8 << 55 << 125.625;
    }
    void gridExamples() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, gap);
        QFETCH(double, cell);
        const auto l = ShelfGridLayout::compute(width);
        QCOMPARE(l.columns, columns);
        QCOMPARE(l.gap, qreal(gap));
        // The table rounds to four decimals, hence the tolerance of 0.001. The heights below
        // derive from the same cellWidth, so they must agree to within 1e-9.
        QVERIFY2(std::abs(l.cellWidth - cell) < 0.001, qPrintable(QString::number(l.cellWidth)));
        QVERIFY(std::abs(l.cellHeight() - l.cellWidth * 26 / 15) < 1e-9);
        QVERIFY(std::abs(l.coverHeight() - l.cellWidth / 0.75) < 1e-9);
    }

    // Every width ends with at least one positive cell that fits; from 565 px on, inside the band.
    void gridEndsEverywhere() {
        for (int w = 1; w <= 4000; ++w) {
            const auto l = ShelfGridLayout::compute(w);
            QVERIFY2(l.columns >= 1, qPrintable(QString::number(w)));
            QVERIFY2(l.cellWidth > 0, qPrintable(QString::number(w)));
            // Cells and gaps may fill the width exactly, as 3 * 126.6667 + 4 * 55 = 600 does, so
            // 1e-6 absorbs a floating-point sum that lands a hair above w.
            QVERIFY2(l.columns * l.cellWidth + (l.columns + 1) * l.gap <= w + 1e-6,
                     qPrintable(QString::number(w)));
            if (w >= 565)
                QVERIFY2(l.inBand(), qPrintable(QStringLiteral("%1 -> %2").arg(w).arg(l.cellWidth)));
        }
    }

    // At 553 px the literal rule swings between gap 55 (2 x 194) and 54 (3 x 112.33) for ever.
    void gridKeepsNearestWhenSwinging() {
        const auto l = ShelfGridLayout::compute(553);
        // Three columns give (553 - 4 * 54) / 3 = 112.33 and two give (553 - 3 * 55) / 2 = 194, so
        // these values tell which of the two states was kept.
        QCOMPARE(l.columns, 3);
        QVERIFY(std::abs(l.cellWidth - 112.3333) < 0.001);
    }

    void cutTitle_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("painted");
        QTest::newRow("short") << QStringLiteral("长夜") << QStringLiteral("长夜");
        QTest::newRow("ten") << QStringLiteral("一二三四五六七八九十")
                             << QStringLiteral("一二三四五六七八九十");
        // Ten characters pass uncut. An eleventh is dropped for "~" after the first ten, so the
        // painted text is itself eleven characters long.
        QTest::newRow("eleven") << QStringLiteral("一二三四五六七八九十甲")
                                << QStringLiteral("一二三四五六七八九十~");
        QTest::newRow("empty") << QString() << QString();
    }
    void cutTitle() {
        QFETCH(QString, name);
        QFETCH(QString, painted);
        QCOMPARE(BookTileRules::cutTitle(name), painted);
    }

    void mosaic_data() {
        QTest::addColumn<QList<qint64>>("sorts");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::newRow("none") << QList<qint64>{} << QList<qint64>{};
        QTest::newRow("one") << QList<qint64>{7} << QList<qint64>{7};
        QTest::newRow("six") << QList<qint64>{1, 2, 3, 4, 5, 6} << QList<qint64>{1, 2, 3, 4};
        // Sorting has to come before the cut to four: the first four as given would be 9, 3, 5, 1,
        // while the four lowest sorts are 1, 3, 5, 7 and 9 drops out.
        QTest::newRow("unordered") << QList<qint64>{9, 3, 5, 1, 7} << QList<qint64>{1, 3, 5, 7};
    }
    void mosaic() {
        QFETCH(QList<qint64>, sorts);
        QFETCH(QList<qint64>, shown);
        GroupEntity group;
        for (qint64 s : sorts)
            group.bookList.append(bookWithSort(s));
        QList<qint64> got;
        for (const auto& b : BookTileRules::mosaicBooks(group))
            got.append(b->sort);
        QCOMPARE(got, shown);
    }

    void coverSource_data() {
        QTest::addColumn<QString>("cover");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        using K = BookTileRules::CoverSource::Kind;
        QTest::newRow("empty") << QString() << true << int(K::placeholder) << QString();
        QTest::newRow("own file") << QStringLiteral("quill_images/cover_1700000000000.jpg") << true
                                  << int(K::file)
                                  << QStringLiteral("/abs/quill_images/cover_1700000000000.jpg");
        // When the lookup finds nothing, the stored value goes on unchanged as a web key, without
        // the "/abs/" prefix.
        QTest::newRow("own file gone")
            << QStringLiteral("quill_images/cover_1700000000000.jpg") << false << int(K::web)
            << QStringLiteral("quill_images/cover_1700000000000.jpg");
        QTest::newRow("web key") << QStringLiteral("cover/2024/abc.jpg") << true << int(K::web)
                                 << QStringLiteral("cover/2024/abc.jpg");
        // A value from the server never names a local file outside the program's own form.
        QTest::newRow("escape") << QStringLiteral("quill_images/../../etc/passwd") << true << int(K::web)
                                << QStringLiteral("quill_images/../../etc/passwd");
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << true << int(K::web)
                                  << QStringLiteral("/etc/passwd");
    }
    void coverSource() {
        QFETCH(QString, cover);
        QFETCH(bool, fileExists);
        QFETCH(int, kind);
        QFETCH(QString, path);
        // Records what the lookup is handed. A value outside the local form has to be turned away
        // before the lookup runs, and the returned kind alone would not show that.
        QStringList asked;
        const auto lookup = [&](const QString& rel) -> std::optional<QString> {
            asked << rel;
            if (!fileExists)
                return std::nullopt;
            return QStringLiteral("/abs/") + rel;
        };
        const auto source = BookTileRules::coverSource(cover, lookup);
        QCOMPARE(int(source.kind), kind);
        QCOMPARE(source.path, path);
        if (!BookTileRules::isLocalCoverForm(cover))
            QVERIFY(asked.isEmpty());
    }
};

QUILL_TEST_MAIN(TestBookshelfRules)
#include "tst_bookshelf_rules.moc"
