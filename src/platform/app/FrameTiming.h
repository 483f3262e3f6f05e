#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/app/Runtime.h"
#include "platform/core/Math.h"

namespace pd {

class Engine;

// Work a frame may do that costs time, counted before it and after it.
struct FrameWorkCounts {
    int textRenders = 0;
    int textureLoads = 0;
    int texturesMade = 0;
    int clipDecodes = 0;
    size_t objects = 0;
};

// Where a frame's time went. events: polling the device's events before it; draw and show:
// the presenter's two halves.
struct FrameBreakdown {
    double events = 0;
    FrameSplit split;
    double draw = 0;
    double show = 0;
};

// A line for a frame whose own work ran long: where its time went, and what it did.
std::string LongFrameLine(uint64_t frame, double gameTime, double work, const FrameBreakdown& b,
                          const FrameWorkCounts& before, const FrameWorkCounts& after);

// Watches a windowed run for judder: how long frames take from one to the next, and how often
// a moving body is drawn where it was drawn the frame before.
class FrameTiming {
public:
    // gap: real seconds since the previous frame began, that is the previous frame's length;
    // work: how long this frame took to run and present, so a long gap is told apart as the
    // game's own (its work ran past the slot) or the wait's; shown: a frame has been drawn by
    // now. The first frame drawn makes every picture for the first time: its length, and those
    // of the frames before it, are not counted.
    void AfterFrame(Engine& engine, double gap, double work, bool shown);
    // Before each frame: how far past its slot it begins (0 when on time), and whether it
    // waited for the slot. A frame counted as woken late was either woken past its slot or held
    // up between the wake and its start. A frame that begins late and ends within its slot is
    // still shown at the next refresh of a 60 Hz screen; one that ends past it is not.
    void Began(double late, bool waited);
    std::string Summary() const;

    uint64_t Frames() const { return frames_; }
    uint64_t StoodStill() const { return stoodStill_; }
    uint64_t SlowFrames() const { return slow_; }
    uint64_t SlowWork() const { return slowWork_; }
    uint64_t SlowAtSceneChange() const { return slowAtChange_; }
    uint64_t PastSlot() const { return pastSlot_; }
    double LongestGap() const { return longest_; }

private:
    struct Seen {
        Vec3 drawn;
        uint64_t frame = 0;
    };
    std::unordered_map<uint64_t, Seen> seen_;  // by object id
    uint64_t frames_ = 0;
    uint64_t countFrom_ = 0;  // the first frame whose gap counts (0: none drawn yet)
    uint64_t counted_ = 0;
    uint64_t stoodStill_ = 0;      // frames in which some moving body was drawn in the same place
    uint64_t slow_ = 0;            // gaps over one 60 Hz frame (16.7 ms)
    uint64_t slowWork_ = 0;        // of those, the ones whose frame's own work took that long
    std::string scene_;            // the scene of the last frame
    uint64_t sceneChangedAt_ = 0;  // the frame that loaded the current scene
    uint64_t slowAtChange_ = 0;    // slow frames within half a second of a scene change
    uint64_t pastSlot_ = 0;        // frames that ended past the end of their slot
    double begunLate_ = 0;         // how far past its slot the coming frame began
    uint64_t lateSmall_ = 0;       // waits that ended past the slot by up to 0.5 ms
    uint64_t lateMid_ = 0;         // by 0.5 to 2 ms
    uint64_t lateBig_ = 0;         // by more
    double latest_ = 0;            // the longest
    double lastWork_ = 0;
    double longestWork_ = 0;
    double longest_ = 0;
    double total_ = 0;
};

}  // namespace pd
