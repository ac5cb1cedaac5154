// The stepped up/down selector: a sunken display of the selected item's text
// over two buttons that step toward the first (id 100) and the last item
// (id 101). Every selection is reported to the panel as a command with code
// kUpDnSelChange. Window class "UpDownCtl".
#pragma once

#include <string>

#include "display/DIBSurface.h"
#include "framework/CoreWindow.h"

constexpr int kUpDnSelChange = 5;

class CUpDnCtl : public CCoreWindow {
 public:
  static constexpr const char* kClassName = "UpDownCtl";
  static constexpr int kFirstButtonID = 100;
  static constexpr int kSecondButtonID = 101;

  // One of the two child push buttons.
  struct CButton {
    int nID = 0;
    std::string strCaption;
    CRect rc;
    bool bEnabled = true;
    bool bPressed = false;
  };

  CUpDnCtl();
  ~CUpDnCtl() override;

  void SetButtonText(const std::string& strFirst, const std::string& strSecond);
  void SetList(const std::string& strItems);
  void SetIndex(int nIndex);
  int GetIndex() const { return m_nIndex; }
  int GetLastIndex() const { return m_nLastIndex; }
  const std::string& GetList() const { return m_strList; }

  // The window text is the display text. Setting it redraws at once and
  // changes neither the index nor the buttons.
  bool SetWindowText(const std::string& str);
  const std::string& GetWindowText() const { return m_strText; }
  int GetWindowTextLength() const { return static_cast<int>(m_strText.size()); }
  // Copies at most nMax - 1 characters and a terminating zero; returns the
  // number of characters copied.
  int GetWindowText(char* pBuf, int nMax) const;

  const CButton& GetButton(int i) const { return m_buttons[i & 1]; }
  // A click on a child button (by id), as its own notification would arrive.
  void OnButtonClicked(int nButtonID);

  const CDIBSurface& GetSurface() const { return m_surface; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }

  bool DrawsInDevicePixels() const override { return true; }
  void OnSize(int cx, int cy) override;
  void OnPaint(CPaintTarget& dc) override;
  bool OnEraseBackground(CPaintTarget& dc) override;
  void OnLButtonDown(CPoint pt) override;
  void OnLButtonUp(CPoint pt) override;
  void OnMouseMove(CPoint pt) override;
  void OnPanelPalette(CAppPalette* pPalette) override;

 private:
  void DrawDisplay();
  void DrawButtons();
  void Redraw(bool bNow);

  int m_nWidth = 20;
  int m_nHeight = 10;
  CAppPalette* m_pPalette = nullptr;
  CDIBSurface m_surface;
  CButton m_buttons[2];
  std::string m_strText = "UpDnCtl";
  std::string m_strList = "1|2|5|10|20|50|100";
  int m_nIndex = 0;
  int m_nLastIndex = 0;
  int m_nTracking = -1;  // button the mouse went down on
};
