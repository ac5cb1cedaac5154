// Dialog widgets on the offscreen platform: module changes show in the
// widgets without echoing back as input, and the user's input reaches the
// module as the platform's notifications, for every kind of control.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "test_panel_support.h"

namespace {

// Opens one panel with many kinds of control and checks both directions: a call on the model m_m
// has to change the widget, and input to the widget has to change the model and log a
// notification. The fixture opens a new panel for each test and empties the log, so events are
// compared from a clean start. An echo would show as an event after a model call, so the log must
// stay empty there, except for edit text, where the model itself notifies. An event holds its kind
// ('C' command, 'H' or 'V' scroll), the control, the code and a position.
enum : int {
  IDC_PUSH = 301,
  IDC_DEF = 302,
  IDC_EDIT = 303,
  IDC_LABEL = 304,
  IDC_CHECK = 305,
  IDC_THREE = 306,
  IDC_R1 = 307,
  IDC_R2 = 308,
  IDC_R3 = 309,
  IDC_R4 = 310,  // a second group
  IDC_R5 = 311,
  IDC_COMBO = 312,
  IDC_LIST = 313,
  IDC_HBAR = 314,
  IDC_VBAR = 315,
  IDC_GROUP = 316,
  IDC_NUMBER = 317,
};

// Order matters for the radio buttons: a group runs from one CS_GROUP entry to the next, so R1 to
// R3 form one and R4 and R5 another. The line and the icon share the ID -1, as nobody addresses
// them.
CDialogTemplate AllKinds() {
  using K = EControlKind;
  CDialogTemplate t;
  t.nID = 700;
  t.cx = 240;
  t.cy = 160;
  t.strFontFace = "MS Sans Serif";
  t.nPointSize = 8;
  t.controls = {
      {IDC_GROUP, K::GroupBox, "Group", 2, 2, 236, 156},
      {IDC_PUSH, K::PushButton, "Push", 8, 8, 40, 14},
      {IDC_DEF, K::DefPushButton, "Set", 52, 8, 40, 14},
      {IDCANCEL, K::PushButton, "Cancel", 96, 8, 40, 14},
      {IDC_EDIT, K::Edit, "", 8, 26, 80, 12},
      {IDC_NUMBER, K::Edit, "", 92, 26, 40, 12, CS_NUMBER},
      {IDC_LABEL, K::RText, "Label", 140, 26, 60, 8},
      {IDC_CHECK, K::CheckBox, "Check", 8, 42, 60, 10},
      {IDC_THREE, K::Auto3State, "Three", 72, 42, 60, 10},
      {IDC_R1, K::RadioButton, "R1", 8, 56, 30, 10, CS_GROUP},
      {IDC_R2, K::RadioButton, "R2", 40, 56, 30, 10},
      {IDC_R3, K::RadioButton, "R3", 72, 56, 30, 10},
      {IDC_R4, K::RadioButton, "R4", 104, 56, 30, 10, CS_GROUP},
      {IDC_R5, K::RadioButton, "R5", 136, 56, 30, 10},
      {IDC_COMBO, K::ComboBox, "", 8, 70, 80, 60},
      {IDC_LIST, K::ListBox, "", 92, 70, 60, 50, CS_NOTIFY},
      {IDC_HBAR, K::ScrollBar, "", 8, 130, 100, 10},
      {IDC_VBAR, K::ScrollBar, "", 160, 70, 10, 60, CS_VERT},
      {-1, K::Line, "", 8, 144, 200, 2},
      {-1, K::Icon, "warning", 200, 90, 20, 20},
  };
  return t;
}

// m_a owns the panel, and m_m points into it, so m_m must not be used once m_a is reset.
class QtPanelWidgets : public QtPanelTest {
 protected:
  void SetUp() override {
    QtPanelTest::SetUp();
    m_a = Open(AllKinds());
    ASSERT_TRUE(m_a->HasWindow());
    m_m = m_a->GetPanel();
    // Drops anything logged while the panel was opened.
    m_a->m_events.clear();
  }
  // The panel is closed before the base fixture is taken down, the reverse of the order in SetUp.
  void TearDown() override {
    m_a.reset();
    QtPanelTest::TearDown();
  }
  // Returns the log itself and not a copy, so tests can clear it through this call.
  std::vector<CPanelEvent>& Events() { return m_a->m_events; }

  std::unique_ptr<CRecordingAction> m_a;
  CDialogModel* m_m = nullptr;
};

TEST_F(QtPanelWidgets, EveryKindGetsAWidget) {
  for (const auto& c : m_m->Template().controls) {
    // Negative IDs are shared and cannot be used to look up one control.
    if (c.nID < 0) continue;
    EXPECT_NE(m_a->PanelWidget()->ControlWidget(c.nID), nullptr) << "control " << c.nID;
  }
  EXPECT_TRUE(m_a->Widget<QPushButton>(IDC_DEF)->isDefault());
  EXPECT_FALSE(m_a->Widget<QPushButton>(IDC_PUSH)->isDefault());
  EXPECT_TRUE(m_a->Widget<QCheckBox>(IDC_THREE)->isTristate());
  EXPECT_EQ(m_a->Widget<QScrollBar>(IDC_HBAR)->orientation(), Qt::Horizontal);
  EXPECT_EQ(m_a->Widget<QScrollBar>(IDC_VBAR)->orientation(), Qt::Vertical);
  // Masked, because the alignment may hold a vertical flag as well.
  EXPECT_TRUE(m_a->Widget<QLabel>(IDC_LABEL)->alignment() & Qt::AlignRight);
}

TEST_F(QtPanelWidgets, ButtonClickNotifies) {
  QTest::mouseClick(m_a->Widget<QPushButton>(IDC_PUSH), Qt::LeftButton);
  EXPECT_EQ(Events(), (std::vector<CPanelEvent>{{'C', IDC_PUSH, BN_CLICKED, 0}}));
  // A disabled button takes no clicks.
  m_m->Enable(IDC_PUSH, false);
  EXPECT_FALSE(m_a->Widget<QPushButton>(IDC_PUSH)->isEnabled());
  QTest::mouseClick(m_a->Widget<QPushButton>(IDC_PUSH), Qt::LeftButton);
  // Still the one event from the first click.
  EXPECT_EQ(Events().size(), 1u);
}

TEST_F(QtPanelWidgets, EditMirrorsAndNotifiesOnce) {
  QLineEdit* e = m_a->Widget<QLineEdit>(IDC_EDIT);
  m_m->SetText(IDC_EDIT, " 440.0");  // the model itself sends EN_CHANGE, as the platform does
  EXPECT_EQ(e->text(), " 440.0");
  // Exactly one event: if the widget reported the text it was just given, there would be two.
  EXPECT_EQ(Events(), (std::vector<CPanelEvent>{{'C', IDC_EDIT, EN_CHANGE, 0}}));
  Events().clear();
  e->setFocus();
  // Puts the cursor at the end with nothing selected, so the typed 5 is appended and does not
  // replace the text.
  e->end(false);
  QTest::keyClicks(e, "5");
  EXPECT_EQ(m_m->GetText(IDC_EDIT), " 440.05");
  EXPECT_EQ(Events(), (std::vector<CPanelEvent>{{'C', IDC_EDIT, EN_CHANGE, 0}}));
  // Enter presses the default button, Escape the Cancel button.
  Events().clear();
  // The key goes to the edit, yet the event names the default button, and the edit itself reports
  // nothing.
  QTest::keyClick(e, Qt::Key_Return);
  EXPECT_EQ(Events(), (std::vector<CPanelEvent>{{'C', IDC_DEF, BN_CLICKED, 0}}));
  Events().clear();
  QTest::keyClick(e, Qt::Key_Escape);
  EXPECT_EQ(Events(), (std::vector<CPanelEvent>{{'C', IDCANCEL, BN_CLICKED, 0}}));
  // A disabled default button is not pressed.
  Events().clear();
  m_m->Enable(IDC_DEF, false);
  QTest::keyClick(e, Qt::Key_Return);
  EXPECT_TRUE(Events().empty());
}

TEST_F(QtPanelWidgets, NumberEditTakesDigitsOnly) {
  QLineEdit* e = m_a->Widget<QLineEdit>(IDC_NUMBER);
  e->setFocus();
  QTest::keyClicks(e, "1a2");
  // The letter is refused without losing the digits around it.
  EXPECT_EQ(m_m->GetText(IDC_NUMBER), "12");
}

TEST_F(QtPanelWidgets, LabelAndGroupShowTheirText) {
  m_m->SetText(IDC_LABEL, "Sample Rate: 11.025 kHz");
  EXPECT_EQ(m_a->Widget<QLabel>(IDC_LABEL)->text(), "Sample Rate: 11.025 kHz");
  m_m->SetToolTip(IDC_LABEL, "the rate");
  EXPECT_EQ(m_a->Widget<QLabel>(IDC_LABEL)->toolTip(), "the rate");
  m_m->Show(IDC_LABEL, false);
  // isHidden tells whether the widget itself was hidden, whatever the state of its parents.
  EXPECT_TRUE(m_a->Widget<QLabel>(IDC_LABEL)->isHidden());
  m_m->Show(IDC_LABEL, true);
  EXPECT_FALSE(m_a->Widget<QLabel>(IDC_LABEL)->isHidden());
  // Unlike an edit, a label sends nothing when its text is set.
  EXPECT_TRUE(Events().empty());
}

TEST_F(QtPanelWidgets, CheckBoxesShowTheModelsState) {
  QCheckBox* c = m_a->Widget<QCheckBox>(IDC_CHECK);
  m_m->SetCheck(IDC_CHECK, BST_CHECKED);
  EXPECT_TRUE(c->isChecked());
  // A check set by the module must not come back as a click.
  EXPECT_TRUE(Events().empty());
  QTest::mouseClick(c, Qt::LeftButton);
  // The box was checked, so the click clears it, in the model as well as in the widget.
  EXPECT_EQ(m_m->GetCheck(IDC_CHECK), BST_UNCHECKED);
  EXPECT_FALSE(c->isChecked());
  EXPECT_EQ(Events(), (std::vector<CPanelEvent>{{'C', IDC_CHECK, BN_CLICKED, 0}}));

  // The three-state box steps unchecked, checked, indeterminate, as the
  // platform's does, whatever order Qt would take.
  QCheckBox* t = m_a->Widget<QCheckBox>(IDC_THREE);
  // The two arrays run in step: entry i is what the widget and the model hold after click i. The
  // third click returns to the start.
  const Qt::CheckState kSeen[] = {Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked};
  const int kModel[] = {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED};
  for (int i = 0; i < 3; ++i) {
    // Two pixels from the right edge is normally past the box and its label, where a plain Qt
    // check box would ignore the click.
    QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() - 2, t->height() / 2));  // anywhere counts
    EXPECT_EQ(m_m->GetCheck(IDC_THREE), kModel[i]) << "click " << i;
    EXPECT_EQ(t->checkState(), kSeen[i]) << "click " << i;
  }
  m_m->SetCheck(IDC_THREE, BST_INDETERMINATE);
  EXPECT_EQ(t->checkState(), Qt::PartiallyChecked);
}

TEST_F(QtPanelWidgets, RadioButtonsKeepTheirGroups) {
  // Checks R1 and clears the others from R1 to R3.
  m_a->SetRadio(IDC_R1, IDC_R3, IDC_R1);
  // R4 belongs to the second group, so checking it must leave R1 as it is.
  m_m->SetCheck(IDC_R4, BST_CHECKED);
  EXPECT_TRUE(m_a->Widget<QRadioButton>(IDC_R1)->isChecked());
  EXPECT_TRUE(m_a->Widget<QRadioButton>(IDC_R4)->isChecked());
  EXPECT_TRUE(Events().empty());
  QTest::mouseClick(m_a->Widget<QRadioButton>(IDC_R3), Qt::LeftButton);
  // Clearing R1 is a side effect and sends no event of its own.
  EXPECT_EQ(Events(), (std::vector<CPanelEvent>{{'C', IDC_R3, BN_CLICKED, 0}}));
  struct {
    int nID;
    bool bChecked;
  } const kExpected[] = {{IDC_R1, false}, {IDC_R2, false}, {IDC_R3, true}, {IDC_R4, true}, {IDC_R5, false}};
  for (const auto& e : kExpected) {
    EXPECT_EQ(m_a->Widget<QRadioButton>(e.nID)->isChecked(), e.bChecked) << "radio " << e.nID;
    EXPECT_EQ(m_m->GetCheck(e.nID), e.bChecked ? BST_CHECKED : BST_UNCHECKED) << "radio " << e.nID;
  }
  // Clicking the checked one leaves it checked.
  QTest::mouseClick(m_a->Widget<QRadioButton>(IDC_R3), Qt::LeftButton);
  EXPECT_TRUE(m_a->Widget<QRadioButton>(IDC_R3)->isChecked());
}

TEST_F(QtPanelWidgets, DropDownListMirrorsAndNotifiesSelection) {
  QComboBox* cb = m_a->Widget<QComboBox>(IDC_COMBO);
  for (const char* s : {"Sine", "Square", "Triangle"}) m_m->AddString(IDC_COMBO, s);
  m_m->SetCurSel(IDC_COMBO, 1);
  EXPECT_EQ(cb->count(), 3);
  EXPECT_EQ(cb->currentText(), "Square");
  // Filling the list and choosing an entry from the module are both silent.
  EXPECT_TRUE(Events().empty());
  cb->setFocus();
  // With the list closed, the Down key moves the selection itself, here from 1 to 2.
  QTest::keyClick(cb, Qt::Key_Down);
  EXPECT_EQ(m_m->GetCurSel(IDC_COMBO), 2);
  EXPECT_EQ(Events(), (std::vector<CPanelEvent>{{'C', IDC_COMBO, CBN_SELCHANGE, 0}}));
  m_m->ResetContent(IDC_COMBO);
  EXPECT_EQ(cb->count(), 0);
  EXPECT_EQ(cb->currentIndex(), -1);
  // Emptying the list takes the selection away but adds no event; the one counted is from the key.
  EXPECT_EQ(Events().size(), 1u);
}

TEST_F(QtPanelWidgets, ListBoxMirrorsAndNotifiesSelectionAndDoubleClick) {
  QListWidget* lb = m_a->Widget<QListWidget>(IDC_LIST);
  for (const char* s : {"Alpha", "Beta", "Gamma"}) m_m->AddString(IDC_LIST, s);
  m_m->SetCurSel(IDC_LIST, 0);
  EXPECT_EQ(lb->count(), 3);
  EXPECT_EQ(lb->currentRow(), 0);
  // Deletes the selected row. The others move up, so Beta is now row 0, and the lost selection is
  // not reported.
  m_m->DeleteString(IDC_LIST, 0);
  EXPECT_EQ(lb->count(), 2);
  EXPECT_EQ(lb->item(0)->text(), "Beta");
  EXPECT_TRUE(Events().empty());

  // Measured after the deletion, when row 1 is Gamma. The rectangle is in the viewport's
  // coordinates, so the clicks go to the viewport and not to the list.
  QRect rc = lb->visualItemRect(lb->item(1));
  QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, rc.center());
  EXPECT_EQ(m_m->GetCurSel(IDC_LIST), 1);
  EXPECT_EQ(Events(), (std::vector<CPanelEvent>{{'C', IDC_LIST, LBN_SELCHANGE, 0}}));
  Events().clear();
  QTest::mouseDClick(lb->viewport(), Qt::LeftButton, {}, rc.center());
  ASSERT_FALSE(Events().empty());
  // Only the last event is compared, since the clicks that make up a double click may report
  // something first.
  EXPECT_EQ(Events().back(), (CPanelEvent{'C', IDC_LIST, LBN_DBLCLK, 0}));
}

TEST_F(QtPanelWidgets, ScrollBarsReportCodesAndStayWhereTheModuleSetsThem) {
  QScrollBar* h = m_a->Widget<QScrollBar>(IDC_HBAR);
  m_m->SetScrollRange(IDC_HBAR, 0, 100);
  m_m->SetScrollPos(IDC_HBAR, 40);
  EXPECT_EQ(h->value(), 40);
  EXPECT_EQ(h->maximum(), 100);
  EXPECT_TRUE(Events().empty());

  // Each case starts from 40: a line step is 1 and a page is 10, which gives 41, 39, 50 and 30,
  // and the last two go to the ends of the range.
  struct {
    QAbstractSlider::SliderAction eAction;
    int nCode;
    int nPos;
  } const kCases[] = {
      {QAbstractSlider::SliderSingleStepAdd, SB_LINERIGHT, 41}, {QAbstractSlider::SliderSingleStepSub, SB_LINELEFT, 39},
      {QAbstractSlider::SliderPageStepAdd, SB_PAGERIGHT, 50},   {QAbstractSlider::SliderPageStepSub, SB_PAGELEFT, 30},
      {QAbstractSlider::SliderToMinimum, SB_LEFT, 0},           {QAbstractSlider::SliderToMaximum, SB_RIGHT, 100},
  };
  for (const auto& c : kCases) {
    Events().clear();
    // Does what a click on the bar's arrows or shaft would do, without depending on the style's
    // layout.
    h->triggerAction(c.eAction);
    ASSERT_EQ(Events().size(), 1u);
    // The position is the one asked for, not the one the bar has.
    EXPECT_EQ(Events()[0], (CPanelEvent{'H', IDC_HBAR, c.nCode, c.nPos}));
    // The module did not move it, so it stays.
    EXPECT_EQ(h->value(), 40) << "code " << c.nCode;
  }
  // A module that follows the code moves it.
  m_m->SetScrollPos(IDC_HBAR, 41);
  // Setting the position from the module does move the bar.
  EXPECT_EQ(h->value(), 41);

  QScrollBar* v = m_a->Widget<QScrollBar>(IDC_VBAR);
  m_m->SetScrollRange(IDC_VBAR, 0, 10);
  Events().clear();
  v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // The letter tells the bars apart: line down and line right have the same numeric value.
  EXPECT_EQ(Events(), (std::vector<CPanelEvent>{{'V', IDC_VBAR, SB_LINEDOWN, 1}}));
}

TEST_F(QtPanelWidgets, DraggedThumbTracksThenReportsItsPosition) {
  QScrollBar* h = m_a->Widget<QScrollBar>(IDC_HBAR);
  m_m->SetScrollRange(IDC_HBAR, 0, 100);
  // Puts the bar into its dragging state, so that the next change of position counts as a thumb
  // drag.
  h->setSliderDown(true);
  h->setSliderPosition(70);
  ASSERT_FALSE(Events().empty());
  EXPECT_EQ(Events().back(), (CPanelEvent{'H', IDC_HBAR, SB_THUMBTRACK, 70}));
  Events().clear();
  h->setSliderDown(false);
  // Letting go gives the final position first and the end of scrolling after it, both at 70.
  EXPECT_EQ(Events(),
            (std::vector<CPanelEvent>{{'H', IDC_HBAR, SB_THUMBPOSITION, 70}, {'H', IDC_HBAR, SB_ENDSCROLL, 70}}));
  // Nobody set the position, so the thumb goes back.
  EXPECT_EQ(h->value(), 0);
}

TEST_F(QtPanelWidgets, ModelOutlivesItsWidgets) {
  // Module code goes on writing to a panel whose frame has gone.
  CDialogModel model(AllKinds(), m_a.get());
  CPanelWindowSpec spec;
  spec.strCaption = "x";
  spec.rc = CRect(0, 0, 50, 50);
  // The model is handed over as a plain pointer and belongs to the test, so it can outlive the
  // window.
  spec.pDialog = &model;
  std::unique_ptr<CPanelWindow> w(CreateQtPanelWindow(&m_area, spec, m_a.get()));
  ASSERT_NE(w, nullptr);
  // The cast gives access to the widgets, which the general window interface is not used for here.
  auto* f = static_cast<CQtPanelWindow*>(w.get());
  model.SetText(IDC_LABEL, "shown");
  EXPECT_EQ(qobject_cast<QLabel*>(f->DialogPanel()->ControlWidget(IDC_LABEL))->text(), "shown");
  // Destroying the window has to detach it from the model; otherwise the calls below would reach
  // deleted widgets.
  w.reset();
  model.SetText(IDC_LABEL, "no widgets");
  model.SetCheck(IDC_CHECK, BST_CHECKED);
  model.AddString(IDC_LIST, "x");
  // The model keeps its own text, so writing and reading work without a widget.
  EXPECT_EQ(model.GetText(IDC_LABEL), "no widgets");
}

}  // namespace
