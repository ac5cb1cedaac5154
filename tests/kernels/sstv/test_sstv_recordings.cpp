// Third-party recordings (15000 Hz mono, mode in the name): each decoded
// from its start, the mode read from its header, the syncs on one straight
// line of the table's period. Skipped when the recordings are absent.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernels/sstv/SSTVReceiver.h"
#include "tests/SstvRecordings.h"

TEST(SSTVRecordings, ModeFromTheHeaderAndSyncsInLine) {
  const std::string strDir = SstvRecordingsDir();
  if (strDir.empty()) GTEST_SKIP() << "the SSTV recordings are not here";
  struct {
    const char* pszFile;
    int32_t nVis;
  } cases[] = {{"robot36.wav", 8}, {"martin1.wav", 44}, {"scottie1.wav", 60}, {"pd90.wav", 99}, {"wraase-sc2-120.wav", 63}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszFile);
    SF_INFO info{};
    SNDFILE* f = sf_open((strDir + "/" + c.pszFile).c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    ASSERT_EQ(info.channels, 1);
    // The first 20 seconds: the header and a good many lines.
    std::vector<double> x(static_cast<size_t>(info.samplerate) * 20);
    x.resize(static_cast<size_t>(sf_readf_double(f, x.data(), static_cast<sf_count_t>(x.size()))));
    sf_close(f);
    sstv::CReceiver rx(info.samplerate, {});
    int32_t nRows = 0;
    const sstv::SMode* pMode = nullptr;
    bool bFromVis = false;
    for (size_t i = 0; i < x.size(); i += 2048) {
      rx.Process(&x[i], static_cast<int32_t>(std::min<size_t>(2048, x.size() - i)));
      for (const auto& e : rx.Events()) {
        if (e.kind == sstv::SReceiverEvent::Start && !pMode) pMode = e.pMode, bFromVis = e.bFromVis;
        nRows += e.kind == sstv::SReceiverEvent::Row;
      }
      rx.Events().clear();
    }
    ASSERT_TRUE(pMode);
    EXPECT_EQ(pMode->nVis, c.nVis);
    EXPECT_TRUE(bFromVis);
    ASSERT_TRUE(rx.InPicture());
    std::printf("  %-20s %-15s rows %3d, clock %.6f, offset %+.1f Hz, sync spread %.3f ms over %d syncs, quality %.2f\n",
                c.pszFile, pMode->pszName, nRows, rx.ClockFactor(), rx.OffsetHz(), rx.SyncSpreadMs(), rx.SyncsUsed(),
                rx.Quality());
    const int32_t nLinesIn = static_cast<int32_t>((20000.0 - 910.0) / pMode->dLineMs) - 2;
    EXPECT_GE(rx.SyncsUsed(), nLinesIn - 2);
    EXPECT_LT(rx.SyncSpreadMs(), 0.1);
    EXPECT_NEAR(rx.ClockFactor(), 1.0, 2e-4);
    EXPECT_NEAR(rx.OffsetHz(), 0.0, 10.0);
  }
}
