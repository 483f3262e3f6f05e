/*
 * Plain value types for positions, scales and colours, with component-wise arithmetic and
 * blending. Operators take and return copies, and equality compares floats exactly, with no
 * tolerance.
 */
#pragma once
#include <cmath>

namespace pd {

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    Vec2 XY() const { return {x, y}; }
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    // Component-wise, as scales combine.
    friend Vec3 Mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // A zero divisor gives 0 on that axis instead of infinity or NaN, so a flattened scale can be
    // divided out: {6, 4, 1} by {2, 0, 1} is {3, 0, 1}.
    friend Vec3 Div(Vec3 a, Vec3 b) {
        auto d = [](float n, float m) { return m == 0 ? 0.f : n / m; };
        return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
    }
    friend bool operator==(Vec3 a, Vec3 b) = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Clear() { return {1, 1, 1, 0}; }  // transparent white
    friend bool operator==(Color p, Color q) = default;
};

// t is not clamped: from 2 to 6, t = 0.5 gives 4 and t = 1.5 gives 8. Callers that must stay
// between the ends limit t themselves.
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}
// Alpha blends apart from the colour, so going from Clear to White changes alpha alone.
inline Color Lerp(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

}  // namespace pd
