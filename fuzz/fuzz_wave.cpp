// The WAVE reader on arbitrary bytes: the RIFF chunk walk, and the file
// source's Start and a bounded number of Process steps (every rate, channel
// count and size field the input makes up).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/HeadlessHost.h"
#include "modules/audio/ActionWaveFile.h"
#include "sound/RiffFile.h"

namespace {
int MemFile() {
  static int fd = ::memfd_create("fuzz_wave", 0);
  return fd;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CHeadlessHost host;
  static bool bInit = [] {
    host.m_bQuiet = true;
    SetQuibHost(&host);
    return true;
  }();
  (void)bInit;
  host.ClearMessages();

  const int fd = MemFile();
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return 0;
  size_t nDone = 0;
  while (nDone < size) {
    ssize_t w = ::pwrite(fd, data + nDone, size - nDone, static_cast<off_t>(nDone));
    if (w <= 0) return 0;
    nDone += static_cast<size_t>(w);
  }
  const std::string strPath = "/proc/self/fd/" + std::to_string(fd);

  {
    CRiffFile f;
    if (f.Open(strPath, CRiffFile::modeRead, kFourCCWave)) {
      uint8_t buf[64];
      for (uint32_t id : {kFourCCFmt, MakeFourCC('L', 'I', 'S', 'T'), kFourCCData}) {
        if (f.FindChunk(id)) {
          f.Read(buf, sizeof buf);
          f.Ascend();
        }
      }
      f.Close();
    }
  }

  CActionWaveFile src;
  src.m_strPath = strPath;
  if (src.Start(1, false)) {
    for (int i = 0; i < 64 && src.Process(0, 0); ++i) {
      CDspRecordRef r;
      while (src.GetInput(r)) {
      }
      while (!src.m_qOut.IsEmpty()) {
        src.m_qOut.RemoveHead(r);
        const CDspRecord* p = r.Get();
        if (p->m_nCount < 0 || p->m_nCount > p->m_nSize) __builtin_trap();
      }
    }
    src.Stop();
  }
  return 0;
}
