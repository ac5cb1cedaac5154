// Records stamped with a rate a receiver cannot work at (a document's or a
// module's hostile rate) end the run as a failure with a message, for both
// receivers, before any kernel is built for them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "modules/imaging/ActionFAXReceiver.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include "tests/modules/imaging/ReceiverTestSupport.h"

namespace {

template <class TReceiver>
void ExpectEveryHostileRateFailsTheRun(const char* pszName) {
  for (double dRate : {0.0, 1.0, 2.0, -11025.0, std::nan(""), HUGE_VAL, 1e12}) {
    rxtest::CRxRun<TReceiver, 512> run(false);
    ASSERT_TRUE(run.rx.Start(2, true));
    CDspRecordRef r;
    r.NewRecord();
    r->Allocate(512, dspDOUBLE);
    r->m_nCount = 512;
    for (int i = 0; i < 512; ++i) r->Doubles()[i] = std::sin(0.5 * i);
    r->m_dSampleRate = dRate;
    run.rx.m_qIn.AddTail(r);
    EXPECT_FALSE(run.rx.Process(2, 0)) << pszName << " " << dRate;
    ASSERT_EQ(run.rx.GetRunFailures().size(), 1u) << pszName << " " << dRate;
    EXPECT_EQ(run.host->m_messages, run.rx.GetRunFailures());
    run.rx.Stop();
  }
}

TEST(ReceiverRates, AHostileRateFailsTheRun) {
  ExpectEveryHostileRateFailsTheRun<CActionSSTVReceiver>("SSTV");
  ExpectEveryHostileRateFailsTheRun<CActionFAXReceiver>("FAX");
}

}  // namespace
