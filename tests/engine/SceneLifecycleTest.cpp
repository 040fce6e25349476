// Handler order, activation through the hierarchy, deferred start and destruction, template
// copies, references to destroyed objects, routines and quitting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/Current.h"
#include "engine/Dispatcher.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {

using Calls = std::vector<std::string>;

// Writes each handler call as "tag:handler" into a list that several recorders can share, so one
// comparison checks both which handlers ran and their order across objects. The list is not owned
// and must outlive the component.
class Recorder : public ComponentT<Recorder> {
 public:
  static constexpr const char* kTypeName = "Recorder";
  Recorder() = default;
  Recorder(Calls* l, std::string t) : log(l), tag(std::move(t)) {}
  Calls* log = nullptr;
  std::string tag;
  void OnCreate() override { Note("OnCreate"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnStart() override { Note("OnStart"); }
  void OnFrame() override { Note("OnFrame"); }
  void OnDestroy() override { Note("OnDestroy"); }
  // Recorded as "Quit", not "OnQuit"; the quit test compares against this spelling.
  void OnQuit() override { Note("Quit"); }

 private:
  // Without a list, nothing is recorded.
  void Note(const char* what) {
    if (log) log->push_back(tag + ":" + what);
  }
};

// On an active object OnCreate and OnEnable run inside AddComponent, so tests that care only about
// later calls clear the log after this.
Recorder* Record(SceneObject* o, Calls& log, std::string tag) {
  return o->AddComponent<Recorder>(&log, std::move(tag));
}

class SceneLifecycleTest : public ::testing::Test {
 protected:
  // Each frame advances time by exactly 0.1 s however long it really takes, which lets the routine
  // tests count frames to predict times.
  SceneLifecycleTest() { rt.SetClockMode(ClockMode::FixedStep, 0.1); }
  Calls log;  // outlives the runtime, whose quit still records
  Runtime rt;
};

TEST_F(SceneLifecycleTest, ActivationGoesParentFirstAndDeactivationChildrenFirst) {
  SceneObject* parent = SceneObject::Create("Parent");
  parent->SetActive(false);
  Record(parent, log, "P");
  SceneObject* child = SceneObject::Create("Child", parent->transform());
  Record(child, log, "C");
  EXPECT_TRUE(log.empty()) << "nothing runs while the parent is inactive";

  parent->SetActive(true);
  // The handlers have run by the time SetActive returns; no frame is needed.
  EXPECT_EQ(log, (Calls{"P:OnCreate", "P:OnEnable", "C:OnCreate", "C:OnEnable"}));
  log.clear();

  rt.RunFrame();
  // All OnStart calls come before the first OnFrame call: the order is by phase, then by object.
  EXPECT_EQ(log, (Calls{"P:OnStart", "C:OnStart", "P:OnFrame", "C:OnFrame"}));
  log.clear();

  parent->SetActive(false);
  // The reverse of activation: a child is disabled while its parent's component is still enabled.
  EXPECT_EQ(log, (Calls{"C:OnDisable", "P:OnDisable"}));
  log.clear();
  rt.RunFrame();
  EXPECT_TRUE(log.empty()) << "inactive objects do not update";

  parent->SetActive(true);
  rt.RunFrame();
  EXPECT_EQ(log, (Calls{"P:OnEnable", "C:OnEnable", "P:OnFrame", "C:OnFrame"}))
      << "OnCreate and OnStart run once only";
}

TEST_F(SceneLifecycleTest, DisabledComponentAndInactiveChildStayQuietThroughParentActivation) {
  SceneObject* parent = SceneObject::Create("Parent");
  SceneObject* child = SceneObject::Create("Child", parent->transform());
  child->SetActive(false);
  Record(child, log, "C");
  Recorder* p = Record(parent, log, "P");
  // Drops the parent's OnCreate and OnEnable. The child has recorded nothing yet, being inactive
  // itself.
  log.clear();
  p->SetEnabled(false);
  EXPECT_EQ(log, (Calls{"P:OnDisable"}));
  log.clear();
  // Switching the parent off and on must not revive what was switched off on its own: the parent's
  // component is disabled and the child is inactive in its own right.
  parent->SetActive(false);
  parent->SetActive(true);
  rt.RunFrame();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(child->IsActiveInTree());
  child->SetActive(true);
  // OnCreate appears only now, because the child has never been active before.
  EXPECT_EQ(log, (Calls{"C:OnCreate", "C:OnEnable"}));
}

class Spawner : public ComponentT<Spawner> {
 public:
  static constexpr const char* kTypeName = "Spawner";
  Calls* log = nullptr;
  // Limits the spawning to one object; otherwise the second frame would add another pair of
  // OnCreate and OnEnable entries.
  bool done = false;
  void OnFrame() override {
    if (done) return;
    done = true;
    Record(SceneObject::Create("Spawned"), *log, "S");
  }
};

TEST_F(SceneLifecycleTest, ComponentCreatedDuringAFrameStartsInTheNextFrame) {
  SceneObject::Create("Spawner")->AddComponent<Spawner>()->log = &log;
  rt.RunFrame();
  // Creation and enabling happen at once, inside the spawner's OnFrame, but neither OnStart nor
  // OnFrame of the new component follows in this frame.
  EXPECT_EQ(log, (Calls{"S:OnCreate", "S:OnEnable"}));
  log.clear();
  rt.RunFrame();
  EXPECT_EQ(log, (Calls{"S:OnStart", "S:OnFrame"}));
}

TEST_F(SceneLifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameChildrenFirst) {
  SceneObject* parent = SceneObject::Create("Parent");
  Record(parent, log, "P");
  SceneObject* child = SceneObject::Create("Child", parent->transform());
  Record(child, log, "C");
  rt.RunFrame();
  log.clear();

  // The raw pointers dangle once the frame has ended. A Ref turns false instead, so it can still
  // be tested afterwards.
  Ref<SceneObject> parentRef(parent), childRef(child);
  SceneObject::Destroy(parent);
  EXPECT_TRUE(parentRef) << "still there until the frame ends";
  rt.RunFrame();
  // The destroyed objects still get their OnFrame in this frame. Then the child is fully disabled
  // and destroyed before the parent's turn begins.
  EXPECT_EQ(log, (Calls{"P:OnFrame", "C:OnFrame", "C:OnDisable", "C:OnDestroy", "P:OnDisable",
                        "P:OnDestroy"}));
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef) << "a destroyed object's children go with it";
  EXPECT_EQ(parentRef.get(), nullptr);
  EXPECT_EQ(SceneObject::Find("Parent"), nullptr);
  EXPECT_TRUE(rt.objects().empty());
}

TEST_F(SceneLifecycleTest, DestroyingAComponentLeavesItsObject) {
  SceneObject* o = SceneObject::Create("O");
  Recorder* r = Record(o, log, "R");
  Ref<Recorder> ref(r);
  rt.RunFrame();
  log.clear();
  // Destroying a component is deferred like destroying an object, so OnFrame still runs once more.
  SceneObject::Destroy(r);
  rt.RunFrame();
  EXPECT_EQ(log, (Calls{"R:OnFrame", "R:OnDisable", "R:OnDestroy"}));
  EXPECT_FALSE(ref);
  EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(SceneObject::Find("O"), o);
}

TEST_F(SceneLifecycleTest, TemplateCopyCopiesChildrenComponentsAndLocalState) {
  // The template is held by an owning pointer, and the label created under its transform stays out
  // of the scene with it.
  auto tmpl = SceneObject::CreateTemplate("Row");
  tmpl->transform()->localPosition = {1, 2, 0};
  tmpl->transform()->localScale = {2, 2, 1};
  Record(tmpl.get(), log, "T");
  SceneObject* label = SceneObject::Create("Label", tmpl->transform());
  label->SetActive(false);
  Record(label, log, "L");
  EXPECT_TRUE(log.empty()) << "a template is not part of the scene";

  SceneObject* list = SceneObject::Create("List");
  list->transform()->localPosition = {10, 0, 0};
  SceneObject* copy = SceneObject::CopyTemplate(*tmpl, list->transform());
  ASSERT_NE(copy, nullptr);
  // These entries come from the copy: its recorder has taken over the template's tag and log
  // pointer, so both write to the same list.
  EXPECT_EQ(log, (Calls{"T:OnCreate", "T:OnEnable"}))
      << "the inactive child copy waits for activation";
  EXPECT_EQ(copy->transform()->parent(), list->transform());
  EXPECT_EQ(copy->transform()->localPosition, (Vector3{1, 2, 0}));
  // The list's position plus the copy's local one: (10, 0, 0) + (1, 2, 0) = (11, 2, 0). The copy's
  // own scale of 2 does not affect its own position.
  EXPECT_EQ(copy->transform()->WorldPosition(), (Vector3{11, 2, 0}));
  Transform* labelCopy = copy->transform()->Find("Label");
  ASSERT_NE(labelCopy, nullptr);
  EXPECT_NE(labelCopy->object(), label);
  EXPECT_FALSE(labelCopy->object()->IsActiveSelf());
  EXPECT_NE(labelCopy->object()->GetComponent<Recorder>(), nullptr);

  copy->transform()->localPosition = {5, 5, 0};
  EXPECT_EQ(tmpl->transform()->localPosition, (Vector3{1, 2, 0})) << "the copy is independent";
  log.clear();
  labelCopy->object()->SetActive(true);
  EXPECT_EQ(log, (Calls{"L:OnCreate", "L:OnEnable"}));
}

// Notes the frame time at the start and after each wait. The routine outlives the call that starts
// it, so the vector behind the pointer must live as long as the routine may run.
Routine Timed(std::vector<double>* times) {
  times->push_back(FrameClock::NowPrecise());
  co_yield Wait::Seconds(0.5f);
  times->push_back(FrameClock::NowPrecise());
  co_yield Wait::NextFrame();
  times->push_back(FrameClock::NowPrecise());
}

class RoutineOwner : public ComponentT<RoutineOwner> {
 public:
  static constexpr const char* kTypeName = "RoutineOwner";
  std::vector<double>* times = nullptr;
  // Started here and not in OnCreate, which runs inside AddComponent, before the test has assigned
  // `times`.
  void OnStart() override { StartRoutine(Timed(times)); }
};

TEST_F(SceneLifecycleTest, RoutinesWaitForFrameTime) {
  std::vector<double> times;
  SceneObject::Create("R")->AddComponent<RoutineOwner>()->times = &times;
  // Four frames are at t = 0, 0.1, 0.2 and 0.3; the next two reach 0.4 and 0.5, where the wait
  // ends.
  for (int i = 0; i < 4; ++i) rt.RunFrame();
  ASSERT_EQ(times.size(), 1u) << "0.5 s have not passed at t = 0.3";
  rt.RunFrame();
  rt.RunFrame();
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR(times[1], 0.5, 1e-6);
  rt.RunFrame();
  ASSERT_EQ(times.size(), 3u);
  EXPECT_NEAR(times[2], 0.6, 1e-6);
}

// The wait is taken by value, so the routine keeps its own copy across suspensions.
Routine CountFrames(std::vector<int64_t>* frames, Wait wait) {
  for (int i = 0; i < 3; ++i) {
    frames->push_back(FrameClock::FrameCount());
    co_yield wait;
  }
}

class FrameCounter : public ComponentT<FrameCounter> {
 public:
  static constexpr const char* kTypeName = "FrameCounter";
  std::vector<int64_t>* frames = nullptr;
  Wait wait;
  bool started = false;
  void OnFrame() override {
    // The flag keeps this to a single routine; a new one every frame would mix its entries into
    // the same vector.
    if (!started) StartRoutine(CountFrames(frames, wait));
    started = true;
  }
};

TEST_F(SceneLifecycleTest, AWaitNeverEndsInTheFrameThatAskedForIt) {
  // Started from OnFrame, where the routine phase of the same frame follows: a wait of one frame or
  // of zero seconds must still resume one frame later, not at once.
  for (const Wait& wait : {Wait::NextFrame(), Wait::Seconds(0)}) {
    SCOPED_TRACE(wait.kind == Wait::Kind::NextFrame ? "next frame" : "zero seconds");
    std::vector<int64_t> frames;
    auto* c = SceneObject::Create("F")->AddComponent<FrameCounter>();
    c->frames = &frames;
    c->wait = wait;
    // Read before any frame runs, so it is the number of the frame about to come.
    const int64_t first = rt.frameCount();  // the frame whose OnFrame starts the routine
    for (int i = 0; i < 3; ++i) rt.RunFrame();
    // A wait that ended at once would put the same frame number in the list twice.
    EXPECT_EQ(frames, (std::vector<int64_t>{first, first + 1, first + 2}));
    // The component points at this iteration's `frames`, so it is destroyed, with a frame to carry
    // that out, before the vector goes out of scope.
    SceneObject::Destroy(c->object());
    rt.RunFrame();
  }
}

TEST_F(SceneLifecycleTest, RoutinesStopWithTheirObject) {
  std::vector<double> times;
  SceneObject* o = SceneObject::Create("R");
  o->AddComponent<RoutineOwner>()->times = &times;
  rt.RunFrame();
  o->SetActive(false);
  // Ten frames carry the clock to t = 1.0, well past the 0.5 at which the wait would have ended.
  for (int i = 0; i < 10; ++i) rt.RunFrame();
  EXPECT_EQ(times.size(), 1u);
}

TEST_F(SceneLifecycleTest, QuitDeliversOnApplicationQuitThenDestroysAndWaitsForWorkers) {
  Record(SceneObject::Create("A"), log, "A");
  rt.RunFrame();
  log.clear();
  // Atomic because the worker thread writes it while this thread reads it.
  std::atomic<bool> finished{false};
  RunInBackground(
      [&finished] {
        // Long enough that a Quit which did not wait would return with the flag still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        finished = true;
      },
      {});
  rt.Quit();
  EXPECT_TRUE(finished) << "quit waits for background work";
  // The quit notice arrives while the component is still enabled; disabling and destruction come
  // after it.
  EXPECT_EQ(log, (Calls{"A:Quit", "A:OnDisable", "A:OnDestroy"}));
}

}  // namespace
}  // namespace engine
