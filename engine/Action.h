// The module base class: the interface the scheduler, the control panel and
// the document call, two record queues, a name, a description, a step
// number and the panel's rectangle. Counted by the lists that hold it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/DlgPanelFrame.h"
#include "engine/DspRecord.h"

class CArchive;

class CActionObserver {
 public:
  virtual ~CActionObserver() = default;
  virtual void OnActionChange(int32_t nHint);
};

class CAction : public CDlgPanelFrame {
 public:
  CAction();
  ~CAction() override;

  // The action interface (after OnPanelOK / OnPanelCancel of the frame).
  virtual void CreatePanel();
  virtual void SetStep(int32_t nStep);
  virtual bool Start(int32_t nStep, bool bHasInput);
  virtual bool Process(int32_t nPosition, int32_t nReserved);
  virtual void Stop();
  virtual const char* GetName();
  virtual const char* GetTitle();
  virtual const char* GetDescription();
  virtual void NotifyChange(int32_t nHint);
  // Asked once a step after the run's input has ended (a module returned
  // FALSE from Process): TRUE while this module still holds output it must
  // deliver, such as a transmitter that sends the picture it was given. The
  // run goes on until no module answers TRUE; Stop or a failure ends it at once.
  virtual bool Finishing();
  // Asked once a step after Stop was asked (the user, a time limit, a
  // signal): TRUE while this module still holds input it took in up to the
  // stop, such as a recording's last device buffers, that the modules after
  // it must get. The run goes on until none answers TRUE; a second Stop or a
  // failure ends it at once. The first call is the moment of the stop.
  virtual bool Draining();

  // Document storage: the base block is the panel rectangle.
  virtual void Serialize(CArchive& ar);

  // The folder of the document that holds the action ("" while it has none),
  // so that a stored file found nowhere else is looked for beside it.
  void SetDocumentFolder(const std::string& strFolder) { m_strDocFolder = strFolder; }
  const std::string& GetDocumentFolder() const { return m_strDocFolder; }
  // A stored path as it is when it names a file; else the same relative path
  // in the document's folder, else the file's name there; else unchanged.
  std::string ResolvedPath(const std::string& strStored) const;

  int32_t AddRef() { return ++m_nRefCount; }
  int32_t Release() {
    int32_t n = --m_nRefCount;
    if (n == 0) delete this;
    return n;
  }

  bool GetInput(CDspRecordRef& ref);
  void PutOutput(const CDspRecordRef& ref) { m_qOut.AddTail(ref); }
  // The module has more to do without having moved a record (work spread
  // over steps): the scheduler then steps again at once instead of waiting.
  void AskForStep() { ++s_nStepAsks; }
  // Requests so far, over all modules.
  static uint64_t GetStepAsks() { return s_nStepAsks; }
  void UpdateTitle();

  // Ends the run because of a failure: shows the message, marks the run as
  // failed and returns FALSE, so `return FailRun("...");` from Process ends
  // the run as FALSE does. Called outside Process (a device timer), the
  // scheduler ends the run at its next step.
  bool FailRun(const std::string& strMessage);
  bool HasRunFailed() const { return !m_runFailures.empty(); }
  const std::vector<std::string>& GetRunFailures() const { return m_runFailures; }
  // The same headed by the module and the file they were about.
  const std::vector<std::string>& GetRunFailureLines() const { return m_runFailureLines; }
  // The last message the module showed, headed so ("" for none): why it
  // refused a run it did not start.
  const std::string& GetLastMessageLine() const { return m_strLastMessageLine; }
  void ClearRunFailures() {
    m_runFailures.clear();
    m_runFailureLines.clear();
  }

  void SetObserver(CActionObserver* p) { m_pObserver = p; }
  CActionObserver* GetObserver() const { return m_pObserver; }

  // Frame events: m_rcPanel follows the frame; closing minimises.
  void OnFrameMoved(const CRect& rcFrame) override;
  void OnFrameClose() override;
  // "Wave File (step 2)": the module as its messages name it.
  std::string MessageSourceName() const override;

  int32_t m_nRefCount = 0;
  CActionObserver* m_pObserver = nullptr;
  std::string m_strName = "Action";
  std::string m_strDescription = "Action not defined";
  int32_t m_nStep = 0;
  std::string m_strDocFolder;
  CRect m_rcPanel{50, 50, 300, 200};
  CDspQueue m_qIn;
  CDspQueue m_qOut;
  std::vector<std::string> m_runFailures;  // FailRun messages of the current or last run
  std::vector<std::string> m_runFailureLines;
  mutable std::string m_strLastMessageLine;

 private:
  static inline uint64_t s_nStepAsks = 0;

 protected:
  // Steps 1 and 2 of the usual CreatePanel: a frame at m_rcPanel showing the
  // dialog (unless it exists), then the title. The module then fills its
  // controls and calls ActivatePanel. FALSE when the frame could not be made.
  bool CreateDialogPanel(int nIconID, const CDialogTemplate& dialog);
  // Shows the module's message in a warning box, naming the module.
  void Warn(const std::string& strText) const;
};
