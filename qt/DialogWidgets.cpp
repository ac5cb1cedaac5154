/*
 * Builds one Qt widget per control of a dialog model and keeps the two in step. The constructor
 * works out font, base units and dialog size first, because each control's rectangle depends on
 * them, then makes the widgets, copies the model's state into them and registers as listener last.
 * User input travels from a widget's signal into a User* call on the model; changes come back
 * through OnControlChanged, which has Mirror copy the named aspects with the widget's signals
 * blocked. Widgets and template tips sit in vectors that share the model's control index. The
 * model must outlive the panel, whose destructor still calls it.
 */
#include "qt/DialogWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <cmath>

#include "framework/AppPalette.h"
#include "framework/CoreWindow.h"
#include "framework/DialogToolTips.h"
#include "framework/Host.h"
#include "framework/PanelClient.h"
#include "qt/ModuleIcons.h"
#include "qt/SurfaceWidget.h"

namespace {
// Text is UTF-8 in the model's std::string and UTF-16 in Qt; these two convert at the border.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The whole name must match, ignoring case, so "helv" counts but "Helvetica" does not.
bool IsWindowsSansFace(const QString& face) {
  static const char* const kFaces[] = {"MS Sans Serif",        "MS Shell Dlg", "MS Shell Dlg 2",
                                       "Microsoft Sans Serif", "Helv",         "System"};
  for (const char* f : kFaces)
    if (face.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Lets PressCancel ignore a control that carries the cancel id but cannot be pressed, such as a
// static text.
bool IsButtonKind(EControlKind k) {
  return k == EControlKind::PushButton || k == EControlKind::DefPushButton || k == EControlKind::CheckBox ||
         k == EControlKind::Auto3State || k == EControlKind::RadioButton;
}

// A value other than the two named ones shows as unchecked.
Qt::CheckState ToQt(int nCheck) {
  return nCheck == BST_CHECKED ? Qt::Checked : nCheck == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked;
}

// A group box drawn as on the original desktop: an etched rectangle whose
// top edge the title interrupts; everything inside shows through.
class CGroupFrame : public QWidget {
 public:
  explicit CGroupFrame(QWidget* pParent) : QWidget(pParent) {
    // The frame covers the area of the controls it surrounds, so it must neither catch clicks nor
    // take the focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  void SetTitle(const QString& s) {
    m_strTitle = s;
    update();
  }
  const QString& Title() const { return m_strTitle; }

 protected:
  // The etched look is a dark rectangle with a light one shifted by one pixel. At 100 x 50 with a
  // line height of 16, nTop is 8; the dark outline spans x 0 to 98 and y 8 to 48, the light one x
  // 1 to 99 and y 9 to 49, because a one-pixel pen adds a pixel to the width and height given. The
  // light edge thus ends on the widget's last pixel.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QFontMetrics fm(font());
    int nTop = fm.height() / 2;
    int w = width(), h = height();
    // Below this size the rectangles would get no width or height.
    if (w < 3 || h - nTop < 3) return;
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(QRect(0, nTop, w - 2, h - nTop - 2));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(QRect(1, nTop + 1, w - 2, h - nTop - 2));
    if (m_strTitle.isEmpty()) return;
    // The title starts one average character in. Its box is four pixels wider than the text, two
    // on each side, and is cut off before the right edge when the title is too long.
    int x = std::max(2, fm.averageCharWidth());
    QRect rcText(x, 0, std::min(fm.horizontalAdvance(m_strTitle) + 4, w - x - 2), fm.height());
    // This wipes the top edge behind the title, so it has to come after both rectangles and before
    // the text.
    p.fillRect(rcText, palette().color(QPalette::Window));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(rcText.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strTitle);
  }

 private:
  QString m_strTitle;
};

// Check boxes and radio buttons take a click anywhere in their rectangle, as
// the platform's buttons do, not only on the box and the text.
class CPanelCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class CPanelRadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// One line of text needs the font's line height; a shorter rectangle grows
// around its middle so the text is not cut.
QRect FitLine(const QRect& rc, const QFont& font, int nFrame = 0) {
  // nFrame is the frame's thickness on one side. With a line height of 16 and a frame of 1, a
  // rectangle at top 20 with height 12 needs 18, so it moves up by 3 to top 17.
  int nNeed = QFontMetrics(font).height() + 2 * nFrame;
  if (rc.height() >= nNeed) return rc;
  int nTop = rc.top() - (nNeed - rc.height()) / 2;
  return QRect(rc.left(), nTop, rc.width(), nNeed);
}

// The style's box or circle is drawn to fit the control's row, so that rows
// laid out for a smaller indicator do not run into each other.
void FitIndicator(QAbstractButton* b, const char* pszKind, int nRowHeight) {
  // Indicators only ever shrink. With a style size of 16, a row of 12 gives 11 and sets a style
  // sheet, while a row of 20 gives 16 and leaves the style alone. The inner max keeps the upper
  // bound from falling below 9, which std::clamp requires.
  int nStyle = b->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, b);
  int n = std::clamp(nRowHeight - 1, 9, std::max(9, nStyle));
  if (n >= nStyle) return;
  b->setStyleSheet(QStringLiteral("%1::indicator { width: %2px; height: %2px; }").arg(QLatin1String(pszKind)).arg(n));
}

// A numeric name picks a module icon by number; other names are matched without regard to case or
// surrounding blanks, and an unknown or empty one gives the information icon.
QPixmap StockIconPixmap(const QWidget* pWidget, const std::string& strName, int nSize) {
  QString name = Q(strName).trimmed().toLower();
  bool bNumber = false;
  int nIcon = name.toInt(&bNumber);
  if (bNumber) return ModuleIcon(nIcon).pixmap(nSize, nSize);
  QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
  if (name == "warning" || name == "exclamation")
    sp = QStyle::SP_MessageBoxWarning;
  else if (name == "error" || name == "hand" || name == "stop")
    sp = QStyle::SP_MessageBoxCritical;
  else if (name == "question")
    sp = QStyle::SP_MessageBoxQuestion;
  return pWidget->style()->standardIcon(sp, nullptr, pWidget).pixmap(nSize, nSize);
}
}  // namespace

// Falls back to 96 when there is no primary screen or it reports no usable value. The font size
// and the base units both use this, so they scale together.
int DialogScreenDpiY() {
  QScreen* s = QGuiApplication::primaryScreen();
  int n = s ? static_cast<int>(std::lround(s->logicalDotsPerInchY())) : 96;
  return n > 0 ? n : 96;
}

// Qt takes the first family in the list that is installed. A point size of zero or less counts as
// 8, the same substitution DialogQtBaseUnits makes, so font and units agree.
QFont DialogQtFont(const CDialogFontSpec& spec) {
  QString face = Q(spec.strFace);
  QFont font;
  if (face.isEmpty() || IsWindowsSansFace(face)) {
    font.setFamilies({"DejaVu Sans", "Liberation Sans", "Arial", "Nimbus Sans"});
    font.setStyleHint(QFont::SansSerif);
  } else {
    font.setFamilies({face});
  }
  // The character height of the dialog rule is the font's pixel height.
  font.setPixelSize(DialogCharHeight(spec.nPointSize > 0 ? spec.nPointSize : 8, DialogScreenDpiY()));
  font.setBold(face.compare("System", Qt::CaseInsensitive) == 0);
  return font;
}

// cy comes from the point size, not from the font's real line height, which can be larger. That is
// why MakeWidget passes one-line controls through FitLine.
CDialogBaseUnits DialogQtBaseUnits(const QFont& font, int nPointSize) {
  QFontMetrics fm(font);
  CDialogBaseUnits bu;
  bu.cx = DialogAverageCharWidth(QFontInfo(font).fixedPitch(), fm.horizontalAdvance(QLatin1String(kDialogUnitLetters)),
                                 fm.averageCharWidth());
  bu.cy = DialogCharHeight(nPointSize > 0 ? nPointSize : 8, DialogScreenDpiY());
  return bu;
}

// A null argument means the host's palette. Without one, or with one that lacks the full number of
// entries, the desktop colour is returned unchanged.
QColor CDialogPanelWidget::PanelColour(const CAppPalette* p) {
  QColor c = QApplication::palette().color(QPalette::Window);
  if (!p) p = QuibHost().GetAppPalette();
  if (!p || p->GetEntryCount() != CAppPalette::kNumEntries) return c;
  int i = p->GetNearestPaletteIndex(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                                    static_cast<uint8_t>(c.blue()));
  const PALETTEENTRY& e = p->GetEntry(i);
  return QColor(e.peRed, e.peGreen, e.peBlue);
}

CDialogPanelWidget::CDialogPanelWidget(CDialogModel& model, QWidget* pParent) : QWidget(pParent), m_model(model) {
  const CDialogTemplate& tmpl = m_model.Template();
  CDialogFontSpec fs = DialogFontOf(tmpl);
  QFont font = DialogQtFont(fs);
  // MakeWidget measures with font(), and the child widgets inherit it, so it must be set before
  // they are made.
  setFont(font);
  m_bu = DialogQtBaseUnits(font, fs.nPointSize);
  CSize sz = DialogClientSize(tmpl, m_bu);
  m_szDialog = QSize(sz.cx, sz.cy);
  setFixedSize(m_szDialog);

  QPalette pal = palette();
  pal.setColor(QPalette::Window, PanelColour());
  setPalette(pal);
  setAutoFillBackground(true);

  auto& controls = m_model.Controls();
  // Both vectors get their full size first. A control that could not be made keeps a null entry,
  // so later indexes still match the model's.
  m_widgets.assign(controls.size(), nullptr);
  m_tips.assign(controls.size(), QString());
  for (size_t i = 0; i < controls.size(); ++i) {
    QWidget* w = MakeWidget(controls[i]);
    m_widgets[i] = w;
    if (!w) continue;
    m_tips[i] = Q(DialogControlToolTip(tmpl, i));
    // All bits set means every aspect is copied, since MakeWidget leaves most of the state to
    // Mirror.
    Mirror(i, ~0u);
  }
  // Group boxes and lines are drawn under the controls they frame.
  for (size_t i = 0; i < controls.size(); ++i) {
    // Later children stack above earlier ones, so a group box that follows its controls in the
    // template would otherwise cover them. This needs all widgets to exist already.
    EControlKind k = controls[i].pDef->eKind;
    if (m_widgets[i] && (k == EControlKind::GroupBox || k == EControlKind::Line)) m_widgets[i]->lower();
  }

  // The dialog keys of a panel: Escape is the panel's Cancel.
  auto* pEsc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // The key works only while the focus is in the panel or one of its children, so it does not take
  // Escape from the rest of the window.
  pEsc->setContext(Qt::WidgetWithChildrenShortcut);
  connect(pEsc, &QShortcut::activated, this, [this] { PressCancel(); });

  m_model.SetListener(this);
}

CDialogPanelWidget::~CDialogPanelWidget() {
  // The model must stop calling before the widgets go. The children are deleted by the QWidget
  // destructor after this body, so the surfaces have to be detached here.
  m_model.SetListener(nullptr);
  // The custom controls' core objects belong to the model and outlive us.
  for (QWidget* w : m_widgets)
    if (auto* s = qobject_cast<CSurfaceWidget*>(w)) s->DetachCoreWindow();
}

// With a null palette the background falls back to the host's through PanelColour, while the
// custom controls are handed the null pointer itself.
void CDialogPanelWidget::SetPalette(CAppPalette* pPalette) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, PanelColour(pPalette));
  setPalette(pal);
  for (QWidget* w : m_widgets)
    if (auto* s = qobject_cast<CSurfaceWidget*>(w)) s->SetPalette(pPalette);
}

// Negative ids match nothing, and when several controls share an id the first one in the template
// is found.
int CDialogPanelWidget::IndexOf(int nID) const {
  if (nID < 0) return -1;
  const auto& controls = m_model.Controls();
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i].pDef->nID == nID) return static_cast<int>(i);
  return -1;
}

// Null means either an unknown id or a control whose widget could not be made.
QWidget* CDialogPanelWidget::ControlWidget(int nID) const {
  int i = IndexOf(nID);
  return i < 0 ? nullptr : m_widgets[static_cast<size_t>(i)];
}

CSurfaceWidget* CDialogPanelWidget::CustomWidget(int nID) const {
  return qobject_cast<CSurfaceWidget*>(ControlWidget(nID));
}

void CDialogPanelWidget::ClickAndShow(int nID) {
  // Qt has already toggled the box; the model's state is what counts, also
  // when the click changed nothing there. The module may take the panel
  // down while it handles the click.
  QPointer<CDialogPanelWidget> pSelf(this);
  m_model.UserClick(nID);
  // Example: clicking a radio button that is already checked makes Qt uncheck it, as
  // auto-exclusion is off. If the model still has it checked, this checks it again.
  if (pSelf) OnControlChanged(nID, CDialogModelListener::Check);
}

// Only the first default button counts. If it is disabled or hidden, nothing is pressed and no
// other button is tried. The loop is left right after the click, without touching the controls
// again.
void CDialogPanelWidget::PressDefault() {
  for (const auto& c : m_model.Controls())
    if (c.pDef->eKind == EControlKind::DefPushButton) {
      if (c.bEnabled && c.bVisible) m_model.UserClick(c.pDef->nID);
      return;
    }
}

void CDialogPanelWidget::PressCancel() {
  const CControlState* c = m_model.Find(IDCANCEL);
  if (c && c->bEnabled && c->bVisible && IsButtonKind(c->pDef->eKind)) m_model.UserClick(IDCANCEL);
}

// Makes the widget and wires its signals; text, items and state come from Mirror afterwards. A
// case may alter rc before it is applied at the end. The handlers capture the id by value, not a
// reference to the control.
QWidget* CDialogPanelWidget::MakeWidget(CControlState& st) {
  const CDialogControl& def = *st.pDef;
  const int nID = def.nID;
  CRect r = DialogRectToPixels(def, m_bu);
  QRect rc(r.left, r.top, r.Width(), r.Height());
  QWidget* w = nullptr;

  switch (def.eKind) {
    case EControlKind::PushButton:
    case EControlKind::DefPushButton: {
      auto* b = new QPushButton(this);
      // Keeps a focused button from becoming the default in place of the template's own.
      b->setAutoDefault(false);
      b->setDefault(def.eKind == EControlKind::DefPushButton);
      connect(b, &QPushButton::clicked, this, [this, nID] { m_model.UserClick(nID); });
      w = b;
      break;
    }
    case EControlKind::Edit: {
      if (def.nStyle & CS_MULTILINE) {
        auto* e = new QPlainTextEdit(this);
        e->setReadOnly(def.nStyle & CS_READONLY);
        // Unlike QLineEdit's textEdited below, textChanged also fires when code sets the text.
        // Only the signal blocker in Mirror keeps the model's own text from coming back as user
        // input.
        connect(e, &QPlainTextEdit::textChanged, this,
                [this, nID, e] { m_model.UserEditText(nID, S(e->toPlainText())); });
        w = e;
      } else {
        auto* e = new QLineEdit(this);
        e->setReadOnly(def.nStyle & CS_READONLY);
        // Digits only, without a sign. An empty field is acceptable too, which matters because
        // QLineEdit sends returnPressed only for acceptable input.
        if (def.nStyle & CS_NUMBER) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        connect(e, &QLineEdit::textEdited, this, [this, nID](const QString& s) { m_model.UserEditText(nID, S(s)); });
        connect(e, &QLineEdit::returnPressed, this, [this] { PressDefault(); });
        w = e;
      }
      break;
    }
    case EControlKind::LText:
    case EControlKind::CText:
    case EControlKind::RText: {
      auto* l = new QLabel(this);
      Qt::Alignment a = def.eKind == EControlKind::CText   ? Qt::AlignHCenter
                        : def.eKind == EControlKind::RText ? Qt::AlignRight
                                                           : Qt::AlignLeft;
      l->setAlignment(a | Qt::AlignTop);
      l->setWordWrap(true);
      // Without this, text that looks like markup would be rendered as rich text.
      l->setTextFormat(Qt::PlainText);
      if (def.nStyle & (CS_SUNKEN | CS_BORDER)) {
        l->setFrameStyle((def.nStyle & CS_SUNKEN) ? (QFrame::Panel | QFrame::Sunken) : (QFrame::Box | QFrame::Plain));
        // A framed line of text (a status field) sits in the middle of its box.
        if (r.Height() < 2 * QFontMetrics(font()).height()) l->setAlignment(a | Qt::AlignVCenter);
      }
      // Static text lets clicks through to what lies under it.
      if (!(def.nStyle & CS_NOTIFY)) l->setAttribute(Qt::WA_TransparentForMouseEvents);
      // Has to follow setFrameStyle, since frameWidth is zero until a frame is set.
      rc = FitLine(rc, font(), l->frameWidth());
      w = l;
      break;
    }
    case EControlKind::GroupBox: {
      w = new CGroupFrame(this);
      break;
    }
    case EControlKind::CheckBox:
    case EControlKind::Auto3State: {
      auto* c = new CPanelCheckBox(this);
      c->setTristate(def.eKind == EControlKind::Auto3State);
      // The indicator is fitted to the template's row height, so this must run before FitLine
      // enlarges rc.
      FitIndicator(c, "QCheckBox", rc.height());
      rc = FitLine(rc, font());
      // The model decides the new state; the widget shows it afterwards.
      connect(c, &QCheckBox::clicked, this, [this, nID] { ClickAndShow(nID); });
      w = c;
      break;
    }
    case EControlKind::RadioButton: {
      auto* rb = new CPanelRadioButton(this);
      rb->setAutoExclusive(false);  // groups are the model's
      FitIndicator(rb, "QRadioButton", rc.height());
      rc = FitLine(rc, font());
      connect(rb, &QRadioButton::clicked, this, [this, nID] { ClickAndShow(nID); });
      w = rb;
      break;
    }
    case EControlKind::ComboBox: {
      auto* cb = new QComboBox(this);
      cb->setEditable(false);
      // activated is sent only for the user's choices, also when the same entry is picked again.
      connect(cb, &QComboBox::activated, this, [this, nID](int i) { m_model.UserSelect(nID, i); });
      // The template's height includes the dropped list.
      int nItemHeight = std::max(1, QFontMetrics(font()).height());
      // With a line height of 16, a template height of 100 shows 6 entries and one of 20 shows the
      // minimum of 3. The height must be read before the next line cuts rc down to the closed box.
      cb->setMaxVisibleItems(std::max(3, rc.height() / nItemHeight));
      rc.setHeight(cb->sizeHint().height());
      w = cb;
      break;
    }
    case EControlKind::ListBox: {
      auto* lb = new QListWidget(this);
      lb->setSelectionMode(QAbstractItemView::SingleSelection);
      lb->setUniformItemSizes(true);
      // This also fires when code moves the current row, so Mirror's signal blocker is needed here
      // as well; -1 stands for no row.
      connect(lb, &QListWidget::currentRowChanged, this, [this, nID](int i) { m_model.UserSelect(nID, i); });
      if (def.nStyle & CS_NOTIFY)
        connect(lb, &QListWidget::itemDoubleClicked, this, [this, nID] {
          // A double click has no User* call here and goes straight to the client, if there is
          // one.
          if (CPanelClient* p = m_model.Client()) p->OnCommand(nID, LBN_DBLCLK);
        });
      w = lb;
      break;
    }
    case EControlKind::ScrollBar: {
      auto* sb = new QScrollBar((def.nStyle & CS_VERT) ? Qt::Vertical : Qt::Horizontal, this);
      // Qt sends actionTriggered after moving sliderPosition but before value follows, so the
      // handler can read the wanted position and still replace it with the model's.
      connect(sb, &QAbstractSlider::actionTriggered, this, [this, nID, sb](int nAction) {
        int nCode = ScrollCodeOfAction(nAction);
        if (nCode < 0) return;
        m_model.UserScroll(nID, nCode, sb->sliderPosition());
        // The bar stands where the module put it; only a dragged thumb
        // follows the mouse.
        if (nCode != SB_THUMBTRACK) sb->setSliderPosition(m_model.GetScrollPos(nID));
      });
      // The position is read once before the module is told, so both codes carry the same number
      // even if the module moves the bar during the first call. The bar then takes the model's
      // position with signals blocked.
      connect(sb, &QAbstractSlider::sliderReleased, this, [this, nID, sb] {
        int nPos = sb->sliderPosition();
        m_model.UserScroll(nID, SB_THUMBPOSITION, nPos);
        m_model.UserScroll(nID, SB_ENDSCROLL, nPos);
        QSignalBlocker block(sb);
        sb->setValue(m_model.GetScrollPos(nID));
      });
      w = sb;
      break;
    }
    case EControlKind::Line: {
      auto* f = new QFrame(this);
      // A rectangle taller than it is wide becomes a vertical line; a square one is horizontal.
      f->setFrameStyle((rc.height() > rc.width() ? QFrame::VLine : QFrame::HLine) | QFrame::Sunken);
      f->setAttribute(Qt::WA_TransparentForMouseEvents);
      w = f;
      break;
    }
    case EControlKind::Icon: {
      // The larger side of the rectangle decides, kept within 16 to 32: 8 gives 16, 20 stays 20
      // and 48 gives 32.
      auto* l = new QLabel(this);
      // A stock icon keeps its own size, as on the platform.
      int nSize = std::max(16, std::min(32, std::max(rc.width(), rc.height())));
      l->setPixmap(StockIconPixmap(this, def.strText, nSize));
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
      rc.setSize(QSize(nSize, nSize));
      w = l;
      break;
    }
    case EControlKind::Custom: {
      // The panel is still built, but IsComplete turns false and the control's entry in m_widgets
      // stays null.
      if (!st.pCustom) {
        qWarning("Quib: no custom control class \"%s\" for control %d", def.strClass.c_str(), nID);
        m_bComplete = false;
        return nullptr;
      }
      auto* s = new CSurfaceWidget(st.pCustom.get(), this);
      // PlaceAt takes the place of the setGeometry call at the end, hence the early return.
      s->PlaceAt(rc);
      return s;
    }
  }
  if (w) w->setGeometry(rc);
  return w;
}

void CDialogPanelWidget::OnControlChanged(int nID, unsigned nWhat) {
  int i = IndexOf(nID);
  if (i >= 0) Mirror(static_cast<size_t>(i), nWhat);
}

// nWhat is a set of bits, and each block acts only on the widget kinds it knows. A custom surface
// therefore takes just the enable, show and tooltip parts.
void CDialogPanelWidget::Mirror(size_t nIndex, unsigned nWhat) {
  QWidget* w = m_widgets[nIndex];
  if (!w) return;
  const CControlState& st = m_model.Controls()[nIndex];
  // Showing the model's state is not user input.
  QSignalBlocker block(w);
  QString text = Q(st.strText);

  if (nWhat & CDialogModelListener::Text) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w)) {
      // Setting text on a QLabel would remove the pixmap that MakeWidget gave the icon.
      if (st.pDef->eKind != EControlKind::Icon) l->setText(text);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      // Equal text is left alone, because setText would move the cursor to the end while the user
      // is typing.
      if (e->text() != text) e->setText(text);
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
      if (pe->toPlainText() != text) pe->setPlainText(text);
    } else if (auto* g = dynamic_cast<CGroupFrame*>(w))
      g->SetTitle(text);
  }
  if (nWhat & CDialogModelListener::Check) {
    if (auto* c = qobject_cast<QCheckBox*>(w))
      c->setCheckState(ToQt(st.nCheck));
    else if (auto* rb = qobject_cast<QRadioButton*>(w))
      rb->setChecked(st.nCheck == BST_CHECKED);
  }
  if (nWhat & CDialogModelListener::Items) {
    QStringList items;
    for (const auto& s : st.items) items << Q(s);
    if (auto* cb = qobject_cast<QComboBox*>(w)) {
      cb->clear();
      cb->addItems(items);
      // Refilling loses the selection, and a combo box picks its first entry when items are added
      // to an empty list, so the model's selection must be applied again below.
      nWhat |= CDialogModelListener::Selection;
    } else if (auto* lb = qobject_cast<QListWidget*>(w)) {
      lb->clear();
      lb->addItems(items);
      nWhat |= CDialogModelListener::Selection;
    }
  }
  if (nWhat & CDialogModelListener::Selection) {
    if (auto* cb = qobject_cast<QComboBox*>(w))
      cb->setCurrentIndex(st.nCurSel);
    else if (auto* lb = qobject_cast<QListWidget*>(w)) {
      if (st.nCurSel < 0) {
        lb->clearSelection();
        lb->setCurrentRow(-1);
      } else {
        lb->setCurrentRow(st.nCurSel);
      }
    }
  }
  if (nWhat & CDialogModelListener::Scroll) {
    if (auto* sb = qobject_cast<QScrollBar*>(w)) {
      // The limits may come in either order. The range is set before the position because setValue
      // clamps to it. A range of 0 to 100 gives a page step of 10, and 0 to 5 gives the minimum of
      // 1.
      int lo = std::min(st.nScrollMin, st.nScrollMax), hi = std::max(st.nScrollMin, st.nScrollMax);
      sb->setRange(lo, hi);
      sb->setSingleStep(1);
      sb->setPageStep(std::max(1, (hi - lo) / 10));
      sb->setValue(st.nScrollPos);
    }
  }
  if (nWhat & CDialogModelListener::Enable) w->setEnabled(st.bEnabled);
  if (nWhat & CDialogModelListener::Show) w->setHidden(!st.bVisible);
  if (nWhat & CDialogModelListener::ToolTip) {
    // What the module says (a file's full path) above what the control does.
    QStringList lines;
    if (!st.strToolTip.empty()) lines << Q(st.strToolTip);
    if (!m_tips[nIndex].isEmpty()) lines << m_tips[nIndex];
    w->setToolTip(lines.join(QLatin1Char('\n')));
  }
}
