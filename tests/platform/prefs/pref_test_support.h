/*
 * Gives each test a scratch folder, raw byte access to files in it and counters over the lines a
 * Log has kept. SetUp makes the folder and turns log echo off, the test body works on File(), and
 * TearDown deletes the folder again.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/core/Log.h"

namespace pd::test {

// A file that can't be opened gives an empty string, the same as an empty file.
inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
    // Replaces the whole content. The folder must exist, as a stream does not create one.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Log lines of the given level that contain every one of `parts`.
inline int CountLines(const Log& log, Log::Level level,
                      std::initializer_list<std::string_view> parts) {
    int count = 0;
    for (const auto& line : log.Lines()) {
        bool all = line.level == level;
        for (auto part : parts) all = all && line.text.find(part) != std::string::npos;
        count += all;
    }
    return count;
}

inline int CountWarnings(const Log& log) {
    int count = 0;
    for (const auto& line : log.Lines()) count += line.level == Log::Level::Warning;
    return count;
}

// Every test gets a fresh folder of its own, removed afterwards.
class PrefDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the counter keeps tests of one run apart:
        // process 412 gets pd-prefs-412-0, then pd-prefs-412-1.
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("pd-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        log_.SetEcho(false);
    }
    void TearDown() override {
        std::error_code ec;
        // A test may have locked a folder; unlock everything so it can be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(dir_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // The iterator enters a folder only when incremented, so access is restored before its
            // content is read.
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path File() const { return dir_ / "prefs.json"; }

    std::filesystem::path dir_;
    Log log_;
};

}  // namespace pd::test
