/*
 * Checks that the cloning helper copies objects through their own Clone and adds nothing to the
 * depth of the copy. Single values are copied at once and keep their static type, while a sequence
 * gives back a lazy view that copies as it is walked. A shared counter in Sheep shows when the
 * copying happens.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/projectiles/Cloning.h"

using Kelmont::Extensions::Cloning;

namespace {

int g_copies = 0;

// Copies its own fields but shares its payload: the depth of a copy is the class's choice.
struct Sheep {
  int wool = 0;
  std::shared_ptr<int> payload;
  std::shared_ptr<Sheep> Clone() const {
    ++g_copies;
    return std::make_shared<Sheep>(*this);
  }
};

struct Shape {
  virtual ~Shape() = default;
  // The result is a pointer to the base, so the helper has to convert it back to the class it was
  // asked for.
  virtual std::shared_ptr<Shape> Clone() const = 0;
};
struct Square : Shape {
  float side = 1;
  std::shared_ptr<Shape> Clone() const override { return std::make_shared<Square>(*this); }
};
struct Circle : Shape {
  std::shared_ptr<Shape> Clone() const override { return std::make_shared<Square>(); }  // copies as another class
};

}  // namespace

TEST(Cloning, OneValueCopiesThroughItsOwnOperation) {
  EXPECT_EQ(Cloning::Clone(std::shared_ptr<Sheep>{}), nullptr);

  auto dolly = std::make_shared<Sheep>(Sheep{3, std::make_shared<int>(8)});
  auto copy = Cloning::Clone(dolly);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, dolly);
  EXPECT_EQ(copy->wool, 3);
  EXPECT_EQ(copy->payload, dolly->payload) << "no deep copy added";

  auto square = std::make_shared<Square>();
  square->side = 4;
  // The written-out type makes the compiler check that a Square comes back, although Square::Clone
  // returns a Shape.
  std::shared_ptr<Square> squareCopy = Cloning::Clone(square);
  ASSERT_NE(squareCopy, nullptr);
  EXPECT_FLOAT_EQ(squareCopy->side, 4);
  EXPECT_EQ(Cloning::Clone(std::make_shared<Circle>()), nullptr) << "a copy of another class is not this class";
}

TEST(Cloning, ASequenceCopiesLazilyInOrder) {
  const std::vector<std::shared_ptr<Sheep>>* none = nullptr;
  EXPECT_FALSE(Cloning::Clone(none));

  std::vector<std::shared_ptr<Sheep>> flock{std::make_shared<Sheep>(Sheep{1, nullptr}), nullptr,
                                            std::make_shared<Sheep>(Sheep{2, nullptr})};
  // The counter is global and other tests raise it too, so it starts from zero here.
  g_copies = 0;
  auto copies = Cloning::Clone(&flock);
  ASSERT_TRUE(copies);
  EXPECT_EQ(g_copies, 0) << "nothing is copied before the sequence is walked";
  std::vector<std::shared_ptr<Sheep>> walked(copies->begin(), copies->end());
  // Three elements need two copies, because the null one is passed on as null with no call to
  // Clone.
  EXPECT_EQ(g_copies, 2);
  ASSERT_EQ(walked.size(), 3u);
  EXPECT_EQ(walked[0]->wool, 1);
  EXPECT_NE(walked[0], flock[0]);
  EXPECT_EQ(walked[1], nullptr);
  EXPECT_EQ(walked[2]->wool, 2);
}
