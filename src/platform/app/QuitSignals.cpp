#include "platform/app/QuitSignals.h"

#include <signal.h>

#include <array>
#include <csignal>

namespace pd {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// A handler can reach nothing but a variable like this one.
volatile std::sig_atomic_t received = 0;
std::array<struct sigaction, kSignals.size()> previous{};
struct sigaction previousPipe {};

void Note(int signal) {
    if (received == 0) received = signal;
}

// A handler rather than SIG_IGN: the write still fails with EPIPE, and a program the game
// starts (a browser for a link) gets the default back at exec, as it expects.
void Ignore(int) {}

}  // namespace

QuitSignals::QuitSignals() {
    received = 0;
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes start again: only the main loop acts on the signal.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous[i]);
    struct sigaction pipe {};
    pipe.sa_handler = Ignore;
    sigemptyset(&pipe.sa_mask);
    pipe.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &pipe, &previousPipe);
}

QuitSignals::~QuitSignals() {
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous[i], nullptr);
    sigaction(SIGPIPE, &previousPipe, nullptr);
}

int QuitSignals::Received() {
    return received;
}

}  // namespace pd
