#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/HeadlessHost.h"
#include "framework/SimulatedSound.h"
#include "modules/audio/ActionWaveIn.h"
#include "modules/audio/WaveDeviceDialogs.h"

namespace {

class CHintObserver : public CActionObserver {
 public:
  void OnActionChange(int32_t nHint) override { hints.push_back(nHint); }
  std::vector<int32_t> hints;
};

class WaveInTest : public ::testing::Test {
 protected:
  CScopedHeadlessHost host;
  CSimulatedSoundSystem& sim = host->SimulatedSound();
  void SetUp() override {
    host->m_bQuiet = true;
    // The clock has been running a while, as on a real machine.
    host->m_nCounter = 50000000;
    sim.m_inputs = {{"Mic A"}, {"Line B"}};
  }
  void Elapse(int64_t nTicks) {
    host->AdvanceClock(nTicks);
    host->FireTimers();
  }
  static std::vector<CDspRecordRef> Step(CActionWaveIn& w) {
    EXPECT_TRUE(w.Process(0, 0));
    std::vector<CDspRecordRef> v;
    CDspRecordRef r;
    while (!w.m_qOut.IsEmpty()) {
      w.m_qOut.RemoveHead(r);
      v.push_back(r);
    }
    return v;
  }
  // Microseconds a 4096-sample buffer takes at the device's rate, rounded up.
  static int64_t BufferTime(double dRate) { return static_cast<int64_t>(4096.0 * 1e6 / dRate) + 1; }
};

TEST_F(WaveInTest, TextsAndSettingsBlock) {
  CActionWaveIn w;
  EXPECT_STREQ(w.GetName(), "Wave Input Device");
  EXPECT_STREQ(w.GetDescription(),
               "This module opens a WAVE input device and converts the WAVE data to DSP records. The input format "
               "is set to be 16 bits per sample or 8 bits per sample if 16 bits is not supported by the device. "
               "Sampling is done at 11.025 kHz sample rate. The output records are normalized so that the maximum "
               "signal value is +1.0 and the minimum value is -1.0.");
  EXPECT_STREQ(w.GetTitle(), "Wave In - ");
  EXPECT_EQ(w.m_dSampleRate, 11025.0);

  w.m_rcPanel = CRect(5, 6, 7, 8);
  w.m_strDeviceName = "Line B";
  w.m_dSampleRate = 11031.25;
  w.m_bBlockInput = true;
  CArchive out;
  w.Serialize(out);
  CArchive expect;
  expect << CRect(5, 6, 7, 8) << std::string("Line B") << 11031.25;
  EXPECT_EQ(out.Buffer(), expect.Buffer());
  // The rate is the last 8 bytes, a little-endian double.
  double d = 0;
  std::memcpy(&d, out.Buffer().data() + out.Buffer().size() - 8, 8);
  EXPECT_EQ(d, 11031.25);

  CActionWaveIn v;
  CArchive in(out.Buffer());
  v.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(v.m_strDeviceName, "Line B");
  EXPECT_EQ(v.m_dSampleRate, 11031.25);
  EXPECT_FALSE(v.m_bBlockInput) << "not saved";
  EXPECT_STREQ(v.GetTitle(), "Wave In - Line B");

  // A stored rate that cannot be one, or that no card runs at (records
  // stamped 1 Hz would reach every module after it), starts again from 11025;
  // the edges of the usable rates stay.
  for (double dEdge : {1000.0, 768000.0}) {
    CArchive edge;
    edge << CRect(5, 6, 7, 8) << std::string("Mic A") << dEdge;
    CArchive load(edge.Buffer());
    CActionWaveIn u;
    u.Serialize(load);
    EXPECT_EQ(u.m_dSampleRate, dEdge);
  }
  for (double dBad : {0.0, -5.0, std::nan(""), HUGE_VAL, 1.0, 2.0, 999.0, 768001.0, 1e300}) {
    CArchive bad;
    bad << CRect(5, 6, 7, 8) << std::string("Mic A") << dBad;
    CArchive load(bad.Buffer());
    CActionWaveIn u;
    u.Serialize(load);
    EXPECT_EQ(u.m_dSampleRate, 11025.0) << dBad;
  }
}

TEST_F(WaveInTest, PanelListsTheDevices) {
  CActionWaveIn w;
  CHintObserver obs;
  w.SetObserver(&obs);
  w.CreatePanel();
  CDialogModel* p = w.GetPanel();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(w.GetDialogID(), IDD_WAVEIN);
  EXPECT_EQ(host->m_windows.back()->m_nIconID, IDI_WAVEIN);
  EXPECT_EQ(p->Template().cx, 181);
  EXPECT_EQ(p->Template().cy, 52);
  ASSERT_EQ(p->GetCount(IDC_WAVEIN_DEVICE), 2);
  EXPECT_EQ(p->GetItemText(IDC_WAVEIN_DEVICE, 0), "Mic A");
  EXPECT_EQ(p->GetItemText(IDC_WAVEIN_DEVICE, 1), "Line B");
  EXPECT_EQ(p->GetCurSel(IDC_WAVEIN_DEVICE), 0);
  EXPECT_EQ(w.m_strDeviceName, "Mic A");
  EXPECT_EQ(w.m_nDeviceCount, 2);
  EXPECT_STREQ(w.GetTitle(), "Wave In - Mic A");
  EXPECT_EQ(obs.hints, std::vector<int32_t>{1});
  EXPECT_EQ(p->GetText(IDC_WAVEIN_BLOCKS), "0");
  EXPECT_EQ(p->GetText(IDC_WAVEIN_RATE), "");

  // The user picks the second device: the title follows and Start opens device 1.
  p->UserSelect(IDC_WAVEIN_DEVICE, 1);
  EXPECT_EQ(w.m_strDeviceName, "Line B");
  EXPECT_STREQ(w.GetTitle(), "Wave In - Line B");
  EXPECT_EQ(obs.hints, (std::vector<int32_t>{1, 1}));
  ASSERT_TRUE(w.Start(1, false));
  EXPECT_EQ(sim.m_nLastInputDevice, 1);
  EXPECT_TRUE(host->m_messages.empty());

  // Block Input follows the check box.
  p->UserClick(IDC_WAVEIN_BLOCKINPUT);
  EXPECT_TRUE(w.m_bBlockInput);
  p->UserClick(IDC_WAVEIN_BLOCKINPUT);
  EXPECT_FALSE(w.m_bBlockInput);
}

TEST_F(WaveInTest, PanelSelectsTheSavedDevice) {
  struct {
    std::string strSaved;
    int nSel;
  } cases[] = {{"Line B", 1}, {"LINE b", 1}, {"Tape", 0}, {"", 0}};
  for (const auto& c : cases) {
    CActionWaveIn w;
    w.m_strDeviceName = c.strSaved;
    host->m_statusTexts.clear();
    w.CreatePanel();
    EXPECT_EQ(w.GetPanel()->GetCurSel(IDC_WAVEIN_DEVICE), c.nSel) << c.strSaved;
    EXPECT_EQ(w.m_strDeviceName, c.nSel ? "Line B" : "Mic A");
    // A stored device that is not there is named in the panel and the status bar.
    const std::string strNote = c.strSaved == "Tape" ? "Device Tape not found; using Mic A" : "";
    EXPECT_EQ(w.GetPanel()->GetText(IDC_WAVEIN_RATE), strNote) << c.strSaved;
    EXPECT_EQ(host->m_statusTexts, strNote.empty() ? std::vector<std::string>{} : std::vector<std::string>{strNote})
        << c.strSaved;
  }
}

// Devices that come and go renew the list; the chosen device stays chosen
// while it is there, and the document keeps its name when it is not.
TEST_F(WaveInTest, TheDeviceListFollowsDevicesThatComeAndGo) {
  auto w = std::make_unique<CActionWaveIn>();
  w->m_strDeviceName = "Line B";
  w->CreatePanel();
  CDialogModel* p = w->GetPanel();
  ASSERT_EQ(p->GetCurSel(IDC_WAVEIN_DEVICE), 1);
  auto items = [&] {
    std::vector<std::string> v;
    for (int i = 0; i < p->GetCount(IDC_WAVEIN_DEVICE); ++i) v.push_back(p->GetItemText(IDC_WAVEIN_DEVICE, i));
    return v;
  };
  sim.m_inputs = {{"USB Card"}, {"Mic A"}, {"Line B"}};
  NotifySoundDevicesChanged();
  EXPECT_EQ(items(), (std::vector<std::string>{"USB Card", "Mic A", "Line B"}));
  EXPECT_EQ(p->GetCurSel(IDC_WAVEIN_DEVICE), 2);
  sim.m_inputs = {{"USB Card"}};
  NotifySoundDevicesChanged();
  EXPECT_EQ(items(), (std::vector<std::string>{"USB Card"}));
  EXPECT_EQ(w->m_strDeviceName, "Line B");
  // No devices at all: the list stays as it was.
  sim.m_inputs.clear();
  NotifySoundDevicesChanged();
  EXPECT_EQ(items(), (std::vector<std::string>{"USB Card"}));
  EXPECT_TRUE(host->m_messages.empty());
  // A module that is gone hears nothing more.
  w.reset();
  sim.m_inputs = {{"Mic A"}};
  NotifySoundDevicesChanged();
}

TEST_F(WaveInTest, StartWithoutAPanelLooksTheDevicesUp) {
  CActionWaveIn w;
  w.m_strDeviceName = "line b";
  ASSERT_TRUE(w.Start(1, false));
  EXPECT_EQ(sim.m_nLastInputDevice, 1);
  EXPECT_EQ(w.m_nDeviceCount, 2);
  EXPECT_TRUE(host->m_messages.empty());
}

TEST_F(WaveInTest, NoDevices) {
  sim.m_inputs.clear();
  CActionWaveIn w;
  w.m_strDeviceName = "Mic A";
  w.CreatePanel();
  EXPECT_EQ(host->m_messages, std::vector<std::string>{"There are no suitable input devices"});
  EXPECT_EQ(w.GetPanel()->GetCount(IDC_WAVEIN_DEVICE), 0);
  EXPECT_EQ(w.m_strDeviceName, "Mic A") << "the document keeps its device";
  EXPECT_FALSE(w.Start(1, false));
  EXPECT_EQ(host->m_messages.back(), "no input device is available");
}

TEST_F(WaveInTest, StartRefusals) {
  struct {
    const char* pszName;
    bool bHasInput;
    std::string strDevice;
    bool b16, b8;
    const char* pszMessage;
  } cases[] = {
      {"input", true, "Mic A", true, true, "This module does not accept an input."},
      {"no name", false, "", true, true, "No input device selected."},
      {"neither format", false, "Mic A", false, false,
       "The input device could not be opened for either 8 or 16 bit samples at 11.025 kHz sample rate."},
      {"unlisted device", false, "Tape", true, true,
       "The input device could not be opened for either 8 or 16 bit samples at 11.025 kHz sample rate."},
  };
  for (const auto& c : cases) {
    host->ClearMessages();
    sim.m_inputs = {{"Mic A", c.b16, c.b8}};
    CActionWaveIn w;
    w.CreatePanel();
    w.m_strDeviceName = c.strDevice;
    EXPECT_FALSE(w.Start(1, c.bHasInput)) << c.pszName;
    EXPECT_EQ(host->m_messages, std::vector<std::string>{c.pszMessage}) << c.pszName;
    EXPECT_EQ(host->m_messageTypes.back(), unsigned{MB_OK | MB_ICONWARNING});
    EXPECT_FALSE(w.m_waveIn.IsOpen()) << c.pszName;
  }
}

TEST_F(WaveInTest, CaptureFormatFallsBackTo8Bits) {
  struct {
    bool b16;
    uint16_t nBits;
    int32_t nBufferBytes;
  } cases[] = {{true, 16, 8192}, {false, 8, 4096}};
  for (const auto& c : cases) {
    sim.m_inputs = {{"Mic A", c.b16, true}};
    CActionWaveIn w;
    w.CreatePanel();
    w.m_strDeviceName = "mic a";  // letter case does not matter
    ASSERT_TRUE(w.Start(1, false));
    EXPECT_EQ(sim.m_nLastInputDevice, 0);
    const CPcmFormat& f = sim.m_lastInputFormat;
    EXPECT_EQ(f.wFormatTag, 1);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 11025u);
    EXPECT_EQ(f.wBitsPerSample, c.nBits);
    EXPECT_EQ(f.nBlockAlign, c.nBits / 8);
    EXPECT_EQ(f.nAvgBytesPerSec, 11025u * c.nBits / 8);
    EXPECT_EQ(w.m_wave.m_format.wBitsPerSample, c.nBits);
    EXPECT_EQ(w.m_waveIn.GetQueuedCount(), 2);
    Elapse(BufferTime(11025));
    ASSERT_EQ(w.m_wave.m_blocks.GetCount(), 1);
    EXPECT_EQ((*w.m_wave.m_blocks.begin())->m_nSize, c.nBufferBytes);
    EXPECT_EQ((*w.m_wave.m_blocks.begin())->m_nSampleCount, 4096);
    w.Stop();
    EXPECT_FALSE(w.m_waveIn.IsOpen());
  }
}

TEST_F(WaveInTest, EachBufferGivesEightRecords) {
  sim.m_inputs[0].fnSample = [](int64_t n) { return static_cast<int32_t>((n * 37) % 65536) - 32768; };
  CActionWaveIn w;
  w.CreatePanel();
  ASSERT_TRUE(w.Start(1, false));
  EXPECT_TRUE(Step(w).empty()) << "nothing recorded yet";
  Elapse(BufferTime(11025));
  std::vector<CDspRecordRef> recs;
  std::vector<double> rates;  // the estimate when each record was made
  auto take = [&] {
    auto v = Step(w);
    recs.insert(recs.end(), v.begin(), v.end());
    rates.insert(rates.end(), v.size(), w.m_dSampleRate);
    return v.size();
  };
  EXPECT_EQ(take(), 1u) << "the first record as soon as a block is there";
  EXPECT_EQ(w.GetPanel()->GetText(IDC_WAVEIN_BLOCKS), "0");
  // The rest of the block waits for the next block.
  EXPECT_EQ(take(), 0u);
  Elapse(BufferTime(11025));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(take(), 1u);
  EXPECT_EQ(w.GetPanel()->GetText(IDC_WAVEIN_BLOCKS), "0");
  Elapse(BufferTime(11025));
  EXPECT_EQ(take(), 1u);
  EXPECT_EQ(w.GetPanel()->GetText(IDC_WAVEIN_BLOCKS), "1");
  for (int i = 0; i < 8; ++i) take();
  ASSERT_EQ(recs.size(), 17u);
  for (size_t k = 0; k < recs.size(); ++k) {
    const CDspRecordRef& r = recs[k];
    EXPECT_EQ(r->m_nSequence, static_cast<int32_t>(k));
    ASSERT_EQ(r->m_nType, dspDOUBLE);
    ASSERT_EQ(r->m_nCount, 512);
    EXPECT_EQ(r->m_dSampleRate, rates[k]);
    for (int i = 0; i < 512; ++i) {
      const int64_t n = static_cast<int64_t>(k) * 512 + i;
      ASSERT_EQ(r->Doubles()[i], ((n * 37) % 65536 - 32768) / 32768.0) << "sample " << n;
    }
  }
  // Stop and SetStep close the device; SetStep drops what was not consumed.
  Elapse(BufferTime(11025));
  w.Stop();
  EXPECT_FALSE(w.m_waveIn.IsOpen());
  EXPECT_EQ(w.m_wave.m_blocks.GetCount(), 1);
  w.SetStep(0);
  EXPECT_TRUE(w.m_wave.m_blocks.IsEmpty());
  // A new run numbers from 0 again.
  ASSERT_TRUE(w.Start(1, false));
  Elapse(BufferTime(11025));
  auto v = Step(w);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0]->m_nSequence, 0);
}

TEST_F(WaveInTest, EightBitSamples) {
  // Bytes 0, 128 and 255 from the 16-bit scale the device records on.
  sim.m_inputs = {{"Mic A", false, true, 11025.0, [](int64_t n) {
                     const int32_t v[] = {-32768, 0, 32512};
                     return v[n % 3];
                   }}};
  CActionWaveIn w;
  w.CreatePanel();
  ASSERT_TRUE(w.Start(1, false));
  Elapse(BufferTime(11025));
  auto v = Step(w);
  ASSERT_EQ(v.size(), 1u);
  const double want[] = {-1.0, 0.0, 0.9921875};
  for (int i = 0; i < 512; ++i) ASSERT_EQ(v[0]->Doubles()[i], want[i % 3]) << i;
}

TEST_F(WaveInTest, ShortBuffersStillGiveEightRecords) {
  sim.m_inputs[0].nFillBytes = 2000;  // 1000 samples of 16 bits
  sim.m_inputs[0].fnSample = [](int64_t) { return 16384; };
  CActionWaveIn w;
  w.CreatePanel();
  ASSERT_TRUE(w.Start(1, false));
  Elapse(BufferTime(11025));
  Elapse(BufferTime(11025));
  std::vector<double> x;
  for (int i = 0; i < 8; ++i) {
    auto v = Step(w);
    ASSERT_EQ(v.size(), 1u);
    x.insert(x.end(), v[0]->Doubles(), v[0]->Doubles() + 512);
  }
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(x[i], i < 1000 ? 0.5 : 0.0) << i;
}

TEST_F(WaveInTest, RateEstimateFollowsTheDevice) {
  struct {
    const char* pszName;
    int64_t nInterval;  // microseconds between buffers
    bool bAccepted;
  } cases[] = {
      {"normal", 371500, true},
      {"fast", 350000, true},
      // The thresholds: half and twice 4096 / 11025 seconds.
      {"half the interval", 185759, false},
      {"twice the interval", 743040, false},
  };
  for (const auto& c : cases) {
    // The device delivers one buffer per interval.
    sim.m_inputs = {{"Mic A", true, true, 4096.0 * 1e6 / c.nInterval}};
    CActionWaveIn w;
    w.CreatePanel();
    ASSERT_TRUE(w.Start(1, false));
    double dRef = 11025.0;
    int64_t nLast = 0;
    for (int k = 0; k < 20; ++k) {
      Elapse(c.nInterval);
      const int64_t nNow = host->m_nCounter;
      const double m = 4096.0 / (static_cast<double>(nNow - nLast) / 1e6);
      if (0.5 * dRef < m && m < 2.0 * dRef) dRef = dRef + (m - dRef) * 0.001;
      nLast = nNow;
    }
    EXPECT_EQ(w.m_dSampleRate, dRef) << c.pszName;
    if (c.bAccepted) {
      EXPECT_NE(w.m_dSampleRate, 11025.0) << c.pszName;
      EXPECT_EQ(w.GetPanel()->GetText(IDC_WAVEIN_RATE), FormatLimited(100, "Sample Rate: %6.3f kHz", dRef * 0.001));
    } else {
      EXPECT_EQ(w.m_dSampleRate, 11025.0) << c.pszName;
      EXPECT_EQ(w.GetPanel()->GetText(IDC_WAVEIN_RATE), "") << c.pszName;
    }
    // Records carry the estimate.
    auto v = Step(w);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->m_dSampleRate, w.m_dSampleRate);
    w.Stop();
  }
}

TEST_F(WaveInTest, BlockInputDropsBlocksButKeepsMeasuring) {
  CActionWaveIn w;
  w.CreatePanel();
  w.GetPanel()->UserClick(IDC_WAVEIN_BLOCKINPUT);
  ASSERT_TRUE(w.Start(1, false));
  for (int k = 0; k < 5; ++k) {
    Elapse(371500);
    EXPECT_TRUE(Step(w).empty());
  }
  EXPECT_TRUE(w.m_wave.m_blocks.IsEmpty());
  EXPECT_GT(w.m_dSampleRate, 11025.0);
  EXPECT_EQ(w.GetPanel()->GetText(IDC_WAVEIN_RATE).rfind("Sample Rate: 11.025 kHz", 0), 0u)
      << w.GetPanel()->GetText(IDC_WAVEIN_RATE);
  EXPECT_EQ(w.m_waveIn.GetQueuedCount(), 2);
}

TEST_F(WaveInTest, RunThroughTheScheduler) {
  CActionList list;
  auto* pIn = new CActionWaveIn;
  auto* pEnd = new CActionEnd;
  list.AddTail(pIn);
  list.AddTail(pEnd);
  list.Renumber();
  pIn->CreatePanel();
  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  // Steps every 10 ms for 4 seconds: 10 buffers have arrived. A block's
  // first record goes out at once, the other seven once the next block is in.
  for (int step = 0; step < 400; ++step) {
    run.IdleStep();
    Elapse(10000);
  }
  EXPECT_EQ(run.m_nRecordsAtEnd, 9 * 8 + 1);
  run.Stop();
  for (int step = 0; step < 100 && run.IsRunning(); ++step) {
    run.IdleStep();
    Elapse(10000);
  }
  EXPECT_FALSE(run.IsRunning());
  EXPECT_FALSE(pIn->m_waveIn.IsOpen());
  EXPECT_TRUE(pIn->m_wave.m_blocks.IsEmpty());

  // Placed second, the module refuses the run.
  CActionList list2;
  auto* pFirst = new CActionWaveIn;
  auto* pSecond = new CActionWaveIn;
  list2.AddTail(pFirst);
  list2.AddTail(pSecond);
  pFirst->CreatePanel();
  pSecond->CreatePanel();
  CRunState run2(&list2);
  host->ClearMessages();
  EXPECT_FALSE(run2.Run());
  EXPECT_EQ(host->m_messages, std::vector<std::string>{"This module does not accept an input."});
  // The first had started: the refusal closes its device, and no block
  // piles up without a run.
  EXPECT_FALSE(pFirst->m_waveIn.IsOpen());
  Elapse(BufferTime(11025) * 3);
  EXPECT_TRUE(pFirst->m_wave.m_blocks.IsEmpty());
  EXPECT_TRUE(pFirst->m_qOut.IsEmpty());
}

// Collects every sample that reaches it.
class CSampleSink : public CAction {
 public:
  bool Process(int32_t, int32_t) override {
    CDspRecordRef r;
    while (GetInput(r)) m_samples.insert(m_samples.end(), r->Doubles(), r->Doubles() + r->m_nCount);
    return true;
  }
  std::vector<double> m_samples;
};

// Stopped in the middle of a buffer, the run goes on until the device has
// recorded up to the stop; what it recorded until then reaches the modules
// after it, the last buffer cut at the stop, and nothing after it. A second
// Stop ends the run at once with what had come.
TEST_F(WaveInTest, AStoppedRecordingKeepsEverySampleUpToTheStop) {
  sim.m_inputs[0].fnSample = [](int64_t n) { return static_cast<int32_t>(n % 30000); };
  for (const bool bStopTwice : {false, true}) {
    CActionList list;
    auto* pIn = new CActionWaveIn;
    auto* pSink = new CSampleSink;
    list.AddTail(pIn);
    list.AddTail(pSink);
    list.AddTail(new CActionEnd);
    list.Renumber();
    pIn->CreatePanel();
    CRunState run(&list);
    const int64_t nStart = host->m_nCounter;
    ASSERT_TRUE(run.Run());
    for (int step = 0; step < 212; ++step) {
      run.IdleStep();
      Elapse(10000);
    }
    const double dStopSeconds = static_cast<double>(host->m_nCounter - nStart) / 1e6;
    run.Stop();
    if (bStopTwice) run.Stop();
    for (int step = 0; step < 300 && run.IsRunning(); ++step) {
      run.IdleStep();
      Elapse(10000);
    }
    ASSERT_FALSE(run.IsRunning());
    const std::vector<double>& v = pSink->m_samples;
    for (size_t n = 0; n < v.size(); ++n) ASSERT_EQ(v[n], static_cast<double>(n % 30000) / 32768.0) << n;
    // Buffers come back at the device's 10 ms beat: the stop is placed within that.
    const double dEnd = static_cast<double>(v.size()) / 11025.0;
    if (bStopTwice) {
      EXPECT_LT(dEnd, dStopSeconds - 0.1) << "the held records and the last buffer are dropped";
    } else {
      EXPECT_NEAR(dEnd, dStopSeconds, 0.012);
    }
  }
}

TEST_F(WaveInTest, DeletedWhileRecording) {
  auto* w = new CActionWaveIn;
  w->AddRef();
  w->CreatePanel();
  ASSERT_TRUE(w->Start(1, false));
  Elapse(BufferTime(11025));
  w->Release();
  EXPECT_EQ(sim.m_nInputCloses, 1);
  Elapse(BufferTime(11025) * 3);
}

}  // namespace
