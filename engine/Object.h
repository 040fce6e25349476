// Base of every engine object and the weak handle that reads as null once its target is gone.
#pragma once
#include <memory>
#include <string>

namespace engine {

/// Anything the engine owns and may destroy: scene objects and components.
/// Lifetime is held by the engine; game code keeps `Ref`s, never owning pointers.
class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  /// True from the end of the frame in which `Destroy` was called (or at once for
  /// `DestroyImmediate`).
  bool IsDestroyed() const { return m_destroyed; }

 protected:
  Object() = default;
  // A copy is a new object: it must not share the original's self-pointer.
  Object(const Object&)  // NOLINT(bugprone-copy-constructor-init)
      : std::enable_shared_from_this<Object>() {}
  Object& operator=(const Object&) { return *this; }

 private:
  friend class Runtime;
  friend class SceneObject;
  bool m_destroyed = false;
};

/// A non-owning reference to an engine object. Unlike a raw pointer it reads as null once the
/// object is destroyed, so components and background continuations can hold scene references
/// without dangling.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  /// From a live object (or null).
  Ref(T* object) { Reset(object); }
  /// The object, or null once it has been destroyed.
  T* get() const {
    if (!m_raw || m_weak.expired()) return nullptr;
    return static_cast<const Object*>(m_raw)->IsDestroyed() ? nullptr : m_raw;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  /// Points at another object (or null).
  void Reset(T* object = nullptr) {
    m_raw = object;
    if (object) {
      m_weak = static_cast<Object*>(object)->weak_from_this();
      if (m_weak.expired()) m_raw = nullptr;  // not owned by the engine: refuse rather than dangle
    } else {
      m_weak.reset();
    }
  }

 private:
  T* m_raw = nullptr;
  std::weak_ptr<Object> m_weak;
};

}  // namespace engine
