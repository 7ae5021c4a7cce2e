/*
 * Checks how an event behaves when its handlers change under it: one that unsubscribes during the
 * raise, and one whose owner was destroyed before it.
 */
#include <gtest/gtest.h>

#include "engine/event.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

class Listener : public Component {
 public:
  Event<>* ev = nullptr;
  int calls = 0;
  void OnDone() {
    ++calls;
    ev->remove(this, &Listener::OnDone);  // the hand-shake: pay, then unsubscribe
  }
  void Count() { ++calls; }
};

TEST(Events, HandlerRemovesExactlyItselfWhileRaised) {
  testing::TestEngine eng;
  Event<> ev;
  auto& a = eng->world().create("A").addComponent<Listener>();
  auto& b = eng->world().create("B").addComponent<Listener>();
  a.ev = b.ev = &ev;
  ev.add(&a, &Listener::OnDone);
  ev.add(&b, &Listener::Count);
  ev.add(&b, &Listener::OnDone);
  // Runs a.OnDone, b.Count and b.OnDone in that order; both OnDone handlers remove themselves,
  // which leaves b with two calls and one handler.
  ev.raise();
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 2);
  EXPECT_EQ(ev.size(), 1u);  // only b.Count is left
  ev.raise();
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 3);
}

TEST(Events, DeadOwnersAreDroppedNeverCalled) {
  testing::TestEngine eng;
  Event<int> ev;
  GameObject& o = eng->world().create("A");
  auto& a = o.addComponent<Listener>();
  int seen = 0;
  ev.add(&a, nullptr, [&](int v) { seen += v; });
  eng->world().destroy(o);
  // destroy() only takes full effect at the frame's destruction flush, so a frame must run before
  // the raise.
  eng.frames(1);
  ev.raise(5);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(ev.size(), 0u);
}

}  // namespace
}  // namespace sd
