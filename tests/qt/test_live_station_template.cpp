// A new user's first station: File > New from Template > SSTV station, Run,
// a transmission played into the sound card (a private PulseAudio server).
// The picture fills the receive view as it arrives, in its own colours, is
// saved in ~/Pictures/Quib and shows in the gallery; the waterfall shows the
// sound meanwhile.
#include <QElapsedTimer>
#include <QProcess>
#include <filesystem>
#include <functional>
#include <set>

#include "app/StationTemplates.h"
#include "modules/dsp/ActionWaterfall.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include "pictures/PngFile.h"
#include "tests/PulseTestServer.h"
#include "tests/SstvRecordings.h"
#include "tests/qt/WorkbenchTestUtil.h"

namespace fs = std::filesystem;

namespace {

struct LiveStationTemplate : Workbench {
  CPulseTestServer server;
  QByteArray oldHome;
  void SetUp() override {
    if (!server.Start()) GTEST_SKIP() << server.m_strError;
    // The pictures go to this test's own ~/Pictures/Quib.
    oldHome = qgetenv("HOME");
    qputenv("HOME", dir.path().toLocal8Bit());
    Workbench::SetUp();
    if (!QuibHost().GetSoundSystem()) GTEST_SKIP() << "built without Qt Multimedia";
  }
  void TearDown() override {
    if (app) Workbench::TearDown();
    if (!oldHome.isNull()) qputenv("HOME", oldHome);
  }
  static bool RunUntil(const std::function<bool()>& fn, int nMs) {
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(50);
    while (!fn()) {
      if (t.elapsed() > nMs) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
  }
};

}  // namespace

TEST_F(LiveStationTemplate, TheSstvStationReceivesIntoTheViewTheGalleryAndTheDisk) {
  const std::string strRecordings = SstvRecordingsDir();
  if (strRecordings.empty()) GTEST_SKIP() << "no recordings in ../shared/recordings/sstv";
  if (access("/usr/bin/paplay", X_OK) != 0) GTEST_SKIP() << "no paplay";
  ASSERT_EQ(std::system("pactl set-default-source quibmic"), 0);

  // As the user does it: the menu, then Run.
  QMenu* pMenu = Frame()->Menu(QStringLiteral("New from &Template"));
  ASSERT_TRUE(pMenu);
  QAction* pItem = nullptr;
  for (QAction* a : pMenu->actions())
    if (a->text() == QString::fromLatin1(StationTemplateName(EStationTemplate::SSTV))) pItem = a;
  ASSERT_TRUE(pItem);
  pItem->trigger();
  CQtDocument* pDoc = app->ActiveDocument();
  ASSERT_TRUE(pDoc);
  CActionSSTVReceiver* pRx = nullptr;
  CActionWaterfall* pFall = nullptr;
  for (CAction* p : pDoc->Doc().m_list) {
    if (!pRx) pRx = dynamic_cast<CActionSSTVReceiver*>(p);
    if (!pFall) pFall = dynamic_cast<CActionWaterfall*>(p);
  }
  ASSERT_TRUE(pRx && pFall);
  View()->Button(IDC_RUN)->click();
  ASSERT_TRUE(pDoc->FirstFrame()->View()->Panel().GetRunState().IsRunning()) << "the template runs as it is";

  QProcess play;
  play.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("quibnull"),
                                        QString::fromStdString(strRecordings + "/robot36.wav")});
  ASSERT_TRUE(play.waitForStarted(5000));
  // While it comes in, the view shows the picture in hand.
  CReceiveView& view = pRx->View();
  EXPECT_TRUE(RunUntil([&] { return view.Status().strMode.rfind("Robot 36", 0) == 0; }, 60000)) << view.Status().strMode;
  const fs::path folder = fs::path(dir.path().toStdString()) / "Pictures" / "Quib";
  auto saved = [&] {
    std::vector<fs::path> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.path().extension() == ".png") v.push_back(e.path());
    return v;
  };
  // The whole transmission, then the picture on disk and in the gallery.
  ASSERT_TRUE(RunUntil([&] { return play.state() == QProcess::NotRunning && !saved().empty() && view.Gallery().Count() > 0; },
                       120000))
      << "saved " << saved().size() << ", gallery " << view.Gallery().Count() << ", " << view.Status().strMode;
  const std::vector<fs::path> files = saved();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].filename().string().find("Robot36"), std::string::npos) << files[0];
  EXPECT_EQ(view.Gallery().At(0).strPath, files[0].string()) << "the newest first";
  CPngPicture pic;
  ASSERT_TRUE(ReadPngFile(files[0].string(), pic));
  EXPECT_EQ(pic.nWidth, 320);
  EXPECT_EQ(pic.nHeight, 240);
  EXPECT_EQ(pic.nChannels, 3);
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < pic.pixels.size(); i += 3)
    colours.insert(uint32_t(pic.pixels[i]) << 16 | uint32_t(pic.pixels[i + 1]) << 8 | pic.pixels[i + 2]);
  EXPECT_GT(colours.size(), 2000u) << "true colour, not a palette's";
  // The waterfall before the receiver saw the sound.
  EXPECT_GT(pFall->GetDisplay().GetLineCount(), 0);
  View()->Button(IDC_STOP)->click();
  EXPECT_TRUE(RunUntil([&] { return !pDoc->FirstFrame()->View()->Panel().GetRunState().IsRunning(); }, 10000));
  EXPECT_TRUE(modal.m_seen.empty()) << modal.m_seen.front().strText.toStdString();
}
