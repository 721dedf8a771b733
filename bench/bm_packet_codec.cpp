/*
 * Times CodeC in both directions on the packet roomUpdate builds: decoding one ready frame again
 * and again, and encoding the packet anew each time. Both report throughput in encoded bytes.
 */
#include "data/socket/code_c.h"

#include <benchmark/benchmark.h>

namespace {
// A room update as the server pushes it during a contest: the room and fifty members.
Packet roomUpdate() {
    nlohmann::ordered_json users = nlohmann::ordered_json::array();
    for (int i = 0; i < 50; ++i) {
        // Values depend on i alone, so every run builds the same members: the last, i = 49, gets
        // wordCount 1000 + 37 * 49 = 2813 and status 1.
        users.push_back({{"userId", 10000 + i},
                         {"deviceUuid", "0123456789abcdef0123456789abcdef"},
                         {"nickName", "写手" + std::to_string(i)},
                         {"wordCount", 1000 + 37 * i},
                         {"status", i % 3},
                         {"joinSort", i}});
    }
    nlohmann::ordered_json data = {{"reason", "有人加入了房间"},
                                   {"room", {{"id", "r1"}, {"name", "晨间拼字"}, {"targetNum", 3000}}},
                                   {"roomUserList", users}};
    return Packet::createPacket(data, 2000);
}
} // namespace

// Every frame of a flood passes through decode on the UI thread.
static void BM_PacketDecode(benchmark::State& state) {
    // Encoded before the loop, so its cost stays out of the decode time.
    const QByteArray frame = CodeC::encode(roomUpdate());
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeC::decode(frame));
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_PacketDecode)->Unit(benchmark::kMicrosecond);

static void BM_PacketEncode(benchmark::State& state) {
    const Packet packet = roomUpdate();
    // Outlives the loop, where each frame is destroyed; the last frame's size is multiplied by the
    // iteration count.
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray frame = CodeC::encode(packet);
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_PacketEncode)->Unit(benchmark::kMicrosecond);
