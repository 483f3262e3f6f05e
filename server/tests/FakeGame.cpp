// A stand-in for the game's replay, for the service's tests: it answers --build-id and
// --verify-proof as the game does. Its "replay" is a sum over the proof's frames, so changing
// any input changes the score, as in a real round; "hang" keeps it busy past any bound.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

int Verdict(bool ok, long long score, double seconds, const std::string& reason) {
    nlohmann::json j = {{"ok", ok}, {"score", score}, {"reason", reason}, {"gameSeconds", seconds}};
    std::printf("%s\n", j.dump().c_str());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file;
    double maxSeconds = 1e9;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--build-id") == 0) {
            std::printf("fake-1\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--verify-proof") == 0 && i + 1 < argc) file = argv[++i];
        if (std::strcmp(argv[i], "--max-game-seconds") == 0 && i + 1 < argc) {
            maxSeconds = std::atof(argv[++i]);
        }
    }
    if (file.empty()) return 2;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const auto proof = nlohmann::json::parse(text.str(), nullptr, false);
    if (proof.is_discarded() || !proof.contains("frames") || !proof["frames"].is_array()) {
        return Verdict(false, 0, 0, "the proof has no frames");
    }
    if (proof.value("hang", false)) {
        volatile unsigned long long spin = 0;
        for (;;) spin = spin + 1;
    }
    long long sum = proof.value("seed", 0LL) * 31;
    double seconds = 0;
    long long i = 0;
    for (const auto& frame : proof["frames"]) {
        seconds += frame.value("dt", 0.0);
        if (seconds > maxSeconds) return Verdict(false, 0, seconds, "the round ran past its bound");
        for (const auto& x : frame.value("touches", nlohmann::json::array())) {
            sum += (i + 1) * std::llround(x.get<double>() * 1000);
        }
        ++i;
    }
    const long long score = ((sum % 997) + 997) % 997;
    if (score != proof.value("score", -1LL)) {
        return Verdict(false, score, seconds,
                       "the replay ended with " + std::to_string(score) + ", not the claimed " +
                           std::to_string(proof.value("score", -1LL)));
    }
    return Verdict(true, score, seconds, "");
}
