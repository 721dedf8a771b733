#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

// Where the machine's hardware id comes from. The id identifies this installation to the server
// and must stay the same across runs and reinstalls of the program.
class HardwareIdSource {
public:
    virtual ~HardwareIdSource() = default;

    // The id as text, or an empty text when this machine has none that can be read.
    virtual QCoro::Task<QString> readHardwareId() = 0;

    // The source for the running system: the management query on Windows, the firmware UUID or
    // the machine id on Linux.
    static std::unique_ptr<HardwareIdSource> createDefault();
};
