// The Qt face of a dialog model: real widgets built from the dialog's
// template at their dialog-unit rectangles, mirroring every change module
// code makes to the model and feeding the user's input back through the
// model's User* entry points (which notify the module).
#pragma once

#include <QFont>
#include <QWidget>
#include <vector>

#include "framework/DialogModel.h"
#include "framework/DialogUnits.h"

class CAppPalette;
class CSurfaceWidget;
class QAbstractButton;

// The font a dialog is drawn with on this desktop. "MS Sans Serif" (and its
// relatives) and "System" have no Linux counterpart; they are shown in the
// desktop's sans-serif face, "System" in bold, as on the original desktop.
QFont DialogQtFont(const CDialogFontSpec& spec);
// Base units of a dialog font: the 52-letter average width of the real font
// and the character height point size x DPI / 72.
CDialogBaseUnits DialogQtBaseUnits(const QFont& font, int nPointSize);
int DialogScreenDpiY();

class CDialogPanelWidget : public QWidget, public CDialogModelListener {
  Q_OBJECT

 public:
  explicit CDialogPanelWidget(CDialogModel& model, QWidget* pParent = nullptr);
  ~CDialogPanelWidget() override;

  // False when a control could not be made (a custom control class that no
  // one registered): such a panel is not shown.
  bool IsComplete() const { return m_bComplete; }
  CDialogModel& Model() const { return m_model; }
  const CDialogBaseUnits& BaseUnits() const { return m_bu; }
  // The client size that shows the whole dialog.
  QSize DialogSize() const { return m_szDialog; }

  // The widget of a control (by id), or null.
  QWidget* ControlWidget(int nID) const;
  CSurfaceWidget* CustomWidget(int nID) const;

  void OnControlChanged(int nID, unsigned nWhat) override;

  // The colour panels are painted with: the desktop's window colour moved to
  // the nearest palette entry, so that controls which copy the panel under
  // them blend in exactly.
  static QColor PanelColour(const CAppPalette* pPalette = nullptr);
  // The palette the panel and its custom controls are shown with, when it is
  // not the host's.
  void SetPalette(CAppPalette* pPalette);

 private:
  QWidget* MakeWidget(CControlState& st);
  void Mirror(size_t nIndex, unsigned nWhat);
  void ClickAndShow(int nID);
  void PressDefault();
  void PressCancel();
  int IndexOf(int nID) const;

  CDialogModel& m_model;
  CDialogBaseUnits m_bu;
  QSize m_szDialog;
  bool m_bComplete = true;
  std::vector<QWidget*> m_widgets;  // parallel to the model's controls
  std::vector<QString> m_tips;      // what each control does, from the template
};
