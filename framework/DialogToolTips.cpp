/*
 * Composes tool tips from the dialog template alone. A table of fixed tips is tried first;
 * otherwise the control's kind chooses a sentence, filled in with its own text and the label found
 * for it. That label is the nearest one by layout distance in dialog units, or else the title of a
 * group box around the control. Plain cleans the texts before they are compared or shown, and
 * Lower fits them into the middle of a sentence.
 */
#include "framework/DialogToolTips.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

bool IsLabel(EControlKind k) { return k == EControlKind::LText || k == EControlKind::CText || k == EControlKind::RText; }

// "&Gain:" reads "Gain".
std::string Plain(const std::string& str) {
  std::string s;
  for (size_t i = 0; i < str.size(); ++i) {
    // A single & marks the access key and is dropped, while a doubled one stands for a real &:
    // "R&&D" reads "R&D". An & at the very end is kept.
    if (str[i] == '&' && i + 1 < str.size() && str[i + 1] != '&') continue;
    s += str[i];
  }
  while (!s.empty() && (s.back() == ':' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  // Text made of nothing but colons, dots and spaces comes out empty, which the callers take as no
  // text.
  return s;
}

// "Time base" gives "time base"; a one-letter string such as "X" is left alone.
std::string Lower(std::string s) {
  // Only the first letter: names such as "FM" or "SSTV" keep their capitals.
  if (s.size() > 1 && s[0] >= 'A' && s[0] <= 'Z' && !(s[1] >= 'A' && s[1] <= 'Z')) s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

// The ends are exclusive, so spans that merely touch, such as 0..10 and 10..20, do not overlap.
bool Overlap(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

// Where the general rule below would say too little.
struct CKnownTip {
  // Both ids must match, because control ids repeat between dialogs: 124 has its own tip under
  // 105, 127 and 128.
  int nDialog, nControl;
  const char* pszTip;
};
const CKnownTip kKnownTips[] = {
    {102, 111, "Type the frequency in hertz; Set or Enter applies it"},
    {102, 140, "Set: apply the frequency typed (Enter)"},
    {102, 141, "CE: clear the frequency box"},
    {102, 114, "Pick the wave shape"},
    {105, 124, "Type the WAVE file to read; Set applies it"},
    {105, 125, "Open...: pick the WAVE file to read"},
    {127, 124, "Type the WAVE file to write; Set applies it"},
    {127, 102, "Select...: pick the WAVE file to write"},
    {128, 124, "Type the bitmap file to read; Set applies it"},
    {128, 125, "Open...: pick the bitmap file to read"},
    {105, 1, "Set: use the file name typed (Enter)"},
    {127, 1, "Set: use the file name typed (Enter)"},
    {128, 1, "Set: use the file name typed (Enter)"},
    {105, 2, "Cancel: go back to the file in use"},
    {127, 2, "Cancel: go back to the file in use"},
    {128, 2, "Cancel: go back to the file in use"},
    {109, 137, "Pick the sound input device"},
    {109, 139, "Block Input: drop what the device records instead of passing it on"},
    {108, 133, "Step the display's scale"},
    {108, 131, "Pwr: switch the display on or off"},
    {120, 180, "Type the lower band edge in hertz"},
    {120, 181, "Type the upper band edge in hertz"},
    {120, 140, "Set: design the filter for the band edges typed (Enter)"},
    {120, 141, "CE: clear the band edges"},
    {107, 127, "Step the vertical scale (volts per division)"},
    {107, 128, "Turn to move the trace up or down: drag it, or use the mouse wheel or the arrow keys"},
    {107, 130, "Gnd: show the zero line instead of the signal"},
    {107, 126, "Step the time base"},
    {107, 129, "Turn to move the trace left or right: drag it, or use the mouse wheel or the arrow keys"},
    {107, 131, "Pwr: switch the display on or off"},
    {123, 202, "Turn to set the squelch threshold: drag it, or use the mouse wheel or the arrow keys"},
    {123, 201, "Lights green while the signal passes the squelch"},
    {118, 151, "Clear: blank the picture"},
    {118, 148, "Type how many picture lines the viewer keeps"},
    {118, 149, "Set: keep the number of lines typed (Enter)"},
    {118, 150, "Cancel: go back to the number of lines in use"},
    {119, 211, "Step through the SSTV modes"},
    {119, 210, "Resync: look for the next line sync now"},
};

}  // namespace

// Scores each label by its gap to the control and keeps the lowest score.
std::string DialogControlLabel(const CDialogTemplate& tmpl, size_t nIndex) {
  if (nIndex >= tmpl.controls.size()) return {};
  const CDialogControl& c = tmpl.controls[nIndex];
  int nBest = INT_MAX;
  std::string strBest;
  for (size_t i = 0; i < tmpl.controls.size(); ++i) {
    const CDialogControl& l = tmpl.controls[i];
    if (i == nIndex || !IsLabel(l.eKind) || Plain(l.strText).empty()) continue;
    // A label that fits none of the three positions keeps this value and fails the limit of 40
    // below.
    int nDist = INT_MAX;
    // A size of zero counts as 1, so a flat control or label still takes up a row or column.
    const bool bSameRow = Overlap(l.y, l.y + std::max(l.cy, 1), c.y, c.y + std::max(c.cy, 1));
    const bool bSameColumn = Overlap(l.x, l.x + std::max(l.cx, 1), c.x, c.x + std::max(c.cx, 1));
    // The 2 and 4 added in the later branches make a label on the left win when gaps are close: a
    // gap of 5 to the left scores 5, a gap of 4 above scores 6 and a gap of 3 below scores 7.
    if (bSameRow && l.x + l.cx <= c.x + 4 && l.x < c.x)
      nDist = c.x - (l.x + l.cx);  // to the left
    else if (bSameColumn && l.y + l.cy <= c.y + 2 && c.y - (l.y + l.cy) <= 12)
      nDist = c.y - (l.y + l.cy) + 2;  // above
    else if (bSameColumn && l.y >= c.y + c.cy - 2 && l.y - (c.y + c.cy) <= 8)
      nDist = l.y - (c.y + c.cy) + 4;  // below, as under a knob
    // The comparison is strict, so on equal scores the label that comes first in the template
    // stays.
    if (nDist >= 0 && nDist < 40 && nDist < nBest) {
      nBest = nDist;
      strBest = Plain(l.strText);
    }
  }
  // A nearby label outranks a group box. The box must enclose the control completely, and with
  // nested boxes the first in the template is taken, not the innermost.
  if (!strBest.empty()) return strBest;
  // Else the group the control sits in.
  for (const CDialogControl& g : tmpl.controls)
    if (g.eKind == EControlKind::GroupBox && c.x >= g.x && c.y >= g.y && c.x + c.cx <= g.x + g.cx &&
        c.y + c.cy <= g.y + g.cy && !Plain(g.strText).empty())
      return Plain(g.strText);
  return {};
}

std::string DialogControlToolTip(const CDialogTemplate& tmpl, size_t nIndex) {
  if (nIndex >= tmpl.controls.size()) return {};
  const CDialogControl& c = tmpl.controls[nIndex];
  // Comes before the general wording, so an entry in the table overrides whatever the layout would
  // give.
  for (const CKnownTip& k : kKnownTips)
    if (k.nDialog == tmpl.nID && k.nControl == c.nID) return k.pszTip;
  const std::string strText = Plain(c.strText);
  const std::string strLabel = DialogControlLabel(tmpl, nIndex);
  // An edit box beside "Gain:" thus reads "Type the gain; Enter or leaving the box sets it".
  const std::string strWhat = strLabel.empty() ? std::string("the value") : "the " + Lower(strLabel);
  switch (c.eKind) {
    case EControlKind::PushButton:
    case EControlKind::DefPushButton:
      // A button without text borrows its label, and with neither reads "Press to act".
      if (strText.empty()) return "Press to " + Lower(strLabel.empty() ? std::string("act") : strLabel);
      // A default button "&Clear" reads "Clear: press to clear (Enter)".
      return strText + ": press to " + Lower(strText) + (c.eKind == EControlKind::DefPushButton ? " (Enter)" : "");
    case EControlKind::Edit:
      if (c.nStyle & CS_READONLY) return "Shows " + strWhat;
      return "Type " + strWhat + "; Enter or leaving the box sets it";
    case EControlKind::CheckBox:
    case EControlKind::Auto3State:
      return "Tick to switch on: " + (strText.empty() ? strLabel : strText);
    case EControlKind::RadioButton:
      // The label is added when it says something new: "FM" in a group titled "Mode" reads "Choose
      // FM for mode".
      return "Choose " + strText + (strLabel.empty() || strLabel == strText ? "" : " for " + Lower(strLabel));
    case EControlKind::ComboBox:
      return "Pick " + strWhat + " from the list";
    case EControlKind::ListBox:
      return "Pick an entry of " + strWhat;
    case EControlKind::ScrollBar:
      return "Scroll to set " + strWhat;
    case EControlKind::Custom:
      if (c.strClass == "RotaryCtl") return "Turn to set " + strWhat + ": drag it, or use the mouse wheel or the arrow keys";
      if (c.strClass == "UpDownCtl") return "Step " + strWhat + " up or down";
      if (c.strClass == "IllumBtnCtl") return (strText.empty() ? strLabel : strText) + ": press to switch it";
      if (c.strClass == "LedCtl") return "Lights up to show " + strWhat;
      // Other custom classes show the bare label, which may be empty.
      return strLabel;
    default:
      return {};
  }
}
