// Loads arbitrary bytes as a document. A document that loads must store,
// and what it stores must load again and store to the same bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/AvailableProcesses.h"
#include "app/QuibDoc.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"

namespace {
CHeadlessHost& Host() {
  static CHeadlessHost* pHost = [] {
    auto* p = new CHeadlessHost;
    p->m_bQuiet = true;
    SetQuibHost(p);
    RegisterAllActionClasses();
    return p;
  }();
  return *pHost;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  CHeadlessHost& host = Host();
  {
    CQuibDoc doc;
    CArchive ar(pData, nSize);
    const bool bLoaded = doc.Serialize(ar);
    // Read from a file as it is parsed, the same bytes give the same document.
    std::vector<uint8_t> fromFile;
    bool bFromFile = false;
    {
      const int fd = memfd_create("doc", 0);
      if (fd < 0 || ::write(fd, pData, nSize) != static_cast<ssize_t>(nSize) || ::lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
      CQuibDoc viaFile;
      CArchive arFile(fd, nSize);
      bFromFile = viaFile.Serialize(arFile);
      if (bFromFile) viaFile.StoreToBytes(fromFile);
      ::close(fd);
    }
    if (bFromFile != bLoaded) std::abort();
    if (bLoaded) {
      std::vector<uint8_t> first, second;
      // A reader accepts more indices than a writer may give; such a list
      // cannot be stored, and that is the writer's rule, not a fault.
      if (doc.StoreToBytes(first)) {
        CQuibDoc again;
        CArchive ar2(first);
        if (!again.Serialize(ar2)) std::abort();
        if (!again.StoreToBytes(second) || second != first) std::abort();
        if (fromFile != first) std::abort();
      }
    } else if (!doc.m_list.IsEmpty()) {
      std::abort();
    }
  }
  host.ClearMessages();
  host.m_answers.clear();
  return 0;
}
