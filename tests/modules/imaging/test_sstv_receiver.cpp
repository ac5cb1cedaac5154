// The SSTV Receiver module: its document block, its panel, a transmission
// received into line records and saved PNG files, and the failures a user
// meets (records of another type, a save folder that is gone or cannot be
// written).
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "controls/RotaryCtl.h"
#include "framework/Archive.h"
#include "kernels/sstv/SSTVEncoder.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include "modules/imaging/SSTVReceiverDialog.h"
#include "pictures/PngFile.h"
#include "tests/ChannelModel.h"
#include "tests/kernels/sstv/SstvSignals.h"
#include "tests/modules/imaging/ReceiverTestSupport.h"

namespace {

namespace fs = std::filesystem;

using rxtest::CScratch;
using CRxRun = rxtest::CRxRun<CActionSSTVReceiver, 1024>;

std::vector<double> Transmission(const sstv::SMode& m, const sstv::SPicture& pic, int32_t nLines) {
  sstv::CEncoder enc(11025.0, 0.5);
  enc.Vis(m.nVis);
  if (m.dLeadSyncMs > 0) enc.Tone(sstv::kSyncHz, m.dLeadSyncMs);
  for (int32_t n = 0; n < nLines; ++n) enc.Line(m, pic, n);
  std::vector<double> x = sstvtest::Silence(11025.0, 300);
  sstvtest::Append(x, enc.Take());
  sstvtest::Append(x, sstvtest::Silence(11025.0, 2 * m.dLineMs + 300));
  return x;
}

std::vector<uint8_t> RgbOf(const std::vector<CDspRecordRef>& lines) {
  std::vector<uint8_t> v;
  for (const auto& r : lines)
    for (int i = 0; i < r->m_nCount; ++i) {
      const RGBQUAD q = r->Quads()[i];
      v.insert(v.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
    }
  return v;
}

TEST(SSTVReceiverModule, DocumentBlockInItsOrder) {
  CScopedHeadlessHost host;
  CActionSSTVReceiver a;
  EXPECT_STREQ(a.GetName(), "SSTV Receiver");
  CArchive def;
  a.Serialize(def);
  {
    CArchive c(def.Buffer());
    c.ReadRect();
    EXPECT_EQ(c.ReadInt32(), 0);
    EXPECT_EQ(c.ReadInt32(), 1);
    EXPECT_EQ(c.ReadInt32(), 0);
    EXPECT_EQ(c.ReadString(), "");
    EXPECT_EQ(c.ReadDouble(), 1.0);
    EXPECT_FALSE(c.Failed());
  }
  a.m_rcPanel = CRect(1, 2, 3, 4);
  a.m_nMode = 95;
  a.m_bAutoSlant = 0;
  a.m_bAutoSave = 1;
  a.m_strSaveFolder = "/pictures";
  a.m_dClock = 1.0025;
  CArchive out;
  a.Serialize(out);
  // Rectangle, three integers, a string with its length prefix, a double.
  ASSERT_EQ(out.Buffer().size(), 16u + 3 * 4 + 1 + 9 + 8);
  CArchive in(out.Buffer());
  CActionSSTVReceiver b;
  b.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(b.m_rcPanel, CRect(1, 2, 3, 4));
  EXPECT_EQ(b.m_nMode, 95);
  EXPECT_EQ(b.m_bAutoSlant, 0);
  EXPECT_EQ(b.m_bAutoSave, 1);
  EXPECT_EQ(b.m_strSaveFolder, "/pictures");
  EXPECT_EQ(b.m_dClock, 1.0025);
}

TEST(SSTVReceiverModule, PanelShowsAndSetsTheSettings) {
  CRxRun run;
  CDialogModel* p = run.rx.GetPanel();
  ASSERT_TRUE(p);
  EXPECT_EQ(run.host->m_windows.back()->m_nIconID, 140);
  EXPECT_EQ(p->GetCurSel(IDC_SSTVRX_MODE), 0);
  EXPECT_EQ(p->GetCheck(IDC_SSTVRX_AUTOSLANT), BST_CHECKED);
  EXPECT_EQ(p->GetCheck(IDC_SSTVRX_AUTOSAVE), BST_UNCHECKED);
  EXPECT_EQ(run.Text(IDC_SSTVRX_STATE), "Stopped");
  EXPECT_EQ(run.Text(IDC_SSTVRX_CLOCK_EDIT), "1.000000");
  // The list: Automatic, then the table's modes in order.
  p->UserSelect(IDC_SSTVRX_MODE, 5);
  EXPECT_EQ(run.rx.m_nMode, sstv::Modes()[4].nVis);
  p->UserSelect(IDC_SSTVRX_MODE, 0);
  EXPECT_EQ(run.rx.m_nMode, 0);
  p->UserClick(IDC_SSTVRX_AUTOSLANT);
  p->UserClick(IDC_SSTVRX_AUTOSAVE);
  p->UserEditText(IDC_SSTVRX_FOLDER, "/tmp");
  EXPECT_EQ(run.rx.m_bAutoSlant, 0);
  EXPECT_EQ(run.rx.m_bAutoSave, 1);
  EXPECT_EQ(run.rx.m_strSaveFolder, "/tmp");
  auto* pKnob = dynamic_cast<CRotaryCtl*>(p->GetCustom(IDC_SSTVRX_CLOCK));
  ASSERT_TRUE(pKnob);
  EXPECT_EQ(pKnob->GetPos(), 50);
  pKnob->SetPos(60);
  run.rx.OnHScroll(SB_THUMBPOSITION, 60, IDC_SSTVRX_CLOCK);
  EXPECT_DOUBLE_EQ(run.rx.m_dClock, 1.002);
  EXPECT_EQ(run.Text(IDC_SSTVRX_CLOCK_EDIT), "1.002000");
  p->UserEditText(IDC_SSTVRX_CLOCK_EDIT, "0.9912");
  p->UserClick(IDC_SSTVRX_CLOCK_SET);
  EXPECT_EQ(run.rx.m_dClock, 0.9912);
  for (const char* psz : {"abc", "1.5", ""}) {
    p->UserEditText(IDC_SSTVRX_CLOCK_EDIT, psz);
    p->UserClick(IDC_SSTVRX_CLOCK_SET);
    EXPECT_EQ(run.rx.m_dClock, 0.9912) << psz;
  }
  ASSERT_EQ(run.host->m_messages.size(), 3u);
  EXPECT_EQ(run.host->m_messages[0], "The clock factor must be a number from 0.98 to 1.02.");
}

// A whole Robot 36 picture, then the start of another: line records for the
// viewer, the panel following, both saved, the first never written over.
TEST(SSTVReceiverModule, ReceivesPicturesIntoLinesAndSavedFiles) {
  CScratch scratch;
  CRxRun run;
  run.rx.m_bAutoSave = 1;
  run.rx.m_strSaveFolder = scratch.dir.string();
  const sstv::SMode& m = *sstv::FindMode(8);
  const sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
  const std::vector<double> x = Transmission(m, pic, m.SentLines());
  run.Live();
  ASSERT_TRUE(run.rx.Start(2, true));
  EXPECT_EQ(run.Text(IDC_SSTVRX_STATE), "Waiting for a picture");
  ASSERT_TRUE(run.Feed({x.begin(), x.begin() + static_cast<long>(x.size() / 2)}));
  EXPECT_EQ(run.Text(IDC_SSTVRX_STATE), "Robot 36 (VIS 8)");
  EXPECT_EQ(run.Text(IDC_SSTVRX_LINES).rfind("Lines ", 0), 0u);
  EXPECT_NE(run.Text(IDC_SSTVRX_LINES).find(" of 240"), std::string::npos) << run.Text(IDC_SSTVRX_LINES);
  EXPECT_EQ(run.Text(IDC_SSTVRX_MEASURED).rfind("Clock 1.0000", 0), 0u) << run.Text(IDC_SSTVRX_MEASURED);
  EXPECT_EQ(run.Text(IDC_SSTVRX_QUALITY).rfind("Sync quality ", 0), 0u);
  ASSERT_TRUE(run.Feed({x.begin() + static_cast<long>(x.size() / 2), x.end()}));
  EXPECT_EQ(run.Text(IDC_SSTVRX_STATE), "Waiting for a picture");
  ASSERT_EQ(run.lines.size(), 240u);
  for (const auto& r : run.lines) {
    ASSERT_EQ(r->m_nType, dspRGBQUAD);
    ASSERT_EQ(r->m_nCount, 320);
  }
  const std::vector<uint8_t> got = RgbOf(run.lines);
  EXPECT_GE(channel::Psnr(pic.rgb, got), 30.0);
  ASSERT_FALSE(run.rx.m_strLastSaved.empty());
  const std::string strFirst = run.rx.m_strLastSaved;
  EXPECT_TRUE(std::regex_match(fs::path(strFirst).filename().string(),
                               std::regex("[0-9]{8}-[0-9]{6}-Robot36\\.png")))
      << strFirst;
  CPngPicture png;
  ASSERT_TRUE(ReadPngFile(strFirst, png));
  EXPECT_EQ(png.nWidth, 320);
  EXPECT_EQ(png.nHeight, 240);
  EXPECT_EQ(png.nChannels, 3);
  // Saved drawn again on the final fit: at least as close to what was sent.
  EXPECT_GE(channel::Psnr(pic.rgb, png.pixels), channel::Psnr(pic.rgb, got) - 0.1);
  EXPECT_EQ(run.Text(IDC_SSTVRX_SAVED), "Saved " + fs::path(strFirst).filename().string() + " (240 lines)");
  // A second picture ends with the input: saved under a name of its own.
  ASSERT_TRUE(run.Feed(Transmission(m, pic, 6)));
  while (run.rx.Finishing()) run.Take();
  EXPECT_EQ(run.lines.size(), 246u);
  EXPECT_NE(run.rx.m_strLastSaved, strFirst);
  CPngPicture first;
  ASSERT_TRUE(ReadPngFile(strFirst, first));
  EXPECT_EQ(first.pixels, png.pixels);
  run.rx.Stop();
  EXPECT_EQ(run.Text(IDC_SSTVRX_STATE), "Stopped");
  EXPECT_TRUE(run.host->m_messages.empty());
}

TEST(SSTVReceiverModule, PictureNamesTakeASuffixWhenTheNameIsTaken) {
  CScratch scratch;
  const std::time_t t = rxtest::NameTestTime();
  const std::string d = scratch.dir.string();
  EXPECT_EQ(CActionSSTVReceiver::PictureFileName(d, t, "PD120"), d + "/20261220-150405-PD120.png");
  std::ofstream(d + "/20261220-150405-PD120.png") << "x";
  EXPECT_EQ(CActionSSTVReceiver::PictureFileName(d + "/", t, "PD120"), d + "/20261220-150405-PD120-2.png");
  std::ofstream(d + "/20261220-150405-PD120-2.png") << "x";
  EXPECT_EQ(CActionSSTVReceiver::PictureFileName(d, t, "PD120"), d + "/20261220-150405-PD120-3.png");
}

TEST(SSTVReceiverModule, ResetEndsThePictureAndKeepsIt) {
  CScratch scratch;
  CRxRun run;
  run.rx.m_bAutoSave = 1;
  run.rx.m_strSaveFolder = scratch.dir.string();
  const sstv::SMode& m = *sstv::FindMode(60);
  ASSERT_TRUE(run.rx.Start(2, true));
  ASSERT_TRUE(run.Feed(Transmission(m, sstvtest::TestPicture(320, 256), 14)));
  run.rx.GetPanel()->UserClick(IDC_SSTVRX_RESET);
  run.Take();
  EXPECT_EQ(run.Text(IDC_SSTVRX_STATE), "Waiting for a picture");
  EXPECT_GE(run.lines.size(), 13u);
  CPngPicture png;
  ASSERT_TRUE(ReadPngFile(run.rx.m_strLastSaved, png));
  EXPECT_EQ(png.nHeight, 256);  // native size, the lines not received black
  EXPECT_TRUE(std::regex_search(run.rx.m_strLastSaved, std::regex("-Scottie1\\.png$")));
  run.rx.Stop();
}

TEST(SSTVReceiverModule, BadInputAndFoldersThatCannotBeUsed) {
  CScratch scratch;
  {
    CRxRun run(false);
    EXPECT_FALSE(run.rx.Start(2, false));
    EXPECT_EQ(run.host->m_messages.at(0), "This module requires an input.");
  }
  {
    CRxRun run(false);
    run.rx.m_bAutoSave = 1;
    run.rx.m_strSaveFolder = scratch.dir.string() + "/gone";
    EXPECT_FALSE(run.rx.Start(2, true));
    EXPECT_EQ(run.host->m_messages.at(0),
              "The folder \"" + scratch.dir.string() + "/gone\" for saved pictures does not exist.");
  }
  {
    CRxRun run(false);
    ASSERT_TRUE(run.rx.Start(2, true));
    run.QueueQuads(4);
    EXPECT_FALSE(run.rx.Process(2, 0));
    EXPECT_EQ(run.host->m_messages.at(0), "The SSTV Receiver requires a DSP DOUBLE data.");
  }
  // A folder that refuses the file (the process file system takes none, even
  // from root): a clear message, the picture kept, saved later elsewhere.
  CRxRun run;
  run.rx.m_bAutoSave = 1;
  run.rx.m_strSaveFolder = "/proc";
  ASSERT_TRUE(run.rx.Start(2, true));
  ASSERT_TRUE(run.Feed(Transmission(*sstv::FindMode(40), sstvtest::TestPicture(320, 256), 10)));
  while (run.rx.Finishing()) run.Take();
  ASSERT_EQ(run.host->m_messages.size(), 1u);
  // The module, the file and the reason.
  EXPECT_TRUE(std::regex_match(run.host->m_messages[0],
                               std::regex("The picture could not be saved as "
                                          "\"/proc/[0-9]{8}-[0-9]{6}-[A-Za-z0-9]+\\.png\": [A-Z][a-z ]+\\.")))
      << run.host->m_messages[0];
  EXPECT_EQ(run.host->m_messageSources[0], "SSTV Receiver (step 2)") << "its heading names the module";
  EXPECT_EQ(run.Text(IDC_SSTVRX_SAVED), run.host->m_messages[0]);
  // A picture auto save could not keep fails the run; one the user asks
  // for and cannot have is a warning.
  EXPECT_EQ(run.rx.GetRunFailures(), run.host->m_messages);
  EXPECT_EQ(run.lines.size(), 10u);
  run.rx.GetPanel()->UserClick(IDC_SSTVRX_SAVE);
  ASSERT_EQ(run.host->m_messages.size(), 2u);
  EXPECT_EQ(run.host->m_messages[1], run.host->m_messages[0]);
  EXPECT_EQ(run.rx.GetRunFailures().size(), 1u);
  run.rx.GetPanel()->UserEditText(IDC_SSTVRX_FOLDER, scratch.dir.string());
  run.rx.GetPanel()->UserClick(IDC_SSTVRX_SAVE);
  CPngPicture png;
  ASSERT_TRUE(ReadPngFile(run.rx.m_strLastSaved, png));
  EXPECT_EQ(png.nWidth, 320);
  EXPECT_EQ(run.rx.GetRunFailures().size(), 1u);
  run.rx.Stop();
  CRxRun empty;
  empty.rx.GetPanel()->UserClick(IDC_SSTVRX_SAVE);
  EXPECT_EQ(empty.host->m_messages.at(0), "There is no picture to save.");
}

}  // namespace

namespace {

// The narrow modes come from their 16-bit headers; a 16-bit header of no mode
// this receiver knows is named, and its lines (whose period is no mode's)
// make no picture.
TEST(SSTVReceiverModule, SixteenBitHeadersKnownAndUnknown) {
  {
    CRxRun run;
    const sstv::SMode& m = *sstv::FindMode(0x4523);
    ASSERT_TRUE(run.rx.Start(2, true));
    const std::vector<double> x = Transmission(m, sstvtest::TestPicture(320, 256), 12);
    ASSERT_TRUE(run.Feed({x.begin(), x.end() - static_cast<long>(11025 * (2 * m.dLineMs + 300) / 1000)}));
    EXPECT_EQ(run.Text(IDC_SSTVRX_STATE), "MR73 (VIS 0x23 0x45)");
    run.rx.Stop();
  }
  sstv::SMode unknown = *sstv::FindMode(0x4523);
  unknown.nVis = 0x5A23;
  unknown.dLineMs = 10.3 + 2 * 125.0;
  for (sstv::SSegment& s : unknown.segments)
    if (s.channel != sstv::EChannel::None) s.dMs = s.channel == sstv::EChannel::Y ? 125.0 : 62.5;
  CRxRun run;
  ASSERT_TRUE(run.rx.Start(2, true));
  ASSERT_TRUE(run.Feed(Transmission(unknown, sstvtest::TestPicture(320, 256), 40)));
  EXPECT_EQ(run.Text(IDC_SSTVRX_STATE), "VIS code 0x23 0x5A is not a mode this receiver knows");
  while (run.rx.Finishing()) run.Take();
  EXPECT_TRUE(run.lines.empty());
  run.rx.Stop();
}

}  // namespace

namespace {

// The live path: two Scottie 1 pictures back to back from a sound card whose
// clock is off and whose records carry Wave Input Device's wandering rate,
// with the receiver's noise across the whole band: two whole pictures saved,
// none of the first in the second.
TEST(SSTVReceiverModule, BackToBackFromASoundCard) {
  CScratch scratch;
  CRxRun run;
  run.rx.m_bAutoSave = 1;
  run.rx.m_strSaveFolder = scratch.dir.string();
  const sstv::SMode& m = *sstv::FindMode(60);
  const sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
  std::vector<double> x = sstv::Encode(m, pic, 11025.0, true, 0.5);
  sstvtest::Append(x, sstv::Encode(m, pic, 11025.0, true, 0.5));
  channel::SSoundCard card;
  card.dClockPpm = 800.0;
  run.Live(card);
  ASSERT_TRUE(run.rx.Start(2, true));
  ASSERT_TRUE(run.Feed(channel::AddWideNoise(channel::SoundCardSamples(x, card), 11025.0, 20.0, 3)));
  while (run.rx.Finishing()) run.Take();
  run.rx.Stop();
  std::vector<std::string> saved;
  for (const auto& e : fs::directory_iterator(scratch.dir)) saved.push_back(e.path().string());
  ASSERT_EQ(saved.size(), 2u);
  for (const std::string& s : saved) {
    CPngPicture png;
    ASSERT_TRUE(ReadPngFile(s, png));
    ASSERT_EQ(png.nHeight, 256);
    const double dPsnr = channel::Psnr(pic.rgb, png.pixels);
    std::printf("  %s: PSNR %.1f dB\n", fs::path(s).filename().string().c_str(), dPsnr);
    EXPECT_GE(dPsnr, 28.0);
  }
  EXPECT_EQ(run.lines.size(), 512u);
}

}  // namespace
