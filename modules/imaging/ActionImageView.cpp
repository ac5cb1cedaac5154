/*
 * Shows a stream of picture lines in a window and lets the user save the result. The picture in
 * m_wndImage is separate from the panel: Start and Process make it through EnsureImage when no
 * panel has done so, and CreatePanel only places it in the frame. Process adds each record to the
 * picture before passing the same record on. m_nBufferLines is the height used whenever the
 * picture is made, and SetBufferLines changes it only once the picture has taken the new height.
 * The zoom lives in the application's profile, apart from the document.
 */
#include "modules/imaging/ActionImageView.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "framework/MessageSource.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "modules/imaging/ImageViewDialog.h"

namespace {
// PNG first: it keeps the colours; the two DIB choices stay as they were.
constexpr const char* kSaveFilter = "PNG image (*.png)|*.png|8 bpp DIB (*.BMP)|*.BMP|24 bpp DIB (*.BMP)|*.BMP||";
// Filter numbers count from 1 in the order of kSaveFilter, so the 8 bpp choice is 2; reordering
// the filter text means changing these too.
constexpr int kFilterPng = 1;
constexpr int kFilter24 = 3;
constexpr const char* kSettings = "Image Viewer";

bool HasExtension(const std::string& strPath) {
  const size_t nSlash = strPath.find_last_of('/');
  const size_t nDot = strPath.find_last_of('.');
  // The dot must belong to the file name and not open it: "/a.b/chart" and "/a/.png" have no
  // extension, "/a/chart.png" has one.
  return nDot != std::string::npos && (nSlash == std::string::npos || nDot > nSlash + 1);
}

// Only str is folded to lower case, so pszEnd must be given in lower case. The cast to unsigned
// char is needed because tolower is undefined for negative values other than EOF.
bool EndsWithNoCase(const std::string& str, const char* pszEnd) {
  const size_t n = std::strlen(pszEnd);
  if (str.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(str[str.size() - n + i])) != pszEnd[i]) return false;
  return true;
}
}  // namespace

CActionImageView::CActionImageView() {
  m_strName = "Image Viewer";
  m_strDescription =
      "This shows the pixels of DSP RGBQUAD or DSP PALETTEINDEX objects. It's output is the same as its input.";
  m_rcPanel = CRect(100, 100, 550, 450);
}

// Members are destroyed after this body but before the CAction base, so the window must be taken
// down here and not left to the base class.
CActionImageView::~CActionImageView() {
  // The frame shows m_wndImage: it goes first.
  DestroyPanelWindow();
}

const char* CActionImageView::GetTitle() {
  m_strTitle = "DSP Image View";
  return m_strTitle.c_str();
}

// Can be called repeatedly: an existing picture is kept with its rows, and only a missing one is
// created. False means that it could not be made.
bool CActionImageView::EnsureImage() {
  if (m_wndImage.IsCreated()) return true;
  return m_wndImage.Create(m_nBufferLines, m_pPalette);
}

void CActionImageView::CreatePanel() {
  if (!HasWindow()) {
    if (!Create(m_strName, true, m_rcPanel, 117, m_pPalette)) return;
    if (!CreatePanelBar(kImageViewDialog, true, m_pPalette)) {
      // Without its bar the panel is taken down again, so that the next call finds no window and
      // builds it from the start.
      DestroyPanelWindow();
      return;
    }
    EnsureImage();
    // The zoom is the user's, kept by the application (no document field holds it).
    CPictureZoom zoom = m_wndImage.GetZoom();
    // The stored zoom is applied before the listener is set, so restoring it does not write it
    // back. Text that FromString refuses leaves the picture's own zoom in place.
    if (zoom.FromString(QuibHost().GetProfileString(kSettings, "Zoom", "1"))) m_wndImage.SetZoom(zoom);
    m_wndImage.SetZoomListener(
        [](const CPictureZoom& z) { QuibHost().WriteProfileString(kSettings, "Zoom", z.ToString()); });
    GetPanelWindow()->SetClientWindow(&m_wndImage);
  }
  UpdateTitle();
  ShowBufferLines();
  ActivatePanel();
}

void CActionImageView::ShowBufferLines() {
  CDialogModel* p = GetPanel();
  if (!p) return;
  p->SetText(IDC_IMAGE_LINES, FormatLimited(31, "%d", m_nBufferLines));
  // Disabled after the text is set, because an EN_CHANGE for that text would make OnCommand enable
  // both buttons.
  p->Enable(IDC_IMAGE_SET, false);
  p->Enable(IDC_IMAGE_CANCEL, false);
}

bool CActionImageView::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  if (!EnsureImage()) {
    Warn(FormatLimited(255, "A picture of %d lines cannot be held.", m_nBufferLines));
    return false;
  }
  // A picture left from an earlier run is wiped here, not when that run stops, so it can still be
  // viewed and saved in between.
  m_wndImage.Clear();
  m_nLinesReceived = 0;
  return true;
}

bool CActionImageView::Process(int32_t, int32_t) {
  CDspRecordRef in;
  if (!GetInput(in)) return true;
  if (in->m_nType != dspRGBQUAD && in->m_nType != dspPALETTEINDEX) {
    Warn("This process needs a DSP image for its input.");
    return false;
  }
  ++m_nLinesReceived;
  // A line that the picture cannot take ends the run before the record is passed on.
  if (!EnsureImage() || !m_wndImage.AddLine(in)) {
    Warn(FormatLimited(255, "A picture of %d x %d pixels cannot be held.", in->m_nCount, m_nBufferLines));
    return false;
  }
  PutOutput(in);
  SetItemPrintf(IDC_IMAGE_STATUS, "%d lines received", m_nLinesReceived);
  return true;
}

bool CActionImageView::Finishing() { return !m_qIn.IsEmpty(); }

void CActionImageView::OnCommand(int nID, int nCode) {
  CAction::OnCommand(nID, nCode);
  CDialogModel* p = GetPanel();
  if (!p) return;
  if (nID == IDC_IMAGE_LINES && nCode == EN_CHANGE) {
    // Typing only arms the two buttons. The number takes effect on Set, and Cancel writes
    // m_nBufferLines back into the field.
    p->Enable(IDC_IMAGE_SET, true);
    p->Enable(IDC_IMAGE_CANCEL, true);
    return;
  }
  if (nCode != BN_CLICKED) return;
  switch (nID) {
    case IDC_IMAGE_CLEAR:
      if (m_wndImage.IsCreated()) m_wndImage.Clear();
      break;
    case IDC_IMAGE_SET:
      SetBufferLines();
      break;
    case IDC_IMAGE_CANCEL:
      ShowBufferLines();
      break;
  }
}

// Called from OnCommand, which has already checked that the panel exists. Each refusal returns
// before m_nBufferLines is touched, leaving the typed text in the field to be corrected.
void CActionImageView::SetBufferLines() {
  CDialogModel* p = GetPanel();
  std::string str = p->GetText(IDC_IMAGE_LINES);
  // A signed whole number, blanks around it allowed.
  const char* psz = str.c_str();
  char* pEnd = nullptr;
  // strtol sets errno on a range error but does not clear it on success, so an old ERANGE would
  // otherwise refuse a good number.
  errno = 0;
  long n = std::strtol(psz, &pEnd, 10);
  while (pEnd && (*pEnd == ' ' || *pEnd == '\t')) ++pEnd;
  // An empty field leaves pEnd at the start, and "12x" leaves it on the x; both are refused, while
  // "12 " passes.
  if (pEnd == psz || (pEnd && *pEnd != '\0')) {
    Warn("Buffer lines must be a whole number.");
    return;
  }
  if (errno == ERANGE || n > kMaxBufferLines) {
    Warn(FormatLimited(255, "Buffer lines can be at most %d.", kMaxBufferLines));
    return;
  }
  // The picture needs a row at least.
  if (n < 1) n = 1;
  if (!m_wndImage.IsCreated() ? !m_wndImage.Create(static_cast<int>(n), m_pPalette)
                              : !m_wndImage.SetHeight(static_cast<int>(n))) {
    Warn(FormatLimited(255, "A picture of %ld lines cannot be held.", n));
    return;
  }
  // Stored only after the picture has accepted the height, so the field, the document and the
  // picture agree.
  m_nBufferLines = static_cast<int32_t>(n);
  ShowBufferLines();
}

bool CActionImageView::OnFrameCommand(int nCmdID) {
  if (nCmdID == ID_FILE_SAVE || nCmdID == ID_FILE_SAVE_AS) {
    SaveImage();
    return true;
  }
  CPictureZoom zoom = m_wndImage.GetZoom();
  // Works on a copy of the zoom; a command it does not know returns false with nothing changed,
  // which tells the caller that it was not handled here.
  if (!zoom.Command(nCmdID, m_wndImage.ShownScale())) return false;
  m_wndImage.SetZoom(zoom);
  QuibHost().WriteProfileString(kSettings, "Zoom", zoom.ToString());
  return true;
}

bool CActionImageView::HasFrameCommand(int nCmdID, std::string& strText) {
  strText.clear();
  if (nCmdID == ID_FILE_SAVE) strText = "&Save Picture...";
  if (nCmdID == ID_FILE_SAVE_AS) strText = "Save Picture &As...";
  // The range test relies on the zoom command numbers being consecutive from FIT to OUT. For these
  // strText stays empty.
  return nCmdID == ID_FILE_SAVE || nCmdID == ID_FILE_SAVE_AS || (nCmdID >= ID_VIEW_ZOOM_FIT && nCmdID <= ID_VIEW_ZOOM_OUT);
}

std::string CActionImageView::SuggestedPictureName(std::time_t t) const {
  std::tm tm{};
  localtime_r(&t, &tm);
  char sz[64];
  std::strftime(sz, sizeof sz, "picture-%Y%m%d-%H%M%S.png", &tm);
  const std::string& strFolder = GetDocumentFolder();
  // A slash is added only when the folder lacks one; with no document folder the bare name is
  // offered.
  return strFolder.empty() ? std::string(sz) : strFolder + (strFolder.back() == '/' ? "" : "/") + sz;
}

void CActionImageView::SaveImage() {
  std::string strPath = SuggestedPictureName(std::time(nullptr));
  int nFilter = kFilterPng;
  if (!QuibHost().GetSaveFileNameEx(kSaveFilter, "", strPath, nFilter)) return;
  EnsureImage();
  // The type follows the name typed (chart.png is a PNG whichever filter
  // was shown); a name without an extension takes the chosen filter's.
  bool bPng = nFilter == kFilterPng;
  // "chart.bmp" typed under the PNG filter becomes an 8-bit BMP, since 24 bits need filter 3.
  // "chart" under filter 3 becomes chart.bmp with 24 bits. Another extension, as in "chart.jpg",
  // is kept, and the filter decides the format.
  if (EndsWithNoCase(strPath, ".png"))
    bPng = true;
  else if (EndsWithNoCase(strPath, ".bmp") || EndsWithNoCase(strPath, ".dib"))
    bPng = false;
  else if (!strPath.empty() && !HasExtension(strPath))
    strPath += bPng ? ".png" : ".bmp";
  if (bPng)
    m_wndImage.SavePng(strPath);
  else
    m_wndImage.SaveImage(strPath, nFilter == kFilter24 ? 24 : 8);
}

bool CActionImageView::SavePicture(const std::string& strPath) {
  if (!EnsureImage()) return false;
  // Nobody asked for this file in a dialog: the file's message says which
  // module it was, the file and why.
  CMessageSource source(MessageSourceName());
  int nError = 0;
  return EndsWithNoCase(strPath, ".png") ? m_wndImage.SavePng(strPath, &nError)
                                         : m_wndImage.SaveImage(strPath, 8, &nError);
}

void CActionImageView::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_nBufferLines;
  } else {
    ar >> m_nBufferLines;
    // A damaged document: the picture still needs a row, and no more than it can hold.
    if (m_nBufferLines < 1) m_nBufferLines = 1;
    // Limited to the same range as SetBufferLines allows, because EnsureImage passes this number
    // to Create unchecked.
    if (m_nBufferLines > kMaxBufferLines) m_nBufferLines = kMaxBufferLines;
  }
}
