// Anchored layout and canvas scaling from the 1080 x 1920 reference.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"
#include "engine/UILayout.h"

namespace engine {
namespace {

// Checks layout from one rectangle up to a whole scene: a child placed in a given parent, a child
// placed on the screen through its canvas and camera, and the list of nodes to be drawn. Every
// test makes a Runtime before it creates scene objects. Fields are changed between queries and the
// next query has to reflect them. Rectangles have y growing upwards from the bottom left, and are
// compared to within a hundredth of a unit.
void ExpectRect(const Rect& r, const Rect& e) {
  EXPECT_NEAR(r.x, e.x, 1e-2f);
  EXPECT_NEAR(r.y, e.y, 1e-2f);
  EXPECT_NEAR(r.width, e.width, 1e-2f);
  EXPECT_NEAR(r.height, e.height, 1e-2f);
}

TEST(UILayoutTest, AnchorsPivotAndSizeGiveTheChildRectangle) {
  Runtime rt;
  SceneObject* o = SceneObject::Create("O");
  struct Case {
    const char* name;
    RectLayout l;
    Rect expected;
  } cases[] = {
      {"centred",
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}},
       {450, 925, 100, 50}},
      {"top_left_pivot", {{0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100}}, {20, 1770, 200, 100}},
      {"stretched_with_margin",
       {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}},
       {20, 20, 960, 1860}},
      {"bottom_strip", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {0, 150}}, {0, 100, 1000, 150}},
  };
  // In the top left case the anchor is (0, 1900); the offset puts the top at 1870, and the height
  // of 100 puts y at 1770. In the stretched case the size is added to the anchored span: 1000 - 40
  // = 960, with 20 left on either side.
  const Rect parent{0, 0, 1000, 1900};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    o->transform()->rect = c.l;
    ExpectRect(UILayout::ChildRect(parent, *o->transform()), c.expected);
  }
  // Scale works about the pivot: the centre stays at (500, 950) while 100 x 50 doubles to 200 x
  // 100.
  o->transform()->rect = cases[0].l;
  o->transform()->localScale = {2, 2, 1};
  ExpectRect(UILayout::ChildRect(parent, *o->transform()), {400, 900, 200, 100});
}

TEST(UILayoutTest, CanvasScalesFromTheReferenceAndFitsTheCameraViewport) {
  Runtime rt;
  rt.SetScreen(1080, 2340, 96);
  SceneObject* camObj = SceneObject::Create("Cam");
  auto* cam = camObj->AddComponent<Camera>();
  cam->isMain = true;
  // The viewport is 0.820513 * 2340 = 1920 pixels high, which leaves 210 above and below.
  cam->rect = {0, (1 - 0.820513f) / 2, 1, 0.820513f};
  SceneObject* canvasObj = SceneObject::Create("Canvas");
  auto* canvas = canvasObj->AddComponent<Canvas>();
  SceneObject* child = SceneObject::Create("Corner", canvasObj->transform());
  child->transform()->rect = {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {108, 192}};

  // Inside the letterboxed viewport the canvas is exactly the reference size.
  auto r = UILayout::ScreenRect(child->transform());
  ASSERT_TRUE(r);
  ExpectRect(*r, {972, 210 + 1920 - 192, 108, 192});

  // Over the whole 1080 x 2340 screen, matching halfway between width and height.
  canvas->fitCameraViewport = false;
  const float s = UILayout::CanvasScale(*canvas, UILayout::CanvasArea(*canvas));
  // The width ratio is 1 and the height ratio 1.21875; halfway between them is the geometric mean,
  // about 1.104, not the average.
  EXPECT_NEAR(s, std::sqrt(2340.0f / 1920.0f), 1e-4f);
  canvas->widthOrHeight = 0;
  EXPECT_NEAR(UILayout::CanvasScale(*canvas, UILayout::CanvasArea(*canvas)), 1, 1e-5f);
  canvas->widthOrHeight = 1;
  r = UILayout::ScreenRect(child->transform());
  ASSERT_TRUE(r);
  const float k = 2340.0f / 1920.0f;
  ExpectRect(*r, {1080 - 108 * k, 2340 - 192 * k, 108 * k, 192 * k});
}

TEST(UILayoutTest, LayoutLeavesOutInactiveObjectsAndAnOffTogglesCheckmark) {
  Runtime rt;
  rt.SetScreen(540, 960, 96);
  SceneObject* c2 = SceneObject::Create("Top");
  // Created first but drawn last, so creation order alone would give the wrong list.
  c2->AddComponent<Canvas>()->drawOrder = 5;
  SceneObject* c1 = SceneObject::Create("Bottom");
  c1->AddComponent<Canvas>();
  SceneObject* toggle = SceneObject::Create("Toggle", c1->transform());
  auto* t = toggle->AddComponent<Toggle>();
  SceneObject::Create("Checkmark", toggle->transform());
  SceneObject* hidden = SceneObject::Create("Hidden", c1->transform());
  hidden->SetActive(false);
  // This object is active itself and is left out because its parent is not.
  SceneObject::Create("Inside", hidden->transform());

  auto names = [] {
    std::vector<std::string> n;
    for (const UINode& node : UILayout::Layout()) n.push_back(node.transform->Path());
    return n;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"Bottom", "Bottom/Toggle", "Top"}))
      << "canvases by sorting order";
  t->SetOn(true);
  EXPECT_EQ(names(), (std::vector<std::string>{"Bottom", "Bottom/Toggle", "Bottom/Toggle/Checkmark",
                                               "Top"}));
}

}  // namespace
}  // namespace engine
