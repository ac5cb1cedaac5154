#include "modules/dsp/DetectorPanel.h"

#include "framework/Host.h"

CDialogTemplate MakeDetectorDialog(int nDialogID) {
  CDialogTemplate d;
  d.nID = nDialogID;
  d.cx = 133;
  d.cy = 16;
  d.controls = {{-1, EControlKind::CText, "Not configurable", 0, 4, 133, 8}};
  return d;
}

bool PrepareDetectorOutput(const char* pszName, const CDspRecordRef& in, CDspRecordRef& out) {
  // Pixels or palette indices read as doubles would be garbage, and a short
  // buffer read past its end.
  if (in->m_nType != dspDOUBLE || !in->m_pData) {
    QuibMessageBox(std::string("The ") + pszName + " requires a DSP DOUBLE data.", MB_OK | MB_ICONWARNING);
    return false;
  }
  out.NewRecord();
  if (!out->AllocateLike(in)) {
    QuibMessageBox(std::string("The ") + pszName + " is out of memory.", MB_OK | MB_ICONWARNING);
    return false;
  }
  int32_t n = in->m_nCount;
  if (n > in->m_nSize) n = in->m_nSize;
  out->m_nCount = n > 0 ? n : 0;
  return true;
}
