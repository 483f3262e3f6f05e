/*
 * Runs a preference store against a real folder, checking what it reads, refuses, logs and leaves
 * on disk. Most tests follow one path: values are set in memory, EndFrame or Flush hands them to a
 * background writer, and a second store opened on the same folder shows what reached the file. The
 * rest prepare a damaged, newer or unreachable prefs.json before Open and check whether it is
 * moved aside, left alone or retried. Flush comes before the write count is read, because the save
 * itself happens on another thread. The fixture's folder and log are shared by the stores of a
 * test, so warning counts cover them all.
 */
#include "platform/prefs/PrefStore.h"

#include "platform/prefs/PrefFormat.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>

#include "pref_test_support.h"

namespace pd {
namespace {

namespace fs = std::filesystem;
using test::CountLines;
using test::CountWarnings;
using test::ReadBytes;
using test::WriteBytes;

class PrefStoreTest : public test::PrefDirTest {};

TEST_F(PrefStoreTest, ValuesWrittenByOneStoreAreReadByTheNext) {
    {
        // The inner block ends this store's life before the next one opens, so the values read
        // below can only have come through the file. EndFrame hands the save over but nothing here
        // waits for it; that is left to the destructor.
        PrefStore store(log_);
        ASSERT_TRUE(store.Open(dir_));
        store.SetInt("stars", 5);
        store.SetInt("debt", -7);
        store.SetInt("max", INT_MAX);
        store.SetInt("min", INT_MIN);
        store.SetFloat("bestScore", 9.07f);
        store.SetFloat("tiny", FLT_TRUE_MIN);
        store.SetFloat("huge", -FLT_MAX);
        store.SetFloat("negZero", -0.0f);
        store.SetFloat("whole", 3.0f);
        // This key needs both multi-byte UTF-8 and JSON escapes for the quotes, the backslash and
        // the newline. It must match byte for byte when it is looked up again after loading.
        store.SetInt("emoji \xF0\x9F\x8F\x80 \"quoted\" \\ \n", 1);
        store.EndFrame();
    }  // the destructor must finish the save
    PrefStore next(log_);
    ASSERT_TRUE(next.Open(dir_));
    EXPECT_EQ(next.GetInt("stars"), 5);
    EXPECT_EQ(next.GetInt("debt"), -7);
    EXPECT_EQ(next.GetInt("max"), INT_MAX);
    EXPECT_EQ(next.GetInt("min"), INT_MIN);
    EXPECT_EQ(next.GetFloat("bestScore"), 9.07f);
    EXPECT_EQ(next.GetFloat("tiny"), FLT_TRUE_MIN);
    EXPECT_EQ(next.GetFloat("huge"), -FLT_MAX);
    // -0.0f == 0.0f is true, so an equality check would pass even with the sign lost. Only the
    // sign bit tells them apart.
    EXPECT_TRUE(std::signbit(next.GetFloat("negZero")));
    EXPECT_EQ(next.GetFloat("whole"), 3.0f);
    // GetFloat converts an int, so the check on "whole" above would pass for a stored int 3 as
    // well. Looking at the entry itself shows whether the type survived.
    for (const auto& [key, value] : next.Entries()) {
        if (key == "whole") {
            EXPECT_TRUE(value.IsFloat()) << "3.0 came back as an int";
        }
    }
    EXPECT_EQ(next.GetInt("emoji \xF0\x9F\x8F\x80 \"quoted\" \\ \n"), 1);
    EXPECT_EQ(CountWarnings(log_), 0);

    // A person can read it, and floats are not printed as 9.069999694824219.
    const std::string text = ReadBytes(File());
    // These fragments pin the exact spelling, including the space after each colon and the type
    // tag around each value. The ".0" in 3.0 keeps a whole float looking like a float to a person
    // reading the file.
    EXPECT_NE(text.find("\"format\": 1"), std::string::npos) << text;
    EXPECT_NE(text.find("\"stars\": {\"i\": 5}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"bestScore\": {\"f\": 9.07}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"whole\": {\"f\": 3.0}"), std::string::npos) << text;
}

TEST_F(PrefStoreTest, MissingKeysReadZeroAndNothingIsWrittenUntilAChange) {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(dir_ / "not" / "yet"));  // the folder is created
    EXPECT_TRUE(fs::is_directory(dir_ / "not" / "yet"));
    EXPECT_FALSE(store.Has("stars"));
    EXPECT_EQ(store.GetInt("stars"), 0);
    EXPECT_EQ(store.GetFloat("stars"), 0.0f);
    EXPECT_TRUE(store.Entries().empty());
    // Both ways of starting a save are tried with nothing changed. Reading missing keys above must
    // not have created them either, or a file would appear here.
    store.EndFrame();
    store.Flush();
    EXPECT_EQ(store.WritesCompleted(), 0u);
    EXPECT_FALSE(fs::exists(dir_ / "not" / "yet" / "prefs.json"));
    EXPECT_TRUE(store.CanSave());
}

TEST_F(PrefStoreTest, EntriesAreSortedAndEachKeyHoldsTheTypeLastSet) {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(dir_));
    // The keys go in as b, c, a and must come out as a, b, c. Setting b again replaces its float,
    // so three entries remain and not four.
    store.SetFloat("b", 1.5f);
    store.SetInt("c", 3);
    store.SetInt("a", 1);
    store.SetInt("b", 2);  // was a float
    const PrefEntries entries = store.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, "a");
    EXPECT_EQ(entries[1].first, "b");
    EXPECT_EQ(entries[1].second, PrefValue::Int(2));
    EXPECT_EQ(entries[2].first, "c");
}

// Float to int drops the fraction toward zero, so -2.9 gives -2, and values outside the int range
// stop at its ends. A plain cast of such a value is undefined in C++, hence the cases at the edge:
// 2147483648.0f is 2^31, one more than INT_MAX, while -2147483648.0f is exactly INT_MIN.
TEST_F(PrefStoreTest, ReadingTheOtherTypeConverts) {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(dir_));
    const struct {
        float stored;
        int asInt;
    } cases[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {0.5f, 0},
        {1e20f, INT_MAX},
        {-1e20f, INT_MIN},
        {2147483648.0f, INT_MAX},
        {-2147483648.0f, INT_MIN},
    };
    for (const auto& c : cases) {
        store.SetFloat("f", c.stored);
        EXPECT_EQ(store.GetInt("f"), c.asInt) << c.stored;
    }
    // 16777217 is 2^24 + 1, and a float has 24 significant bits. It lies midway between 16777216
    // and 16777218, and the tie goes to the even neighbour, 16777216.
    store.SetInt("i", 16777217);  // not representable: nearest float
    EXPECT_EQ(store.GetFloat("i"), 16777216.0f);
    store.SetInt("i", -3);
    EXPECT_EQ(store.GetFloat("i"), -3.0f);
}

TEST_F(PrefStoreTest, UnsavableKeysAndValuesAreRefusedWithOneWarningEach) {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(dir_));
    store.SetFloat("speed", 2.0f);
    // Each key breaks a different rule: empty, one byte over the limit of 256, an overlong
    // encoding of a slash, and an encoded surrogate.
    const std::string badKeys[] = {"", std::string(257, 'k'), "bad \xC0\xAF utf8",
                                   "surrogate \xED\xA0\x80"};
    for (const auto& key : badKeys) {
        // The repeat stands for game code that sets the same bad key each frame. Four keys refused
        // three times make twelve refusals but must leave four warnings.
        for (int frame = 0; frame < 3; ++frame) store.SetInt(key, 1);
        EXPECT_FALSE(store.Has(key));
    }
    // All nine refusals here fall on one key, so they share one warning even though the bad values
    // differ. The refused sets must also leave the earlier 2.0 in place.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        for (int frame = 0; frame < 3; ++frame) store.SetFloat("speed", bad);
    }
    EXPECT_EQ(store.GetFloat("speed"), 2.0f);
    EXPECT_EQ(CountWarnings(log_), 4 + 1);  // one per bad key, one for "speed"
    EXPECT_EQ(store.Entries().size(), 1u);
    store.SetInt(std::string(256, 'k'), 1);  // the longest allowed
    EXPECT_TRUE(store.Has(std::string(256, 'k')));
}

TEST_F(PrefStoreTest, SavesOnlyWhenSomethingChanged) {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(dir_));
    store.SetInt("stars", 1);
    store.EndFrame();
    // Waiting here keeps the first save apart from the second. Without it the writer could still
    // be busy when the next change is handed over, and the count of writes would depend on timing.
    store.Flush();
    EXPECT_EQ(store.WritesCompleted(), 1u);
    // Of these three sets only the first one of "volume" changes anything, so the second round
    // adds exactly one write. The extra EndFrame and Flush must find nothing left to save.
    store.SetInt("stars", 1);  // same value
    store.SetFloat("volume", 0.5f);
    store.SetFloat("volume", 0.5f);
    store.EndFrame();
    store.EndFrame();
    store.Flush();
    store.Flush();
    EXPECT_EQ(store.WritesCompleted(), 2u);
    EXPECT_EQ(store.LastWritten(), store.Entries());
}

// A reader that skips its reads while the change count stands still must miss no change: a
// new value, a type change and a loaded file count; the same value and a refused key do not.
TEST_F(PrefStoreTest, TheChangeCountMovesExactlyWhenAValueReadsDifferently) {
    WriteBytes(File(), R"({"format": 1, "values": {"stars": {"i": 4}}})");
    PrefStore store(log_);
    // Taken before Open, so that loading the file has to move the count. Otherwise a reader that
    // remembered the earlier number would go on showing the values from before the load.
    const uint64_t before = store.Changes();
    ASSERT_TRUE(store.Open(dir_));
    ASSERT_EQ(store.GetInt("stars"), 4);
    uint64_t seen = store.Changes();
    EXPECT_NE(seen, before);
    // Compares with the last count seen and then remembers the current one, so each call answers
    // only for the sets made since the call before it.
    const auto moved = [&] {
        const bool m = store.Changes() != seen;
        seen = store.Changes();
        return m;
    };
    store.SetInt("stars", 4);
    EXPECT_FALSE(moved());
    store.SetInt("stars", 5);
    EXPECT_TRUE(moved());
    // 5 and 5.f read the same through GetInt, but the entry's type changed and with it what would
    // be saved, so this counts as a change.
    store.SetFloat("stars", 5.f);
    EXPECT_TRUE(moved());
    store.SetInt("", 1);
    EXPECT_FALSE(moved());
    store.SetInt("new", 0);
    EXPECT_TRUE(moved()) << "a key made reads as it did (0), yet it now exists";
}

// A crash test trusts these lines: each one is logged only once its values are on disk.
TEST_F(PrefStoreTest, SavesCanBeLoggedWithTheValuesOnDisk) {
    PrefStore store(log_);
    store.SetLogSaves(true);
    ASSERT_TRUE(store.Open(dir_));
    store.SetInt("Stars", 3);
    store.SetInt("Dunks", 12);
    store.EndFrame();
    store.Flush();
    // Stars was set first, yet Dunks leads the line because the entries are in key order. A crash
    // test can therefore match the whole line without knowing the order of the sets.
    EXPECT_TRUE(log_.Has("prefs saved: Dunks=12 Stars=3"));
    // The first store is still alive, so its destructor has not had a chance to save. What is read
    // here was already on disk when the line was logged.
    PrefStore next(log_);
    ASSERT_TRUE(next.Open(dir_));
    EXPECT_EQ(next.GetInt("Stars"), 3);
}

// A crash test believes these lines: no key may add a line or a word of its own.
TEST_F(PrefStoreTest, AKeyCannotForgeASaveLine) {
    // The first key tries to start a new line, the second to pass off part of its name as a Stars
    // value. A space, a newline and an equals sign inside a key are escaped, so each entry stays
    // one word and its one bare '=' stands before the real value.
    const std::string line = PrefStore::DescribeSave(
        {{"x\nprefs saved: Stars", PrefValue::Int(999999)}, {"y Stars=999999", PrefValue::Int(1)}});
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(line.find(" Stars="), std::string::npos) << line;
    EXPECT_EQ(line, "prefs saved: x\\nprefs\\x20saved:\\x20Stars=999999 y\\x20Stars\\x3d999999=1");
}

// The file is there but cannot be read (here a link loop; a mode of 000 does the same for an
// ordinary user): nothing is known about its bytes, so they are never replaced.
TEST_F(PrefStoreTest, AFileThatExistsButCannotBeOpenedIsNeverReplaced) {
    // The link points to its own name, so following it never reaches a file and opening it fails,
    // while the directory entry clearly exists. Unlike a mode of 000, this also works when the
    // test runs as root.
    fs::create_symlink("prefs.json", File());
    {
        PrefStore store(log_);
        EXPECT_FALSE(store.Open(dir_));
        EXPECT_FALSE(store.CanSave());
        store.SetInt("Stars", 1);
        // Even an explicit Flush must not write. The value set above lives in memory alone.
        store.Flush();
        EXPECT_EQ(store.WritesCompleted(), 0u);
    }
    EXPECT_TRUE(fs::is_symlink(File()));
    // symlink_status looks at the link itself. Had the link been moved aside, it would point to a
    // prefs.json that is no longer there, and a plain exists would follow it and answer false,
    // hiding the move.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "prefs.json.bad-1")));
    EXPECT_EQ(CountLines(log_, Log::Level::Warning,
                         {"exists but cannot be read", "will not be saved this session"}),
              1);
}

// The writer thread logs its saves while the game turns the log's echo and memory on and off
// (a benchmark silences it, a long run stops keeping lines): the thread sanitizer run checks it.
TEST_F(PrefStoreTest, TheLogMayBeSetUpWhileTheWriterLogsSaves) {
    PrefStore store(log_);
    store.SetLogSaves(true);
    ASSERT_TRUE(store.Open(dir_));
    log_.SetEcho(false);
    for (int frame = 1; frame <= 300; ++frame) {
        store.SetInt("Stars", frame);
        store.EndFrame();
        log_.SetKeep(frame % 2 == 0);
        if (frame % 50 == 0) log_.Clear();
    }
    // During the loop, lines may be dropped or cleared at any moment, so none of them can be
    // expected. Keeping is switched on again and pending saves are finished first; then the new
    // value 301 forces one more save, whose line must be kept.
    log_.SetKeep(true);
    store.Flush();
    store.SetInt("Stars", 301);
    store.Flush();
    EXPECT_TRUE(log_.Has("prefs saved: Stars=301"));
}

TEST_F(PrefStoreTest, FlushAndDestructorSaveChangesNotYetHandedOver) {
    {
        PrefStore store(log_);
        ASSERT_TRUE(store.Open(dir_));
        store.SetInt("a", 1);
        // Flush has to pick up the current values by itself and wait until they are written, since
        // no frame has ended.
        store.Flush();  // no EndFrame before it
        EXPECT_EQ(store.WritesCompleted(), 1u);
        EXPECT_EQ(store.LastWritten(), store.Entries());
        store.SetInt("b", 2);  // nor before the destructor
    }
    PrefStore next(log_);
    ASSERT_TRUE(next.Open(dir_));
    EXPECT_EQ(next.GetInt("a"), 1);
    EXPECT_EQ(next.GetInt("b"), 2);
}

// Hand-overs may come faster than the writer finishes, so one write can stand for several frames.
// That is why the count is only bounded, from 1 to 2000, while the final content is exact. "frame"
// and "check" are set together and must come back from the same frame, as 2000 and -2000.
TEST_F(PrefStoreTest, TheNewestValuesWinWhenFramesOutrunTheDisk) {
    PrefStore store(log_);
    ASSERT_TRUE(store.Open(dir_));
    constexpr int kFrames = 2000;
    for (int frame = 1; frame <= kFrames; ++frame) {
        store.SetInt("frame", frame);
        store.SetInt("check", -frame);
        store.EndFrame();
    }
    store.Flush();
    EXPECT_EQ(store.LastWritten(), store.Entries());
    EXPECT_GE(store.WritesCompleted(), 1u);
    EXPECT_LE(store.WritesCompleted(), static_cast<uint64_t>(kFrames));
    PrefStore next(log_);
    ASSERT_TRUE(next.Open(dir_ / "."));
    EXPECT_EQ(next.GetInt("frame"), kFrames);
    EXPECT_EQ(next.GetInt("check"), -kFrames);
}

TEST_F(PrefStoreTest, OpeningAReadableFileNeverRewritesIt) {
    // Hand-edited: odd spacing, a float given as a whole number, an unknown top-level field.
    const std::string handWritten =
        "{\"values\":{ \"stars\" : {\"i\":3}, \"volume\": {\"f\": 1} },\n"
        " \"format\": 1, \"note\": \"edited by hand\"}";
    WriteBytes(File(), handWritten);
    {
        PrefStore store(log_);
        ASSERT_TRUE(store.Open(dir_));
        EXPECT_EQ(store.GetInt("stars"), 3);
        EXPECT_EQ(store.GetFloat("volume"), 1.0f);
        // Setting the value just loaded is not a change. If it were, or if loading alone marked
        // the store as changed, the save would replace the odd spacing and drop the "note" field.
        store.SetInt("stars", 3);  // unchanged
        store.EndFrame();
        store.Flush();
        EXPECT_EQ(store.WritesCompleted(), 0u);
    }
    EXPECT_EQ(ReadBytes(File()), handWritten);
    EXPECT_EQ(CountWarnings(log_), 0);
}

struct BadFile {
    const char* name;
    std::string bytes;
    // GoogleTest finds this function by the argument's type when it prints a parameter. Showing
    // the name keeps binary or megabyte-sized contents out of the test output.
    friend void PrintTo(const BadFile& f, std::ostream* os) { *os << f.name; }
};

// A well-formed file for the truncated cases to cut. Its first 40 bytes end inside the key, at
// "star without the closing quote; cutting one byte after the start of 12 leaves a 1 that looks
// like a whole number, though the braces after it are gone.
std::string ValidFile() {
    return "{\n  \"format\": 1,\n  \"values\": {\n    \"stars\": {\"i\": 12},\n"
           "    \"bestScore\": {\"f\": 9.07}\n  }\n}\n";
}

// Wraps one value in an otherwise correct file, so that a refusal can only be due to that value.
std::string WithValue(const std::string& value) {
    return "{\"format\": 1, \"values\": {\"stars\": " + value + "}}";
}

class BadPrefFileTest : public test::PrefDirTest, public ::testing::WithParamInterface<BadFile> {};

// For damaged content Open returns false but the store remains able to save, because the old bytes
// have been moved out of the way first. A newer format or an unreadable file also makes Open
// return false, but there saving is switched off.
TEST_P(BadPrefFileTest, IsKeptAsideIntactAndTheStoreStartsEmpty) {
    const std::string bytes = GetParam().bytes;
    WriteBytes(File(), bytes);
    const fs::path aside = dir_ / "prefs.json.bad-1";
    {
        PrefStore store(log_);
        EXPECT_FALSE(store.Open(dir_));
        EXPECT_TRUE(store.Entries().empty());
        EXPECT_FALSE(fs::exists(File()));
        ASSERT_TRUE(fs::exists(aside));
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a failure, and
        // some of these files are very large.
        EXPECT_TRUE(ReadBytes(aside) == bytes) << "the kept file's bytes changed";
        EXPECT_EQ(CountLines(log_, Log::Level::Warning,
                             {File().string(), "unreadable", "kept it as " + aside.string()}),
                  1);
        // The game goes on and saves anew; the kept file stays as it was.
        EXPECT_TRUE(store.CanSave());
        store.SetInt("stars", 1);
        store.Flush();
        EXPECT_EQ(store.WritesCompleted(), 1u);
    }
    EXPECT_TRUE(ReadBytes(aside) == bytes);
    PrefStore next(log_);
    EXPECT_TRUE(next.Open(dir_));
    EXPECT_EQ(next.GetInt("stars"), 1);
}

// Gives balanced brackets, for example [[]] for a depth of 2. At 200,000 levels a parser that
// calls itself for each level could run out of stack before it can report anything.
std::string Nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Writes keys k0, k1 and so on, with a comma before each one but the first. Asked for 513 keys, it
// makes a correct file that holds one value more than the store's limit of 512.
std::string ManyKeys(int keys) {
    std::string text = "{\"format\": 1, \"values\": {";
    for (int i = 0; i < keys; ++i) {
        text += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": {\"i\": 1}";
    }
    return text + "}}";
}

// The bound a file is read with is the bound a key is added with, and a full store of the
// longest keys that need the most escaping, holding the longest numbers, still saves and loads.
TEST_F(PrefStoreTest, EveryStoreThatLoadsCanBeSavedAndLoadedAgain) {
    std::string worst(kMaxPrefKeyBytes, '\x01');
    {
        PrefStore store(log_);
        ASSERT_TRUE(store.Open(dir_));
        for (std::size_t i = 0; i < kMaxPrefKeys; ++i) {
            std::string key = worst;
            // The numbers run from 1000 to 1511, always four digits, so every key is different and
            // keeps its full length.
            key.replace(0, 4, std::to_string(1000 + i));
            store.SetFloat(key, -1.17549435e-38f);
        }
        // The store is full, so this new key is refused with a warning. The refusal must not stop
        // the 512 accepted values from being saved below.
        store.SetInt("one too many", 1);
        EXPECT_FALSE(store.Has("one too many"));
        EXPECT_EQ(
            CountLines(log_, Log::Level::Warning, {"'one too many'", "the store holds 512 values"}),
            1);
        store.Flush();
        EXPECT_TRUE(store.CanSave());
        EXPECT_EQ(store.WritesCompleted(), 1u);
    }
    PrefStore next(log_);
    EXPECT_TRUE(next.Open(dir_));
    EXPECT_EQ(next.Entries().size(), kMaxPrefKeys);
}

// Several cases sit just past a limit: 2147483648 is one above INT_MAX, and 1e39 fits a double but
// not a float. The two megabytes of spaces follow a complete object and are legal JSON, so only
// the size can rule that file out. The lambda names each test after its case, and GoogleTest needs
// those names to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    PrefStore, BadPrefFileTest,
    ::testing::Values(
        BadFile{"Empty", ""}, BadFile{"Truncated", ValidFile().substr(0, 40)},
        BadFile{"TruncatedInsideANumber", ValidFile().substr(0, ValidFile().find("12") + 1)},
        BadFile{"BinaryGarbage", std::string("\x00\xff\x13\x37prefs\x00\x80\xfe", 13)},
        BadFile{"NotAnObject", "[1, 2, 3]"}, BadFile{"BareNumber", "42"},
        BadFile{"NoFormat", "{\"values\": {}}"},
        BadFile{"FormatNotANumber", "{\"format\": \"1\", \"values\": {}}"},
        BadFile{"FormatZero", "{\"format\": 0, \"values\": {}}"},
        BadFile{"FormatNegative", "{\"format\": -1, \"values\": {}}"},
        BadFile{"ValuesNotAnObject", "{\"format\": 1, \"values\": [1]}"},
        BadFile{"IntAsString", WithValue("{\"i\": \"5\"}")},
        BadFile{"IntAsBool", WithValue("{\"i\": true}")},
        BadFile{"IntWithAFraction", WithValue("{\"i\": 1.5}")},
        BadFile{"UntypedValue", WithValue("5")}, BadFile{"UnknownTag", WithValue("{\"s\": 5}")},
        BadFile{"TwoTags", WithValue("{\"i\": 5, \"f\": 5.0}")},
        BadFile{"IntAbove32Bits", WithValue("{\"i\": 2147483648}")},
        BadFile{"IntBelow32Bits", WithValue("{\"i\": -2147483649}")},
        BadFile{"IntBeyond64Bits", WithValue("{\"i\": 123456789012345678901234567890}")},
        BadFile{"FloatBeyondFloat", WithValue("{\"f\": 1e39}")},
        BadFile{"FloatBeyondDouble", WithValue("{\"f\": 1e400}")},
        BadFile{"HugeKey", "{\"format\": 1, \"values\": {\"" + std::string(100 * 1024, 'k') +
                               "\": {\"i\": 1}}}"},
        BadFile{"EmptyKey", "{\"format\": 1, \"values\": {\"\": {\"i\": 1}}}"},
        BadFile{"DeepNesting", Nested(200000)}, BadFile{"MoreValuesThanASaveHolds", ManyKeys(513)},
        BadFile{"LargerThanAMegabyte",
                "{\"format\": 1, \"values\": {}}" + std::string(2 << 20, ' ')}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(PrefStoreTest, AFileThatCannotBeReadIsKeptAsideToo) {
    // Creating the inner folder also creates prefs.json as a folder. Its content lets the check
    // below show that the folder was moved whole and not replaced by an empty one.
    fs::create_directories(File() / "inside");  // a folder where the file should be
    PrefStore store(log_);
    EXPECT_FALSE(store.Open(dir_));
    EXPECT_TRUE(fs::is_directory(dir_ / "prefs.json.bad-1" / "inside"));
    EXPECT_EQ(CountLines(log_, Log::Level::Warning, {"not a regular file", "kept it as"}), 1);
}

// The number after "bad-" goes up until a free name is found. With 1 and 2 taken, the new file
// becomes bad-3 and the older ones keep their bytes.
TEST_F(PrefStoreTest, KeptAsideFilesNeverReplaceEarlierOnes) {
    WriteBytes(dir_ / "prefs.json.bad-1", "first");
    WriteBytes(dir_ / "prefs.json.bad-2", "second");
    WriteBytes(File(), "third");
    PrefStore store(log_);
    EXPECT_FALSE(store.Open(dir_));
    EXPECT_EQ(ReadBytes(dir_ / "prefs.json.bad-1"), "first");
    EXPECT_EQ(ReadBytes(dir_ / "prefs.json.bad-2"), "second");
    EXPECT_EQ(ReadBytes(dir_ / "prefs.json.bad-3"), "third");
}

TEST_F(PrefStoreTest, AFileOfANewerFormatIsLeftUntouched) {
    // The "i64" tag would make this a damaged file under format 1. The format number has to be
    // judged first, or a file from a newer game would be moved aside as broken.
    const std::string newer = "{\"format\": 2, \"values\": {\"stars\": {\"i64\": 5}}}";
    WriteBytes(File(), newer);
    {
        PrefStore store(log_);
        EXPECT_FALSE(store.Open(dir_));
        EXPECT_FALSE(store.CanSave());
        store.SetInt("stars", 1);  // playable, in memory
        EXPECT_EQ(store.GetInt("stars"), 1);
        store.EndFrame();
        store.Flush();
        EXPECT_EQ(store.WritesCompleted(), 0u);
    }
    EXPECT_EQ(ReadBytes(File()), newer);
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json.bad-1"));
    EXPECT_EQ(CountLines(log_, Log::Level::Warning, {File().string(), "format 2", "untouched"}), 1);
}

// Ways to make a folder refuse the save, and to undo that.
struct Blocker {
    const char* name;
    // Returns the data folder to open, or "" when the blocker does not work here.
    fs::path (*block)(const fs::path& root);
    void (*unblock)(const fs::path& root);
    friend void PrintTo(const Blocker& b, std::ostream* os) { *os << b.name; }
};

// The first way puts a regular file where a parent folder is needed, which stops even root. The
// second takes away the write permission: mode 0500 lets the owner list and enter the folder but
// create nothing in it.
const Blocker kBlockers[] = {
    {"FolderUnderARegularFile",
     [](const fs::path& root) {
         test::WriteBytes(root / "file", "x");
         return root / "file" / "data";
     },
     [](const fs::path& root) { fs::remove(root / "file"); }},
    {"ReadOnlyFolder",
     [](const fs::path& root) {
         fs::create_directories(root / "data");
         ::chmod((root / "data").c_str(), 0500);
         // Root ignores the mode bits; this way then proves nothing.
         return ::access((root / "data").c_str(), W_OK) == 0 ? fs::path() : root / "data";
     },
     [](const fs::path& root) { ::chmod((root / "data").c_str(), 0700); }},
};

class UnwritablePrefFolderTest : public test::PrefDirTest,
                                 public ::testing::WithParamInterface<Blocker> {};

TEST_P(UnwritablePrefFolderTest, KeepsValuesInMemoryWarnsOnceAndRecovers) {
    const fs::path data = GetParam().block(dir_);
    if (data.empty()) GTEST_SKIP() << "this process can write to a read-only folder";
    const std::string warning = "cannot save preferences to " + (data / "prefs.json").string();
    PrefStore store(log_);
    // The result is not checked here, since the two blockers stop the store at different points.
    // What matters is how it behaves once saves fail.
    store.Open(data);
    // Each Flush tries the save again and fails, five times in all, but the log must hold one
    // warning. The values stay readable meanwhile, and no temporary file may be left behind.
    for (int frame = 1; frame <= 5; ++frame) {
        store.SetInt("stars", frame);
        store.EndFrame();
        store.Flush();
    }
    EXPECT_FALSE(store.CanSave());
    EXPECT_EQ(store.GetInt("stars"), 5);
    EXPECT_EQ(store.WritesCompleted(), 0u);
    EXPECT_EQ(CountLines(log_, Log::Level::Warning, {warning + ": "}), 1);
    EXPECT_FALSE(fs::exists(data / "prefs.json.tmp"));

    GetParam().unblock(dir_);
    // The failed save must still count as pending, or this Flush would find nothing to do. In the
    // case of the regular file, unblocking only removes that file, so the retry also has to create
    // the data folder.
    store.Flush();  // retries the failed save with nothing new to save
    EXPECT_TRUE(store.CanSave());
    EXPECT_EQ(store.WritesCompleted(), 1u);
    store.SetInt("stars", 6);
    store.Flush();
    EXPECT_TRUE(store.CanSave());

    PrefStore next(log_);
    EXPECT_TRUE(next.Open(data));
    EXPECT_EQ(next.GetInt("stars"), 6);
}

INSTANTIATE_TEST_SUITE_P(PrefStore, UnwritablePrefFolderTest, ::testing::ValuesIn(kBlockers),
                         [](const ::testing::TestParamInfo<Blocker>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pd
