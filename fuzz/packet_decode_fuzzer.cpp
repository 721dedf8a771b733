// Feeds arbitrary frames to the realtime decoder. A frame either decodes or is refused with
// CodecError; anything else (a crash, another exception, a sanitizer report) is a finding. What
// decodes must survive a round trip through the encoder unchanged.
#include "data/socket/code_c.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const Packet packet = CodeC::decode(bytes);
        (void)packet.toString();
        const Packet again = CodeC::decode(CodeC::encode(packet));
        if (again.version != packet.version || again.command != packet.command || again.data != packet.data)
            std::abort();
    } catch (const CodecError&) {
    }
    return 0;
}
