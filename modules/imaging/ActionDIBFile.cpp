/*
 * Feeds a picture file into the processing chain. The panel works on a pending path, and only
 * OnPanelOK makes it the path a run uses. Start loads the whole picture into m_pDIB and checks its
 * depth, then each Process call converts the row at m_nNextLine and puts it out. SetStep drops the
 * picture and rewinds, which both a new file and a failed Start rely on.
 */
#include "modules/imaging/ActionDIBFile.h"

#include "framework/TypedPath.h"

#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/MessageSource.h"
#include "framework/RegularFile.h"
#include "modules/imaging/DIBFileDialog.h"
#include "pictures/PictureFile.h"

namespace {
// Pairs of description and patterns separated by bars, with a double bar at the end.
constexpr const char* kImageFilter =
    "Image files (*.BMP,*.DIB)|*.BMP;*.DIB|Pictures (*.bmp *.dib *.png *.jpg *.jpeg)|*.bmp;*.dib;*.png;*.jpg;*.jpeg|"
    "All files (*.*)|*.*||";

// The part after the last slash: "/pics/a.bmp" gives "a.bmp", and a name without a slash comes
// back whole.
std::string FileTitleOf(const std::string& strPath) {
  size_t n = strPath.find_last_of('/');
  return n == std::string::npos ? strPath : strPath.substr(n + 1);
}
}  // namespace

CActionDIBFile::CActionDIBFile() {
  m_strName = "Bitmap Image File";
  m_strDescription = "This provides a DIB or BMP image file as an input source.";
}

CActionDIBFile::~CActionDIBFile() = default;

// The pointer leads into m_strTitle, so it holds only until the next call or the end of the
// object.
const char* CActionDIBFile::GetTitle() {
  m_strTitle = "Image File - " + m_strFileTitle;
  return m_strTitle.c_str();
}

// Both branches must keep the same order. The pending path is not stored, since RefreshPanel sets
// it from m_strPath.
void CActionDIBFile::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring())
    ar << m_strPath << m_strFileTitle;
  else
    ar >> m_strPath >> m_strFileTitle;
}

void CActionDIBFile::CreatePanel() {
  if (!CreateDialogPanel(IDI_DIBFILE, kDIBFileDialog)) return;
  RefreshPanel();
  ActivatePanel();
}

// Throws away uncommitted edits. The pending path is reset even without a panel, and the buttons
// are disabled last, so that a change notice from setting the text cannot leave them enabled.
void CActionDIBFile::RefreshPanel() {
  m_strPendingPath = m_strPath;
  CDialogModel* p = GetPanel();
  if (!p) return;
  p->SetText(IDC_DIBFILE_NAME, m_strFileTitle);
  p->SetToolTip(IDC_DIBFILE_NAME, m_strPath);
  p->Enable(IDOK, false);
  p->Enable(IDCANCEL, false);
}

void CActionDIBFile::OnPanelOK() {
  // A name typed into the box is the file the run reads, not only a label.
  if (CDialogModel* p = GetPanel()) {
    // On a problem nothing has been committed yet, so the old file stays in force and the typed
    // text stays in the box.
    const TypedPathChoice choice =
        AcceptTypedPath(p->GetText(IDC_DIBFILE_NAME), m_strFileTitle, m_strPendingPath, GetDocumentFolder(), false);
    if (!choice.strProblem.empty()) {
      Warn(choice.strProblem);
      return;
    }
    m_strPendingPath = choice.strPath;
  }
  // Drops the picture of the old file before the path changes; Process then returns false until
  // Start has loaded the new one.
  SetStep(0);
  m_strPath = m_strPendingPath;
  if (CDialogModel* p = GetPanel()) {
    m_strFileTitle = p->GetText(IDC_DIBFILE_NAME);
    p->SetToolTip(IDC_DIBFILE_NAME, m_strPath);
    p->Enable(IDOK, false);
    p->Enable(IDCANCEL, false);
  }
  NotifyChange(1);
}

void CActionDIBFile::OnPanelCancel() { RefreshPanel(); }

void CActionDIBFile::OnCommand(int nID, int nCode) {
  if (nID == IDC_DIBFILE_NAME && nCode == EN_CHANGE) {
    if (CDialogModel* p = GetPanel()) {
      p->Enable(IDOK, true);
      p->Enable(IDCANCEL, true);
    }
  } else if (nID == IDC_DIBFILE_OPEN && nCode == BN_CLICKED) {
    OnOpen();
  } else {
    CAction::OnCommand(nID, nCode);
  }
}

// A chosen file is committed at once, without waiting for OK. Cancelling the file dialog changes
// nothing. The pending path is set before OnPanelOK, which hands it on together with the title
// shown in the box.
void CActionDIBFile::OnOpen() {
  std::string strPath = m_strPath;
  if (!QuibHost().GetOpenFileName(kImageFilter, "", strPath)) return;
  m_strPendingPath = strPath;
  if (CDialogModel* p = GetPanel()) p->SetText(IDC_DIBFILE_NAME, FileTitleOf(strPath));
  OnPanelOK();
}

void CActionDIBFile::SetStep(int32_t nStep) {
  CAction::SetStep(nStep);
  m_pDIB.reset();
  m_nNextLine = 0;
}

// strWhy is written only when the answer is false.
bool CActionDIBFile::CanReadPixels(const CDIB& dib, std::string& strWhy) {
  const int nBits = dib.GetBitCount();
  // Bit fields and RLE are unpacked by the loader.
  switch (nBits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      strWhy =
          FormatLimited(255, "The image has %d bits per pixel; only 1, 4, 8, 16, 24 and 32 bits can be read.", nBits);
      return false;
  }
}

// pOut needs room for GetWidth() entries. It is left untouched when y is out of range or the
// picture has no bits.
void CActionDIBFile::ReadRow(const CDIB& dib, int y, RGBQUAD* pOut) {
  const int w = dib.GetWidth(), h = dib.GetHeight();
  if (y < 0 || y >= h || !dib.GetBits()) return;
  // Rows are stored bottom-up; addressed here for every depth, 32 bits too.
  const size_t nOffset = static_cast<size_t>(h - 1 - y) * static_cast<size_t>(dib.GetRowBytes());
  // The whole stored row must lie within the bits. With 100 rows of 300 bytes, row 0 starts at
  // 29700 and needs all 30000 bytes.
  if (nOffset + static_cast<size_t>(dib.GetRowBytes()) > dib.GetBitsSize()) return;
  const uint8_t* pRow = dib.GetBits() + nOffset;
  const RGBQUAD* pTable = dib.GetColorTable();
  switch (dib.GetBitCount()) {
    case 1:
      // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
      for (int i = 0; i < w; ++i) pOut[i] = pTable[(pRow[i / 8] >> (7 - i % 8)) & 1];
      break;
    case 4:
      // Even pixels take the high half of the byte and odd ones the low half, so pixel 5 is the
      // low half of byte 2.
      for (int i = 0; i < w; ++i) pOut[i] = pTable[(pRow[i / 2] >> (i % 2 ? 0 : 4)) & 0x0F];
      break;
    case 8:
      for (int i = 0; i < w; ++i) pOut[i] = pTable[pRow[i]];
      break;
    case 16:
      for (int i = 0; i < w; ++i) {
        const unsigned v = pRow[2 * i] | (pRow[2 * i + 1] << 8);
        // Five bits widened to eight, so that full scale stays 255.
        auto Widen = [](unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
        // RGBQUAD begins with blue, which is in the lowest five bits. The value 0x7C00 has red 31,
        // widened to 248 | 7 = 255; the top bit is ignored.
        pOut[i] = {Widen(v & 0x1F), Widen((v >> 5) & 0x1F), Widen((v >> 10) & 0x1F), 0};
      }
      break;
    case 24:
      for (int i = 0; i < w; ++i) pOut[i] = {pRow[3 * i], pRow[3 * i + 1], pRow[3 * i + 2], 0};
      break;
    case 32:
      for (int i = 0; i < w; ++i) pOut[i] = {pRow[4 * i], pRow[4 * i + 1], pRow[4 * i + 2], 0};
      break;
  }
}

bool CActionDIBFile::Start(int32_t nStep, bool bHasInput) {
  if (!CAction::Start(nStep, bHasInput)) return false;
  if (bHasInput) {
    Warn("This module does not accept an input.");
    return false;
  }
  if (m_strPath.empty()) {
    Warn("No file selected.");
    return false;
  }
  // A picture kept from an earlier run is only reused as an object. The file is read again at each
  // start, so changes on disk are picked up.
  if (!m_pDIB) m_pDIB = std::make_unique<CDIB>();
  const std::string strFile = ResolvedPath(m_strPath);
  const CMessageSource about = CMessageSource::AboutFile(strFile);
  // PNG and JPEG files come in as 8-bit grey or 24-bit pictures.
  if (!LoadPictureFile(strFile, *m_pDIB)) {
    // A file that is not there says so, not only that it did not load.
    Warn(CMessageSource::WithReason("The image could not be loaded from the file.", FileOpenReason(strFile)));
    // Called with the current step just to release whatever was loaded.
    SetStep(m_nStep);
    return false;
  }
  std::string strWhy;
  if (!CanReadPixels(*m_pDIB, strWhy)) {
    Warn(strWhy);
    SetStep(m_nStep);
    return false;
  }
  m_nNextLine = 0;
  return true;
}

bool CActionDIBFile::Process(int32_t, int32_t) {
  if (!m_pDIB || m_nNextLine >= m_pDIB->GetHeight()) return false;
  const int32_t w = m_pDIB->GetWidth();
  CDspRecordRef rec;
  // Each row gets a record of its own, because the previous one has been handed to PutOutput.
  rec.NewRecord();
  if (!rec->Allocate(w, dspRGBQUAD)) {
    Warn("There is not enough memory for a picture line.");
    return false;
  }
  rec->m_nCount = w;
  ReadRow(*m_pDIB, m_nNextLine, rec->Quads());
  PutOutput(rec);
  ++m_nNextLine;
  SetItemPrintf(IDC_DIBFILE_PROGRESS, "Line %d", m_nNextLine);
  return true;
}
