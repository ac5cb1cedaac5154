/*
 * Checks CActionWavePlay, a step that plays the records of its input queue on the sound device and
 * hands the same records on. The direct tests put records in m_qIn, call Process and move the
 * host's clock with Elapse, since buffers come back from the simulated device as that clock
 * passes. Three places show the result: m_nDrv counts the records still with the device, m_qOut
 * holds what went on, and sim.m_played the bytes played. The last two tests run a whole step list
 * through CRunState instead, with a signal generator or a wave file as the source.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <algorithm>
#include <cstring>
#include <vector>

#include "AudioTestSupport.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "framework/SimulatedSound.h"
#include "modules/audio/ActionSigGen.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/ActionWavePlay.h"
#include "modules/audio/WaveDeviceDialogs.h"
#include "sound/WaveOutWnd.h"

namespace {

// Ticks (microseconds) that n bytes play at 11025 per second, rounded up.
int64_t PlayTime(int64_t nBytes) { return (nBytes * 1000000 + 11024) / 11025; }

// An empty vector still gets storage for one value while m_nCount stays 0, so the record is valid
// but holds no samples. The rate of 8000 differs from the 11025 the device is opened with, which
// shows whether the player alters it.
CDspRecordRef MakeRecord(const std::vector<double>& v, int32_t nSequence = 0) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(static_cast<int32_t>(std::max<size_t>(v.size(), 1)), dspDOUBLE);
  std::copy(v.begin(), v.end(), r->Doubles());
  r->m_nCount = static_cast<int32_t>(v.size());
  r->m_nSequence = nSequence;
  r->m_dSampleRate = 8000.0;
  return r;
}

class WavePlayTest : public ::testing::Test {
 protected:
  CScopedHeadlessHost host;
  // A reference into host, so host has to be declared first: members are initialised in the order
  // of their declarations.
  CSimulatedSoundSystem& sim = host->SimulatedSound();
  void SetUp() override { host->m_bQuiet = true; }
  // The clock moves first and the timers fire after it, so buffers that fell due in the interval
  // are back when this returns. That is what lets m_nDrv go down between two calls of Process.
  void Elapse(int64_t nTicks) {
    host->AdvanceClock(nTicks);
    host->FireTimers();
  }
  static std::vector<CDspRecordRef> TakeOutput(CAction& a) {
    std::vector<CDspRecordRef> v;
    CDspRecordRef r;
    while (!a.m_qOut.IsEmpty()) {
      a.m_qOut.RemoveHead(r);
      v.push_back(r);
    }
    return v;
  }
};

TEST_F(WavePlayTest, TextsPanelAndStart) {
  CActionWavePlay p;
  EXPECT_STREQ(p.GetName(), "Wave Sound Player");
  EXPECT_STREQ(p.GetDescription(), "This plays a waveform object. It's output is the same as its input.");
  EXPECT_STREQ(p.GetTitle(), "Waveform player");
  p.CreatePanel();
  ASSERT_NE(p.GetPanel(), nullptr);
  EXPECT_EQ(p.GetDialogID(), IDD_WAVEPLAY);
  EXPECT_EQ(host->m_windows.back()->m_nIconID, IDI_WAVEPLAY);
  EXPECT_EQ(host->m_windows.back()->m_strCaption, "Step 0 : Wave Sound Player");
  EXPECT_EQ(p.GetPanel()->GetText(IDC_WAVEPLAY_STATUS), "Not configurable");

  // Without an input Start refuses with a warning, yet m_nStep has already taken the new number.
  EXPECT_FALSE(p.Start(1, false));
  EXPECT_EQ(host->m_messages, std::vector<std::string>{"This module requires an input."});
  EXPECT_EQ(host->m_messageTypes.back(), unsigned{MB_OK | MB_ICONWARNING});
  EXPECT_EQ(p.m_nStep, 1);
  EXPECT_TRUE(p.Start(2, true));
  EXPECT_EQ(host->m_messages.size(), 1u);

  // No settings: the block is the base block alone.
  CArchive ar;
  p.Serialize(ar);
  CArchive base;
  CAction().Serialize(base);
  EXPECT_EQ(ar.Buffer(), base.Buffer());
}

TEST_F(WavePlayTest, SamplesBecomeBytes) {
  const double inf = std::numeric_limits<double>::infinity();
  // The expected bytes are 128 plus 127 * x cut toward zero: 0.5 gives 63.5, so 128 + 63 = 191,
  // and -0.5 gives 128 - 63 = 65. Full scale is 1 to 255, and NaN plays as silence, 128.
  const std::vector<double> x = {0.0,    1.0,   -1.0,  0.5,  -0.5, 1.5, -1.5, 0.999, -0.004, 3.0, 1e300, -1e300,
                                 1.0001, -1.0001, inf, -inf, std::nan("")};
  // Beyond full scale the sample clips instead of wrapping around.
  const std::vector<uint8_t> want = {128, 255, 1, 191, 65, 255, 1, 254, 128, 255, 255, 1, 255, 1, 255, 1, 128};
  std::vector<uint8_t> got(x.size());
  ConvertToWave8(x.data(), static_cast<int32_t>(x.size()), got.data());
  for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(got[i], want[i]) << "x = " << x[i];

  CActionWavePlay p;
  ASSERT_TRUE(p.Start(2, true));
  CDspRecordRef r = MakeRecord({0.0, 1.0, -1.0, 0.5, -0.5, 1.5});
  p.m_qIn.AddTail(r);
  EXPECT_TRUE(p.Process(0, 0));
  EXPECT_EQ(sim.m_lastOutputFormat.wBitsPerSample, 8);
  EXPECT_EQ(sim.m_lastOutputFormat.nSamplesPerSec, 11025u);
  EXPECT_EQ(sim.m_lastOutputFormat.nChannels, 1);
  Elapse(PlayTime(6));
  EXPECT_EQ(sim.m_played, (std::vector<uint8_t>{128, 255, 1, 191, 65, 255}));
  auto out = TakeOutput(p);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Get(), r.Get()) << "the record goes on unchanged";
  EXPECT_EQ(out[0]->m_dSampleRate, 8000.0);
}

TEST_F(WavePlayTest, AtMostTenRecordsOnTheDevice) {
  CActionWavePlay p;
  p.CreatePanel();
  ASSERT_TRUE(p.Start(2, true));
  std::vector<CDspRecordRef> in;
  for (int i = 0; i < 15; ++i) {
    // A level of its own for each record lets the bytes played later tell which record they came
    // from.
    in.push_back(MakeRecord(std::vector<double>(512, i * 0.05), i));
    p.m_qIn.AddTail(in.back());
  }
  EXPECT_TRUE(p.Process(0, 0));
  EXPECT_EQ(p.m_nDrv, 10);
  EXPECT_EQ(p.m_qIn.GetCount(), 5);
  EXPECT_EQ(p.GetPanel()->GetText(IDC_WAVEPLAY_STATUS), "I/P: 5, Drv: 10");
  EXPECT_EQ(CWaveOutWnd::Get().GetQueuedCount(), 10);
  // Records go on as soon as they are queued on the device, not when they have played: the clock
  // has not moved yet.
  auto out = TakeOutput(p);
  ASSERT_EQ(out.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i].Get(), in[i].Get());

  // The device is busy: nothing more is taken.
  EXPECT_TRUE(p.Process(0, 0));
  EXPECT_EQ(p.m_qIn.GetCount(), 5);
  // One record has played: one more is taken.
  Elapse(PlayTime(512));
  EXPECT_EQ(p.m_nDrv, 9);
  EXPECT_TRUE(p.Process(0, 0));
  EXPECT_EQ(p.GetPanel()->GetText(IDC_WAVEPLAY_STATUS), "I/P: 4, Drv: 10");

  // After Stop the queued records still play out.
  p.Stop();
  p.SetStep(0);
  // Eleven records have gone to the device by now, and the four still waiting are dropped, so 11 *
  // 512 = 5632 bytes are played in all.
  EXPECT_TRUE(p.m_qIn.IsEmpty());
  // Ten records are left at one per interval, with two intervals to spare; the device is closed
  // once they are back.
  for (int i = 0; i < 12; ++i) Elapse(PlayTime(512));
  EXPECT_EQ(p.m_nDrv, 0);
  EXPECT_FALSE(CWaveOutWnd::Get().IsOpen());
  ASSERT_EQ(sim.m_played.size(), 11u * 512);
  for (int i = 0; i < 11; ++i) {
    uint8_t b = 0;
    ConvertToWave8(in[i]->Doubles(), 1, &b);
    EXPECT_EQ(sim.m_played[i * 512], b) << "record " << i << " in its place";
  }
}

// A record without samples, or one of pixels, adds no bytes but is passed on like the others. One
// tick brings both back, since there is nothing to play.
TEST_F(WavePlayTest, EmptyAndPictureRecordsTakeTheirTurn) {
  CActionWavePlay p;
  ASSERT_TRUE(p.Start(2, true));
  p.m_qIn.AddTail(MakeRecord({}));
  CDspRecordRef pic;
  pic.NewRecord();
  pic->Allocate(4, dspRGBQUAD);
  pic->m_nCount = 4;
  p.m_qIn.AddTail(pic);
  EXPECT_TRUE(p.Process(0, 0));
  EXPECT_EQ(p.m_nDrv, 2) << "both count until they come back";
  EXPECT_EQ(TakeOutput(p).size(), 2u);
  Elapse(1);
  EXPECT_EQ(p.m_nDrv, 0);
  EXPECT_TRUE(sim.m_played.empty());
}

// Three steps of four records give twelve failures but a single message, and Process still returns
// true. The next Start arms the message again, which makes two.
TEST_F(WavePlayTest, AnOutputThatFailsIsReportedOncePerRun) {
  sim.m_bOutputFails = true;
  CActionWavePlay p;
  p.CreatePanel();
  ASSERT_TRUE(p.Start(2, true));
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < 4; ++i) p.m_qIn.AddTail(MakeRecord({0.1, 0.2}));
    EXPECT_TRUE(p.Process(0, 0));
  }
  EXPECT_EQ(p.m_nDrv, 0) << "records that never reached the device are not waited for";
  EXPECT_EQ(TakeOutput(p).size(), 12u) << "the chain still runs";
  EXPECT_EQ(host->m_messages, std::vector<std::string>{"The sound output device could not be used."});
  EXPECT_EQ(p.GetPanel()->GetText(IDC_WAVEPLAY_STATUS), "I/P: 0, Drv: 0");
  ASSERT_TRUE(p.Start(2, true));
  p.m_qIn.AddTail(MakeRecord({0.1}));
  p.Process(0, 0);
  EXPECT_EQ(host->m_messages.size(), 2u);
}

TEST_F(WavePlayTest, DeletedWhilePlaying) {
  auto* p = new CActionWavePlay;
  p->AddRef();
  ASSERT_TRUE(p->Start(2, true));
  for (int i = 0; i < 3; ++i) p->m_qIn.AddTail(MakeRecord(std::vector<double>(100, 0.25)));
  p->Process(0, 0);
  p->Release();
  // The buffers play on and come back to nobody.
  Elapse(PlayTime(300) + 3);
  // If each buffer's time is rounded up on its own, 3 * 9071 = 27213 ticks are needed; the wait of
  // 27211 + 3 covers that.
  EXPECT_EQ(sim.m_played.size(), 300u);
  EXPECT_EQ(CWaveOutWnd::Get().GetQueuedCount(), 0);
}

TEST_F(WavePlayTest, FedByTheSignalGeneratorThroughTheScheduler) {
  CActionList list;
  auto* pGen = new CActionSigGen;
  auto* pPlay = new CActionWavePlay;
  list.AddTail(pGen);
  list.AddTail(pPlay);
  list.AddTail(new CActionEnd);
  list.Renumber();
  pPlay->CreatePanel();
  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  int nMaxDrv = 0;
  std::vector<int> drv;
  // Steps come every 10 ms; a 512-sample record plays for 46.4 ms.
  for (int step = 0; step < 400; ++step) {
    run.IdleStep();
    nMaxDrv = std::max(nMaxDrv, pPlay->m_nDrv);
    drv.push_back(pPlay->m_nDrv);
    ASSERT_LE(pPlay->m_qIn.GetCount(), 6) << "back-pressure keeps the input short";
    Elapse(10000);
  }
  EXPECT_EQ(nMaxDrv, 10);
  EXPECT_EQ(drv[0], 1) << "each step queues one block while the device has room";
  EXPECT_EQ(drv[1], 2);
  // Once full, the player follows the device.
  const auto itFull = std::find(drv.begin(), drv.end(), 10);
  ASSERT_NE(itFull, drv.end());
  // By index 11 twelve records have been queued and two have played in 110 ms, which leaves ten.
  EXPECT_LT(itFull - drv.begin(), 20);
  for (auto it = itFull; it != drv.end(); ++it) ASSERT_GE(*it, 9);
  // The device sets the pace: about 4 seconds at 11025 per second.
  const int64_t nPlayed = static_cast<int64_t>(sim.m_played.size());
  // Bytes are counted by whole records, so the total steps by 512: 86 records make 44032, well
  // within two records of 44100.
  EXPECT_NEAR(nPlayed, 4.0 * 11025, 2 * 512);
  EXPECT_EQ(nPlayed % 512, 0);
  std::string strLabel = pPlay->GetPanel()->GetText(IDC_WAVEPLAY_STATUS);
  EXPECT_EQ(strLabel.rfind("I/P: ", 0), 0u) << strLabel;
  run.Stop();
  run.IdleStep();
  for (int i = 0; i < 12; ++i) Elapse(PlayTime(512));
  EXPECT_EQ(pPlay->m_nDrv, 0);
}

// The records that wait for room on the device when the recording ends are
// played and passed on too: the run goes on until the last is handed over.
TEST_F(WavePlayTest, ARecordingIsPlayedAndPassedOnToItsEnd) {
  audiotest::TempDir dir;
  const std::string strPath = dir.Path("r.wav");
  std::vector<int16_t> pcm(11025);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i % 200 * 100 - 10000);
  audiotest::WriteFile(strPath, audiotest::MakeWave(11025, 16, 1, audiotest::Pcm16(pcm)));
  CActionList list;
  auto* pSource = new CActionWaveFile;
  pSource->m_strPath = strPath;
  list.AddTail(pSource);
  list.AddTail(new CActionWavePlay);
  list.AddTail(new CActionEnd);
  list.Renumber();
  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  for (int nStep = 0; run.IsRunning() && nStep < 2000; ++nStep) {
    run.IdleStep();
    Elapse(10000);
  }
  EXPECT_FALSE(run.IsRunning());
  EXPECT_FALSE(run.LastRunFailed());
  // 21 full records hold 10752 samples, and a 22nd takes the last 273.
  EXPECT_EQ(run.m_nRecordsAtEnd, (11025 + 511) / 512) << "every record passed on";
  // The run ends when the last record is handed over, so some may still be on the device and need
  // time to play.
  for (int i = 0; i < 12; ++i) Elapse(PlayTime(512));
  ASSERT_EQ(sim.m_played.size(), pcm.size()) << "every sample played";
  // The ramp repeats after 200 samples and 997 shares no factor with that, so the samples picked
  // lie at different places on it.
  for (size_t i = 0; i < pcm.size(); i += 997) {
    const double x = pcm[i] / 32768.0;
    uint8_t b = 0;
    ConvertToWave8(&x, 1, &b);
    EXPECT_EQ(sim.m_played[i], b) << i;
  }
}

}  // namespace
