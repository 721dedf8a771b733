/*
 * Runs one scenario over every text field listed in Field: fill it to its limit, try to add more,
 * then free one place and paste again. Each data row names a field and its texts; open() brings up
 * the dialog or page that holds the field and returns the input widget, and the free helpers hide
 * whether that is a QLineEdit, QPlainTextEdit or QTextEdit. Input goes through key events and the
 * clipboard, so the fields' own filters and limits take part. The host and the editor live in
 * members because the widget must outlast open(), and both are rebuilt for each row.
 */
#include "app/studio_presenters.h"
#include "data/local/writer_db.h"
#include "pages/book/dialogs/create_outline_dialog.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/widgets/book_editor_page.h"
#include "pages/book/widgets/editor_body_widget.h"
#include "pages/book/widgets/editor_content_field.h"
#include "pages/bookshelf/dialogs/edit_book_dialog.h"
#include "pages/bookshelf/logics/edit_book_logic.h"
#include "pages/bookshelf/widgets/bookshelf_page.h"
#include "pages/main/dialogs/delete_account_dialog.h"
#include "pages/main/dialogs/login_dialog.h"
#include "pages/main/dialogs/reset_pwd_dialog.h"
#include "pages/main/logics/delete_account_logic.h"
#include "pages/spelling/dialogs/spelling_create_room_dialog.h"
#include "pages/spelling/dialogs/spelling_room_form_view.h"
#include "support/await_task.h"
#include "support/dialog_host.h"
#include "support/editor_page_fixture.h"
#include "support/test_env.h"
#include "widget/underline_text_field.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
// Each value needs a case in open() and a row in fullFieldKeepsItsText_data; a value without a
// case makes open() return null, and the test fails at its first check.
enum class Field {
    code,
    mobile,
    password,
    deleteReason,
    bookName,
    bookAuthor,
    bookIntro,
    groupName,
    outlineTitle,
    roomName,
    roomTarget,
    chapterTitle
};

// `length` characters that differ from their neighbours, so a cut in the wrong place shows.
QString varied(const QString& alphabet, int length) {
    // The alphabet repeats: "abcdefgh" with length 16 gives "abcdefghabcdefgh". It must not be
    // empty, since its size is the divisor. The alphabets used here have one QChar per character,
    // so size() equals the number of characters.
    QString text;
    for (int i = 0; i < length; ++i)
        text += alphabet.at(i % alphabet.size());
    return text;
}

QString textOf(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->toPlainText();
    // The last cast is not checked, so the widget must be one of the three editor types. caretOf
    // and placeCaret rely on the same rule.
    return qobject_cast<QTextEdit*>(w)->toPlainText();
}

int caretOf(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->cursorPosition();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->textCursor().position();
    return qobject_cast<QTextEdit*>(w)->textCursor().position();
}

// The caret at `position`, or the whole text selected.
void placeCaret(QWidget* w, int position, bool selectAll = false) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        if (selectAll)
            line->selectAll();
        else
            line->setCursorPosition(position);
        return;
    }
    // textCursor() returns a copy, so moving it alone has no effect on the editor; the changed
    // cursor has to be handed back with setTextCursor.
    const auto place = [&](QTextCursor c) {
        if (selectAll)
            c.select(QTextCursor::Document);
        else
            c.setPosition(position);
        return c;
    };
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setTextCursor(place(plain->textCursor()));
    else
        qobject_cast<QTextEdit*>(w)->setTextCursor(place(qobject_cast<QTextEdit*>(w)->textCursor()));
}

// Sends the paste shortcut instead of calling an insert method, so the text takes the path a
// user's paste takes. It overwrites the application clipboard.
void paste(QWidget* w, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}
} // namespace

// QTest stores column values in QVariant, so the enum must be known to the meta-type system before
// addColumn and QFETCH use it.
Q_DECLARE_METATYPE(Field)

// Every field with a length limit, on the dialog or page that holds it: a full field refuses a key
// and a paste wherever the caret stands (and what it never takes costs no room); a field one short
// takes the first character of a paste that fits, where the caret is, and nothing already there is
// pushed out.
class TestLengthLimitedFields : public QObject {
    Q_OBJECT

    std::unique_ptr<OverlayHost> host;
    // Set only by the chapter title row; the other rows find their field inside the host.
    std::unique_ptr<quill_test::EditorPageFixture> editor;

    template <typename T>
    T* top() const {
        // The content may itself be the wanted type or merely contain it, so the widget is tried
        // before its descendants. The result is null when no dialog is open or nothing matches.
        QWidget* content = host->topDialogContent();
        if (auto* t = qobject_cast<T*>(content))
            return t;
        return content ? content->findChild<T*>() : nullptr;
    }
    // Finds a widget by its accessible name, for fields without an accessor. Hidden widgets are
    // passed over, so it can also serve to wait until something has appeared.
    QWidget* named(const QString& accessibleName) const {
        for (auto* w : host->findChildren<QWidget*>())
            if (w->accessibleName() == accessibleName && w->isVisible())
                return w;
        return nullptr;
    }

    // Opens what holds the field, as an author opens it, and answers the field.
    QWidget* open(Field field) {
        switch (field) {
        case Field::code:
        case Field::mobile: {
            // The dialog object is a temporary that ends with this statement. What it shows stays
            // in the host, and top() fetches it from there.
            LoginDialog().show(*host);
            auto* login = top<LoginDialogContent>();
            return field == Field::code ? login->codeField()->lineEdit() : login->mobileField()->lineEdit();
        }
        case Field::password:
            // This dialog needs the number and code from the step before it, so they are given
            // directly and no message has to be sent.
            ResetPwdDialog{
                .mobile = QStringLiteral("13800000000"), .code = QStringLiteral("123456"), .presenter = {}}
                .show(*host);
            return top<ResetPwdDialogContent>()->passwordField()->lineEdit();
        case Field::deleteReason:
            DeleteAccountDialog().show(*host);
            return top<DeleteAccountDialogContent>()->reasonField();
        case Field::bookName:
        case Field::bookAuthor:
        case Field::bookIntro:
            EditBookDialog().show(*host);
            if (field == Field::bookIntro)
                return top<QPlainTextEdit>();
            // Name and author are both single-line inputs in one dialog, so the accessible name
            // tells them apart.
            return named(field == Field::bookName ? QStringLiteral("请输入书籍名称（必填）")
                                                  : QStringLiteral("请输入作者名（可选）"));
        case Field::groupName: {
            auto* page = new BookshelfPage(std::make_shared<StudioShelfPresenter>(host.get()));
            host->setContent(page);
            page->showMoreMenu();
            QWidget* item = nullptr;
            // The menu may appear some events later. The lambda stores what it finds in item, so
            // the widget is at hand once the wait succeeds; on a timeout null goes back and the
            // test fails at QVERIFY(w).
            if (!QTest::qWaitFor([&] { return (item = named(QStringLiteral("新建分组"))) != nullptr; }))
                return nullptr;
            QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(2, 2));
            if (!QTest::qWaitFor([&] { return named(QStringLiteral("请输入分组名称")) != nullptr; }))
                return nullptr;
            return named(QStringLiteral("请输入分组名称"));
        }
        case Field::outlineTitle:
            CreateOutlineDialog(QStringLiteral("b1"), 1, {}).show(*host);
            return top<QLineEdit>();
        case Field::roomName:
        case Field::roomTarget:
            SpellingCreateRoomDialog().show(*host);
            return top<SpellingRoomFormView>()->field(
                field == Field::roomName ? SpellingRoomForm::Field::name : SpellingRoomForm::Field::target);
        case Field::chapterTitle:
            // Kept in a member, as a local fixture would take the page and its title field away on
            // return.
            editor = std::make_unique<quill_test::EditorPageFixture>();
            if (!editor->open())
                return nullptr;
            return editor->page()->findChild<EditorBodyWidget*>()->titleField();
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        // The drop comes before the book is stored, or it would remove the book as well. Both are
        // done once for all rows.
        quill_test::awaitTask(WriterDB::instance().dropOfflineDB());
        quill_test::EditorPageFixture::storeBook(1, QStringLiteral("c1"));
    }
    void init() {
        host = quill_test::openDialogHost(QStringLiteral("length_limited_fields_hive"));
        QVERIFY(host);
    }
    void cleanup() {
        // The editor goes before the host and the store is closed last, so no widget is still
        // alive when the store closes.
        editor.reset();
        host.reset();
        HiveUtil::close();
    }

    void fullFieldKeepsItsText_data() {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("typed");     // keys typed inside the full field
        QTest::addColumn<QString>("pasted");    // pasted inside it, and one short
        QTest::addColumn<QString>("firstKept"); // what one short takes of the paste
        // The pasted Han characters do not occur in the repeated Han text, so an inserted one
        // cannot be mistaken for text that was already there.
        const QString digits = QStringLiteral("1234567890");
        const QString han = QStringLiteral("青简写作春夏秋冬山水");
        // The letters must be dropped before the length is counted: of "x8y9" the digit 8 takes
        // the one free place. If x were counted first, nothing would be inserted. The mobile and
        // room target rows check the same.
        QTest::newRow("SMS code") << Field::code << QStringLiteral("123456") << "a7"
                                  << "x8y9"
                                  << "8";
        QTest::newRow("mobile") << Field::mobile << QStringLiteral("13812345678") << "x7"
                                << "x8y9"
                                << "8";
        // The leading space is never accepted in a password, so y is the first character to fit.
        QTest::newRow("password") << Field::password << varied(QStringLiteral("abcdefgh"), 16) << "x"
                                  << " yz"
                                  << "y";
        QTest::newRow("deletion reason")
            << Field::deleteReason << varied(han, DeleteAccountLogic::maxLength) << "x"
            << "甲乙"
            << "甲";
        QTest::newRow("book name") << Field::bookName << varied(han, EditBookLogic::nameLimit) << "x"
                                   << "甲乙"
                                   << "甲";
        QTest::newRow("book author") << Field::bookAuthor << varied(han, EditBookLogic::authorLimit) << "x"
                                     << "甲乙"
                                     << "甲";
        QTest::newRow("book introduction")
            << Field::bookIntro << varied(han, EditBookLogic::introLimit) << "x"
            << "甲乙"
            << "甲";
        QTest::newRow("new group") << Field::groupName << varied(han, 40) << "x"
                                   << "甲乙"
                                   << "甲";
        // This title drops the leading space of the paste, so the free place goes to the character
        // after it. The room name does the same.
        QTest::newRow("outline title")
            << Field::outlineTitle << varied(han, CreateOutlineDialog::titleLimit) << "x"
            << " 甲乙"
            << "甲";
        QTest::newRow("room name") << Field::roomName << varied(han, 15) << "x"
                                   << " 甲乙"
                                   << "甲";
        QTest::newRow("room target") << Field::roomTarget << varied(digits, 5) << "a7"
                                     << "x8y9"
                                     << "8";
        QTest::newRow("chapter title")
            << Field::chapterTitle << varied(han, EditorBodyTabLogic::maxTitleLength) << "x"
            << "甲乙"
            << "甲";
    }
    void fullFieldKeepsItsText() {
        QFETCH(Field, field);
        QFETCH(QString, full);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, firstKept);
        QWidget* w = open(field);
        QVERIFY(w);
        // The row's full text is exactly as long as the limit, so the limit is taken from it and
        // not listed again.
        const int limit = int(full.size());
        // Selecting everything makes the paste replace any text the field opened with.
        placeCaret(w, 0, true);
        paste(w, full);
        // Proves that the field accepts its whole limit; without this a field that is too short
        // would pass the checks below.
        QCOMPARE(textOf(w), full);

        // Full: nothing goes in, nothing goes out, the caret stays.
        const int mid = limit / 2;
        placeCaret(w, mid);
        // The caret stands in the middle, where a field that merely cuts its end would let the key
        // in and push out the last character.
        QTest::keyClicks(w, typed);
        QCOMPARE(textOf(w), full);
        QCOMPARE(caretOf(w), mid);
        paste(w, pasted);
        QCOMPARE(textOf(w), full);

        // One short: the first character of the paste that the field takes fits, where the caret
        // is; the rest of the paste does not, and the text after the caret stays.
        placeCaret(w, limit);
        QTest::keyClick(w, Qt::Key_Backspace);
        QCOMPARE(textOf(w), full.left(limit - 1));
        // Backspace left the caret at the end, so it is moved back to the middle before the paste.
        placeCaret(w, mid);
        paste(w, pasted);
        // For the SMS code, "123456" loses its 6 and the caret goes to 3. Pasting "x8y9" gives
        // "123" + "8" + "45", that is "123845", since mid(3, 6 - 1 - 3) is "45". The caret ends at
        // 4, right after the inserted digit.
        QCOMPARE(textOf(w), full.left(mid) + firstKept + full.mid(mid, limit - 1 - mid));
        QCOMPARE(caretOf(w), mid + 1);
    }
};

QUILL_TEST_MAIN(TestLengthLimitedFields)
#include "tst_length_limited_fields.moc"
