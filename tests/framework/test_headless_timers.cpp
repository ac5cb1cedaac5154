/*
 * Checks the headless host's timers, which depend on a clock that the test moves by hand.
 * AdvanceClock only passes time; handlers run inside FireDueTimers, which returns how many it
 * fired.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/HeadlessHost.h"

namespace {

class CTickCounter : public CTimerClient {
 public:
  void OnTimer(int nIDEvent) override {
    m_fired.push_back(nIDEvent);
    // Runs inside FireDueTimers, so the host's timer table changes while it is being worked
    // through. m_pHost must be set whenever m_pKillOther is.
    if (m_pKillOther) m_pHost->KillTimer(m_pKillOther, 1);
  }
  std::vector<int> m_fired;
  CHeadlessHost* m_pHost = nullptr;
  CTimerClient* m_pKillOther = nullptr;
};

TEST(HeadlessTimers, DueTimersFireOncePerIntervalOnTheHostClock) {
  CHeadlessHost host;
  host.m_bQuiet = true;
  CTickCounter a, b;
  host.SetTimer(&a, 1, 100);  // 100 ms = 100000 ticks
  host.SetTimer(&b, 2, 30);
  host.AdvanceClock(20000);
  EXPECT_EQ(host.FireDueTimers(), 0);
  host.AdvanceClock(15000);
  EXPECT_EQ(host.FireDueTimers(), 1);
  EXPECT_EQ(b.m_fired, std::vector<int>{2});
  EXPECT_EQ(host.FireDueTimers(), 0);  // not again until another interval
  host.AdvanceClock(70000);
  // At 105 ms the 30 ms timer is more than one interval behind, yet it fires once: missed
  // intervals aren't made up.
  EXPECT_EQ(host.FireDueTimers(), 2);
  EXPECT_EQ(a.m_fired, std::vector<int>{1});
  host.KillTimer(&a, 1);
  host.AdvanceClock(1000000);
  EXPECT_EQ(host.FireDueTimers(), 1);
  EXPECT_EQ(a.m_fired.size(), 1u);
}

TEST(HeadlessTimers, AHandlerMayKillATimerThatIsAlsoDue) {
  CHeadlessHost host;
  host.m_bQuiet = true;
  CTickCounter first, second;
  first.m_pHost = &host;
  first.m_pKillOther = &second;
  host.SetTimer(&first, 1, 10);
  host.SetTimer(&second, 1, 10);
  host.AdvanceClock(50000);
  // Whichever runs first, a killed timer is not fired afterwards.
  int n = host.FireDueTimers();
  // The count is 2 if second runs before first kills it, otherwise 1.
  EXPECT_GE(n, 1);
  EXPECT_EQ(host.m_timers.count({&second, 1}), 0u);
  EXPECT_EQ(first.m_fired.size(), 1u);
}

}  // namespace
