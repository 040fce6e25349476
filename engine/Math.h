// Small value types shared by the whole engine layer: vectors, quaternion, colour, rectangle.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

/// Linear interpolation with the parameter clamped to [0, 1], in single precision.
inline float Lerp(float a, float b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return a + (b - a) * t;
}
/// Clamps to [0, 1].
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

/// A 2-component single-precision vector.
struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  Vector2 operator*(float s) const { return {x * s, y * s}; }
  bool operator==(const Vector2&) const = default;
  /// Euclidean length.
  float Magnitude() const { return std::sqrt(x * x + y * y); }
};

/// A 3-component single-precision vector.
struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3 operator-() const { return {-x, -y, -z}; }
  bool operator==(const Vector3&) const = default;
  /// Euclidean length.
  float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  /// Componentwise product.
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  /// Distance between two points.
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
  /// Interpolation with the parameter clamped to [0, 1]; t = 1 gives exactly `b`.
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    t = Clamp01(t);
    if (t >= 1.0f) return b;
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
};

/// A rotation quaternion (x, y, z, w); not normalised implicitly.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  bool operator==(const Quaternion&) const = default;
  /// The identity rotation.
  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
  /// Rotation about the depth axis by `degrees`.
  static Quaternion FromZDegrees(float degrees) {
    const float h = degrees * 3.14159265358979f / 360.0f;
    return {0, 0, std::sin(h), std::cos(h)};
  }
  /// Hamilton product: apply `o` first, then this.
  Quaternion operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  /// Unit-length copy (identity for a zero quaternion).
  Quaternion Normalized() const {
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n <= 0) return Identity();
    return {x / n, y / n, z / n, w / n};
  }
  /// Rotates a vector; the quaternion is normalised first so a perturbed one still rotates rigidly.
  Vector3 Rotate(Vector3 v) const {
    const Quaternion q = Normalized();
    const Vector3 u{q.x, q.y, q.z};
    const float s = q.w;
    const float dotUV = u.x * v.x + u.y * v.y + u.z * v.z;
    const float dotUU = u.x * u.x + u.y * u.y + u.z * u.z;
    const Vector3 cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return u * (2.0f * dotUV) + v * (s * s - dotUU) + cross * (2.0f * s);
  }
  /// Inverse of a unit quaternion.
  Quaternion Inverse() const {
    const Quaternion q = Normalized();
    return {-q.x, -q.y, -q.z, q.w};
  }
  /// Rotation about the depth axis in degrees, for drawing.
  float ZDegrees() const {
    const Quaternion q = Normalized();
    return std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) *
           57.2957795f;
  }
};

/// An RGBA colour with components in [0, 1].
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color&) const = default;
  /// From 8-bit channels.
  static constexpr Color FromRgba8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  /// Componentwise product (tinting).
  Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

/// An axis-aligned rectangle: origin (x, y) at its lower-left corner, width and height.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  bool operator==(const Rect&) const = default;
  /// Whether a point lies inside (edges included on the lower-left, excluded on the upper-right).
  bool Contains(Vector2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
};

}  // namespace engine
