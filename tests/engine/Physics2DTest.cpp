// The point query on boxes, circles and polygons under rotation and scale.
#include <gtest/gtest.h>

#include "engine/Collider.h"
#include "engine/Current.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {

// Builds small scenes of colliders and asks the physics queries what a point or a ray meets. The
// fixture makes the same four shapes for each table row, and the row's point is asked with a zero
// direction, so that only a shape covering the point can answer. The last test has its own scene
// of two boxes on the x axis and changes it between queries by disabling one box and moving the
// other. In both, the Runtime is constructed before the first object is created.
struct PointCase {
  const char* name;
  Vector2 point;
  const char* expected;  // object hit, or "" for none
};

class Physics2DTest : public ::testing::TestWithParam<PointCase> {
 protected:
  void SetUp() override {
    // A 2 x 1 box at (5, 0) turned a quarter: it stands 2 tall and 1 wide.
    SceneObject* box = SceneObject::Create("Box");
    box->transform()->localPosition = {5, 0, 0};
    // The turn swaps the half sizes 1 and 0.5, so (5, 0.9) is inside and (5.9, 0) outside. Without
    // it both answers would be reversed.
    box->transform()->localRotation = Quaternion::FromZDegrees(90);
    box->AddComponent<BoxCollider>()->size = {2, 1};
    // A circle of radius 0.5 on an object scaled by 2: radius 1 in the world.
    SceneObject* circle = SceneObject::Create("Circle");
    circle->transform()->localPosition = {-5, 0, 0};
    circle->transform()->localScale = {2, 2, 1};
    circle->AddComponent<CircleCollider>();
    // A triangle under a parent that moves and scales it.
    SceneObject* parent = SceneObject::Create("Parent");
    parent->transform()->localPosition = {0, 5, 0};
    parent->transform()->localScale = {2, 1, 1};
    SceneObject* tri = SceneObject::Create("Triangle", parent->transform());
    // In the world the corners are (0, 5), (2, 5) and (0, 6). The point (1.5, 5.2) is (0.75, 0.2)
    // locally, with sum 0.95, inside the slanted edge x + y = 1; (1.5, 5.4) gives 1.15, outside.
    tri->AddComponent<PolygonCollider>()->points = {{0, 0}, {1, 0}, {0, 1}};
    // A box with its shape offset from the object's origin.
    SceneObject* offset = SceneObject::Create("Offset");
    auto* ob = offset->AddComponent<BoxCollider>();
    ob->offset = {0, -5};
    ob->size = {1, 1};
  }
  Runtime rt;
};

TEST_P(Physics2DTest, PointQueryFindsTheColliderUnderThePoint) {
  const PointCase& c = GetParam();
  const PointHit hit = Physics::PointQuery(c.point, {0, 0});
  if (*c.expected == '\0') {
    EXPECT_FALSE(hit) << "hit " << (hit ? hit.object()->name : "");
    return;
  }
  // Stops here on a miss, before object() is followed.
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.object()->name, c.expected);
  EXPECT_EQ(hit.distance, 0);
  EXPECT_EQ(Physics::ColliderAt(c.point), hit.collider);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Physics2DTest,
    ::testing::Values(PointCase{"box_top_after_rotation", {5, 0.9f}, "Box"},
                      PointCase{"box_side_after_rotation", {5.9f, 0}, ""},
                      PointCase{"circle_scaled_edge", {-5.95f, 0}, "Circle"},
                      PointCase{"circle_outside", {-5, 1.05f}, ""},
                      PointCase{"triangle_stretched", {1.5f, 5.2f}, "Triangle"},
                      PointCase{"triangle_beyond_hypotenuse", {1.5f, 5.4f}, ""},
                      PointCase{"offset_shape", {0.2f, -5.2f}, "Offset"},
                      PointCase{"offset_origin_empty", {0, 0}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Physics2DQueryTest, RayAlongADirectionHitsTheNearestShapeAndIgnoresDisabledOnes) {
  Runtime rt;
  SceneObject* near = SceneObject::Create("Near");
  near->transform()->localPosition = {3, 0, 0};
  auto* nearBox = near->AddComponent<BoxCollider>();
  SceneObject* far = SceneObject::Create("Far");
  far->transform()->localPosition = {6, 0, 0};
  far->AddComponent<BoxCollider>();

  // The direction has length 2 but the distance is in world units: the near face is at 3 - 0.5 =
  // 2.5, not 1.25 directions away.
  PointHit hit = Physics::PointQuery({0, 0}, {2, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.object(), near);
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  EXPECT_FALSE(Physics::PointQuery({0, 0}, {1, 0}, 2.0f)) << "beyond the distance";
  EXPECT_FALSE(Physics::PointQuery({0, 0}, {0, 0}))
      << "a zero direction only finds a shape at the origin";

  nearBox->SetEnabled(false);
  hit = Physics::PointQuery({0, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.object(), far);

  // Nothing runs between the move and the query, so the collider's place must be worked out from
  // the transform as it stands.
  far->transform()->localPosition = {0, 0, 0};  // moved: the shape follows
  EXPECT_EQ(Physics::ColliderAt({0.3f, 0.3f})->object(), far);
  const Rect b = far->GetComponent<BoxCollider>()->WorldBounds();
  EXPECT_NEAR(b.x, -0.5f, 1e-4f);
  EXPECT_NEAR(b.width, 1, 1e-4f);
}

}  // namespace
}  // namespace engine
