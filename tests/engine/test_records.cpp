/*
 * Checks the records that travel between actions, the holder that counts references to them and
 * the queue that keeps them in order. Each holder and each queue entry owns one reference, and a
 * record is deleted when the last one goes. Allocate sets up a record's buffer for a size and a
 * type, and must be called again to change either.
 */
#include <gtest/gtest.h>

#include "engine/DspRecord.h"

namespace {

// Counts deletions so tests can see when a record is freed.
struct CTrackedRecord : CDspRecord {
  // The counter is written from the destructor, so it has to outlive the record. The tests declare
  // it before the queues and holders for that reason.
  explicit CTrackedRecord(int* pFreed) : m_pFreed(pFreed) {}
  ~CTrackedRecord() override { ++*m_pFreed; }
  int* m_pFreed;
};

TEST(DspRecord, NewRecordHasInitialValues) {
  CDspRecordRef ref;
  ref.NewRecord();
  CDspRecord* p = ref.Get();
  EXPECT_EQ(p->m_nType, 0);
  EXPECT_EQ(p->m_pData, nullptr);
  EXPECT_EQ(p->m_nSize, 0);
  EXPECT_EQ(p->m_nCount, 0);
  EXPECT_EQ(p->m_nSequence, 0);
  EXPECT_EQ(p->m_dSampleRate, 11025.0);
  EXPECT_EQ(p->m_nRefCount, 1);
}

TEST(DspRecord, AllocateResetsCountAndRateButKeepsSequence) {
  CDspRecordRef ref;
  ref.NewRecord();
  ASSERT_TRUE(ref->Allocate(512, dspDOUBLE));
  EXPECT_EQ(ref->m_nSize, 512);
  EXPECT_EQ(ref->m_nCount, 0);
  EXPECT_EQ(ref->m_dSampleRate, 11025.0);
  // 512 doubles of 8 bytes make 4096 bytes, and index 511 is the last one.
  ref->Doubles()[511] = 1.0;  // the whole 4096-byte buffer is usable
  ref->m_nCount = 300;
  ref->m_nSequence = 7;
  ref->m_dSampleRate = 8000.0;
  ASSERT_TRUE(ref->Allocate(100, dspRGBQUAD));
  EXPECT_EQ(ref->m_nType, dspRGBQUAD);
  EXPECT_EQ(ref->m_nCount, 0);
  EXPECT_EQ(ref->m_dSampleRate, 11025.0);
  EXPECT_EQ(ref->m_nSequence, 7);
}

TEST(DspRecord, AllocateUnknownTypeFails) {
  for (int nType : {0, 4, -1}) {
    CDspRecordRef ref;
    ref.NewRecord();
    ref->Allocate(10, dspDOUBLE);
    // Failure does not leave the record as it was: the earlier buffer of 10 doubles is gone and
    // m_nSize already says 64. Test m_pData or the result, not the size, before using the samples.
    EXPECT_FALSE(ref->Allocate(64, nType)) << nType;
    EXPECT_EQ(ref->m_pData, nullptr) << nType;
    EXPECT_EQ(ref->m_nSize, 64) << nType;
    EXPECT_EQ(ref->m_nCount, 0) << nType;
  }
}

TEST(DspRecord, AllocateLikeTakesSizeAndTypeOnly) {
  CDspRecordRef in;
  in.NewRecord();
  in->Allocate(640, dspRGBQUAD);
  in->m_nCount = 320;
  in->m_nSequence = 9;
  in->m_dSampleRate = 5512.5;
  CDspRecordRef out;
  out.NewRecord();
  // The fill count of 320, the rate of 5512.5 and the sequence 9 stay behind. An action that wants
  // them on its output must copy them itself.
  ASSERT_TRUE(out->AllocateLike(in));
  EXPECT_EQ(out->m_nSize, 640);
  EXPECT_EQ(out->m_nCount, 0);
  EXPECT_EQ(out->m_nType, dspRGBQUAD);
  EXPECT_EQ(out->m_dSampleRate, 11025.0);
  EXPECT_EQ(out->m_nSequence, 0);
}

TEST(DspQueue, CountsThroughQueuesAndHolders) {
  int nFreed = 0;
  CDspQueue q1, q2;
  {
    CDspRecordRef ref;
    ref.Set(new CTrackedRecord(&nFreed));
    q1.AddTail(ref);
    q2.AddTail(ref);
    // One holder and two queue entries make 3, and the copy below makes 4. Leaving the block drops
    // both holders, so 2 remain for the queues.
    EXPECT_EQ(ref->m_nRefCount, 3);
    CDspRecordRef copy(ref);
    EXPECT_EQ(ref->m_nRefCount, 4);
  }
  EXPECT_EQ(nFreed, 0);
  q1.RemoveAll();
  EXPECT_EQ(nFreed, 0);
  q2.RemoveAll();
  EXPECT_EQ(nFreed, 1);
}

TEST(DspQueue, RemoveHeadMovesTheReferenceAndReleasesTheOldOne) {
  int nFreedOld = 0, nFreedNew = 0;
  CDspQueue q;
  CDspRecordRef holder;
  holder.Set(new CTrackedRecord(&nFreedOld));
  {
    CDspRecordRef tmp;
    tmp.Set(new CTrackedRecord(&nFreedNew));
    q.AddTail(tmp);
  }
  CDspRecord* pQueued = nullptr;
  {
    CDspRecordRef peek;
    q.RemoveHead(peek);
    pQueued = peek.Get();
    EXPECT_EQ(pQueued->m_nRefCount, 1);  // moved, not copied
    // For a moment queue and peek both hold the record. When peek goes out of scope the queue is
    // its only owner again.
    q.AddTail(peek);
  }
  // The holder had the last reference to the old record, so taking a new one frees the old one at
  // once.
  q.RemoveHead(holder);
  EXPECT_EQ(nFreedOld, 1);
  EXPECT_EQ(holder.Get(), pQueued);
  EXPECT_EQ(holder->m_nRefCount, 1);
  EXPECT_EQ(q.GetCount(), 0);
}

TEST(DspQueue, SetSameObjectKeepsItAlive) {
  int nFreed = 0;
  CDspRecordRef ref;
  ref.Set(new CTrackedRecord(&nFreed));
  // The count is 1 here. Releasing the old pointer before adding a reference to the new one would
  // delete the very record being set.
  ref.Set(ref.Get());
  EXPECT_EQ(nFreed, 0);
  EXPECT_EQ(ref->m_nRefCount, 1);
  ref.Set(nullptr);
  EXPECT_EQ(nFreed, 1);
}

TEST(DspQueue, KeepsOrderAcrossGrowthAndWrapAround) {
  CDspQueue q;
  // Plain pointers suffice because the queue keeps these records alive until they are removed and
  // checked.
  std::vector<CDspRecord*> expected;
  CDspRecordRef ref;
  int nNext = 0;
  // Interleave adds and removes so the ring wraps before it grows.
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < round % 13 + 1; ++i) {
      ref.NewRecord();
      ref->m_nSequence = nNext++;
      q.AddTail(ref);
      expected.push_back(ref.Get());
    }
    // A round adds 1 to 13 records and removes at most 6, so the queue gains length over the
    // rounds while its head keeps moving.
    for (int i = 0; i < round % 7 && q.GetCount() > 0; ++i) {
      q.RemoveHead(ref);
      ASSERT_EQ(ref.Get(), expected.front()) << "round " << round;
      expected.erase(expected.begin());
    }
  }
  EXPECT_EQ(q.GetCount(), static_cast<int>(expected.size()));
  q.RemoveAll();
  q.RemoveAll();  // empty: nothing happens
  EXPECT_EQ(q.GetCount(), 0);
}

}  // namespace
