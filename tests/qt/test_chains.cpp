// Whole chains in the real workbench, built, set up and run the way a user
// does it: modules inserted through the control panel, files chosen through
// the panels' own file questions, knobs turned with the mouse, Run and Stop
// pressed, and the results read back from the files written.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>

#include "WorkbenchTestUtil.h"
#include "framework/AppPalette.h"
#include "modules/audio/ActionSigGen.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/ActionWaveSave.h"
#include "sound/RiffFile.h"
#include "modules/audio/SigGenDialog.h"
#include "modules/audio/WaveFileDialog.h"
#include "kernels/WaveSamples.h"
#include "controls/RotaryCtl.h"
#include "modules/dsp/ActionACCouple.h"
#include "modules/dsp/ActionDCOffset.h"
#include "modules/dsp/ActionFIR.h"
#include "modules/dsp/ActionGain.h"
#include "modules/dsp/ActionSpectrumView.h"
#include "modules/dsp/ActionSquelch.h"
#include "modules/dsp/ActionWaveView.h"
#include "modules/dsp/FirDialog.h"
#include "modules/dsp/LevelPanels.h"
#include "modules/imaging/ActionImageView.h"
#include "modules/imaging/ActionSSTV.h"
#include "pictures/DIB.h"
#include "modules/imaging/ImageViewDialog.h"
#include "pictures/PngFile.h"
#include "modules/imaging/SSTVDialog.h"
#include "qt/DialogWidgets.h"
#include "qt/PanelWindowQtImpl.h"
#include "qt/SurfaceWidget.h"
#include "tests/SstvTestEncoder.h"

namespace {

// A WAVE file as read back through the RIFF reader.
struct CWaveContents {
  bool bValid = false;
  CWaveFormat fmt;
  uint32_t nRiffSize = 0;
  int64_t nFileSize = 0;
  std::vector<int16_t> samples;
};

CWaveContents ReadWave(const QString& strPath) {
  CWaveContents w;
  CRiffFile f;
  if (!f.Open(strPath.toStdString(), CRiffFile::modeRead, kFourCCWave)) return w;
  w.nRiffSize = f.GetFormChunk().cksize;
  w.nFileSize = f.GetFileSize();
  if (f.FindChunk(kFourCCFmt) < CWaveFormat::kBytes) return w;
  uint8_t b[CWaveFormat::kBytes];
  if (f.Read(b, sizeof b) != static_cast<int32_t>(sizeof b)) return w;
  w.fmt.FromBytes(b);
  f.Ascend();
  const uint32_t nData = f.FindChunk(kFourCCData);
  std::vector<uint8_t> raw(nData);
  if (nData > 0 && f.Read(raw.data(), static_cast<int32_t>(nData)) != static_cast<int32_t>(nData)) return w;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) w.samples.push_back(static_cast<int16_t>(raw[i] | (raw[i + 1] << 8)));
  w.bValid = true;
  return w;
}

double Rms(const std::vector<int16_t>& v, size_t nFrom, size_t nTo) {
  double d = 0.0;
  for (size_t i = nFrom; i < nTo; ++i) d += double(v[i]) * v[i];
  return std::sqrt(d / double(nTo - nFrom)) / 32767.0;
}

struct Chains : ChainWorkbench {
  static CQtPanelWindow* FrameOf(CAction* p) { return static_cast<CQtPanelWindow*>(p->GetPanelWindow()); }
  // The dialog of a module's panel: the panel itself or its bar.
  static CDialogPanelWidget* DialogOf(CAction* p) {
    CQtPanelWindow* w = FrameOf(p);
    if (!w) return nullptr;
    if (w->DialogPanel()) return w->DialogPanel();
    return w->Bars().empty() ? nullptr : w->Bars().front();
  }
  template <typename W>
  static W* Control(CAction* p, int nID) {
    CDialogPanelWidget* d = DialogOf(p);
    return d ? qobject_cast<W*>(d->ControlWidget(nID)) : nullptr;
  }
  static void Click(CAction* p, int nID) {
    auto* b = Control<QAbstractButton>(p, nID);
    ASSERT_NE(b, nullptr) << "button " << nID;
    ASSERT_TRUE(b->isEnabled()) << "button " << nID;
    b->click();
  }
  // Types a text into an edit box as the user would (the old text selected first).
  static void Type(CAction* p, int nID, const QString& s) {
    auto* e = Control<QLineEdit>(p, nID);
    ASSERT_NE(e, nullptr) << "edit " << nID;
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, s);
  }
  // Drags a module's knob with the mouse to the position nPos.
  static void TurnKnob(CAction* p, int nPos, int nID = IDC_LEVEL_KNOB) {
    CDialogPanelWidget* d = DialogOf(p);
    ASSERT_NE(d, nullptr);
    CSurfaceWidget* w = d->CustomWidget(nID);
    ASSERT_NE(w, nullptr);
    auto* pKnob = dynamic_cast<CRotaryCtl*>(w->CoreWindow());
    ASSERT_NE(pKnob, nullptr);
    // A point that selects the position: far out, as a user drags for a fine
    // setting (the knob holds the mouse while the button is down).
    QPoint best;
    int nBest = 1 << 30;
    const double r = 400.0;
    for (int i = 0; i < 3600; ++i) {
      const double a = i * 6.28318530718 / 3600.0;
      CPoint pt(pKnob->GetCenterX() + int(std::lround(r * std::cos(a))),
                pKnob->GetCenterY() - int(std::lround(r * std::sin(a))));
      int d = std::abs(pKnob->PosFromPoint(pt) - nPos);
      if (d < nBest) nBest = d, best = QPoint(pt.x, pt.y);
    }
    ASSERT_EQ(nBest, 0) << "no point of the knob selects " << nPos;
    CPoint ptFrom = pKnob->GetPointerPoint();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(ptFrom.x, ptFrom.y));
    QTest::mouseMove(w, (QPoint(ptFrom.x, ptFrom.y) + best) / 2);
    QTest::mouseMove(w, best);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, best);
    EXPECT_EQ(pKnob->GetPos(), nPos);
  }
  // Lets idle steps run until the condition holds (or the time is up).
  static bool RunUntil(const std::function<bool()>& done, int nMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < nMs) QTest::qWait(2);
    return done();
  }
  // The document's control panel, whichever window is active.
  QStringList ProcessTexts() const { return Texts(ControlView()->ProcessList()); }
  bool Running() const { return ControlView()->Panel().GetRunState().IsRunning(); }
  void Press(int nID) {
    Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
    ControlView()->Button(nID)->click();
  }
};

TEST_F(Chains, SignalGeneratorIntoAWaveFile) {
  Build({"Signal generator", "Wave File Save"});
  EXPECT_EQ(ProcessTexts(), (QStringList{"1. Sig. Gen. - 1000 Hz", "2. Wave Save - (none)", "3. Stop"}));
  auto* pGen = Step<CActionSigGen>(0);
  auto* pSave = Step<CActionWaveSave>(1);
  ASSERT_TRUE(pGen && pSave);
  // Amplitude 1.0 stands at the bar's right end; a click left of the thumb
  // is a page to the left.
  auto* pAmplitude = Control<QScrollBar>(pGen, IDC_SIGGEN_AMPLITUDE);
  ASSERT_NE(pAmplitude, nullptr);
  EXPECT_EQ(pAmplitude->value(), 100);
  QTest::mouseClick(pAmplitude, Qt::LeftButton, Qt::NoModifier,
                    QPoint(pAmplitude->width() / 3, pAmplitude->height() / 2));
  EXPECT_EQ(pAmplitude->value(), 90);
  EXPECT_EQ(pGen->m_settings.dAmplitude, std::pow(10.0, std::log10(2.0) * 90 * 0.01) - 1.0);
  // The output file through the panel's Select... question.
  const QString strWave = Path("tone.wav");
  modal.File(strWave);
  Click(pSave, IDC_WAVESAVE_SELECT);
  ASSERT_EQ(modal.m_dialogs.size(), 1u);
  EXPECT_EQ(QString::fromStdString(pSave->m_strPath), strWave);
  EXPECT_EQ(Control<QLineEdit>(pSave, IDC_WAVE_FILENAME)->text(), QStringLiteral("tone.wav"));
  // The full path, then what the box is for.
  EXPECT_EQ(Control<QLineEdit>(pSave, IDC_WAVE_FILENAME)->toolTip(),
            strWave + QStringLiteral("\nType the WAVE file to write; Set applies it"));
  QCoreApplication::processEvents();
  EXPECT_EQ(ProcessTexts()[1], QStringLiteral("2. Wave Save - tone.wav"));

  Press(IDC_RUN);
  ASSERT_TRUE(Running());
  ASSERT_TRUE(RunUntil([&] { return pSave->m_nSamplesWritten >= 20 * 512; }));
  // A pause holds everything where it is; Run goes on from there.
  Press(IDC_PAUSE);
  const int32_t nPaused = pSave->m_nSamplesWritten;
  QTest::qWait(30);
  EXPECT_EQ(pSave->m_nSamplesWritten, nPaused);
  Press(IDC_RUN);
  ASSERT_TRUE(RunUntil([&] { return pSave->m_nSamplesWritten >= nPaused + 20 * 512; }));
  Press(IDC_STOP);
  ASSERT_TRUE(RunUntil([&] { return !Running(); }));
  EXPECT_TRUE(modal.m_seen.empty()) << modal.m_seen[0].strText.toStdString();
  const int32_t n = pSave->m_nSamplesWritten;
  EXPECT_EQ(n % 512, 0);
  auto* pLabel = Control<QLabel>(pSave, IDC_WAVE_PROGRESS);
  ASSERT_NE(pLabel, nullptr);
  EXPECT_EQ(pLabel->text().toStdString(), CActionWaveSave::FormatSampleCount(n));

  CWaveContents w = ReadWave(strWave);
  ASSERT_TRUE(w.bValid);
  EXPECT_EQ(w.fmt.wFormatTag, 1);
  EXPECT_EQ(w.fmt.nChannels, 1);
  EXPECT_EQ(w.fmt.nSamplesPerSec, 11025u);
  EXPECT_EQ(w.fmt.wBitsPerSample, 16);
  EXPECT_EQ(w.samples.size(), size_t(n));
  EXPECT_EQ(int64_t(w.nRiffSize) + 8, w.nFileSize);
  EXPECT_EQ(w.nFileSize, 44 + 2 * int64_t(n));
  // The samples are the generator's 1000 Hz sine, converted, without a gap at the pause.
  CSigGenSettings s = pGen->m_settings;
  double dPhase = 0.0;
  std::vector<double> want(static_cast<size_t>(n));
  GenerateWave(s, dPhase, nullptr, want.data(), n);
  int nWrong = 0;
  for (int32_t i = 0; i < n; ++i) nWrong += w.samples[size_t(i)] != DoubleToWave16(want[size_t(i)]);
  EXPECT_EQ(nWrong, 0);

  // A second run replaces the file.
  Press(IDC_RUN);
  ASSERT_TRUE(RunUntil([&] { return pSave->m_nSamplesWritten >= 4 * 512; }));
  Press(IDC_STOP);
  ASSERT_TRUE(RunUntil([&] { return !Running(); }));
  w = ReadWave(strWave);
  ASSERT_TRUE(w.bValid);
  EXPECT_EQ(w.samples.size(), size_t(pSave->m_nSamplesWritten));

  // Closing the document in the middle of a run still leaves a whole file.
  Press(IDC_RUN);
  ASSERT_TRUE(RunUntil([&] { return pSave->m_nSamplesWritten >= 8 * 512; }));
  const int32_t nAtClose = pSave->m_nSamplesWritten;
  modal.Answer(QMessageBox::No);
  Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
  Frame()->Command(ID_FILE_CLOSE)->trigger();
  ASSERT_TRUE(app->Documents().empty());
  w = ReadWave(strWave);
  ASSERT_TRUE(w.bValid);
  // (the steps go on while the save question is open)
  EXPECT_GE(w.samples.size(), size_t(nAtClose));
  EXPECT_EQ(w.nFileSize, 44 + 2 * int64_t(w.samples.size()));
  EXPECT_EQ(int64_t(w.nRiffSize) + 8, w.nFileSize);
}

struct CPictureCase {
  CModeTiming timing;
  double dMaxError;  // mean absolute error per channel, in 8-bit levels
  double dMinExact;  // share of pixels decoded exactly
};

struct PictureChains : Chains, ::testing::WithParamInterface<CPictureCase> {};

TEST_P(PictureChains, ARecordingIntoThePictureAndABitmap) {
  const CModeTiming mode = GetParam().timing;
  const int nLines = 36;
  CPicture pic = TestCard(nLines);
  const QString strWave = Path("scottie.wav");
  WriteWave(strWave.toStdString(), EncodeScottie(pic, mode));

  Build({"Wave File", "FM Detector", "SSTV Image Converter", "Image Viewer"});
  auto* pSource = Step<CActionWaveFile>(0);
  auto* pSSTV = Step<CActionSSTV>(2);
  auto* pView = Step<CActionImageView>(3);
  ASSERT_TRUE(pSource && pSSTV && pView);
  modal.File(strWave);
  Click(pSource, IDC_WAVEFILE_OPEN);
  EXPECT_EQ(QString::fromStdString(pSource->m_strPath), strWave);
  // The mode through the selector's Next button.
  CSurfaceWidget* pMode = DialogOf(pSSTV)->CustomWidget(IDC_SSTV_MODE);
  ASSERT_NE(pMode, nullptr);
  for (int i = 1; i < mode.nMode; ++i)
    QTest::mouseClick(pMode, Qt::LeftButton, Qt::NoModifier, QPoint(pMode->width() * 3 / 4, pMode->height() * 3 / 4));
  ASSERT_EQ(pSSTV->m_nMode, mode.nMode);
  ASSERT_NE(FrameOf(pView)->ClientSurface(), nullptr) << "the viewer shows its picture";

  // The progress shows while the file plays, and goes when it ends.
  auto* pProgress = Control<QLabel>(pSource, IDC_WAVE_PROGRESS);
  ASSERT_NE(pProgress, nullptr);
  QStringList progress;
  Press(IDC_RUN);
  ASSERT_TRUE(Running());
  // One idle step at a time.
  for (int i = 0; i < 100000 && Running(); ++i) {
    QCoreApplication::processEvents();
    if (progress.isEmpty() || progress.back() != pProgress->text()) progress << pProgress->text();
  }
  ASSERT_FALSE(Running()) << "the end of the file ends the run";
  ASSERT_GE(progress.size(), 10) << progress.join(',').toStdString();
  int nLast = -1;
  for (const QString& s : progress.mid(1, progress.size() - 2)) {
    ASSERT_TRUE(s.startsWith(QStringLiteral("%Done: "))) << s.toStdString();
    EXPECT_GE(s.mid(7).toInt(), nLast);
    nLast = s.mid(7).toInt();
  }
  EXPECT_GE(nLast, 90);
  EXPECT_EQ(pProgress->text(), QString());
  ASSERT_TRUE(modal.m_seen.empty()) << modal.m_seen[0].strText.toStdString();
  EXPECT_EQ(pView->m_nLinesReceived, nLines);
  EXPECT_EQ(Control<QLabel>(pView, IDC_IMAGE_STATUS)->text(), QStringLiteral("%1 lines received").arg(nLines));

  // The picture as the window shows it: the decoded rows, in the palette's colours.
  CImageWnd& wnd = pView->GetImageWnd();
  ASSERT_EQ(wnd.GetWidth(), 340);
  CSurfaceWidget* pShown = FrameOf(pView)->ClientSurface();
  QCoreApplication::processEvents();
  pShown->repaint();
  const QImage& shown = pShown->Picture();
  ASSERT_GE(shown.width(), 340);
  ASSERT_GE(shown.height(), nLines);
  const CAppPalette& pal = Frame()->Palette();
  double dSum[3] = {0, 0, 0};
  int nExact = 0, nShownWrong = 0;
  for (int y = 0; y < nLines; ++y)
    for (int x = 0; x < 340; ++x) {
      const uint8_t idx = *wnd.GetSurface().GetPixelPtr(x, y);
      nShownWrong += shown.pixelIndex(x, y) != idx;
      const PALETTEENTRY& e = pal.GetEntry(idx);
      const RGBQUAD& o = pic.At(x, y);
      dSum[0] += std::abs(e.peRed - o.rgbRed);
      dSum[1] += std::abs(e.peGreen - o.rgbGreen);
      dSum[2] += std::abs(e.peBlue - o.rgbBlue);
      nExact += e.peRed == o.rgbRed && e.peGreen == o.rgbGreen && e.peBlue == o.rgbBlue;
    }
  EXPECT_EQ(nShownWrong, 0) << "the window shows the picture unscrolled";
  const double nPixels = 340.0 * nLines;
  std::printf("mean absolute error red %.3f, green %.3f, blue %.3f; exact %.2f %%\n", dSum[0] / nPixels,
              dSum[1] / nPixels, dSum[2] / nPixels, 100.0 * nExact / nPixels);
  for (double d : dSum) EXPECT_LT(d / nPixels, GetParam().dMaxError);
  EXPECT_GT(nExact / nPixels, GetParam().dMinExact);

  // File > Save while the viewer is the active window saves the picture.
  Frame()->MdiArea()->setActiveSubWindow(FrameOf(pView)->SubWindow());
  const QString strBmp = Path("picture.bmp");
  modal.File(strBmp, 1);
  Frame()->Command(ID_FILE_SAVE)->trigger();
  ASSERT_TRUE(QFile::exists(strBmp));
  EXPECT_TRUE(
      modal.m_dialogs.back().endsWith(QStringLiteral("PNG image (*.png);;8 bpp DIB (*.BMP);;24 bpp DIB (*.BMP)")))
      << modal.m_dialogs.back().toStdString();
  CDIB dib;
  ASSERT_TRUE(dib.Load(strBmp.toStdString()));
  ASSERT_EQ(dib.GetWidth(), 340);
  ASSERT_EQ(dib.GetHeight(), pView->m_nBufferLines);
  ASSERT_EQ(dib.GetBitCount(), 8);
  int nDiffer = 0;
  for (int y = 0; y < nLines; ++y)
    for (int x = 0; x < 340; ++x) {
      const RGBQUAD& c = dib.GetColorTable()[*dib.GetPixelPtr(x, y)];
      const PALETTEENTRY& e = pal.GetEntry(*wnd.GetSurface().GetPixelPtr(x, y));
      nDiffer += c.rgbRed != e.peRed || c.rgbGreen != e.peGreen || c.rgbBlue != e.peBlue;
    }
  EXPECT_EQ(nDiffer, 0) << "the bitmap holds the picture shown";
  // Save As offers the 24-bit form too, and declines it.
  const QString strBmp24 = Path("picture24.bmp");
  modal.File(strBmp24, 3);
  Frame()->Command(ID_FILE_SAVE_AS)->trigger();
  ASSERT_EQ(modal.m_seen.size(), 1u);
  EXPECT_EQ(modal.m_seen[0].strText, QStringLiteral("Image Viewer (step 4): Sorry, can only save as 8 bpp today"))
      << "the box names the module it comes from";
  EXPECT_FALSE(QFile::exists(strBmp24));
  EXPECT_TRUE(pDoc->Doc().GetPathName().empty()) << "the document was not saved instead";

  // Save As PNG with a bare name: the dialog gives it the filter's extension,
  // and the file holds the received rows in the colours they came in.
  modal.File(Path("picture"), 1);
  Frame()->Command(ID_FILE_SAVE_AS)->trigger();
  CPngPicture png;
  ASSERT_TRUE(ReadPngFile(Path("picture.png").toStdString(), png));
  EXPECT_FALSE(QFile::exists(Path("picture")));
  EXPECT_EQ(png.nWidth, 340);
  EXPECT_EQ(png.nHeight, std::min(nLines, pView->m_nBufferLines));
  EXPECT_EQ(png.nChannels, 3);
}

// The limits of the command-line decode test: Scottie 2's shorter pixels
// are smeared more by the detector.
INSTANTIATE_TEST_SUITE_P(Modes, PictureChains,
                         ::testing::Values(CPictureCase{kScottie1, 1.5, 0.92}, CPictureCase{kScottie2, 2.5, 0.88}),
                         [](const auto& info) { return info.param.timing.nMode == 1 ? "Scottie1" : "Scottie2"; });

TEST_F(Chains, LevelControlsAndFilterWithAKnobTurnedDuringTheRun) {
  Build({"Signal generator", "Gain Control", "DC offset control", "AC Couple", "Squelch control", "FIR Filter",
         "Wave File Save"});
  auto* pGen = Step<CActionSigGen>(0);
  auto* pGain = Step<CActionGain>(1);
  auto* pOffset = Step<CActionDCOffset>(2);
  auto* pSquelch = Step<CActionSquelch>(4);
  auto* pFir = Step<CActionFIR>(5);
  auto* pSave = Step<CActionWaveSave>(6);
  ASSERT_TRUE(pGen && pGain && pOffset && pSquelch && pFir && pSave);

  // Settings away from their defaults, all through the panels.
  Type(pGen, IDC_SIGGEN_FREQ, QStringLiteral("1500"));
  QTest::keyClick(Control<QLineEdit>(pGen, IDC_SIGGEN_FREQ), Qt::Key_Return);  // presses Set, the default button
  EXPECT_EQ(pGen->m_settings.dFrequency, 1500.0);
  TurnKnob(pOffset, 105);
  EXPECT_DOUBLE_EQ(pOffset->m_dOffset, 0.5);
  TurnKnob(pSquelch, 20);
  EXPECT_DOUBLE_EQ(pSquelch->m_dLevel, 0.2);
  Click(pFir, IDC_FIR_N128);
  EXPECT_EQ(pFir->m_nLength, 128);
  Type(pFir, IDC_FIR_EDGE1, QStringLiteral("3000"));
  Click(pFir, IDC_FIR_SET);
  EXPECT_EQ(pFir->m_dEdge1, 3000.0);
  const QString strWave = Path("levels.wav");
  modal.File(strWave);
  Click(pSave, IDC_WAVESAVE_SELECT);
  QCoreApplication::processEvents();
  EXPECT_EQ(ProcessTexts(),
            (QStringList{"1. Sig. Gen. - 1500 Hz", "2. Gain -   1.00", "3. DC Offset - +0.5", "4. AC Couple",
                         "5. Squelch Control", "6. FIR Filter", "7. Wave Save - levels.wav", "8. Stop"}));

  Press(IDC_RUN);
  ASSERT_TRUE(Running());
  ASSERT_TRUE(RunUntil([&] { return pSave->m_nSamplesWritten >= 40 * 512; }));
  // Down to 0.50 while the chain runs: the knob of the gain's panel, dragged.
  const int32_t nBefore = pSave->m_nSamplesWritten;
  TurnKnob(pGain, 170);
  const double dGain = CActionGain::GainFromPos(170);
  EXPECT_EQ(pGain->m_dGain, dGain);
  QCoreApplication::processEvents();
  EXPECT_EQ(ProcessTexts()[1], QStringLiteral("2. Gain -   0.50"));
  ASSERT_TRUE(RunUntil([&] { return pSave->m_nSamplesWritten >= nBefore + 40 * 512; }));
  Press(IDC_STOP);
  ASSERT_TRUE(RunUntil([&] { return !Running(); }));
  ASSERT_TRUE(modal.m_seen.empty()) << modal.m_seen[0].strText.toStdString();

  // In the file: the level before the turn, then the same tone at half the level.
  CWaveContents w = ReadWave(strWave);
  ASSERT_TRUE(w.bValid);
  ASSERT_EQ(w.samples.size(), size_t(pSave->m_nSamplesWritten));
  const size_t b = size_t(nBefore);
  const double dOld = Rms(w.samples, b - 8192, b - 1024), dNew = Rms(w.samples, b + 8192, b + 16384);
  std::printf("level before the turn %.4f, after %.4f, ratio %.4f (gain %.4f)\n", dOld, dNew, dNew / dOld, dGain);
  EXPECT_GT(dOld, 0.5) << "the filter passes 1500 Hz";
  EXPECT_NEAR(dNew / dOld, dGain, 0.01);
  // The written samples are never clipped, the DC offset is taken out.
  double dMean = 0.0;
  for (size_t i = b + 8192; i < b + 16384; ++i) dMean += w.samples[i] / 32767.0;
  EXPECT_LT(std::abs(dMean / 8192.0), 0.01);

  // Every panel somewhere of its own; then save, close and open again.
  std::vector<QPoint> places;
  for (int i = 0; i < 7; ++i) {
    QMdiSubWindow* sub = FrameOf(pDoc->Doc().m_list.GetAt(i))->SubWindow();
    places.push_back(QPoint(30 + 45 * i, 200 + 20 * i));
    sub->move(places.back());
  }
  QCoreApplication::processEvents();
  Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
  const QString strDoc = Path("levels.quib");
  modal.File(strDoc);
  Frame()->Command(ID_FILE_SAVE_AS)->trigger();
  ASSERT_TRUE(QFile::exists(strDoc));
  std::vector<CRect> rects;
  for (int i = 0; i < 7; ++i) rects.push_back(pDoc->Doc().m_list.GetAt(i)->m_rcPanel);
  const CSigGenSettings gen = pGen->m_settings;
  ASSERT_FALSE(pDoc->Doc().IsModified());
  Frame()->Command(ID_FILE_CLOSE)->trigger();
  ASSERT_TRUE(app->Documents().empty());

  modal.File(strDoc);
  Frame()->Command(ID_FILE_OPEN)->trigger();
  ASSERT_EQ(app->Documents().size(), 1u);
  pDoc = app->Documents().front().get();
  QCoreApplication::processEvents();
  ASSERT_EQ(pDoc->Doc().m_list.GetCount(), 8);
  pGen = Step<CActionSigGen>(0);
  pGain = Step<CActionGain>(1);
  pOffset = Step<CActionDCOffset>(2);
  pSquelch = Step<CActionSquelch>(4);
  pFir = Step<CActionFIR>(5);
  pSave = Step<CActionWaveSave>(6);
  ASSERT_TRUE(pGen && pGain && pOffset && pSquelch && pFir && pSave);
  EXPECT_EQ(pGen->m_settings.dFrequency, gen.dFrequency);
  EXPECT_EQ(pGen->m_settings.dAmplitude, gen.dAmplitude);
  EXPECT_EQ(pGain->m_dGain, dGain);
  EXPECT_EQ(pOffset->m_dOffset, 0.5);
  EXPECT_EQ(pSquelch->m_dLevel, 0.2);
  EXPECT_EQ(pFir->m_nLength, 128);
  EXPECT_EQ(pFir->m_nType, IDC_FIR_BANDPASS);
  EXPECT_EQ(pFir->m_dEdge0, 300.0);
  EXPECT_EQ(pFir->m_dEdge1, 3000.0);
  EXPECT_EQ(QString::fromStdString(pSave->m_strPath), strWave);
  // The panels show them, where they were.
  EXPECT_EQ(Control<QLineEdit>(pGen, IDC_SIGGEN_FREQ)->text().trimmed(), QStringLiteral("1500.0"));
  EXPECT_EQ(dynamic_cast<CRotaryCtl*>(DialogOf(pGain)->CustomWidget(IDC_LEVEL_KNOB)->CoreWindow())->GetPos(), 170);
  EXPECT_EQ(dynamic_cast<CRotaryCtl*>(DialogOf(pOffset)->CustomWidget(IDC_LEVEL_KNOB)->CoreWindow())->GetPos(), 105);
  EXPECT_EQ(dynamic_cast<CRotaryCtl*>(DialogOf(pSquelch)->CustomWidget(IDC_LEVEL_KNOB)->CoreWindow())->GetPos(), 20);
  EXPECT_TRUE(Control<QAbstractButton>(pFir, IDC_FIR_N128)->isChecked());
  EXPECT_EQ(Control<QLineEdit>(pSave, IDC_WAVE_FILENAME)->text(), QStringLiteral("levels.wav"));
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(pDoc->Doc().m_list.GetAt(i)->m_rcPanel, rects[size_t(i)]) << "step " << i + 1;
    EXPECT_EQ(FrameOf(pDoc->Doc().m_list.GetAt(i))->SubWindow()->pos(), places[size_t(i)]) << "step " << i + 1;
  }
  EXPECT_EQ(ProcessTexts()[1], QStringLiteral("2. Gain -   0.50"));
}

// The window answers while a picture chain runs flat out with the viewer
// showing: key presses posted to the main window are handled between the
// scheduler's steps, a timer keeps its beat, and a click on Pause (posted
// like the desktop's own input) stops the run long before the file ends.
// The figures are printed; the limit of 50 ms is checked by hand (the run
// itself must not be timed here).
TEST_F(Chains, TheWindowAnswersWhileAPictureChainRunsFlatOut) {
  // Forty minutes of sound, a 200-line recording over and over, so that
  // even a fast machine is far from the end when the probes are done.
  CPicture pic = TestCard(200);
  const std::vector<int16_t> once = EncodeScottie(pic, kScottie1);
  std::vector<int16_t> pcm;
  for (int i = 0; i < 28; ++i) pcm.insert(pcm.end(), once.begin(), once.end());
  const QString strWave = Path("long.wav");
  WriteWave(strWave.toStdString(), pcm);
  Build({"Wave File", "FM Detector", "SSTV Image Converter", "Image Viewer"});
  auto* pSource = Step<CActionWaveFile>(0);
  auto* pView = Step<CActionImageView>(3);
  ASSERT_TRUE(pSource && pView);
  modal.File(strWave);
  Click(pSource, IDC_WAVEFILE_OPEN);
  FrameOf(pView)->SubWindow()->resize(700, 500);
  QCoreApplication::processEvents();

  // Key presses, each stamped when it is posted and when it is handled.
  struct CKeyProbe : QObject {
    QElapsedTimer clock;
    std::vector<qint64> posted, handled;
    std::vector<int64_t> samplesAtHandling;
    const CActionWaveFile* pSource = nullptr;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Shift) {
        handled.push_back(clock.nsecsElapsed());
        samplesAtHandling.push_back(pSource->GetSamplesProduced());
      }
      return false;
    }
  } keys;
  keys.pSource = pSource;
  keys.clock.start();
  Frame()->installEventFilter(&keys);

  Press(IDC_RUN);
  ASSERT_TRUE(Running());
  QElapsedTimer clock;
  clock.start();
  std::vector<qint64> beats;  // a 5 ms timer's firings
  QTimer beat;
  beat.setInterval(5);
  QObject::connect(&beat, &QTimer::timeout, [&] {
    beats.push_back(clock.nsecsElapsed());
    if (keys.posted.size() < 10) {
      keys.posted.push_back(keys.clock.nsecsElapsed());
      QCoreApplication::postEvent(Frame(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
    }
  });
  beat.start();
  ASSERT_TRUE(RunUntil([&] { return keys.handled.size() >= 10 || !Running(); }));
  // Pause, clicked with the mouse through the event queue.
  QPushButton* pPause = ControlView()->Button(IDC_PAUSE);
  const QPoint c = pPause->rect().center();
  const qint64 tClick = clock.nsecsElapsed();
  QCoreApplication::postEvent(pPause, new QMouseEvent(QEvent::MouseButtonPress, c, pPause->mapToGlobal(c),
                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(pPause, new QMouseEvent(QEvent::MouseButtonRelease, c, pPause->mapToGlobal(c),
                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  qint64 tPaused = -1;
  while (tPaused < 0 && Running() && clock.nsecsElapsed() - tClick < 10'000'000'000) {
    QCoreApplication::processEvents();
    if (ControlView()->Panel().GetRunState().IsPaused()) tPaused = clock.nsecsElapsed();
  }
  beat.stop();
  Frame()->removeEventFilter(&keys);
  ASSERT_TRUE(Running()) << "the file ran out before the test was done";
  ASSERT_GE(tPaused, 0) << "Pause was not handled";
  EXPECT_LT(pSource->GetSamplesProduced(), int64_t(pcm.size() / 2)) << "well before the end of the file";
  EXPECT_GT(pView->m_nLinesReceived, 0);

  ASSERT_EQ(keys.handled.size(), keys.posted.size());
  qint64 nMaxKey = 0, nSumKey = 0, nMaxGap = 0;
  int nStepsBetween = 0;
  for (size_t i = 0; i < keys.handled.size(); ++i) {
    const qint64 d = keys.handled[i] - keys.posted[i];
    nMaxKey = std::max(nMaxKey, d);
    nSumKey += d;
    if (i > 0) nStepsBetween += keys.samplesAtHandling[i] > keys.samplesAtHandling[i - 1];
  }
  for (size_t i = 1; i < beats.size(); ++i) nMaxGap = std::max(nMaxGap, beats[i] - beats[i - 1]);
  EXPECT_GE(nStepsBetween, int(keys.handled.size()) - 2) << "the chain ran on between the key presses";
  const double dSeconds = double(pSource->GetSamplesProduced()) / 11025.0;
  std::printf(
      "during the run: %zu key presses, latency mean %.3f ms, max %.3f ms; 5 ms timer: %zu beats, longest gap "
      "%.3f ms; Pause took %.3f ms; %.1f s of sound in %.3f s (%.0f x real time), %d lines\n",
      keys.handled.size(), nSumKey / 1e6 / double(keys.handled.size()), nMaxKey / 1e6, beats.size(), nMaxGap / 1e6,
      (tPaused - tClick) / 1e6, dSeconds, tPaused / 1e9, dSeconds / (tPaused / 1e9), pView->m_nLinesReceived);
  Press(IDC_STOP);
  ASSERT_TRUE(RunUntil([&] { return !Running(); }));
}

// A picture frame whose bar is wider than the frame: dragging it by its
// title moves it and leaves its size alone; the bar is cut off at the edge.
// A file-fast chain makes thousands of records a second; the displays draw
// their pictures when the screen shows them, not once per record, and what
// they show at the end is the last record's.
TEST_F(Chains, DisplaysDrawWhenTheScreenShowsThemNotPerRecord) {
  Build({"Signal generator", "Spectrum Analyser", "Oscilloscope"});
  auto* pGen = Step<CActionSigGen>(0);
  auto* pSpectrum = Step<CActionSpectrumView>(1);
  auto* pScope = Step<CActionWaveView>(2);
  ASSERT_TRUE(pGen && pSpectrum && pScope);
  Press(IDC_RUN);
  ASSERT_TRUE(RunUntil([&] { return pGen->GetSamplesProduced() >= 4000 * 512; }));
  Press(IDC_STOP);
  ASSERT_TRUE(RunUntil([&] { return !Running(); }));
  QCoreApplication::processEvents();
  const int64_t nRecords = pGen->GetSamplesProduced() / CActionSigGen::kRecordSize;
  for (CScreenWnd* pScreen : {&pSpectrum->GetScreen(), &pScope->GetScreen()}) {
    EXPECT_GT(pScreen->GetRenderCount(), 0) << "shown while running";
    EXPECT_LT(pScreen->GetRenderCount() * 4, nRecords) << "drawn per record";
  }
  // The scope's picture is the last record's trace, as a redraw now gives it.
  CScreenWnd& s = pScope->GetScreen();
  s.UpdatePicture();
  const std::vector<uint8_t> shown(s.Picture().GetBits(), s.Picture().GetBits() + s.Picture().GetBitsSize());
  pScope->Redraw();
  s.UpdatePicture();
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), s.Picture().GetBits()));
}

TEST_F(Chains, DraggingAFrameByItsTitleKeepsItsSize) {
  Build({"Image Viewer"});
  auto* pView = Step<CActionImageView>(0);
  ASSERT_NE(pView, nullptr);
  QMdiSubWindow* sub = FrameOf(pView)->SubWindow();
  Frame()->MdiArea()->setActiveSubWindow(sub);
  sub->setGeometry(100, 100, 300, 250);  // narrower than the bar's dialog
  QCoreApplication::processEvents();
  ASSERT_LT(sub->width(), DialogOf(pView)->DialogSize().width());
  const QSize size = sub->size();
  const QPoint title(sub->width() / 2, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) / 2);
  // The mouse as the desktop reports it: moves carry the held button.
  auto Send = [&](QEvent::Type t, QPoint pt, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(t, pt, sub->mapToGlobal(pt), b, held, Qt::NoModifier);
    QApplication::sendEvent(sub, &e);
  };
  Send(QEvent::MouseMove, title, Qt::NoButton, Qt::NoButton);  // the pointer arrives over the title
  Send(QEvent::MouseButtonPress, title, Qt::LeftButton, Qt::LeftButton);
  // The frame moves under the mouse, so each point is relative to where it is now.
  const QPoint origin = sub->pos();
  for (int i = 1; i <= 10; ++i)
    Send(QEvent::MouseMove, title + origin + QPoint(8 * i, 3 * i) - sub->pos(), Qt::NoButton, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, title, Qt::LeftButton, Qt::NoButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(sub->pos(), QPoint(180, 130)) << "the frame followed the mouse";
  EXPECT_EQ(sub->size(), size);
  EXPECT_EQ(pView->m_rcPanel, CRect(180, 130, 180 + size.width(), 130 + size.height()));
}

// The picture chain's document keeps the converter's and the viewer's
// settings, the frames' places and the viewer's size.
TEST_F(Chains, APictureChainDocumentComesBackAsItWasSaved) {
  const QString strWave = Path("scottie.wav");
  CPicture pic = TestCard(4);
  WriteWave(strWave.toStdString(), EncodeScottie(pic, kScottie1));
  Build({"Wave File", "FM Detector", "SSTV Image Converter", "Image Viewer"});
  auto* pSource = Step<CActionWaveFile>(0);
  auto* pSSTV = Step<CActionSSTV>(2);
  auto* pView = Step<CActionImageView>(3);
  ASSERT_TRUE(pSource && pSSTV && pView);
  modal.File(strWave);
  Click(pSource, IDC_WAVEFILE_OPEN);
  // The mode selector's Next button, the skew knob, two check boxes.
  CSurfaceWidget* pMode = DialogOf(pSSTV)->CustomWidget(IDC_SSTV_MODE);
  ASSERT_NE(pMode, nullptr);
  QTest::mouseClick(pMode, Qt::LeftButton, Qt::NoModifier, QPoint(pMode->width() * 3 / 4, pMode->height() * 3 / 4));
  EXPECT_EQ(pSSTV->m_nMode, 2);
  TurnKnob(pSSTV, 60, IDC_SSTV_SKEW);
  EXPECT_EQ(pSSTV->m_dSkew, CActionSSTV::SkewFromPos(60));
  Click(pSSTV, IDC_SSTV_STOPATLAST);
  Click(pSSTV, IDC_SSTV_USEPALETTE);
  EXPECT_EQ(pSSTV->m_bStopAtLastLine, 0);
  EXPECT_EQ(pSSTV->m_bUsePalette, 1);
  Type(pView, IDC_IMAGE_LINES, QStringLiteral("300"));
  Click(pView, IDC_IMAGE_SET);
  EXPECT_EQ(pView->m_nBufferLines, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(ProcessTexts()[2], QStringLiteral("3. SSTV - Scottie2"));

  const QRect rcView(480, 30, 520, 410), rcSSTV(20, 380, 0, 0);
  FrameOf(pView)->SubWindow()->setGeometry(rcView);
  FrameOf(pSSTV)->SubWindow()->move(rcSSTV.topLeft());
  QCoreApplication::processEvents();
  const QSize szSSTV = FrameOf(pSSTV)->SubWindow()->size();
  Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
  const QString strDoc = Path("picture.quib");
  modal.File(strDoc);
  Frame()->Command(ID_FILE_SAVE_AS)->trigger();
  ASSERT_TRUE(QFile::exists(strDoc));
  Frame()->Command(ID_FILE_CLOSE)->trigger();
  ASSERT_TRUE(app->Documents().empty());

  ASSERT_NE(app->OpenDocumentFile(strDoc), nullptr);
  pDoc = app->Documents().front().get();
  QCoreApplication::processEvents();
  pSource = Step<CActionWaveFile>(0);
  pSSTV = Step<CActionSSTV>(2);
  pView = Step<CActionImageView>(3);
  ASSERT_TRUE(pSource && pSSTV && pView);
  EXPECT_EQ(QString::fromStdString(pSource->m_strPath), strWave);
  EXPECT_EQ(pSSTV->m_nMode, 2);
  EXPECT_EQ(pSSTV->m_dSkew, CActionSSTV::SkewFromPos(60));
  EXPECT_EQ(pSSTV->m_bStopAtLastLine, 0);
  EXPECT_EQ(pSSTV->m_bUsePalette, 1);
  EXPECT_EQ(pSSTV->m_bWaitFrameSync, 1);
  EXPECT_EQ(pView->m_nBufferLines, 300);
  EXPECT_EQ(pView->GetImageWnd().GetHeight(), 300) << "the picture has the stored height";
  EXPECT_EQ(Control<QLineEdit>(pView, IDC_IMAGE_LINES)->text(), QStringLiteral("300"));
  EXPECT_FALSE(Control<QAbstractButton>(pSSTV, IDC_SSTV_STOPATLAST)->isChecked());
  EXPECT_TRUE(Control<QAbstractButton>(pSSTV, IDC_SSTV_USEPALETTE)->isChecked());
  // The knob shows the stored skew by its own law, which truncates: 60 comes back as 59.
  EXPECT_EQ(dynamic_cast<CRotaryCtl*>(DialogOf(pSSTV)->CustomWidget(IDC_SSTV_SKEW)->CoreWindow())->GetPos(),
            CActionSSTV::PosFromSkew(CActionSSTV::SkewFromPos(60)));
  EXPECT_EQ(FrameOf(pView)->SubWindow()->geometry(), rcView);
  EXPECT_EQ(FrameOf(pSSTV)->SubWindow()->pos(), rcSSTV.topLeft());
  EXPECT_EQ(FrameOf(pSSTV)->SubWindow()->size(), szSSTV);
  EXPECT_EQ(ProcessTexts()[2], QStringLiteral("3. SSTV - Scottie2"));
  // The picture window fills the viewer's client area, less its scroll bars (0 horizontal, 1 vertical).
  CSurfaceWidget* pShown = FrameOf(pView)->ClientSurface();
  ASSERT_NE(pShown, nullptr);
  EXPECT_EQ(pView->GetImageWnd().GetClientSize(),
            CSize(pShown->width() - pShown->ScrollBar(1)->width(), pShown->height() - pShown->ScrollBar(0)->height()));
  EXPECT_GT(pShown->width(), 400);
}

// A paused run whose view is closed through a second window ends there and
// then; the other window runs the chain to its end; the viewer can then be
// deleted and the program closed.
TEST_F(Chains, ClosingTheRunningViewOfADocumentWithTwoWindows) {
  const QString strWave = Path("scottie.wav");
  CPicture pic = TestCard(12);
  WriteWave(strWave.toStdString(), EncodeScottie(pic, kScottie1));
  Build({"Wave File", "FM Detector", "SSTV Image Converter", "Image Viewer"});
  auto* pSource = Step<CActionWaveFile>(0);
  auto* pSSTV = Step<CActionSSTV>(2);
  auto* pView = Step<CActionImageView>(3);
  ASSERT_TRUE(pSource && pSSTV && pView);
  modal.File(strWave);
  Click(pSource, IDC_WAVEFILE_OPEN);
  Press(IDC_RUN);
  Press(IDC_PAUSE);
  ASSERT_TRUE(Running());
  EXPECT_EQ(Control<QLabel>(pSSTV, IDC_SSTV_STATUS)->text(), QStringLiteral("Running"));

  Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
  Frame()->Command(ID_WINDOW_NEW)->trigger();
  ASSERT_EQ(pDoc->Frames().size(), 2u);
  CControlDlg* pSecond = View();
  ASSERT_NE(pSecond, ControlView());
  EXPECT_FALSE(pSecond->Panel().GetRunState().IsRunning()) << "each window has its own run";
  pDoc->FirstFrame()->close();
  QCoreApplication::processEvents();
  ASSERT_EQ(pDoc->Frames().size(), 1u);
  EXPECT_EQ(Control<QLabel>(pSSTV, IDC_SSTV_STATUS)->text(), QStringLiteral("Stopped"))
      << "the closed window's run ended, telling the modules";
  EXPECT_EQ(pSecond, ControlView());
  EXPECT_EQ(app->m_pControlView, nullptr) << "nobody is driven until a view is shown again";

  // Another window gives the document a driven view again; that one runs.
  Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
  Frame()->Command(ID_WINDOW_NEW)->trigger();
  ASSERT_EQ(pDoc->Frames().size(), 2u);
  CControlDlg* pThird = View();
  ASSERT_EQ(app->m_pControlView, &pThird->Panel());
  pThird->Button(IDC_RUN)->click();
  ASSERT_TRUE(RunUntil([&] { return !pThird->Panel().GetRunState().IsRunning(); }));
  ASSERT_TRUE(modal.m_seen.empty()) << modal.m_seen[0].strText.toStdString();
  EXPECT_EQ(pView->m_nLinesReceived, 12);

  SelectProcess(pThird, 3);
  pThird->Button(IDC_DELETE)->click();
  EXPECT_EQ(ProcessTexts(),
            (QStringList{"1. Wave File - scottie.wav", "2. FM Detector", "3. SSTV - Scottie1", "4. Stop"}));
  EXPECT_FALSE(SubWindowTitles().contains(QStringLiteral("Step 4 : Image Viewer")));
  modal.Answer(QMessageBox::No);
  EXPECT_TRUE(Frame()->close());
  EXPECT_TRUE(app->Documents().empty());
}

// A WAVE file from elsewhere (sox, 48000 samples per second, two channels)
// plays through the source into the writer as the same tone at 11025, with
// its progress shown, and sox reads what the writer made.
TEST_F(Chains, AWaveFileFromElsewherePlaysThroughIntoAWaveFile) {
  if (std::system("command -v sox >/dev/null 2>&1 && command -v soxi >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "sox is not installed";
  const QString strIn = Path("sox tone.wav"), strOut = Path("out.wav");
  const std::string strCmd = "sox -n -r 48000 -c 2 -b 16 '" + strIn.toStdString() + "' synth 3 sine 1000 vol 0.5";
  ASSERT_EQ(std::system(strCmd.c_str()), 0);
  Build({"Wave File", "Wave File Save"});
  auto* pSource = Step<CActionWaveFile>(0);
  auto* pSave = Step<CActionWaveSave>(1);
  ASSERT_TRUE(pSource && pSave);
  modal.File(strIn);
  Click(pSource, IDC_WAVEFILE_OPEN);
  EXPECT_EQ(Control<QLineEdit>(pSource, IDC_WAVE_FILENAME)->toolTip().section(QLatin1Char('\n'), 0, 0), strIn);
  modal.File(strOut);
  Click(pSave, IDC_WAVESAVE_SELECT);
  auto* pProgress = Control<QLabel>(pSource, IDC_WAVE_PROGRESS);
  QStringList progress;
  Press(IDC_RUN);
  for (int i = 0; i < 100000 && Running(); ++i) {
    QCoreApplication::processEvents();
    if (progress.isEmpty() || progress.back() != pProgress->text()) progress << pProgress->text();
  }
  ASSERT_FALSE(Running());
  ASSERT_TRUE(modal.m_seen.empty()) << modal.m_seen[0].strText.toStdString();
  ASSERT_GE(progress.size(), 10);
  EXPECT_EQ(progress[progress.size() - 2], QStringLiteral("%Done: 100"));

  CWaveContents w = ReadWave(strOut);
  ASSERT_TRUE(w.bValid);
  EXPECT_NEAR(double(w.samples.size()), 3 * 11025.0, 4.0);
  // 1000 Hz: 1000 upward zero crossings in the middle second.
  int nUp = 0;
  for (size_t i = 11025 + 1; i < 2 * 11025; ++i) nUp += w.samples[i - 1] < 0 && w.samples[i] >= 0;
  EXPECT_NEAR(nUp, 1000, 1);
  EXPECT_NEAR(Rms(w.samples, 11025, 2 * 11025), 0.5 / std::sqrt(2.0), 0.01);
  QStringList info;
  for (const char* psz : {"-r", "-c", "-b", "-s"}) {
    const std::string strInfo =
        std::string("soxi ") + psz + " '" + strOut.toStdString() + "' > '" + Path("info.txt").toStdString() + "'";
    ASSERT_EQ(std::system(strInfo.c_str()), 0);
    QFile f(Path("info.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    info << QString::fromLatin1(f.readAll()).trimmed();
  }
  EXPECT_EQ(info, (QStringList{"11025", "1", "16", QString::number(w.samples.size())}));
}

// After a save, closing asks again only when something the file would hold
// has changed since: a knob turned, a panel moved.
TEST_F(Chains, ChangesAfterASaveAreAskedAboutOnClosing) {
  Build({"Signal generator", "Gain Control"});
  const QString strDoc = Path("gain.quib");
  // Save As the first time, Save (no question) later.
  auto SaveAs = [&] {
    Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
    if (pDoc->Doc().GetPathName().empty()) modal.File(strDoc);
    Frame()->Command(ID_FILE_SAVE)->trigger();
    ASSERT_FALSE(pDoc->Doc().IsModified());
  };
  auto Reopen = [&] {
    ASSERT_NE(app->OpenDocumentFile(strDoc), nullptr);
    pDoc = app->Documents().front().get();
    QCoreApplication::processEvents();
  };
  // Nothing changed: no question.
  SaveAs();
  Frame()->Command(ID_FILE_CLOSE)->trigger();
  ASSERT_TRUE(app->Documents().empty());
  EXPECT_TRUE(modal.m_seen.empty());

  // A knob turned after the save: asked, and Yes keeps it.
  Reopen();
  SaveAs();
  TurnKnob(Step<CActionGain>(1), 250);
  const double dGain = CActionGain::GainFromPos(250);
  ASSERT_EQ(Step<CActionGain>(1)->m_dGain, dGain);
  modal.Answer(QMessageBox::Yes);
  Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
  Frame()->Command(ID_FILE_CLOSE)->trigger();
  ASSERT_EQ(modal.m_seen.size(), 1u);
  EXPECT_EQ(modal.m_seen[0].strText, QStringLiteral("Save changes to %1?").arg(strDoc));
  ASSERT_TRUE(app->Documents().empty());
  Reopen();
  EXPECT_EQ(Step<CActionGain>(1)->m_dGain, dGain);

  // A panel moved after the save: asked too.
  SaveAs();
  FrameOf(Step<CActionGain>(1))->SubWindow()->move(400, 300);
  QCoreApplication::processEvents();
  modal.Answer(QMessageBox::No);
  Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
  Frame()->Command(ID_FILE_CLOSE)->trigger();
  EXPECT_EQ(modal.m_seen.size(), 2u);
  EXPECT_TRUE(app->Documents().empty());
}

}  // namespace
