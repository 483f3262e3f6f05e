#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/prefs/PrefStore.h"

namespace pd {
namespace {

// A store of 64 keys the size real ones are, several too long for the small-string buffer.
class BenchStore {
public:
    explicit BenchStore(const char* name)
        : dir_(std::filesystem::temp_directory_path() /
               (std::string("pd-prefs-bench-") + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        log_.SetEcho(false);
        store_.Open(dir_);
        for (int n = 0; n < 64; ++n) {
            keys_.push_back((n % 2 ? "level." : "progress.level.") + std::to_string(n) +
                            ".bestScore");
            if (n % 4 == 0) {
                store_.SetFloat(keys_.back(), static_cast<float>(n) * 1.25f);
            } else {
                store_.SetInt(keys_.back(), n * 1000);
            }
        }
        store_.Flush();
    }
    ~BenchStore() {
        store_.Flush();
        std::filesystem::remove_all(dir_);
    }

    PrefStore& Store() { return store_; }
    const std::string& Key(int n) const { return keys_[static_cast<std::size_t>(n) & 63]; }

private:
    std::filesystem::path dir_;
    Log log_;
    PrefStore store_{log_};
    std::vector<std::string> keys_;
};

// What a frame pays: one change and the hand-over, while the writer is busy on the disk.
void BM_EndFrameAfterOneChange(benchmark::State& state) {
    BenchStore bench("endframe");
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        bench.Store().SetInt(bench.Key(frame * 3), frame);
        bench.Store().EndFrame();
    }
    state.counters["writes"] = static_cast<double>(bench.Store().WritesCompleted());
}
BENCHMARK(BM_EndFrameAfterOneChange);

// Most frames change nothing.
void BM_EndFrameWithoutChange(benchmark::State& state) {
    BenchStore bench("idle");
    for (auto _ : state) bench.Store().EndFrame();
}
BENCHMARK(BM_EndFrameWithoutChange);

// A whole save of 64 keys until it is on disk: encode, write, fsync, rename, fsync the folder.
void BM_SaveAll64KeysToDisk(benchmark::State& state) {
    BenchStore bench("flush");
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        bench.Store().SetInt(bench.Key(frame), frame);
        bench.Store().EndFrame();
        bench.Store().Flush();
    }
}
BENCHMARK(BM_SaveAll64KeysToDisk)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace pd
