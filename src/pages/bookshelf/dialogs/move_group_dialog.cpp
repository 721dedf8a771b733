#include "pages/bookshelf/dialogs/move_group_dialog.h"

#include "pages/bookshelf/logics/bookshelf_logic.h"
#include "pages/bookshelf/logics/move_group_logic.h"
#include "widget/dialog_card.h"
#include "widget/move_target_list.h"
#include "widget/overlay/overlay_host.h"

#include <memory>

quint64 MoveGroupDialog::show(OverlayHost& host) const {
    auto logic = std::make_shared<MoveGroupLogic>();
    MoveTargetList::Source source;
    source.load = [logic] { return logic->load(); };
    source.create = [logic](QString name) { return logic->createGroup(std::move(name)); };
    source.rowTexts = [logic] {
        QStringList texts{BookshelfLogic::rootName};
        for (const auto& group : logic->groups())
            texts << group->name;
        return texts;
    };
    source.selected = [logic] { return logic->selected(); };
    source.select = [logic](int row) { logic->select(row); };
    auto* content = new MoveTargetList(std::move(source), QStringLiteral("请输入新分组名称"),
                                       MoveGroupLogic::nameLimit, afterCreate);
    auto* card = new DialogCard(QStringLiteral("移动分组"), content);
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
