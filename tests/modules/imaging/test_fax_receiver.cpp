// The FAX Receiver module: its document block, its panel, a transmission
// received into line records and a saved PNG, and the failures a user meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "controls/RotaryCtl.h"
#include "kernels/fax/FaxMode.h"
#include "framework/Archive.h"
#include "modules/imaging/ActionFAXReceiver.h"
#include "modules/imaging/FAXReceiverDialog.h"
#include "pictures/PngFile.h"
#include "tests/ChannelModel.h"
#include "tests/FaxTestEncoder.h"
#include "tests/modules/imaging/ReceiverTestSupport.h"

namespace {

namespace fs = std::filesystem;

using rxtest::CScratch;
using CRxRun = rxtest::CRxRun<CActionFAXReceiver, 512>;

// Fixes the stored layout twice: first the defaults are read back field by field, then a changed
// object goes through a save and a load. Moving, adding or resizing a field breaks documents
// already saved.
TEST(FAXReceiver, DocumentBlockInItsOrder) {
  CScopedHeadlessHost host;
  CActionFAXReceiver a;
  EXPECT_STREQ(a.GetName(), "FAX Receiver");
  EXPECT_STREQ(a.GetTitle(), "FAX Receiver");
  CArchive def;
  a.Serialize(def);
  {
    CArchive c(def.Buffer());
    c.ReadRect();
    EXPECT_EQ(c.ReadInt32(), 120);
    EXPECT_EQ(c.ReadInt32(), 576);
    EXPECT_EQ(c.ReadInt32(), 1);
    EXPECT_EQ(c.ReadInt32(), 1);
    EXPECT_EQ(c.ReadInt32(), 1);
    EXPECT_EQ(c.ReadInt32(), 0);
    EXPECT_EQ(c.ReadString(), "");
    EXPECT_EQ(c.ReadDouble(), 1900.0);
    EXPECT_EQ(c.ReadDouble(), 800.0);
    EXPECT_EQ(c.ReadDouble(), 1.0);
    EXPECT_FALSE(c.Failed());
  }
  // The values differ from the defaults, so a field that loading skipped would show up by still
  // holding its default.
  a.m_rcPanel = CRect(1, 2, 3, 4);
  a.m_nLinesPerMinute = 240;
  a.m_nIoc = 0;
  a.m_bAutoStartStop = 0;
  a.m_bPhasing = 0;
  a.m_bAutoSlant = 0;
  a.m_bAutoSave = 1;
  a.m_strSaveFolder = "/charts";
  a.m_dCentre = 1800.0;
  a.m_dShift = 600.0;
  a.m_dClock = 1.000125;
  CArchive out;
  a.Serialize(out);
  // Rectangle, six integers, a string with its length prefix, three doubles.
  ASSERT_EQ(out.Buffer().size(), 16u + 6 * 4 + 1 + 7 + 3 * 8);
  CArchive in(out.Buffer());
  CActionFAXReceiver b;
  b.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(b.m_rcPanel, CRect(1, 2, 3, 4));
  EXPECT_EQ(b.m_nLinesPerMinute, 240);
  EXPECT_EQ(b.m_nIoc, 0);
  // The three flags default to 1, so a sum of 0 shows that all of them were loaded.
  EXPECT_EQ(b.m_bAutoStartStop + b.m_bPhasing + b.m_bAutoSlant, 0);
  EXPECT_EQ(b.m_bAutoSave, 1);
  EXPECT_EQ(b.m_strSaveFolder, "/charts");
  EXPECT_EQ(b.m_dCentre, 1800.0);
  EXPECT_EQ(b.m_dShift, 600.0);
  EXPECT_EQ(b.m_dClock, 1.000125);
}

// Goes both ways: the panel first shows the defaults, then clicks and edits must reach the
// module's fields at once, without a start.
TEST(FAXReceiver, PanelShowsAndSetsTheSettings) {
  CRxRun run;
  CDialogModel* p = run.rx.GetPanel();
  ASSERT_TRUE(p);
  EXPECT_EQ(run.host->m_windows.back()->m_nIconID, 141);
  EXPECT_EQ(p->GetCheck(IDC_FAXRX_LPM_120), BST_CHECKED);
  EXPECT_EQ(p->GetCheck(IDC_FAXRX_IOC_576), BST_CHECKED);
  EXPECT_EQ(p->GetCheck(IDC_FAXRX_AUTOSTART), BST_CHECKED);
  EXPECT_EQ(p->GetCheck(IDC_FAXRX_AUTOSAVE), BST_UNCHECKED);
  EXPECT_EQ(run.Text(IDC_FAXRX_STATE), "Stopped");
  EXPECT_EQ(run.Text(IDC_FAXRX_CLOCK_EDIT), "1.000000");
  CRotaryCtl* pKnob = run.rx.FindKnob();
  ASSERT_TRUE(pKnob);
  EXPECT_EQ(pKnob->GetPos(), 50);
  p->UserClick(IDC_FAXRX_LPM_240);
  p->UserClick(IDC_FAXRX_IOC_AUTO);
  p->UserClick(IDC_FAXRX_AUTOSAVE);
  p->UserEditText(IDC_FAXRX_FOLDER, "/tmp");
  EXPECT_EQ(run.rx.m_nLinesPerMinute, 240);
  EXPECT_EQ(run.rx.m_nIoc, 0);
  EXPECT_EQ(run.rx.m_bAutoSave, 1);
  EXPECT_EQ(run.rx.m_strSaveFolder, "/tmp");
  // The knob in steps of 20 ppm, the box for any factor within 1 %.
  pKnob->SetPos(65);
  run.rx.OnHScroll(SB_THUMBPOSITION, 65, IDC_FAXRX_CLOCK);
  // 15 steps above the centre at 20 ppm each are 300 ppm. The factor is computed here, hence the
  // comparison within rounding; the typed factor below is expected to match its literal exactly.
  EXPECT_DOUBLE_EQ(run.rx.m_dClock, 1.0003);
  EXPECT_EQ(run.Text(IDC_FAXRX_CLOCK_EDIT), "1.000300");
  p->UserEditText(IDC_FAXRX_CLOCK_EDIT, "0.999876");
  p->UserClick(IDC_FAXRX_CLOCK_SET);
  EXPECT_EQ(run.rx.m_dClock, 0.999876);
  // -124 ppm divided by 20 is -6.2, which truncates to -6 and puts the knob at 44. The factor
  // itself keeps the typed value, so the knob is just an approximate display of it.
  EXPECT_EQ(pKnob->GetPos(), 44);  // -6.2 steps, truncated
  // A refused text leaves the factor alone, puts the factor in force back into the box and gives
  // one message, hence four messages for the four texts.
  for (const char* psz : {"abc", "1.5", "0.5", ""}) {
    p->UserEditText(IDC_FAXRX_CLOCK_EDIT, psz);
    p->UserClick(IDC_FAXRX_CLOCK_SET);
    EXPECT_EQ(run.rx.m_dClock, 0.999876) << psz;
    EXPECT_EQ(run.Text(IDC_FAXRX_CLOCK_EDIT), "0.999876") << psz;
  }
  ASSERT_EQ(run.host->m_messages.size(), 4u);
  EXPECT_EQ(run.host->m_messages[0], "The clock factor must be a number from 0.99 to 1.01.");
}

// Every line rate the receiver takes can be set on its panel, and a stored
// one shows as it is (100 and "from the phasing" showed as 120).
TEST(FAXReceiver, ThePanelOffersEveryLineRateTheReceiverTakes) {
  // The list comes from the receiver's own table, so a rate added there without a button makes
  // this test fail. The extra 0 means that the rate is taken from the phasing.
  std::vector<int32_t> rates(std::begin(kFaxLinesPerMinute), std::end(kFaxLinesPerMinute));
  rates.push_back(0);
  std::set<int> buttons;
  for (int32_t nLpm : rates) {
    CFaxSettings s;
    s.nLinesPerMinute = nLpm;
    ASSERT_EQ(CFaxReceiverCore::CheckSettings(s, 11025.0), EFaxSettingsError::None) << nLpm;
    CRxRun run;
    CDialogModel* p = run.rx.GetPanel();
    ASSERT_TRUE(p);
    const int nID = CActionFAXReceiver::LpmButton(nLpm);
    buttons.insert(nID);
    // Another rate is selected first, so that for 120, the default, the click on its button has
    // something to change.
    p->UserClick(IDC_FAXRX_LPM_240);
    p->UserClick(nID);
    EXPECT_EQ(run.rx.m_nLinesPerMinute, nLpm) << p->GetText(nID);
    // A second module checks the other direction: the rate is stored first, and the panel made
    // afterwards must tick its button and no other line rate button.
    CActionFAXReceiver stored;
    stored.m_nLinesPerMinute = nLpm;
    stored.CreatePanel();
    for (int nOther : {IDC_FAXRX_LPM_60, IDC_FAXRX_LPM_90, IDC_FAXRX_LPM_100, IDC_FAXRX_LPM_120, IDC_FAXRX_LPM_240,
                       IDC_FAXRX_LPM_AUTO})
      EXPECT_EQ(stored.GetPanel()->GetCheck(nOther), nOther == nID ? BST_CHECKED : BST_UNCHECKED) << nLpm;
  }
  // A set drops duplicates, so two rates sharing one button would make it smaller than the list.
  EXPECT_EQ(buttons.size(), rates.size()) << "a button each";
  // A rate without a button falls back to the one for 120.
  EXPECT_EQ(CActionFAXReceiver::LpmButton(75), IDC_FAXRX_LPM_120);
  // The sync bar: empty without a subcarrier, full on a clean one.
  EXPECT_EQ(CActionFAXReceiver::SyncQuality(-99.0), 0.0);
  EXPECT_EQ(CActionFAXReceiver::SyncQuality(40.0), 1.0);
  EXPECT_GT(CActionFAXReceiver::SyncQuality(12.0), 0.3);
  EXPECT_LT(CActionFAXReceiver::SyncQuality(12.0), 0.7);
}

// Follows a whole transmission through the panel texts, the receive view, the line records and the
// saved file. The samples are fed in three parts, so that the state can be checked in the phasing,
// in the chart and after the stop tone.
TEST(FAXReceiver, ReceivesATransmissionIntoLinesAndASavedChart) {
  CScratch scratch;
  CRxRun run;
  run.rx.m_nLinesPerMinute = 240;
  // With 0 the IOC has to come from the start tone, so the mode text further down shows that it
  // was recognised.
  run.rx.m_nIoc = 0;
  run.rx.m_bAutoSave = 1;
  run.rx.m_strSaveFolder = scratch.dir.string();
  // The fields above were set directly, so the panel is made again to show them.
  run.rx.CreatePanel();
  // An IOC of 288 gives a line of 288 times pi, or 904.8 pixels, rounded to 905.
  const faxtest::CChart chart = faxtest::TestChart(905, 14);
  const faxtest::CSent sent = faxtest::Transmit(faxtest::CTransmission{}, chart);
  run.Live();
  // A negative value means that no bar is drawn, unlike 0, which is an empty bar.
  EXPECT_LT(run.rx.View().Status().dSync, 0.0) << "no sync bar before the run";
  ASSERT_TRUE(run.rx.Start(2, true));
  EXPECT_EQ(run.Text(IDC_FAXRX_STATE), "Waiting for start tone");
  // Through the start tone and into the phasing.
  const size_t nPhasing = static_cast<size_t>(sent.dChartStart - 3 * sent.dLineSamples);
  ASSERT_TRUE(run.Feed({sent.samples.begin(), sent.samples.begin() + static_cast<long>(nPhasing)}));
  EXPECT_EQ(run.Text(IDC_FAXRX_STATE), "Phasing");
  EXPECT_TRUE(run.lines.empty());
  // Ten of the fourteen lines in, so the chart is certainly still being received.
  const size_t nMiddle = static_cast<size_t>(sent.dChartStart + 10 * sent.dLineSamples);
  ASSERT_TRUE(run.Feed({sent.samples.begin() + static_cast<long>(nPhasing), sent.samples.begin() + static_cast<long>(nMiddle)}));
  EXPECT_EQ(run.Text(IDC_FAXRX_STATE).rfind("Receiving line ", 0), 0u) << run.Text(IDC_FAXRX_STATE);
  EXPECT_EQ(run.Text(IDC_FAXRX_MODE), "IOC 288, 240 lines/min");
  // The receive view's sync bar follows the subcarrier's SNR: a clean one fills it.
  EXPECT_GT(run.rx.View().Status().dSync, 0.8);
  EXPECT_EQ(run.rx.View().Status().dSync, CActionFAXReceiver::SyncQuality(run.rx.Core().GetSnrDb()));
  EXPECT_EQ(run.Text(IDC_FAXRX_MEASURED).rfind("Clock 1.0000", 0), 0u) << run.Text(IDC_FAXRX_MEASURED);
  // The chart in progress fills the view's width from its top; done, it is
  // fitted whole and centred.
  run.rx.View().OnSize(400, CReceiveView::kHeaderHeight + 300 + CReceiveView::kGalleryHeight);
  const CRect area = run.rx.View().PictureArea();
  EXPECT_EQ(run.rx.View().PictureRect().top, area.top);
  EXPECT_EQ(run.rx.View().PictureRect().Width(), area.Width());
  ASSERT_TRUE(run.Feed({sent.samples.begin() + static_cast<long>(nMiddle), sent.samples.end()}));
  // The end of the chart does not end the run; the receiver goes back to waiting for the next
  // transmission.
  EXPECT_EQ(run.Text(IDC_FAXRX_STATE), "Waiting for start tone");
  EXPECT_GT(run.rx.View().PictureRect().top, area.top);
  run.rx.Stop();
  EXPECT_TRUE(run.host->m_messages.empty());

  ASSERT_EQ(run.lines.size(), 14u);
  // Collects the lines row by row into one grey picture, first compared with the chart that was
  // sent and later with the saved file.
  std::vector<uint8_t> got;
  for (const auto& r : run.lines) {
    ASSERT_EQ(r->m_nType, dspRGBQUAD);
    ASSERT_EQ(r->m_nCount, 905);
    for (int i = 0; i < 905; ++i) got.push_back(r->Quads()[i].rgbGreen);
  }
  // The picture has passed through modulation and demodulation, so closeness is asked for rather
  // than equality.
  EXPECT_GE(channel::Psnr(chart.pixels, got), 30.0);
  // The saved chart is the lines put out, as 8-bit grey.
  ASSERT_FALSE(run.rx.m_strLastSaved.empty());
  EXPECT_TRUE(std::regex_match(fs::path(run.rx.m_strLastSaved).filename().string(),
                               std::regex("[0-9]{8}-[0-9]{6}-FAX\\.png")))
      << run.rx.m_strLastSaved;
  CPngPicture pic;
  ASSERT_TRUE(ReadPngFile(run.rx.m_strLastSaved, pic));
  EXPECT_EQ(pic.nWidth, 905);
  EXPECT_EQ(pic.nHeight, 14);
  EXPECT_EQ(pic.nChannels, 1);
  // The file, in contrast, must equal the lines put out exactly, as both come from the same
  // received pixels.
  EXPECT_EQ(pic.pixels, got);
}

// A station's evening as a sound card records it: a chart whose stop tone
// was lost, silence, then a chart caught in the middle of its phasing, at a
// line rate the receiver is to find itself. Each chart is saved in a file
// of its own.
TEST(FAXReceiver, SeveralChartsWithoutTheirTonesGoToSeveralFiles) {
  CScratch scratch;
  CRxRun run;
  run.rx.m_nLinesPerMinute = 0;
  // The second chart has no start tone to tell the IOC, so it is set here; the line rate can still
  // be found from the phasing.
  run.rx.m_nIoc = 288;
  run.rx.m_bAutoSave = 1;
  run.rx.m_strSaveFolder = scratch.dir.string();
  const faxtest::CChart chart = faxtest::TestChart(905, 10);
  faxtest::CTransmission tx;
  tx.bStopTone = false;
  std::vector<double> x = faxtest::Transmit(tx, chart).samples;
  // Twelve seconds last as long as 48 lines at 240 lines per minute. With the stop tone missing,
  // this silence is all that separates the first chart from the second.
  x.insert(x.end(), static_cast<size_t>(12 * 11025), 0.0);
  tx.bStartTone = false;
  tx.bStopTone = true;
  // Without a lead, cutting at 0.6 seconds lands in the phasing itself, about 2.4 lines into it.
  tx.dLeadSeconds = 0.0;
  const std::vector<double> second = faxtest::From(faxtest::Transmit(tx, chart).samples, 0.6, 11025.0);
  x.insert(x.end(), second.begin(), second.end());
  const channel::SSoundCard card{-150.0};
  x = channel::AddWideNoise(channel::SoundCardSamples(x, card), 11025.0, 20.0, 3);
  run.Live(card);
  ASSERT_TRUE(run.rx.Start(2, true));
  ASSERT_TRUE(run.Feed(x));
  run.rx.Finishing();
  run.rx.Stop();
  EXPECT_TRUE(run.host->m_messages.empty());
  EXPECT_EQ(run.Text(IDC_FAXRX_MODE), "IOC 288, 240 lines/min");
  std::vector<std::string> files;
  for (const auto& f : fs::directory_iterator(scratch.dir)) files.push_back(f.path().string());
  // Directory iteration has no set order, so sorting makes the trace output repeatable. Which file
  // comes first does not affect the checks, since both must hold the same chart.
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    CPngPicture pic;
    ASSERT_TRUE(ReadPngFile(f, pic));
    EXPECT_EQ(pic.nWidth, 905);
    // A chart may run up to three lines past its ten, because its end is not always marked by a
    // tone. The lower limit must be an assertion, as the copy below takes ten full rows from the
    // picture.
    ASSERT_GE(pic.nHeight, 10);
    EXPECT_LE(pic.nHeight, 13);
    std::vector<uint8_t> top(pic.pixels.begin(), pic.pixels.begin() + 10 * 905);
    // The limit is lower than for the undisturbed transmission, because this signal carries added
    // noise and went through the sound card model.
    EXPECT_GE(channel::Psnr(chart.pixels, top), 25.0);
  }
}

// Numbering starts at 2 and goes on to the first free name, so an earlier chart is not
// overwritten. Each stream below is a temporary that closes at the end of its statement, so the
// file exists before the next name is asked for.
TEST(FAXReceiver, ChartNamesTakeASuffixWhenTheNameIsTaken) {
  CScratch scratch;
  const std::time_t t = rxtest::NameTestTime();
  const std::string d = scratch.dir.string();
  EXPECT_EQ(CActionFAXReceiver::ChartFileName(d, t), d + "/20261220-150405-FAX.png");
  std::ofstream(d + "/20261220-150405-FAX.png") << "x";
  // A folder given with a trailing slash must lead to the same path as one without.
  EXPECT_EQ(CActionFAXReceiver::ChartFileName(d + "/", t), d + "/20261220-150405-FAX-2.png");
  std::ofstream(d + "/20261220-150405-FAX-2.png") << "x";
  EXPECT_EQ(CActionFAXReceiver::ChartFileName(d, t), d + "/20261220-150405-FAX-3.png");
}

// Settings are checked when the run starts, not when they are set. Each refusal must give exactly
// one message that quotes the offending value, or the folder.
TEST(FAXReceiver, RefusesToStartWithSettingsOrAFolderItCannotUse) {
  CScratch scratch;
  struct {
    int32_t nIoc, nLpm, bAutoSave;
    std::string strFolder;
    std::string strMessage;
  } cases[] = {
      {500, 120, 0, "", "The FAX Receiver takes an IOC of 576 or 288 (0: from the start tone), not 500."},
      {576, 110, 0, "",
       "The FAX Receiver takes 60, 90, 100, 120 or 240 lines per minute (0: from the phasing), not 110."},
      {576, 120, 1, scratch.dir.string() + "/gone",
       "The folder \"" + scratch.dir.string() + "/gone\" for saved charts does not exist."},
  };
  for (const auto& c : cases) {
    CRxRun run(false);
    run.rx.m_nIoc = c.nIoc;
    run.rx.m_nLinesPerMinute = c.nLpm;
    run.rx.m_bAutoSave = c.bAutoSave;
    run.rx.m_strSaveFolder = c.strFolder;
    EXPECT_FALSE(run.rx.Start(2, true));
    ASSERT_EQ(run.host->m_messages.size(), 1u);
    EXPECT_EQ(run.host->m_messages[0], c.strMessage);
  }
  // A rate of 0 relies on the phasing, so switching the phasing off leaves no source for it. Each
  // setting would be accepted on its own.
  CRxRun noPhasing(false);
  noPhasing.rx.m_nLinesPerMinute = 0;
  noPhasing.rx.m_bPhasing = 0;
  EXPECT_FALSE(noPhasing.rx.Start(2, true));
  EXPECT_EQ(noPhasing.host->m_messages.at(0),
            "The FAX Receiver can take the lines per minute from the phasing only with phasing on.");
  CRxRun run(false);
  EXPECT_FALSE(run.rx.Start(2, false));
  EXPECT_EQ(run.host->m_messages.at(0), "This module requires an input.");
  // The defaults start without complaint, so the refusal here comes from the type of the queued
  // record alone.
  CRxRun pic(false);
  ASSERT_TRUE(pic.rx.Start(2, true));
  pic.QueueQuads(4);
  EXPECT_FALSE(pic.rx.Process(2, 0));
  EXPECT_EQ(pic.host->m_messages.at(0), "The FAX Receiver requires a DSP DOUBLE data.");
  // The text names the module, so its line does not name it again.
  EXPECT_EQ(pic.host->MessageLine(0), "Step 2: The FAX Receiver requires a DSP DOUBLE data.");
  EXPECT_EQ(run.host->MessageLine(0), "FAX Receiver (step 2): This module requires an input.");
}

// Saving can fail long after the start. The chart must then stay in memory, the run must go on,
// and a later save by hand must still be able to write it.
TEST(FAXReceiver, AChartThatCannotBeSavedIsKeptUntilItCanBe) {
  CScratch scratch;
  const std::string strFolder = (scratch.dir / "charts").string();
  // The folder has to be there for the start to succeed with auto save on, so it is removed only
  // afterwards.
  fs::create_directory(strFolder);
  CRxRun run;
  run.rx.m_nLinesPerMinute = 240;
  run.rx.m_nIoc = 288;
  run.rx.m_bAutoSave = 1;
  run.rx.m_strSaveFolder = strFolder;
  ASSERT_TRUE(run.rx.Start(2, true));
  fs::remove(strFolder);  // gone during the run
  const faxtest::CSent sent = faxtest::Transmit(faxtest::CTransmission{}, faxtest::TestChart(905, 6));
  // Feeding still succeeds: a failed save is reported but does not stop the processing, and all
  // six lines are put out.
  ASSERT_TRUE(run.Feed(sent.samples));
  ASSERT_EQ(run.host->m_messages.size(), 1u);
  EXPECT_EQ(run.host->m_messages[0], "The folder \"" + strFolder + "\" for saved charts does not exist.");
  EXPECT_EQ(run.host->m_messageSources[0], "FAX Receiver (step 2)") << "its heading names the module";
  // A chart auto save could not keep fails the run, and the panel says it;
  // one the user asks for and cannot have is a warning.
  EXPECT_EQ(run.rx.GetRunFailures(), run.host->m_messages);
  EXPECT_EQ(run.rx.GetPanel()->GetText(IDC_FAXRX_SAVED), run.host->m_messages[0]);
  EXPECT_EQ(run.lines.size(), 6u);
  run.rx.GetPanel()->UserClick(IDC_FAXRX_SAVE);
  ASSERT_EQ(run.host->m_messages.size(), 2u);
  EXPECT_EQ(run.host->m_messages[1], run.host->m_messages[0]);
  // The save by hand repeats the message, but the list of run failures keeps just the entry from
  // auto save.
  EXPECT_EQ(run.rx.GetRunFailures().size(), 1u);
  // Once the folder is back, the same click writes the kept chart without a new message, and the
  // panel text changes from the failure to the file name.
  fs::create_directory(strFolder);
  run.rx.GetPanel()->UserClick(IDC_FAXRX_SAVE);
  ASSERT_EQ(run.host->m_messages.size(), 2u);
  CPngPicture pic;
  ASSERT_TRUE(ReadPngFile(run.rx.m_strLastSaved, pic));
  EXPECT_EQ(pic.nHeight, 6);
  EXPECT_EQ(run.rx.GetPanel()->GetText(IDC_FAXRX_SAVED),
            "Saved " + fs::path(run.rx.m_strLastSaved).filename().string());
  run.rx.Stop();
  // Nothing received: nothing to save.
  CRxRun empty;
  empty.rx.GetPanel()->UserClick(IDC_FAXRX_SAVE);
  EXPECT_EQ(empty.host->m_messages.at(0), "There is no chart to save.");
}

// The signal has no tones and no phasing lines, so the button is the only thing that can begin the
// chart. For the same reason the line rate and the IOC are both set by hand.
TEST(FAXReceiver, StartAndStopByHand) {
  CRxRun run;
  run.rx.m_nLinesPerMinute = 240;
  run.rx.m_nIoc = 288;
  run.rx.m_bPhasing = 0;
  ASSERT_TRUE(run.rx.Start(2, true));
  faxtest::CTransmission tx;
  tx.bStartTone = tx.bStopTone = false;
  tx.nPhasingLines = 0;
  const faxtest::CSent sent = faxtest::Transmit(tx, faxtest::TestChart(905, 12));
  const size_t nHalf = sent.samples.size() / 2;
  // 2000 samples are less than one line, which takes 2756.25 samples at 240 lines per minute. The
  // receiver must still be waiting although the chart signal may already be arriving.
  ASSERT_TRUE(run.Feed({sent.samples.begin(), sent.samples.begin() + 2000}));
  EXPECT_EQ(run.Text(IDC_FAXRX_STATE), "Waiting for start tone");
  run.rx.GetPanel()->UserClick(IDC_FAXRX_START);
  ASSERT_TRUE(run.Feed({sent.samples.begin() + 2000, sent.samples.begin() + static_cast<long>(nHalf)}));
  EXPECT_EQ(run.Text(IDC_FAXRX_STATE).rfind("Receiving line", 0), 0u);
  run.rx.GetPanel()->UserClick(IDC_FAXRX_STOP);
  // The click comes outside a feed, so the lines it released have to be collected explicitly
  // before they are counted.
  run.Take();
  // Stopping a chart by hand is not stopping the run. The state goes back to waiting, and reads
  // Stopped only after the module's own Stop at the end.
  EXPECT_EQ(run.Text(IDC_FAXRX_STATE), "Waiting for start tone");
  const size_t nLines = run.lines.size();
  EXPECT_GE(nLines, 4u);
  ASSERT_TRUE(run.Feed({sent.samples.begin() + static_cast<long>(nHalf), sent.samples.end()}));
  // The second half of the chart has no start tone, so it must not set the receiver going again.
  EXPECT_EQ(run.lines.size(), nLines);
  run.rx.Stop();
  EXPECT_EQ(run.Text(IDC_FAXRX_STATE), "Stopped");
}

}  // namespace
