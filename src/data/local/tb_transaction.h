#pragma once

#include "data/local/tb_base.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

// A transaction on the current writing database whose caller shows the author why it failed
// (the editor's save): as TBBase::runTransaction, and on failure `failure` receives the
// database's own reason ("database or disk is full", "attempt to write a readonly database").
class TBTransaction : public TBBase {
public:
    static QCoro::Task<bool> run(TransactionAction action, std::shared_ptr<QString> failure);
};
