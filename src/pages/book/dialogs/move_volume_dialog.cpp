#include "pages/book/dialogs/move_volume_dialog.h"

#include "pages/book/logics/catalogue_store.h"
#include "pages/book/logics/move_volume_logic.h"
#include "widget/dialog_card.h"
#include "widget/mouse_hover.h"
#include "widget/move_target_list.h"
#include "widget/overlay/overlay_host.h"

#include <memory>

quint64 MoveVolumeDialog::show(OverlayHost& host) const {
    auto logic = std::make_shared<MoveVolumeLogic>(bookId);
    MoveTargetList::Source source;
    source.load = [logic] { return logic->load(); };
    source.create = [logic](QString name) { return logic->createVolume(std::move(name)); };
    source.rowTexts = [logic] {
        QStringList texts{QStringLiteral("书籍目录")};
        for (const auto& volume : logic->volumes())
            texts << volume->title;
        return texts;
    };
    source.selected = [logic] { return logic->selected(); };
    source.select = [logic](int row) { logic->select(row); };
    // The rows take the title colour: a fixed dark grey would vanish on the dark page ground.
    auto* content = new MoveTargetList(std::move(source), QStringLiteral("输入新分卷名称"),
                                       CatalogueStore::nameLimit, onCreated);
    content->setObjectName(QStringLiteral("moveVolume"));
    content->createButton()->setObjectName(QStringLiteral("createVolume"));
    auto* card = new DialogCard(QStringLiteral("移至分卷"), content);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    const auto selection = callback;
    card->addButton(QStringLiteral("确定"), DialogButton::Kind::confirm, [logic, selection] {
        if (selection)
            selection(logic->chosenId());
    });
    DialogOptions options;
    options.clickMaskDismiss = false;
    return host.showDialog(card, options);
}
