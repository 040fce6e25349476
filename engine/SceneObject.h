// Scene objects: a name, an active flag, a Transform and components.
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace engine {

/// A scene object. Created with `SceneObject::Create` (in the running scene) or
/// `SceneObject::CreateTemplate` (outside any scene, to be copied with `CopyTemplate`).
class SceneObject : public Object {
 public:
  /// A new active object in the running scene, optionally under `parent`.
  static SceneObject* Create(std::string name, Transform* parent = nullptr);
  /// A new object outside the scene: its components are not awoken until a copy is instantiated.
  static std::shared_ptr<SceneObject> CreateTemplate(std::string name);
  /// A deep copy of `original` (object, children, components) in the running scene under `parent`.
  /// The copy keeps the original's local position, rotation, scale and active flags.
  static SceneObject* CopyTemplate(const SceneObject& original, Transform* parent = nullptr);
  /// Destroys the object and its children at the end of the frame.
  static void Destroy(SceneObject* object);
  /// Destroys a component at the end of the frame.
  static void Destroy(Component* component);
  /// Keeps a root object (and its children) when another scene is loaded.
  static void KeepAcrossScenes(SceneObject* object);
  /// The first active root object with this name in the running scene, or null.
  static SceneObject* Find(std::string_view name);

  ~SceneObject() override;
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  std::string name;

  /// The object's transform.
  Transform* transform() { return &m_transform; }
  const Transform* transform() const { return &m_transform; }
  /// The object's own active flag.
  bool IsActiveSelf() const { return m_activeSelf; }
  /// Active and every ancestor active: only then do its components run.
  bool IsActiveInTree() const;
  /// Sets the own active flag; enables or disables components through the hierarchy.
  void SetActive(bool value);
  /// Whether the object belongs to the running scene (templates do not).
  bool InScene() const { return m_inScene; }
  /// Whether the object survives scene loads.
  bool KeptAcrossScenes() const { return m_keep; }

  /// Adds a component; OnCreate and OnEnable run at once when the object is active in a scene.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  /// The first component of type T (or derived), or null.
  template <class T>
  T* GetComponent() const {
    for (auto& c : m_components)
      if (!c->IsDestroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  /// Every component of type T, in order.
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> r;
    for (auto& c : m_components)
      if (!c->IsDestroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) r.push_back(t);
    return r;
  }
  /// The first component of type T on this object or its descendants (depth first).
  template <class T>
  T* GetComponentInTree(bool includeInactive = false) const {
    if (!includeInactive && !IsActiveInTree()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : m_transform.children())
      if (T* t = c->object()->template GetComponentInTree<T>(includeInactive)) return t;
    return nullptr;
  }
  /// All components, including ones awaiting destruction.
  const std::vector<std::shared_ptr<Component>>& components() const { return m_components; }

 private:
  friend class Transform;
  friend class Runtime;
  friend class Component;
  struct Passkey {};

 public:
  SceneObject(Passkey, std::string n);

 private:
  void Attach(std::shared_ptr<Component> c);
  // Delivers OnCreate/OnEnable or OnDisable after this object's activity may have changed.
  void HierarchyActivityChanged(bool wasActive);
  void PropagateActivation();
  void PropagateDeactivation();
  void ActivateComponent(Component& c);
  void DeactivateComponent(Component& c);
  static std::shared_ptr<SceneObject> CopyTree(const SceneObject& original);
  void EnterScene();  // marks this subtree as part of the scene and registers it

  Transform m_transform;
  bool m_activeSelf = true;
  bool m_inScene = false;
  bool m_keep = false;
  bool m_destroyQueued = false;
  std::vector<std::shared_ptr<Component>> m_components;
  std::vector<std::shared_ptr<SceneObject>> m_ownedChildren;  // templates own their subtree
};

}  // namespace engine
