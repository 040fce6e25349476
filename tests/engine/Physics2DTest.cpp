// The point query on boxes, circles and polygons under rotation and scale.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Physics2D.h"
#include "engine/Runtime.h"

namespace engine {
namespace {

struct PointCase {
  const char* name;
  Vector2 point;
  const char* expected;  // object hit, or "" for none
};

class Physics2DTest : public ::testing::TestWithParam<PointCase> {
 protected:
  void SetUp() override {
    // A 2 x 1 box at (5, 0) turned a quarter: it stands 2 tall and 1 wide.
    GameObject* box = GameObject::Create("Box");
    box->transform()->localPosition = {5, 0, 0};
    box->transform()->localRotation = Quaternion::FromZDegrees(90);
    box->AddComponent<BoxCollider2D>()->size = {2, 1};
    // A circle of radius 0.5 on an object scaled by 2: radius 1 in the world.
    GameObject* circle = GameObject::Create("Circle");
    circle->transform()->localPosition = {-5, 0, 0};
    circle->transform()->localScale = {2, 2, 1};
    circle->AddComponent<CircleCollider2D>();
    // A triangle under a parent that moves and scales it.
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->localPosition = {0, 5, 0};
    parent->transform()->localScale = {2, 1, 1};
    GameObject* tri = GameObject::Create("Triangle", parent->transform());
    tri->AddComponent<PolygonCollider2D>()->points = {{0, 0}, {1, 0}, {0, 1}};
    // A box with its shape offset from the object's origin.
    GameObject* offset = GameObject::Create("Offset");
    auto* ob = offset->AddComponent<BoxCollider2D>();
    ob->offset = {0, -5};
    ob->size = {1, 1};
  }
  Runtime rt;
};

TEST_P(Physics2DTest, PointQueryFindsTheColliderUnderThePoint) {
  const PointCase& c = GetParam();
  const RaycastHit2D hit = Physics2D::Raycast(c.point, {0, 0});
  if (*c.expected == '\0') {
    EXPECT_FALSE(hit) << "hit " << (hit ? hit.gameObject()->name : "");
    return;
  }
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.gameObject()->name, c.expected);
  EXPECT_EQ(hit.distance, 0);
  EXPECT_EQ(Physics2D::OverlapPoint(c.point), hit.collider);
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
  GameObject* near = GameObject::Create("Near");
  near->transform()->localPosition = {3, 0, 0};
  auto* nearBox = near->AddComponent<BoxCollider2D>();
  GameObject* far = GameObject::Create("Far");
  far->transform()->localPosition = {6, 0, 0};
  far->AddComponent<BoxCollider2D>();

  RaycastHit2D hit = Physics2D::Raycast({0, 0}, {2, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.gameObject(), near);
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 2.0f)) << "beyond the distance";
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0}))
      << "a zero direction only finds a shape at the origin";

  nearBox->set_enabled(false);
  hit = Physics2D::Raycast({0, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.gameObject(), far);

  far->transform()->localPosition = {0, 0, 0};  // moved: the shape follows
  EXPECT_EQ(Physics2D::OverlapPoint({0.3f, 0.3f})->gameObject(), far);
  const Rect b = far->GetComponent<BoxCollider2D>()->WorldBounds();
  EXPECT_NEAR(b.x, -0.5f, 1e-4f);
  EXPECT_NEAR(b.width, 1, 1e-4f);
}

}  // namespace
}  // namespace engine
