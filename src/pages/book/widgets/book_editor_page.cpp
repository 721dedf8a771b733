#include "pages/book/widgets/book_editor_page.h"

#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "pages/book/logics/editor_config_logic.h"
#include "pages/book/logics/editor_session.h"
#include "pages/book/logics/right_sidebar_logic.h"
#include "pages/book/widgets/book_editor_presenter.h"
#include "pages/book/widgets/book_menu_widget.h"
#include "pages/book/widgets/catalogue_presenter.h"
#include "pages/book/widgets/editor_background_widget.h"
#include "pages/book/widgets/editor_body_widget.h"
#include "pages/book/widgets/editor_bottom_bar_widget.h"
#include "pages/book/widgets/editor_page_parts.h"
#include "pages/book/widgets/editor_search_box_widget.h"
#include "pages/book/widgets/editor_top_bar_widget.h"
#include "pages/book/widgets/right_sidebar_widget.h"
#include "services/hotkeys/hot_key_util.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {
BookEntity routeBook(const std::any& argument) {
    if (const auto* book = std::any_cast<BookEntity>(&argument))
        return *book;
    return {};
}
} // namespace

BookEditorPage::BookEditorPage(const std::any& book, std::shared_ptr<BookEditorPresenter> presenter,
                               QWidget* parent)
    : QWidget(parent)
    , presenter_(std::move(presenter)) {
    session_ = std::make_unique<EditorSession>(routeBook(book), presenter_.get());
    // The presenter builds the page's views with the session's controllers while the page lives.
    if (presenter_)
        presenter_->setSession(session_.get());
    auto* config = session_->config();
    if (auto* menu = session_->bookMenu())
        menu->setCorrectionPanelProbe([side = QPointer<RightSidebarLogic>(session_->rightSidebar())] {
            return side && side->currentPanelType() == FeaturePanelType::smartCorrection;
        });
    background_ = new EditorBackgroundWidget(config, this);

    // Inside the background: a part of the page that paints its own opaque ground (the text
    // field on a plain colour) then keeps the background from painting under it when it alone
    // is repainted, as it is on every key.
    content_ = new QWidget(background_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new EditorTopBarWidget(EditorPageParts::topBar(*session_), presenter_.get()));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Born inside the page: these show or hide themselves while they are built, and a widget
    // without a parent that shows itself is a window of its own.
    row->addWidget(new BookMenuWidget(
        session_->bookMenu(), EditorPageParts::catalogue(*session_),
        std::make_shared<CataloguePresenter>(session_->bookMenu(), presenter_.get()), content_));
    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    panesRow_ = new QHBoxLayout;
    panesRow_->setContentsMargins(0, 0, 0, 0);
    panesRow_->setSpacing(0);
    auto* left = newPane(EditorBodyTabManagerLogic::leftTag);
    left->setBackdrop(background_);
    panesRow_->addWidget(left, 1);
    middle->addLayout(panesRow_, 1);
    middle->addWidget(
        new EditorBottomBarWidget(EditorPageParts::bottomBar(*session_), presenter_.get(), content_));
    row->addLayout(middle, 1);
    row->addWidget(new RightSidebarWidget(EditorPageParts::sidebar(*session_), presenter_.get()));
    column->addLayout(row, 1);
    // The find box floats over the whole page.
    new EditorSearchBoxWidget(session_->searchBox(), this);

    // The editor keys live while the page has the focus; the controller says when.
    if (auto* editor = session_->bookEditor()) {
        QPointer<BookEditorLogic> logic(editor);
        connect(editor, &BookEditorLogic::editorHotKeysChanged, this, [logic](int phraseKeyCount) {
            if (phraseKeyCount < 0) {
                HotKeyUtil::instance().unregisterEditor();
                return;
            }
            HotKeyUtil::instance().registerEditorHotKey(
                phraseKeyCount, [logic](const EditorHotKeyCall& call) {
                    if (logic)
                        logic->onEditorHotKey(call.hotKeyType, call.quickInputIndex);
                });
        });
    }
    if (auto* manager = session_->tabManager())
        connect(manager, &BaseLogic::changed, this, &BookEditorPage::rebuildPanes);
    rebuildPanes();
}

BookEditorPage::~BookEditorPage() {
    // The views go first: they hold connections into the controllers the session removes.
    delete content_;
    content_ = nullptr;
    if (presenter_)
        presenter_->setSession(nullptr);
    session_.reset();
}

QString BookEditorPage::bookName() const {
    auto* editor = session_ ? session_->bookEditor() : nullptr;
    return editor ? QString(editor->book().name) : QString();
}

void BookEditorPage::rebuildPanes() {
    auto* manager = session_->tabManager();
    const bool split = manager && manager->isDoubleTab();
    // The right pane exists only while split screen is on; the left one is never rebuilt.
    if (split && !rightPane_) {
        rightPane_ = newPane(EditorBodyTabManagerLogic::rightTag);
        rightPane_->setBackdrop(background_);
        panesRow_->addWidget(rightPane_, 1);
    } else if (!split && rightPane_) {
        delete rightPane_;
        rightPane_ = nullptr;
    }
}

EditorBodyWidget* BookEditorPage::newPane(const QString& tag) const {
    return new EditorBodyWidget(tag, EditorPageParts::pane(*session_, tag));
}

void BookEditorPage::resizeEvent(QResizeEvent*) {
    background_->setGeometry(rect());
    content_->setGeometry(rect());
}
