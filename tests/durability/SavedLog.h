#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace pd::test {

// The values of the last "prefs saved:" line of a log: what was on disk before the kill.
inline std::map<std::string, long long> LastSaved(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line)) {
        if (line.rfind("prefs saved:", 0) == 0) last = line;
    }
    std::map<std::string, long long> out;
    std::istringstream words(last.substr(last.empty() ? 0 : 12));
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos) out[word.substr(0, eq)] = std::atoll(word.c_str() + eq + 1);
    }
    return out;
}

}  // namespace pd::test
