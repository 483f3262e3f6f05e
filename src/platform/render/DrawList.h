#pragma once
#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/ObjectId.h"

namespace pd {

// What made a frame's drawing calls: the view's clear, or an object's sprite, image or text.
enum class DrawnBy : uint8_t { View, Sprite, Image, Text };

// A frame's drawing as the renderer calls it would make, kept so that the next frame can be
// compared with it: on a software renderer only the rectangles where two frames differ are
// drawn again (a menu under a still shop panel changes in a few small places, while a
// full-screen translucent panel costs more than the rest of the frame together).
//
// Each call belongs to the drawable that made it (`BeginItem`); two frames' calls are matched
// by their drawable and their place among its calls. A call that is new, gone, changed or
// moved in the drawing order marks where it lies, this frame and the last.
class DrawList {
public:
    // What made the calls that follow.
    void BeginItem(DrawnBy by, ObjectId id = {});
    // `content` tells apart pictures that may share a texture pointer over time (a text
    // redrawn into its texture, a texture freed and another made at its address).
    void Copy(SDL_Texture* tex, uint64_t content, const SDL_Rect* src, const SDL_FRect& dst,
              SDL_Color mod, SDL_BlendMode blend);
    // A rectangle of one colour; no `dst` fills the whole view.
    void Fill(const SDL_FRect* dst, SDL_Color color, SDL_BlendMode blend);
    void Geometry(SDL_Texture* tex, uint64_t content, const SDL_Vertex* vertices, int vertexCount,
                  const int* indices, int indexCount);

    void Clear();
    bool Empty() const { return ops_.empty(); }
    // Issues every call, or, with `clip`, the calls that reach into it with drawing limited to it.
    void Replay(SDL_Renderer* renderer, const SDL_Rect* clip) const;
    // The rectangles of a `width` x `height` view where this frame may differ from `last`,
    // merged into a few; false when the whole view is better drawn again.
    bool Damage(const DrawList& last, int width, int height, std::vector<SDL_Rect>& out);

private:
    enum class Kind : uint8_t { Copy, Fill, FillView, Geometry };
    struct Op {
        Kind kind;
        uint8_t itemKind;
        uint16_t sub;  // its place among its item's calls
        SDL_BlendMode blend;
        uint64_t item;
        SDL_Texture* tex;
        uint64_t content;
        bool hasSrc;
        SDL_Rect src;
        SDL_FRect dst;
        SDL_Color color;
        int firstVertex, vertexCount, firstIndex, indexCount;
        SDL_Rect bounds;  // every pixel it may touch
        SDL_Rect covers;  // pixels it surely overwrites whatever lies beneath (may be empty)
        bool scaled;      // a copy stretched as it is drawn
    };
    // A rectangle where the frame may differ, and the call of this list (or of the last) that
    // marked it: a later call that is the same in both frames and covers it hides the change.
    struct Mark {
        SDL_Rect r;
        bool last;
        int index;
    };
    Op& Push(Kind kind);
    bool Same(const Op& a, const DrawList& other, const Op& b) const;

    std::vector<Op> ops_;
    struct KeyHash {
        size_t operator()(const std::pair<uint64_t, uint32_t>& k) const {
            return std::hash<uint64_t>{}(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
        }
    };
    // The last frame's calls by drawable and place; kept to spare allocations a frame.
    std::unordered_map<std::pair<uint64_t, uint32_t>, int, KeyHash> lastIndex_;
    std::vector<bool> lastMatched_;
    std::vector<Mark> marks_;
    std::vector<std::pair<int, int>> unchangedCovers_;  // this list's index, the last's
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    uint8_t itemKind_ = 0;
    uint64_t item_ = 0;
    uint16_t sub_ = 0;
};

}  // namespace pd
