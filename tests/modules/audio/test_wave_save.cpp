/*
 * Checks CActionWaveSave, a step that writes its input records to a 16-bit mono WAVE file and
 * passes them on. Start opens the file with a 44-byte header whose sizes are zero, Process appends
 * samples, and Stop puts the final sizes in. During a run the sizes also reach the disk, paced by
 * the host's clock. The failure tests cover refused starts, wrong record types, failed writes and
 * a size limit, and look at the file left behind. Tests that limit the file size of a process do
 * so in a child, which reports through its exit code.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>

#include "AudioTestSupport.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "modules/audio/ActionSigGen.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/ActionWaveSave.h"
#include "modules/audio/WaveFileDialog.h"
#include "sound/RiffFile.h"

using namespace audiotest;

namespace {

CDspRecordRef Record(const std::vector<double>& v, double dRate = 11025.0) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(static_cast<int32_t>(v.size()), dspDOUBLE);
  for (size_t i = 0; i < v.size(); ++i) r->Doubles()[i] = v[i];
  r->m_nCount = static_cast<int32_t>(v.size());
  r->m_dSampleRate = dRate;
  return r;
}

// The 44-byte header the writer produces for nSamples samples.
std::vector<uint8_t> Header(uint32_t nSamples) {
  std::vector<uint8_t> v;
  PutId(v, "RIFF");
  // The RIFF size leaves out its own id and size field: 44 - 8 = 36, plus two bytes a sample.
  Put32(v, 36 + 2 * nSamples);
  PutId(v, "WAVE");
  PutId(v, "fmt ");
  Put32(v, 16);
  // Format tag 1 is PCM; the 1 after it is the channel count.
  Put16(v, 1);
  Put16(v, 1);
  Put32(v, 11025);
  // Follows from the format: 11025 samples of 2 bytes on one channel are 22050 bytes a second.
  Put32(v, 22050);
  Put16(v, 2);
  Put16(v, 16);
  PutId(v, "data");
  Put32(v, 2 * nSamples);
  return v;
}

class WaveSaveTest : public ::testing::Test {
 protected:
  CScopedHeadlessHost host;
  TempDir dir;
  void SetUp() override { host->m_bQuiet = true; }

  // Start, one Process per record, Stop; the records passed on.
  std::vector<CDspRecordRef> Run(CActionWaveSave& w, const std::vector<CDspRecordRef>& in) {
    EXPECT_TRUE(w.Start(2, true));
    std::vector<CDspRecordRef> out;
    for (const auto& r : in) {
      w.m_qIn.AddTail(r);
      EXPECT_TRUE(w.Process(1, 0));
      CDspRecordRef o;
      // Drained after each Process, so out keeps the order of in.
      while (!w.m_qOut.IsEmpty()) {
        w.m_qOut.RemoveHead(o);
        out.push_back(o);
      }
    }
    // Has to come before a test reads the file, because the final sizes are written here.
    w.Stop();
    return out;
  }
};

// A module before the writer runs out of memory: the run ends as a failure
// with the message, and the writer still finishes its file, sizes and all.
TEST_F(WaveSaveTest, RunningOutOfMemoryBeforeItLeavesAFinishedFile) {
  struct CGreedySource : CAction {
    bool Process(int32_t, int32_t) override {
      // Three calls deliver 100 samples each and the fourth throws, so the file must hold 300
      // samples, or 600 bytes, after its header.
      if (++m_nCalls > 3) throw std::bad_alloc();
      PutOutput(Record(std::vector<double>(100, 0.25)));
      return true;
    }
    int m_nCalls = 0;
  };
  CActionList list;
  auto* pSource = new CGreedySource;
  // The failure message quotes this name.
  pSource->m_strName = "Greedy";
  auto* pSave = new CActionWaveSave;
  pSave->m_strPath = dir.Path("oom.wav");
  list.AddTail(pSource);
  list.AddTail(pSave);
  list.AddTail(new CActionEnd);
  list.Renumber();
  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  // The bound keeps a run that does not end from hanging the test.
  for (int i = 0; i < 100 && run.IsRunning(); ++i) run.IdleStep();
  EXPECT_FALSE(run.IsRunning());
  EXPECT_EQ(run.GetFailures(),
            (std::vector<std::string>{"There is not enough memory for the module \"Greedy\" to go on; the run has ended."}));
  const auto bytes = ReadFile(pSave->m_strPath);
  ASSERT_EQ(bytes.size(), 44u + 600u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 44), Header(300));
}

TEST_F(WaveSaveTest, Texts) {
  CActionWaveSave w;
  EXPECT_STREQ(w.GetName(), "Wave File Save");
  EXPECT_STREQ(w.GetTitle(), "Wave Save - (none)");
  EXPECT_STREQ(w.GetDescription(),
               "This module saves DSP records as a WAVE file. The output file is 16 bits per sample 11.025 kHz "
               "sample rate. An input signal level of 1.0 corresponds to maximum output level.");
}

TEST_F(WaveSaveTest, HundredStepsOfTheDefaultGenerator) {
  CActionList list;
  auto* pGen = new CActionSigGen;
  auto* pSave = new CActionWaveSave;
  list.AddTail(pGen);
  list.AddTail(pSave);
  list.AddTail(new CActionEnd);
  list.Renumber();
  pSave->CreatePanel();
  pSave->m_strPath = dir.Path("gen.wav");
  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  // The reference: the generator's own output, saved.
  CActionSigGen ref;
  // Runs beside the list, one Process for each IdleStep, so both generators stay at the same
  // sample.
  ref.Start(1, false);
  std::vector<double> expected;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(run.IdleStep());
    ASSERT_TRUE(ref.Process(0, 0));
    CDspRecordRef r;
    ref.m_qOut.RemoveHead(r);
    expected.insert(expected.end(), r->Doubles(), r->Doubles() + r->m_nCount);
  }
  // 100 steps of 512 samples; the label is up to date while the run still goes on.
  EXPECT_EQ(pSave->GetPanel()->GetText(IDC_WAVE_PROGRESS), "51,200 samples");
  run.Stop();
  // The run is over after this further step, not on return from Stop, so the file is read after
  // it.
  run.IdleStep();
  EXPECT_FALSE(run.IsRunning());
  EXPECT_EQ(pSave->m_nSamplesWritten, 51200);

  auto bytes = ReadFile(pSave->m_strPath);
  ASSERT_EQ(bytes.size(), 44u + 102400u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 44), Header(51200));
  // Offset 4 holds the RIFF size and offset 40 the data size; they differ by the 36 header bytes
  // that follow the RIFF size.
  EXPECT_EQ(Get32(bytes, 4), 102436u);
  EXPECT_EQ(Get32(bytes, 40), 102400u);
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(Get16(bytes, 44 + 2 * i), static_cast<int16_t>(expected[i] * 32767.0)) << "i = " << i;
}

TEST_F(WaveSaveTest, ValueTable) {
  CActionWaveSave w;
  w.m_strPath = dir.Path("v.wav");
  const double nan = std::nan("");
  // Full scale is 32767 on both sides, so -1.0 gives -32767 and not -32768. Products are cut
  // toward zero: 0.5 gives 16383.5 and so 16383, 0.99999 gives 32766.67 and so 32766. Values
  // beyond full scale clip, and NaN becomes 0.
  Run(w, {Record({1.5, 1.0, 0.5, 0.0, -0.5, -1.0, -1.5, 1e300, -INFINITY, nan, 0.99999, -0.99999})});
  auto b = ReadFile(w.m_strPath);
  ASSERT_EQ(b.size(), 44u + 24u);
  const int16_t expected[] = {32767, 32767, 16383, 0, -16383, -32767, -32767, 32767, -32767, 0, 32766, -32766};
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(Get16(b, 44 + 2 * i), expected[i]) << "i = " << i;
}

TEST_F(WaveSaveTest, RecordsPassUnchangedEvenEmptyOnesAndOtherRates) {
  CActionWaveSave w;
  w.CreatePanel();
  w.m_strPath = dir.Path("e.wav");
  auto empty = Record({});
  auto fast = Record({0.25, -0.25}, 44100.0);
  auto out = Run(w, {empty, fast});
  ASSERT_EQ(out.size(), 2u);
  // The same objects come out, not copies, and the empty one keeps its turn though it adds nothing
  // to the file.
  EXPECT_EQ(out[0].Get(), empty.Get());
  EXPECT_EQ(out[1].Get(), fast.Get());
  EXPECT_EQ(out[1]->m_dSampleRate, 44100.0);
  EXPECT_EQ(out[1]->Doubles()[0], 0.25);
  EXPECT_EQ(w.GetPanel()->GetText(IDC_WAVE_PROGRESS), "2 samples");
  auto b = ReadFile(w.m_strPath);
  std::vector<uint8_t> expect = Header(2);
  // 0.25 * 32767 = 8191.75, cut to 8191; the negative value goes in as its two's complement bits.
  Put16(expect, 8191);
  Put16(expect, static_cast<uint16_t>(-8191));
  EXPECT_EQ(b, expect);  // written at 11025, whatever the records said
}

TEST_F(WaveSaveTest, SecondRunReplacesTheFile) {
  CActionWaveSave w;
  w.m_strPath = dir.Path("twice.wav");
  Run(w, {Record(std::vector<double>(600, 0.5)), Record(std::vector<double>(600, 0.5))});
  EXPECT_EQ(ReadFile(w.m_strPath).size(), 44u + 2400u);
  // A shorter second run shows that old data does not stay behind the new: 6 data bytes are left
  // where 2400 were, and the sample count starts again from 0.
  Run(w, {Record({0.1, 0.2, 0.3})});
  auto b = ReadFile(w.m_strPath);
  ASSERT_EQ(b.size(), 44u + 6u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 44), Header(3));
  EXPECT_EQ(w.m_nSamplesWritten, 3);
}

TEST_F(WaveSaveTest, Refusals) {
  CActionWaveSave w;
  w.m_strPath = dir.Path("r.wav");
  // Three reasons in turn: no input, an empty path and a missing folder. Each refusal adds one
  // message, and the last carries the system's own error text.
  EXPECT_FALSE(w.Start(1, false));
  w.m_strPath.clear();
  EXPECT_FALSE(w.Start(2, true));
  w.m_strPath = dir.Path("no/such/folder/r.wav");
  EXPECT_FALSE(w.Start(2, true));
  EXPECT_EQ(host->m_messages, (std::vector<std::string>{"This module requires an input.", "No file selected.",
                                                        "The output file could not be opened (No such file or directory)."}));
  // The source gives the step number passed to Start and the path, which tells several writers in
  // one list apart.
  EXPECT_EQ(host->m_messageSources.back(), "Wave File Save (step 2), " + dir.Path("no/such/folder/r.wav"));
}

TEST_F(WaveSaveTest, AFileInUseIsNotTaken) {
  // Another writer, or a source reading it, holds the file: it stays intact.
  const std::string strPath = dir.Path("busy.wav");
  WriteFile(strPath, MakeWave(11025, 16, 1, Pcm16(std::vector<int16_t>(5000, 7))));
  CActionWaveFile src;
  src.m_strPath = strPath;
  // src holds the file from Start to Stop. The writer must refuse before it empties the file, so
  // all 44 + 10000 bytes are still there afterwards.
  ASSERT_TRUE(src.Start(1, false));
  CActionWaveSave w;
  w.m_strPath = strPath;
  EXPECT_FALSE(w.Start(2, true));
  EXPECT_EQ(host->m_messages.back(), "The output file could not be opened (another run is using it).");
  EXPECT_EQ(ReadFile(strPath).size(), 44u + 10000u);
  src.Stop();

  // The writer that was refused can be started again as soon as the reader has let go.
  ASSERT_TRUE(w.Start(2, true));
  CActionWaveSave w2;
  w2.m_strPath = strPath;
  EXPECT_FALSE(w2.Start(2, true));
  EXPECT_FALSE(src.Start(1, false));
  EXPECT_EQ(host->m_messages.back(), "The file is not a valid WAVE file.");
  // A run that a later module refused left w started: the next Start works.
  ASSERT_TRUE(w.Start(2, true));
  w.Stop();
  // No record was processed, so the file is the bare header with a data size of 0.
  EXPECT_EQ(ReadFile(strPath), Header(0));
}

TEST_F(WaveSaveTest, OtherRecordTypesStopTheRunAndTheFileIsCompleted) {
  CActionWaveSave w;
  w.m_strPath = dir.Path("t.wav");
  ASSERT_TRUE(w.Start(2, true));
  w.m_qIn.AddTail(Record({0.5}));
  ASSERT_TRUE(w.Process(1, 0));
  CDspRecordRef pic;
  pic.NewRecord();
  pic->Allocate(4, dspPALETTEINDEX);
  pic->m_nCount = 4;
  w.m_qIn.AddTail(pic);
  // The picture leaves m_qIn even though it is refused, so the next call finds an empty queue and
  // returns true.
  EXPECT_FALSE(w.Process(1, 0));
  EXPECT_EQ(host->m_messages.back(), "This module requires dspDOUBLE data");
  EXPECT_EQ(w.m_qOut.GetCount(), 1);  // the picture was dropped
  EXPECT_TRUE(w.Process(1, 0));       // nothing queued
  w.Stop();
  w.Stop();  // harmless
  // One sample was accepted before the failure: 44 + 2 = 46 bytes.
  EXPECT_EQ(ReadFile(w.m_strPath).size(), 46u);
  EXPECT_EQ(Get32(ReadFile(w.m_strPath), 40), 2u);
}

TEST_F(WaveSaveTest, ShortWriteStopsTheRun) {
  // A file size limit makes the disk "full" after 44 + 3 * 1024 bytes; run in a
  // child so that the limit does not reach the other tests.
  const std::string strPath = dir.Path("full.wav");
  auto fill = [&] {
    // A write past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, and the writer can report it.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl;
    rl.rlim_cur = rl.rlim_max = 44 + 3 * 1024;
    setrlimit(RLIMIT_FSIZE, &rl);
    CActionWaveSave w;
    w.m_strPath = strPath;
    if (!w.Start(2, true)) std::_Exit(10);
    int n = 0;
    // A record takes 512 * 2 = 1024 bytes, so three reach the limit exactly and the fourth fails
    // with n at 3.
    for (; n < 10; ++n) {
      w.m_qIn.AddTail(Record(std::vector<double>(512, 0.5)));
      if (!w.Process(1, 0)) break;
    }
    // _Exit runs no destructors, so the file has to be completed by this call.
    w.Stop();
    // Looked at in the child, because the messages added there do not reach the parent's host.
    // Coming after Stop, it also shows that Stop put no other message last.
    bool bMessage = !host->m_messages.empty() && host->m_messages.back() == "Error writing to WAVE file";
    // Code 10 is a refused Start; 20 + n gives the number of records that went through when the
    // count or the message is wrong.
    std::_Exit(n == 3 && bMessage ? 0 : 20 + n);
  };
  EXPECT_EXIT(fill(), ::testing::ExitedWithCode(0), "");
  // What reached the disk is a complete file with the right sizes.
  auto b = ReadFile(strPath);
  ASSERT_EQ(b.size(), 44u + 3072u);
  EXPECT_EQ(Get32(b, 4), 36u + 3072u);
  EXPECT_EQ(Get32(b, 40), 3072u);
}

// The 4 GB that RIFF sizes can say, made small: the record that would pass
// it ends the run as a failure and Stop completes what fitted.
TEST_F(WaveSaveTest, TheSizeCapEndsTheRunAsAFailure) {
  CActionWaveSave w;
  w.m_strPath = dir.Path("cap.wav");
  // Set before Start, and it still holds after it. The limit covers the whole file, header
  // included: 44 + 3072 = 3116 bytes.
  w.GetFile().LimitFileSize(44 + 3 * 1024);
  ASSERT_TRUE(w.Start(2, true));
  int n = 0;
  for (; n < 10; ++n) {
    w.m_qIn.AddTail(Record(std::vector<double>(512, 0.5)));
    if (!w.Process(1, 0)) break;
  }
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(w.HasRunFailed());
  EXPECT_EQ(host->m_messages, std::vector<std::string>{"Error writing to WAVE file"});
  w.Stop();
  EXPECT_EQ(host->m_messages.size(), 1u) << "Stop adds no second message";
  auto b = ReadFile(w.m_strPath);
  ASSERT_EQ(b.size(), 44u + 3072u);
  EXPECT_EQ(Get32(b, 4), 36u + 3072u);
  EXPECT_EQ(Get32(b, 40), 3072u);
}

// While writing, the sizes on disk follow the samples once a second of the
// host's clock, so that a crash leaves a valid file of all but that second.
TEST_F(WaveSaveTest, SizesOnDiskFollowTheSamplesOnceASecond) {
  CActionWaveSave w;
  w.m_strPath = dir.Path("live.wav");
  ASSERT_TRUE(w.Start(2, true));
  // Reads the file by its path while the writer still has it open, so it sees what has left the
  // writer's buffers: first the RIFF size, then the data size.
  auto sizes = [&] {
    auto b = ReadFile(w.m_strPath);
    return std::pair<uint32_t, uint32_t>(Get32(b, 4), Get32(b, 40));
  };
  // Adds 1024 bytes of samples. A failed ASSERT_TRUE leaves just this lambda, and the test goes on
  // after the call.
  auto feed = [&] {
    w.m_qIn.AddTail(Record(std::vector<double>(512, 0.25)));
    ASSERT_TRUE(w.Process(1, 0));
  };
  feed();
  EXPECT_EQ(sizes(), std::make_pair(0u, 0u));
  // m_nFrequency is the number of clock ticks in a second, so this stops one tick short of the
  // update.
  host->AdvanceClock(host->m_nFrequency - 1);
  feed();
  EXPECT_EQ(sizes(), std::make_pair(0u, 0u)) << "not yet a second";
  host->AdvanceClock(1);
  ASSERT_TRUE(w.Process(1, 0));  // nothing queued: the sizes still go out
  EXPECT_EQ(sizes(), std::make_pair(36u + 2048u, 2048u));
  // The next second counts from the last update. Half a second on, 4 * 1024 = 4096 bytes of
  // samples have been taken while the header still says 2048.
  feed();
  host->AdvanceClock(host->m_nFrequency / 2);
  feed();
  EXPECT_EQ(sizes(), std::make_pair(36u + 2048u, 2048u));
  host->AdvanceClock(host->m_nFrequency / 2);
  // The update follows the samples of the same call, so this record is included: 5 * 1024 = 5120.
  feed();
  EXPECT_EQ(sizes(), std::make_pair(36u + 5120u, 5120u));
  w.Stop();
  EXPECT_EQ(sizes(), std::make_pair(36u + 5120u, 5120u));
  EXPECT_TRUE(host->m_messages.empty());
}

// A disk that is full after nLimit bytes refuses the run with the step's
// message and leaves the file closed (another writer can open it).
TEST_F(WaveSaveTest, FullDiskAtStart) {
  // The RIFF id, size and form type take 12 bytes and the fmt chunk 8 + 16 = 24 more. With room
  // for 12 the fmt chunk is the first to fail, with room for 36 the data chunk is.
  const std::pair<int, const char*> cases[] = {{12, "Failed to create fmt chunk"}, {36, "Failed to create data chunk"}};
  for (auto [nLimit, pszMessage] : cases) {
    const std::string strPath = dir.Path("start.wav");
    // nLimit and pszMessage are structured bindings, which C++17 does not let a lambda capture
    // directly, so the initialisers make copies.
    auto start = [&, nLimit = nLimit, pszMessage = pszMessage] {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit rl;
      rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(nLimit);
      setrlimit(RLIMIT_FSIZE, &rl);
      CActionWaveSave w;
      w.m_strPath = strPath;
      if (w.Start(2, true)) std::_Exit(10);
      if (host->m_messages.empty() || host->m_messages.back() != pszMessage) std::_Exit(11);
      // w still exists here, so a successful open shows that the refused Start itself let the file
      // go. Exit code 10 is a Start that succeeded, 11 a wrong message and 12 a file still held.
      CRiffFile other;
      std::_Exit(other.Open(strPath, CRiffFile::modeWrite, kFourCCWave) ? 0 : 12);
    };
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "") << pszMessage;
  }
}

TEST_F(WaveSaveTest, SampleCounterText) {
  // Commas set off the last two groups of three digits, padded with zeros as in 1,000,500. What
  // lies above them stays in one piece, so the largest int32_t reads 2147,483,647.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0 samples"},
      {512, "512 samples"},
      {999, "999 samples"},
      {1000, "1,000 samples"},
      {1001, "1,001 samples"},
      {51200, "51,200 samples"},
      {999999, "999,999 samples"},
      {1000000, "1,000,000 samples"},
      {1000500, "1,000,500 samples"},
      {12345678, "12,345,678 samples"},
      {2147483647, "2147,483,647 samples"},
  };
  for (auto [n, text] : cases) EXPECT_EQ(CActionWaveSave::FormatSampleCount(n), text) << n;
}

TEST_F(WaveSaveTest, PanelSelectsTheFile) {
  CActionWaveSave w;
  w.CreatePanel();
  CDialogModel* p = w.GetPanel();
  EXPECT_EQ(w.GetDialogID(), 127);
  EXPECT_EQ(host->m_windows.back()->m_nIconID, 126);
  EXPECT_EQ(p->Template().cx, 185);
  EXPECT_EQ(p->Template().cy, 64);
  EXPECT_EQ(p->GetText(IDC_WAVESAVE_SELECT), "Select...");
  EXPECT_EQ(p->GetText(IDC_WAVE_FILENAME), "(none)");
  const std::string strPath = dir.Path("out.wav");
  // The host answers the file dialog from this list, so the path has to be there before the click.
  host->m_saveAnswers.push_back(strPath);
  p->UserClick(IDC_WAVESAVE_SELECT);
  EXPECT_EQ(host->m_fileFilters.back(), "WAVE files (*.WAV)|*.WAV|All files (*.*)|*.*||");
  EXPECT_EQ(w.m_strPath, strPath);
  // The panel and the title show the bare file name; the full path is kept in m_strPath and the
  // tool tip.
  EXPECT_EQ(p->GetText(IDC_WAVE_FILENAME), "out.wav");
  EXPECT_EQ(p->Find(IDC_WAVE_FILENAME)->strToolTip, strPath);
  EXPECT_STREQ(w.GetTitle(), "Wave Save - out.wav");
  // Typing enables IDOK but is not yet taken over: IDCANCEL brings back the name of the selected
  // file.
  p->UserEditText(IDC_WAVE_FILENAME, "renamed");
  EXPECT_TRUE(p->IsEnabled(IDOK));
  p->UserClick(IDCANCEL);
  EXPECT_EQ(p->GetText(IDC_WAVE_FILENAME), "out.wav");

  CArchive ar;
  w.Serialize(ar);
  CActionWaveSave v;
  // An archive built on a saved buffer loads, so the same Serialize call now fills v.
  CArchive in(ar.Buffer());
  v.Serialize(in);
  EXPECT_EQ(v.m_strPath, strPath);
  EXPECT_EQ(v.m_strFileTitle, "out.wav");
}

}  // namespace

// The name typed on the panel is the file written: one in a folder that
// exists is taken, one whose folder is missing is said at once.
TEST_F(WaveSaveTest, SetTakesTheTypedFile) {
  CActionWaveSave w;
  w.CreatePanel();
  CDialogModel* p = w.GetPanel();
  ASSERT_TRUE(p);
  // The file chosen first supplies the folder for names typed without a full path: second.wav ends
  // up beside first.wav.
  host->m_saveAnswers.push_back(dir.Path("first.wav"));
  p->UserClick(IDC_WAVESAVE_SELECT);
  ASSERT_EQ(w.m_strPath, dir.Path("first.wav"));
  p->UserEditText(IDC_WAVE_FILENAME, "second.wav");
  p->UserClick(IDOK);
  EXPECT_EQ(w.m_strPath, dir.Path("second.wav"));
  EXPECT_TRUE(host->m_messages.empty());
  // Joined to the current folder this points into "no", which does not exist, so one message
  // appears and the earlier path stays. The folder is what must exist, not the file: second.wav
  // had not been written either.
  p->UserEditText(IDC_WAVE_FILENAME, "no/third.wav");
  p->UserClick(IDOK);
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], "The folder \"" + dir.Path("no") + "\" for \"third.wav\" does not exist.");
  EXPECT_EQ(w.m_strPath, dir.Path("second.wav"));
}
