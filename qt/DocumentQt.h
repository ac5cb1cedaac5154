// An open document on the desktop: the CQuibDoc, its control views, each in
// its own MDI child frame, and the windows whose rectangles it records.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <cstdint>
#include <vector>

#include "app/ControlPanel.h"
#include "app/DocumentWindows.h"
#include "app/QuibDoc.h"

class CControlDlg;
class CQuibApp;
class CQtDocument;

// The MDI child frame around one control view. Closing it closes the view;
// closing the document's last one closes the document (after the prompt).
class CControlFrame : public QMdiSubWindow {
  Q_OBJECT
 public:
  CControlFrame(CQuibApp* pApp, CQtDocument* pDoc);
  CControlDlg* View() const { return m_pView; }
  CQtDocument* Document() const { return m_pDoc; }
  // Sizes the frame so that its client area shows the whole form.
  void FitToView();

 protected:
  void closeEvent(QCloseEvent* pEvent) override;

 private:
  friend class CQtDocument;
  CQuibApp* m_pApp;
  CQtDocument* m_pDoc;
  CControlDlg* m_pView = nullptr;
};

class CQtDocument : public CControlDocument, public CDocumentWindows {
 public:
  explicit CQtDocument(CQuibApp* pApp);
  ~CQtDocument() override;

  CQuibDoc& Doc() { return m_doc; }
  const std::vector<CControlFrame*>& Frames() const { return m_frames; }
  CControlFrame* FirstFrame() const { return m_frames.empty() ? nullptr : m_frames.front(); }

  // A new frame with a control view (not yet shown nor updated).
  CControlFrame* AddFrame();
  // Takes the frame's view away and the frame out of the document; the
  // frame itself is deleted later (it may be in its own close handler).
  void RemoveFrame(CControlFrame* pFrame);
  void RemoveAllFrames();
  // Frame captions: the title, with ":n" when there are several views.
  void UpdateFrameTitles();
  // Modules keep most settings without marking the document modified, so
  // the bytes of the last save tell whether closing must ask again.
  void NoteSaved();
  bool ChangedSinceSaved();
  bool HasSavedState() const { return m_bSavedKnown; }

  // CControlDocument
  CActionList& GetProcessList() override { return m_doc.m_list; }
  void SetModifiedFlag(bool bModified) override { m_doc.SetModifiedFlag(bModified); }
  void UpdateAllViews() override;

  // CDocumentWindows
  bool GetMainFrameRect(CRect& rc) override;
  bool GetControlFrameRect(CRect& rc) override;
  bool SetMainFrameRect(const CRect& rc) override;
  bool SetControlFrameRect(const CRect& rc) override;

 private:
  CQuibApp* m_pApp;
  CQuibDoc m_doc;
  std::vector<CControlFrame*> m_frames;
  std::vector<uint8_t> m_saved;
  bool m_bSavedKnown = false;
};
