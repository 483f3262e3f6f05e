/*
 * Records a frame's drawing calls, works out which rectangles of the view differ from the last
 * frame's list, and plays the calls back whole or clipped to one rectangle. BeginItem has to come
 * before the calls it owns: Push stamps each call with that item and a running place, and Damage
 * matches the two lists by them. Two rectangles per call carry the reasoning: `bounds` errs on the
 * large side and decides what must be redrawn, `covers` errs on the small side and decides what
 * may be skipped.
 */
#include "platform/render/DrawList.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace pd {

namespace {

// Past this share of the view, one whole redraw beats many clipped ones.
constexpr long long kMostOfTheView = 60;  // percent
// A clipped redraw walks every call again; this many pixels are worth a walk saved.
constexpr long long kPixelsPerRect = 64 * 64;
constexpr size_t kMaxRects = 8;

SDL_Rect Around(float x0, float y0, float x1, float y1) {
    // A pixel of margin either side: the renderer truncates where its edges fall.
    const int l = static_cast<int>(std::floor(x0)) - 1, t = static_cast<int>(std::floor(y0)) - 1;
    const int r = static_cast<int>(std::ceil(x1)) + 1, b = static_cast<int>(std::ceil(y1)) + 1;
    return {l, t, std::max(0, r - l), std::max(0, b - t)};
}

long long Area(const SDL_Rect& r) {
    return static_cast<long long>(r.w) * r.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

// Joins rectangles whose union costs no more than drawing them apart, then the cheapest
// pairs until few are left.
void Merge(std::vector<SDL_Rect>& rects) {
    // Each join restarts the search, because the erase shifts later indices and the larger
    // rectangle may now be worth joining with ones already passed over.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const SDL_Rect u = Union(rects[i], rects[j]);
                // Two 10 x 10 squares in a row, 20 pixels apart, join, as 400 <= 200 + 4096; two
                // 100 x 100 squares 200 pixels apart do not, as 40000 > 20000 + 4096.
                if (Area(u) <= Area(rects[i]) + Area(rects[j]) + kPixelsPerRect) {
                    rects[i] = u;
                    rects.erase(rects.begin() + static_cast<long>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    while (rects.size() > kMaxRects) {
        size_t bi = 0, bj = 1;
        long long best = LLONG_MAX;
        for (size_t i = 0; i < rects.size(); ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const long long growth =
                    Area(Union(rects[i], rects[j])) - Area(rects[i]) - Area(rects[j]);
                if (growth < best) best = growth, bi = i, bj = j;
            }
        }
        rects[bi] = Union(rects[bi], rects[bj]);
        rects.erase(rects.begin() + static_cast<long>(bj));
    }
}

// The pixels a rectangle surely covers, whichever way the renderer rounds its edges.
SDL_Rect Inside(float x0, float y0, float x1, float y1) {
    // Edges at 10 and 20 give l = 11 and r = 19, 8 pixels wide, where Around would give 12. A
    // rectangle too thin for this comes out empty.
    const int l = static_cast<int>(std::floor(x0)) + 1, t = static_cast<int>(std::floor(y0)) + 1;
    const int r = static_cast<int>(std::floor(x1)) - 1, b = static_cast<int>(std::floor(y1)) - 1;
    return {l, t, std::max(0, r - l), std::max(0, b - t)};
}

bool Holds(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool SameColor(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

void DrawList::BeginItem(DrawnBy by, ObjectId id) {
    itemKind_ = static_cast<uint8_t>(by);
    // The generation fills the high half, so an index used again under another generation does not
    // match the old object's calls.
    item_ = (uint64_t{id.generation} << 32) | id.index;
    sub_ = 0;
}

DrawList::Op& DrawList::Push(Kind kind) {
    // The reference holds only until the next Push, which may move the vector's storage. `bounds`
    // is not set here, so each recording method has to fill it in.
    Op& op = ops_.emplace_back();
    op.kind = kind;
    op.itemKind = itemKind_;
    op.item = item_;
    op.sub = sub_++;
    op.blend = SDL_BLENDMODE_NONE;
    op.tex = nullptr;
    op.content = 0;
    op.hasSrc = false;
    op.src = {0, 0, 0, 0};
    op.dst = {0, 0, 0, 0};
    op.color = {255, 255, 255, 255};
    op.firstVertex = op.vertexCount = op.firstIndex = op.indexCount = 0;
    op.covers = {0, 0, 0, 0};
    op.scaled = false;
    return op;
}

void DrawList::Copy(SDL_Texture* tex, uint64_t content, const SDL_Rect* src, const SDL_FRect& dst,
                    SDL_Color mod, SDL_BlendMode blend) {
    Op& op = Push(Kind::Copy);
    op.tex = tex;
    op.content = content;
    op.hasSrc = src != nullptr;
    if (src) op.src = *src;
    op.dst = dst;
    op.color = mod;
    op.blend = blend;
    op.bounds = Around(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
    int w = 0, h = 0;
    if (src) {
        w = src->w;
        h = src->h;
    } else {
        SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
    }
    op.scaled = dst.w != static_cast<float>(w) || dst.h != static_cast<float>(h);
    // With other blend modes what lies beneath may show through, so `covers` stays empty.
    if (blend == SDL_BLENDMODE_NONE) op.covers = Inside(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
}

void DrawList::Fill(const SDL_FRect* dst, SDL_Color color, SDL_BlendMode blend) {
    Op& op = Push(dst ? Kind::Fill : Kind::FillView);
    if (dst) op.dst = *dst;
    op.color = color;
    op.blend = blend;
    // The list does not know the view's size here, so half of INT_MAX stands for it, which leaves
    // room for adding x and w without overflow.
    op.bounds = dst ? Around(dst->x, dst->y, dst->x + dst->w, dst->y + dst->h)
                    : SDL_Rect{0, 0, INT_MAX / 2, INT_MAX / 2};
    if (blend == SDL_BLENDMODE_NONE) {
        op.covers = dst ? Inside(dst->x, dst->y, dst->x + dst->w, dst->y + dst->h) : op.bounds;
    }
}

void DrawList::Geometry(SDL_Texture* tex, uint64_t content, const SDL_Vertex* vertices,
                        int vertexCount, const int* indices, int indexCount) {
    Op& op = Push(Kind::Geometry);
    op.tex = tex;
    op.content = content;
    // Offsets rather than pointers, since the shared arrays may move as they grow. The indices are
    // stored as given, counted from this call's own first vertex, which is where Replay points the
    // renderer.
    op.firstVertex = static_cast<int>(vertices_.size());
    op.vertexCount = vertexCount;
    op.firstIndex = static_cast<int>(indices_.size());
    op.indexCount = indexCount;
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    indices_.insert(indices_.end(), indices, indices + indexCount);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < vertexCount; ++i) {
        const SDL_FPoint p = vertices[i].position;
        // The first vertex sets the box; starting from the zeros would stretch it to the origin.
        x0 = i ? std::min(x0, p.x) : p.x;
        y0 = i ? std::min(y0, p.y) : p.y;
        x1 = i ? std::max(x1, p.x) : p.x;
        y1 = i ? std::max(y1, p.y) : p.y;
    }
    op.bounds = Around(x0, y0, x1, y1);
}

void DrawList::Clear() {
    ops_.clear();
    vertices_.clear();
    indices_.clear();
    itemKind_ = 0;
    item_ = 0;
    sub_ = 0;
}

void DrawList::Replay(SDL_Renderer* renderer, const SDL_Rect* clip) const {
    // What a later call covers whole is never seen.
    size_t first = 0;
    // Searches from the last call backwards and starts drawing at the topmost one that overwrites
    // the whole clip; that call itself is still drawn. Without a clip the search is skipped and
    // every call is issued.
    for (size_t i = ops_.size(); clip && i-- > 0;) {
        if (Holds(ops_[i].covers, *clip)) {
            first = i;
            break;
        }
    }
    if (clip) SDL_RenderSetClipRect(renderer, clip);
    for (size_t i = first; i < ops_.size(); ++i) {
        const Op& op = ops_[i];
        if (clip && !SDL_HasIntersection(clip, &op.bounds)) continue;
        switch (op.kind) {
            case Kind::Copy:
                // Colour, alpha and blend mode live on the texture, so each copy sets all of them
                // in case an earlier call with the same texture left others.
                SDL_SetTextureColorMod(op.tex, op.color.r, op.color.g, op.color.b);
                SDL_SetTextureAlphaMod(op.tex, op.color.a);
                SDL_SetTextureBlendMode(op.tex, op.blend);
                SDL_RenderCopyF(renderer, op.tex, op.hasSrc ? &op.src : nullptr, &op.dst);
                break;
            case Kind::Fill:
            case Kind::FillView:
                SDL_SetRenderDrawBlendMode(renderer, op.blend);
                SDL_SetRenderDrawColor(renderer, op.color.r, op.color.g, op.color.b, op.color.a);
                SDL_RenderFillRectF(renderer, op.kind == Kind::Fill ? &op.dst : nullptr);
                break;
            case Kind::Geometry:
                if (op.tex) {
                    // The vertices carry their own colours, so a tint left by a Copy is taken off
                    // first.
                    SDL_SetTextureColorMod(op.tex, 255, 255, 255);
                    SDL_SetTextureAlphaMod(op.tex, 255);
                    SDL_SetTextureBlendMode(op.tex, SDL_BLENDMODE_BLEND);
                }
                SDL_RenderGeometry(renderer, op.tex, vertices_.data() + op.firstVertex,
                                   op.vertexCount, indices_.data() + op.firstIndex, op.indexCount);
                break;
        }
    }
    if (clip) SDL_RenderSetClipRect(renderer, nullptr);
}

// `a` must be from this list and `b` from `other`, as their offsets point into different vertex
// and index arrays. The offsets themselves are not compared: they shift when an earlier call
// changes its vertex count, though this picture stays the same.
bool DrawList::Same(const Op& a, const DrawList& other, const Op& b) const {
    if (a.kind != b.kind || a.tex != b.tex || a.content != b.content || a.blend != b.blend ||
        !SameColor(a.color, b.color) || a.hasSrc != b.hasSrc || !SameRect(a.bounds, b.bounds)) {
        return false;
    }
    if (a.hasSrc && !SameRect(a.src, b.src)) return false;
    if (a.kind != Kind::FillView &&
        (a.dst.x != b.dst.x || a.dst.y != b.dst.y || a.dst.w != b.dst.w || a.dst.h != b.dst.h)) {
        return false;
    }
    if (a.kind != Kind::Geometry) return true;
    return a.vertexCount == b.vertexCount && a.indexCount == b.indexCount &&
           std::memcmp(vertices_.data() + a.firstVertex, other.vertices_.data() + b.firstVertex,
                       sizeof(SDL_Vertex) * static_cast<size_t>(a.vertexCount)) == 0 &&
           std::memcmp(indices_.data() + a.firstIndex, other.indices_.data() + b.firstIndex,
                       sizeof(int) * static_cast<size_t>(a.indexCount)) == 0;
}

bool DrawList::Damage(const DrawList& last, int width, int height, std::vector<SDL_Rect>& out) {
    out.clear();
    marks_.clear();
    unchangedCovers_.clear();
    const SDL_Rect view{0, 0, width, height};
    const auto mark = [&](const SDL_Rect& r, bool inLast, int index) {
        SDL_Rect on;
        if (SDL_IntersectRect(&r, &view, &on)) marks_.push_back({on, inLast, index});
    };
    const auto key = [](const Op& op) {
        return std::make_pair(op.item, (uint32_t{op.itemKind} << 16) | op.sub);
    };
    lastIndex_.clear();
    lastMatched_.assign(last.ops_.size(), false);
    for (int j = 0; j < static_cast<int>(last.ops_.size()); ++j) {
        lastIndex_.emplace(key(last.ops_[j]), j);  // a repeated key stays unmatched: damage
    }
    // The furthest place in the last list matched so far. If A, B, C becomes A, C, B, then C
    // raises it to 2 and B, found at 1, is marked; marking one call of a swapped pair is enough to
    // redraw where they overlap.
    int latest = -1;
    for (int i = 0; i < static_cast<int>(ops_.size()); ++i) {
        const Op& op = ops_[i];
        const auto it = lastIndex_.find(key(op));
        if (it == lastIndex_.end() || lastMatched_[it->second]) {
            mark(op.bounds, false, i);
            continue;
        }
        const int j = it->second;
        lastMatched_[j] = true;
        // Drawn in another order than before: where it overlaps others may change.
        if (j < latest || !Same(op, last, last.ops_[j])) {
            mark(op.bounds, false, i);
            mark(last.ops_[j].bounds, true, j);
        } else if (op.covers.w > 0 && op.covers.h > 0) {
            unchangedCovers_.emplace_back(i, j);
        }
        latest = std::max(latest, j);
    }
    for (int j = 0; j < static_cast<int>(last.ops_.size()); ++j) {
        // Calls of the last frame left without a match are gone, so the place they drew on has to
        // be painted again.
        if (!lastMatched_[j]) mark(last.ops_[j].bounds, true, j);
    }
    // A change under a call that is the same in both frames and covers it whole is not seen
    // (the play button pulsing under the shop's panel).
    for (const Mark& m : marks_) {
        const bool hidden = std::any_of(
            unchangedCovers_.begin(), unchangedCovers_.end(), [&](const std::pair<int, int>& c) {
                // The cover must come after the mark in the list the mark came from, hence the two
                // indices. This list's `covers` serves for both frames, because the pair was found
                // equal.
                return (m.last ? c.second : c.first) > m.index && Holds(ops_[c.first].covers, m.r);
            });
        if (!hidden) out.push_back(m.r);
    }
    Merge(out);
    // A stretched copy cut by a clip is sampled a little off from where it was drawn whole
    // (the blitter rounds the cut source), so the rectangles grow to hold such copies whole.
    for (bool grown = !out.empty(); grown;) {
        // Growing one rectangle can bring it into contact with another stretched copy, so passes
        // repeat until none grows. This ends because growth stops at the view's edges.
        grown = false;
        for (const Op& op : ops_) {
            SDL_Rect whole;
            if (!op.scaled || !SDL_IntersectRect(&op.bounds, &view, &whole)) continue;
            for (SDL_Rect& r : out) {
                if (SDL_HasIntersection(&r, &whole) && !Holds(r, whole)) {
                    r = Union(r, whole);
                    grown = true;
                }
            }
        }
        if (grown) Merge(out);
    }
    long long area = 0;
    for (const SDL_Rect& r : out) area += Area(r);
    // For a 1080 x 1920 view the limit is 1244160 of 2073600 pixels, with overlaps counted twice.
    // An empty `out` gives true: nothing needs drawing again.
    return area * 100 <= Area(view) * kMostOfTheView;
}

}  // namespace pd
