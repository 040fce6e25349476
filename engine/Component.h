// Components and the one place where the order of their handlers is written down.
//
// [SECTION] Handler order
//  - OnCreate      when the component is added to an object that is active in the tree, or at
//                  the first activation of its object otherwise. Exactly once.
//  - OnEnable      right after OnCreate, and again each time the component becomes enabled while
//                  its object is active in the tree.
//  - OnStart       once, before the component's first OnFrame. A component that becomes enabled
//                  during a frame starts at the beginning of the next frame, never in the frame it
//                  was made.
//  - OnFrame       once per frame while enabled and active, after every pending OnStart of that
//                  frame. Objects run in creation order, components in the order they were added;
//                  the loop runs over a snapshot, so adding or destroying during OnFrame is safe.
//  - routines      (StartRoutine) advance after every OnFrame of the frame.
//  - OnBeforeCull  for components on an object that carries a Camera, before that camera draws.
//  - OnDisable     when the component stops being enabled-and-active: disabled, its object (or an
//                  ancestor) deactivated, or destroyed.
//  - OnDestroy     at the end of the frame in which Destroy was called (only if OnCreate ran).
//  - OnQuit        to every live component when the application quits, before anything is
//                  destroyed.
//  Parent or children first: activation (OnCreate, OnEnable) goes parent first, then children in
//  order; deactivation and destruction (OnDisable, OnDestroy) go children first, then the parent.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class SceneObject;
class Transform;
class DumpFields;

/// A behaviour attached to a scene object. Derive through `ComponentT` so copies of templates work.
class Component : public Object {
 public:
  ~Component() override;
  /// The object this component is attached to.
  SceneObject* object() const { return m_gameObject; }
  /// Shortcut for object()->transform().
  Transform* transform() const;
  /// The enabled flag of this component (not of its object).
  bool IsEnabled() const { return m_enabled; }
  /// Enables or disables; fires OnEnable/OnDisable as the object's activity allows.
  void SetEnabled(bool value);
  /// True when enabled and its object is active in the hierarchy.
  bool IsRunning() const;
  /// Type name, for diagnostics and scene dumps.
  virtual std::string TypeName() const = 0;
  /// A copy of this component for a template copy; engine state is not copied.
  virtual std::shared_ptr<Component> Clone() const = 0;
  /// Adds this component's own fields to its scene-dump entry (engine/DumpFields.h); the
  /// engine's fields for the component come first and are never replaced.
  virtual void Describe(DumpFields& /*fields*/) const {}

  /// Runs `routine` each frame after OnFrame until it ends, while this component is active.
  void StartRoutine(Routine routine);
  /// Ends every routine of this component.
  void StopAllRoutines();

  // Handlers, see the order above. All default to nothing.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnStart() {}
  virtual void OnFrame() {}
  virtual void OnBeforeCull() {}
  virtual void OnDestroy() {}
  virtual void OnQuit() {}

 protected:
  Component() = default;
  Component(const Component& o) : Object(o), m_enabled(o.m_enabled) {}
  Component& operator=(const Component&) = delete;

 private:
  friend class SceneObject;
  friend class Runtime;
  SceneObject* m_gameObject = nullptr;
  bool m_enabled = true;
  bool m_awoken = false;
  bool m_started = false;
  bool m_enabledCalled = false;  // OnEnable delivered and OnDisable not yet
  std::vector<Routine> m_routines;
};

/// CRTP helper that supplies `Clone` and `TypeName` from the derived class's copy constructor.
template <class Derived, class Base = Component>
class ComponentT : public Base {
 public:
  std::shared_ptr<Component> Clone() const override {
    return std::make_shared<Derived>(static_cast<const Derived&>(*this));
  }
  std::string TypeName() const override { return Derived::kTypeName; }

 protected:
  ComponentT() = default;
  ComponentT(const ComponentT&) = default;
};

}  // namespace engine
