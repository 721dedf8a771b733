#pragma once

#include "entity/book_entity.h"
#include "logic/base_logic.h"

#include <QStringList>

// The book the editor page edits: its tree of volumes, chapters and outline entries (without
// contents), its quick-input phrases and the immersive-mode flag.
class BookEditorLogic : public BaseLogic {
    Q_OBJECT
public:
    // `routeBook` is the route's argument, taken at init.
    explicit BookEditorLogic(BookEntity routeBook, QObject* parent = nullptr);

    void onInit() override;

    const BookEntity& book() const { return book_; }
    const QStringList& quickInputList() const { return quickInputList_; }
    bool isImmersiveMode() const { return isImmersiveMode_; }

private:
    BookEntity routeBook_;
    BookEntity book_;
    QStringList quickInputList_;
    bool isImmersiveMode_ = false;
};
