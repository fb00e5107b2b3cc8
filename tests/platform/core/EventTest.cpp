/*
 * Checks an event's handler list: call order, removal, changes made while a raise is under way,
 * and handlers whose object has been destroyed. Two listener components in a world share one event
 * and point at each other, so a handler on one can add or remove a handler on the other.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"

using namespace platform;

namespace {

// Each handler records its value before touching the event, so seen shows that it ran even when it
// then removes itself.
struct Listener : Component {
  std::vector<int> seen;
  Event<int>* event = nullptr;
  Listener* other = nullptr;
  void OnValue(int v) { seen.push_back(v); }
  void UnsubscribeSelf(int v) {
    seen.push_back(v);
    event->Unsubscribe(this, &Listener::UnsubscribeSelf);
  }
  void UnsubscribeOther(int v) {
    seen.push_back(v);
    event->Unsubscribe(other, &Listener::OnValue);
  }
  void SubscribeOther(int v) {
    seen.push_back(v);
    event->Subscribe(other, &Listener::OnValue);
  }
};

class EventTest : public ::testing::Test {
 protected:
  EventTest() {
    world.CreateScene("Test");
    a = world.CreateEntity("A")->AddComponent<Listener>();
    b = world.CreateEntity("B")->AddComponent<Listener>();
    // Cross-linked so that a's handlers act on b and b's on a.
    a->event = b->event = &event;
    a->other = b;
    b->other = a;
  }
  World world;
  Event<int> event;
  Listener* a;
  Listener* b;
};

// A subscription is identified by object and method together; neither one alone is enough to
// remove it.
TEST_F(EventTest, HandlersRunInSubscriptionOrderAndUnsubscribeByTheSamePair) {
  std::vector<int> order;
  event.Subscribe([&](int) { order.push_back(1); });
  event.Subscribe(a, &Listener::OnValue);
  event.Subscribe([&](int) { order.push_back(3); });
  event.Raise(7);
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_EQ(a->seen, std::vector<int>{7});
  event.Unsubscribe(b, &Listener::OnValue);  // never subscribed: nothing changes
  event.Unsubscribe(a, &Listener::SubscribeOther);  // other method of the same object
  event.Raise(8);
  EXPECT_EQ(a->seen, (std::vector<int>{7, 8}));
  event.Unsubscribe(a, &Listener::OnValue);
  event.Raise(9);
  EXPECT_EQ(a->seen, (std::vector<int>{7, 8}));
}

TEST_F(EventTest, ChangesDuringARaise) {
  // A handler removing itself, one removing a later handler (which then does not run) and
  // one adding a handler (which runs from the next raise on).
  event.Subscribe(a, &Listener::UnsubscribeSelf);
  event.Subscribe(a, &Listener::UnsubscribeOther);
  event.Subscribe(b, &Listener::OnValue);
  // All three handlers are subscribed when the raise starts. The first removes itself, the second
  // removes b's OnValue before its turn, so a sees 1 twice and b sees nothing.
  event.Raise(1);
  EXPECT_EQ(a->seen, (std::vector<int>{1, 1}));
  EXPECT_TRUE(b->seen.empty());
  event.Subscribe(b, &Listener::SubscribeOther);
  event.Raise(2);
  EXPECT_EQ(a->seen, (std::vector<int>{1, 1, 2})) << "UnsubscribeOther ran, the new OnValue waits";
  // UnsubscribeOther and the OnValue added during the last raise each record 3 on a.
  // SubscribeOther runs between them and subscribes OnValue once more, but that addition does not
  // run in this raise.
  event.Raise(3);
  EXPECT_EQ(a->seen, (std::vector<int>{1, 1, 2, 3, 3}));
}

TEST_F(EventTest, HandlersOfDestroyedObjectsAreNeverCalled) {
  event.Subscribe(a, &Listener::OnValue);
  event.Subscribe(b, &Listener::OnValue);
  a->GetEntity().Destroy();
  // Destroy only marks the entity; the flush frees it, after which a must not be used.
  world.FlushDestroyed();
  event.Raise(5);  // would touch freed memory if the entry were still called
  EXPECT_EQ(b->seen, std::vector<int>{5});
  EXPECT_EQ(event.Count(), 1u);
}

}  // namespace
