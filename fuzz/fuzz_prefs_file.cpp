// Arbitrary bytes as prefs.json in a data folder, opened by the store and saved over. Every
// input costs a folder, a file, a writer thread and a durable save, so this runs far fewer
// inputs than fuzz_prefs, which fuzzes the same decoder in memory.
#include <cstdint>

#include "FuzzDriver.h"
#include "LoaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const pd::fuzz::ScratchDir scratch("fuzz-prefs-file");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pd::fuzz::Require("fuzz_prefs_file", pd::fuzz::CheckPrefsFile(bytes, scratch.path / "data"));
    return 0;
}
