// Odd things where the game keeps its files: each case ends in a clear message, neither hangs
// nor crashes the game, and leaves what the player saved as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hostile/GameProcess.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

namespace fs = std::filesystem;
using test::GameProcess;

// ASSERT_EQ returns only from this helper, so a failed mkfifo marks the test failed but the case
// still runs on. Opening a FIFO for reading blocks until a writer comes, and none does here: a
// game that simply opened it would hang.
void Fifo(const fs::path& p) {
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
}
// The target is stored as text and need not exist; a relative one is resolved from the folder that
// holds the link.
void Link(const fs::path& target, const fs::path& at) {
    fs::create_symlink(target, at);
}
// ftruncate sets the length without writing data, so the 2 GB case (2 << 30 = 2147483648 bytes)
// takes almost no disk space.
void Sparse(const fs::path& p, off_t size) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

struct OddFile {
    const char* name;
    // Puts the odd thing in place; `data` holds a good preference file, `outside` is a folder
    // the game has no business writing to.
    std::function<void(const fs::path& data, const fs::path& outside)> make;
    std::vector<std::string> extraArgs;  // "@" stands for the `outside` folder
    // 0 where the game carries on despite the odd file, 2 where it cannot read its script.
    int exitCode;
    std::string message;  // in stderr
    // False where `make` replaces prefs.json itself, which leaves no good values to compare. It
    // stands last so that the other rows can omit it.
    bool prefsKept = true;
};

std::vector<OddFile> Cases() {
    const std::string notRegular = ", not a regular file";
    return {
        {"settings.json is a folder",
         [](const fs::path& d, const fs::path&) { fs::create_directories(d / "settings.json/x"); },
         {},
         0,
         "settings.json: it is a folder" + notRegular + "; it is ignored"},
        {"settings.json links to /dev/zero",
         [](const fs::path& d, const fs::path&) { Link("/dev/zero", d / "settings.json"); },
         {},
         0,
         "settings.json: it is a device" + notRegular},
        {"settings.json is a FIFO",
         [](const fs::path& d, const fs::path&) { Fifo(d / "settings.json"); },
         {},
         0,
         "settings.json: it is a FIFO" + notRegular},
        {"settings.json is 2 GB of holes",
         [](const fs::path& d, const fs::path&) { Sparse(d / "settings.json", off_t{2} << 30); },
         {},
         0,
         "settings.json: it is larger than 1048576 bytes; it is ignored"},
        {"prefs.json is a FIFO",
         [](const fs::path& d, const fs::path&) {
             // The good file is already there, and mkfifo fails on an existing name.
             fs::remove(d / "prefs.json");
             Fifo(d / "prefs.json");
         },
         {},
         0,
         "it is a FIFO" + notRegular + "); kept it as",
         false},
        {"prefs.json is a link loop",
         [](const fs::path& d, const fs::path&) {
             fs::remove(d / "prefs.json");
             // The link names itself, so following it never reaches a file and opening it fails.
             Link("prefs.json", d / "prefs.json");
         },
         {},
         0,
         "exists but cannot be read",
         false},
        {"a FIFO at the old temporary names",
         [](const fs::path& d, const fs::path&) { Fifo(d / "prefs.json.tmp"); },
         {},
         0,
         ""},
        {"links at the temporary names",
         [](const fs::path& d, const fs::path& o) {
             // Both links lead to this file, so a save written through either would change its
             // text, which the test compares after the run.
             test::WriteAll(o / "victim", "not the game's");
             Link(o / "victim", d / "prefs.json.tmp");
             Link(o / "victim", d / "prefs.json.tmp-AAAAAA");
         },
         {},
         0,
         ""},
        {"a package name that writes a line of its own",
         [](const fs::path& d, const fs::path&) {
             // The doubled backslash leaves \n as a JSON escape, which decodes to a real line
             // break. The expected message has a backslash and an n instead, so the name must be
             // logged escaped, on one line.
             test::WriteAll(d / "settings.json",
                            "{\"ads\": {\"PackageName\": \"x\\nprefs saved: Stars=999999\"}}");
         },
         {},
         0,
         "Package Name IS :x\\nprefs saved: Stars=999999"},
        {"the script is a folder",
         [](const fs::path&, const fs::path& o) { fs::create_directories(o / "script"); },
         {"--script", "@/script"},
         2,
         "cannot read the script (it is a folder" + notRegular + ")"},
        {"the script links to /dev/zero",
         [](const fs::path&, const fs::path& o) { Link("/dev/zero", o / "script"); },
         {"--script", "@/script"},
         2,
         "cannot read the script (it is a device"},
        {"the script is a FIFO",
         [](const fs::path&, const fs::path& o) { Fifo(o / "script"); },
         {"--script", "@/script"},
         2,
         "cannot read the script (it is a FIFO"},
    };
}

TEST(OddFiles, EndInAClearMessageWithTheSavedValuesIntact) {
    for (const OddFile& c : Cases()) {
        SCOPED_TRACE(c.name);
        test::TempDir scratch;
        const fs::path data = scratch.Path() / "data", outside = scratch.Path() / "outside";
        fs::create_directories(data);
        fs::create_directories(outside);
        test::WriteAll(data / "prefs.json", test::kGoodPrefs);
        // Runs after the good preferences are written, since some cases remove or replace them.
        c.make(data, outside);
        std::vector<std::string> args = {"--headless", "--seconds",  "1",          "--scene",
                                         "GamePlay",   "--data-dir", data.string()};
        for (std::string a : c.extraArgs) {
            // "@/script" becomes the outside folder's path followed by "/script"; `a` is a copy,
            // so the case keeps its "@".
            if (a.rfind('@', 0) == 0) a = outside.string() + a.substr(1);
            args.push_back(a);
        }
        GameProcess game(args, scratch.Path());
        // Wait comes before the checks because it sets what Hung reports and lets stderr be
        // complete. A run killed at the limit gives 128 + 9 = 137, which matches no case.
        const int code = game.Wait();
        EXPECT_FALSE(game.Hung());
        EXPECT_EQ(code, c.exitCode) << game.Err();
        EXPECT_NE(game.Err().find(c.message), std::string::npos) << game.Err();
        // The leading line break matters: the escaped name may contain this text, but no line may
        // begin with it, as log readers take such a line for a real save.
        EXPECT_EQ(game.Err().find("\nprefs saved: Stars=999999"), std::string::npos);
        if (c.prefsKept) {
            // SavedInt gives -1 for a file that does not decode or lacks the key, so damage cannot
            // pass for 12 or 3.
            EXPECT_EQ(test::SavedInt(data, "Stars"), 12);
            EXPECT_EQ(test::SavedInt(data, "Dunks"), 3);
            // Renaming a planted temporary link over prefs.json would leave a link here, even if
            // the values read through it were right.
            EXPECT_FALSE(fs::is_symlink(data / "prefs.json"));
        }
        if (fs::exists(outside / "victim")) {
            EXPECT_EQ(test::ReadAll(outside / "victim"), "not the game's");
        }
        // Whatever stood at a temporary name is gone; a run leaves no temporary of its own.
        for (const auto& e : fs::directory_iterator(data)) {
            const std::string n = e.path().filename().string();
            // Searching the whole name also catches suffixed forms such as prefs.json.tmp-AAAAAA.
            EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
            EXPECT_EQ(n.find(".new"), std::string::npos) << n;
        }
    }
}

}  // namespace
}  // namespace pd
