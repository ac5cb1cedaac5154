#include "app/StationTemplates.h"

#include "app/QuibDoc.h"
#include "modules/audio/ActionWaveIn.h"
#include "modules/dsp/ActionWaterfall.h"
#include "modules/imaging/ActionFAXReceiver.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include "pictures/PictureFiles.h"

const char* StationTemplateName(EStationTemplate e) {
  return e == EStationTemplate::SSTV ? "SSTV station" : "FAX station";
}

void FillStationTemplate(CQuibDoc& doc, EStationTemplate e) {
  // The control panel stands at the top left (about 450 x 330 pixels): the
  // sound card's panel below it, the receiver and the waterfall beside it.
  auto* pIn = new CActionWaveIn;
  pIn->m_rcPanel = CRect(0, 340, 0, 0);  // its own size
  CAction* pRx = nullptr;
  if (e == EStationTemplate::SSTV) {
    auto* p = new CActionSSTVReceiver;
    p->m_bAutoSave = 1;
    p->m_strSaveFolder = kPicturesFolder;
    pRx = p;
  } else {
    auto* p = new CActionFAXReceiver;
    p->m_bAutoSave = 1;
    p->m_strSaveFolder = kPicturesFolder;
    pRx = p;
  }
  pRx->m_rcPanel = CRect(460, 0, 1300, 470);
  auto* pFall = new CActionWaterfall;
  pFall->m_rcPanel = CRect(460, 480, 1300, 720);
  CAction* pEnd = doc.m_list.GetCount() > 0 ? doc.m_list.GetAt(doc.m_list.GetCount() - 1) : nullptr;
  // The waterfall passes the sound on and shows it; the receiver puts out picture lines.
  for (CAction* p : {static_cast<CAction*>(pIn), static_cast<CAction*>(pFall), pRx}) doc.m_list.Insert(p, pEnd);
  doc.m_list.Renumber();
}
