// The level controls and the FIR filter stored in a document's object list
// and read back by class name.
#include <gtest/gtest.h>

#include "app/AvailableProcesses.h"
#include "app/DocumentArchive.h"
#include "engine/ActionClasses.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "modules/dsp/ActionACCouple.h"
#include "modules/dsp/ActionDCOffset.h"
#include "modules/dsp/ActionFIR.h"
#include "modules/dsp/ActionGain.h"
#include "modules/dsp/ActionSquelch.h"

namespace {

// Fills one module of each kind with values unlike its defaults, stores the list, loads it into a
// second one and compares field by field. The classes have to be registered before loading, since
// the objects are created again from their names.
TEST(LevelDocument, EverySettingSurvivesAStoreAndLoad) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  RegisterAllActionClasses();
  for (const char* name : {"CActionGain", "CActionDCOffset", "CActionACCouple", "CActionSquelch", "CActionFIR"})
    EXPECT_NE(FindActionClass(name), nullptr) << name;

  CActionList list;
  auto* g = new CActionGain;
  g->m_dGain = 0.01;
  auto* d = new CActionDCOffset;
  d->m_dOffset = -3.2;
  auto* a = new CActionACCouple;
  a->m_dDCEstimate = 0.7;  // not stored
  auto* s = new CActionSquelch;
  s->m_dLevel = 0.29;
  auto* f = new CActionFIR;
  f->m_nType = 174;
  f->m_nLength = 128;
  f->m_dEdge0 = 1234.5;
  f->m_dEdge1 = 2000.25;
  f->m_rcPanel = CRect(7, 8, 90, 100);
  for (CAction* p : std::vector<CAction*>{g, d, a, s, f, new CActionEnd}) list.AddTail(p);
  CArchive out;
  ASSERT_TRUE(StoreActionList(out, list));

  CArchive in(out.Buffer());
  CActionList back;
  ASSERT_TRUE(LoadActionList(in, back));
  // Five modules and the end marker; the order must be kept, because the casts below go by index.
  ASSERT_EQ(back.GetCount(), 6);
  auto* g2 = dynamic_cast<CActionGain*>(back.GetAt(0));
  auto* d2 = dynamic_cast<CActionDCOffset*>(back.GetAt(1));
  auto* a2 = dynamic_cast<CActionACCouple*>(back.GetAt(2));
  auto* s2 = dynamic_cast<CActionSquelch*>(back.GetAt(3));
  auto* f2 = dynamic_cast<CActionFIR*>(back.GetAt(4));
  // A cast to the wrong class gives null, so this stops the test before the pointers are used.
  ASSERT_TRUE(g2 && d2 && a2 && s2 && f2);
  // Exact comparison is right even for 0.01, which has no exact binary form, because the archive
  // must return the same double it was given.
  EXPECT_EQ(g2->m_dGain, 0.01);
  EXPECT_EQ(d2->m_dOffset, -3.2);
  // The 0.7 set above is left out of the archive, so the new object keeps its starting mean of 0.
  EXPECT_EQ(a2->m_dDCEstimate, 0.0);
  EXPECT_EQ(s2->m_dLevel, 0.29);
  EXPECT_EQ(f2->m_nType, 174);
  EXPECT_EQ(f2->m_nLength, 128);
  EXPECT_EQ(f2->m_dEdge0, 1234.5);
  EXPECT_EQ(f2->m_dEdge1, 2000.25);
  EXPECT_EQ(f2->m_rcPanel, CRect(7, 8, 90, 100));
}

}  // namespace
