#pragma once

namespace pd {

// How long before a frame's slot the windowed loop stops sleeping and spins. A sleep wakes
// late by however long the system takes to run us again: a fraction of a millisecond on a
// quiet machine, several on a busy one. The margin follows the latest wakes seen, growing at
// once to cover a late one and shrinking slowly, so a busy spell is covered without spinning
// long on a quiet machine or in a still menu.
class WakeMargin {
public:
    static constexpr double kLeast = 0.0015;  // seconds
    static constexpr double kMost = 0.003;    // past this a wake is late by preemption: spinning
                                              // longer takes time from the rest of the system
    static constexpr double kSpare = 0.0005;  // over the latest late wake seen

    double Seconds() const { return margin_; }
    // How late a sleep woke, in seconds, past the moment it was asked to end.
    void Woke(double late);

private:
    double latest_ = 0;  // the late wakes seen lately, decaying
    double margin_ = kLeast;
};

}  // namespace pd
