/*
 * Connects the volume-choosing dialog to a MoveVolumeLogic, which supplies the rows, creates
 * volumes and knows the chosen id. The closures share ownership of the logic, so it stays alive
 * after show() returns for as long as one of them does.
 */
#include "pages/book/dialogs/move_volume_dialog.h"

#include "pages/book/logics/catalogue_store.h"
#include "pages/book/logics/move_volume_logic.h"
#include "widget/mouse_hover.h"
#include "widget/move_target_list.h"

#include <memory>

quint64 MoveVolumeDialog::show(OverlayHost& host) const {
    auto logic = std::make_shared<MoveVolumeLogic>(bookId);
    MoveTargetList::Source source = MoveTargetList::sourceOf(logic);
    source.create = [logic](QString name) { return logic->createVolume(std::move(name)); };
    source.rowTexts = [logic] {
        // The book's top level takes row 0, so the volume at index i appears in row i + 1.
        QStringList texts{QStringLiteral("书籍目录")};
        for (const auto& volume : logic->volumes())
            texts << volume->title;
        return texts;
    };
    // The rows take the title colour: a fixed dark grey would vanish on the dark page ground.
    auto* content = new MoveTargetList(std::move(source), QStringLiteral("输入新分卷名称"),
                                       CatalogueStore::nameLimit, onCreated);
    content->setObjectName(QStringLiteral("moveVolume"));
    content->createButton()->setObjectName(QStringLiteral("createVolume"));
    return MoveTargetList::showDialog(
        host, QStringLiteral("移至分卷"), content, [logic] { return logic->chosenId(); }, callback);
}
