/*
 * Shows a list of groups to move to, with a way to create one, and hands the choice to the
 * callback. The lambdas share ownership of the logic, so it lives as long as the dialog keeps
 * them.
 */
#include "pages/bookshelf/dialogs/move_group_dialog.h"

#include "pages/bookshelf/logics/bookshelf_logic.h"
#include "pages/bookshelf/logics/move_group_logic.h"
#include "widget/move_target_list.h"

#include <memory>

quint64 MoveGroupDialog::show(OverlayHost& host) const {
    auto logic = std::make_shared<MoveGroupLogic>();
    MoveTargetList::Source source = MoveTargetList::sourceOf(logic);
    source.create = [logic](QString name) { return logic->createGroup(std::move(name)); };
    source.rowTexts = [logic] {
        // The root comes first, so row 0 is the root and row 1 is groups()[0].
        QStringList texts{BookshelfLogic::rootName};
        for (const auto& group : logic->groups())
            texts << group->name;
        return texts;
    };
    auto* content = new MoveTargetList(std::move(source), QStringLiteral("请输入新分组名称"),
                                       MoveGroupLogic::nameLimit, afterCreate);
    return MoveTargetList::showDialog(
        host, QStringLiteral("移动分组"), content, [logic] { return logic->chosenId(); }, callback);
}
