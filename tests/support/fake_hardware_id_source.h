#pragma once

#include "platform/hardware_id_source.h"

// A machine whose hardware id is whatever the test says; counts the queries.
class FakeHardwareIdSource : public HardwareIdSource {
public:
    explicit FakeHardwareIdSource(QString id = {})
        : id_(std::move(id)) {}

    QCoro::Task<QString> readHardwareId() override {
        ++queries;
        co_return id_;
    }

    int queries = 0;

private:
    QString id_;
};
