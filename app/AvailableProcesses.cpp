/*
 * Pairs each module class name with a function that creates an object of that class, for whichever
 * module headers the compiler finds. The preprocessor goes over the same class names twice: first
 * to include a header and set a macro, then to add a table entry where that macro is set. The
 * control panel takes its creators from the table. Registration hands the same pairs to the class
 * registry, which a document consults by name when it stores or loads its actions.
 */
#include "app/AvailableProcesses.h"

// A module joins the list as soon as its header exists: "folder/ActionX.h"
// declaring class CActionX with a default constructor.

#if __has_include("audio/ActionWaveIn.h")
#include "audio/ActionWaveIn.h"
// __has_include works only in preprocessor conditions, so its answer is kept in a macro that the
// table below can test. The macro is set right after the include, so wherever it is set the class
// is declared and CreateActionOf can be instantiated for it.
#define QUIB_HAS_CActionWaveIn 1
#endif
#if __has_include("audio/ActionWaveFile.h")
#include "audio/ActionWaveFile.h"
#define QUIB_HAS_CActionWaveFile 1
#endif
#if __has_include("audio/ActionWaveSave.h")
#include "audio/ActionWaveSave.h"
#define QUIB_HAS_CActionWaveSave 1
#endif
#if __has_include("imaging/ActionDIBFile.h")
#include "imaging/ActionDIBFile.h"
#define QUIB_HAS_CActionDIBFile 1
#endif
#if __has_include("audio/ActionSigGen.h")
#include "audio/ActionSigGen.h"
#define QUIB_HAS_CActionSigGen 1
#endif
#if __has_include("dsp/ActionAMDet.h")
#include "dsp/ActionAMDet.h"
#define QUIB_HAS_CActionAMDet 1
#endif
#if __has_include("dsp/ActionFMDet.h")
#include "dsp/ActionFMDet.h"
#define QUIB_HAS_CActionFMDet 1
#endif
#if __has_include("dsp/ActionFIR.h")
#include "dsp/ActionFIR.h"
#define QUIB_HAS_CActionFIR 1
#endif
#if __has_include("dsp/ActionSquelch.h")
#include "dsp/ActionSquelch.h"
#define QUIB_HAS_CActionSquelch 1
#endif
#if __has_include("dsp/ActionDCOffset.h")
#include "dsp/ActionDCOffset.h"
#define QUIB_HAS_CActionDCOffset 1
#endif
#if __has_include("dsp/ActionGain.h")
#include "dsp/ActionGain.h"
// If only the FIR and Gain headers were present, just those two macros would be set, and the table
// would hold CActionFIR at index 0 and CActionGain at index 1.
#define QUIB_HAS_CActionGain 1
#endif
#if __has_include("dsp/ActionACCouple.h")
#include "dsp/ActionACCouple.h"
#define QUIB_HAS_CActionACCouple 1
#endif
#if __has_include("dsp/ActionWaveView.h")
#include "dsp/ActionWaveView.h"
#define QUIB_HAS_CActionWaveView 1
#endif
#if __has_include("dsp/ActionTrigScope.h")
#include "dsp/ActionTrigScope.h"
#define QUIB_HAS_CActionTrigScope 1
#endif
#if __has_include("dsp/ActionSpectrumView.h")
#include "dsp/ActionSpectrumView.h"
#define QUIB_HAS_CActionSpectrumView 1
#endif
#if __has_include("dsp/ActionWaterfall.h")
#include "dsp/ActionWaterfall.h"
#define QUIB_HAS_CActionWaterfall 1
#endif
#if __has_include("imaging/ActionFAX.h")
#include "imaging/ActionFAX.h"
#define QUIB_HAS_CActionFAX 1
#endif
#if __has_include("imaging/ActionFAXReceiver.h")
#include "imaging/ActionFAXReceiver.h"
#define QUIB_HAS_CActionFAXReceiver 1
#endif
#if __has_include("imaging/ActionSSTV.h")
#include "imaging/ActionSSTV.h"
#define QUIB_HAS_CActionSSTV 1
#endif
#if __has_include("imaging/ActionSSTVReceiver.h")
#include "imaging/ActionSSTVReceiver.h"
#define QUIB_HAS_CActionSSTVReceiver 1
#endif
#if __has_include("imaging/ActionSSTVTransmitter.h")
#include "imaging/ActionSSTVTransmitter.h"
#define QUIB_HAS_CActionSSTVTransmitter 1
#endif
#if __has_include("imaging/ActionImageShift.h")
#include "imaging/ActionImageShift.h"
#define QUIB_HAS_CActionImageShift 1
#endif
#if __has_include("imaging/ActionImageStretch.h")
#include "imaging/ActionImageStretch.h"
#define QUIB_HAS_CActionImageStretch 1
#endif
#if __has_include("imaging/ActionImageView.h")
#include "imaging/ActionImageView.h"
#define QUIB_HAS_CActionImageView 1
#endif
#if __has_include("audio/ActionWavePlay.h")
#include "audio/ActionWavePlay.h"
#define QUIB_HAS_CActionWavePlay 1
#endif
#if __has_include("audio/ActionVUMeter.h")
#include "audio/ActionVUMeter.h"
// A new module needs a block like this one and a table entry that tests the same macro name. If
// the two spellings differ the build still succeeds, but the class is silently left out.
#define QUIB_HAS_CActionVUMeter 1
#endif

// The order of the entries below, not that of the includes, decides the order of the list, and the
// panel uses these positions as its indexes. With no module header at all the list is empty and
// the panel has nothing to insert.
const std::vector<CAvailableProcess>& AvailableProcesses() {
  // Built on the first call and kept until the program ends. The returned reference therefore
  // stays valid, as do the name pointers, which point to string literals.
  static const std::vector<CAvailableProcess> list = {
#ifdef QUIB_HAS_CActionWaveIn
      {"CActionWaveIn", &CreateActionOf<CActionWaveIn>},
#endif
#ifdef QUIB_HAS_CActionWaveFile
      {"CActionWaveFile", &CreateActionOf<CActionWaveFile>},
#endif
#ifdef QUIB_HAS_CActionWaveSave
      {"CActionWaveSave", &CreateActionOf<CActionWaveSave>},
#endif
#ifdef QUIB_HAS_CActionDIBFile
      {"CActionDIBFile", &CreateActionOf<CActionDIBFile>},
#endif
#ifdef QUIB_HAS_CActionSigGen
      {"CActionSigGen", &CreateActionOf<CActionSigGen>},
#endif
#ifdef QUIB_HAS_CActionAMDet
      {"CActionAMDet", &CreateActionOf<CActionAMDet>},
#endif
#ifdef QUIB_HAS_CActionFMDet
      {"CActionFMDet", &CreateActionOf<CActionFMDet>},
#endif
#ifdef QUIB_HAS_CActionFIR
      {"CActionFIR", &CreateActionOf<CActionFIR>},
#endif
#ifdef QUIB_HAS_CActionSquelch
      {"CActionSquelch", &CreateActionOf<CActionSquelch>},
#endif
#ifdef QUIB_HAS_CActionDCOffset
      {"CActionDCOffset", &CreateActionOf<CActionDCOffset>},
#endif
#ifdef QUIB_HAS_CActionGain
      {"CActionGain", &CreateActionOf<CActionGain>},
#endif
#ifdef QUIB_HAS_CActionACCouple
      {"CActionACCouple", &CreateActionOf<CActionACCouple>},
#endif
#ifdef QUIB_HAS_CActionWaveView
      {"CActionWaveView", &CreateActionOf<CActionWaveView>},
#endif
#ifdef QUIB_HAS_CActionTrigScope
      {"CActionTrigScope", &CreateActionOf<CActionTrigScope>},
#endif
#ifdef QUIB_HAS_CActionSpectrumView
      {"CActionSpectrumView", &CreateActionOf<CActionSpectrumView>},
#endif
#ifdef QUIB_HAS_CActionWaterfall
      {"CActionWaterfall", &CreateActionOf<CActionWaterfall>},
#endif
#ifdef QUIB_HAS_CActionFAX
      {"CActionFAX", &CreateActionOf<CActionFAX>},
#endif
#ifdef QUIB_HAS_CActionFAXReceiver
      {"CActionFAXReceiver", &CreateActionOf<CActionFAXReceiver>},
#endif
#ifdef QUIB_HAS_CActionSSTV
      {"CActionSSTV", &CreateActionOf<CActionSSTV>},
#endif
#ifdef QUIB_HAS_CActionSSTVReceiver
      {"CActionSSTVReceiver", &CreateActionOf<CActionSSTVReceiver>},
#endif
#ifdef QUIB_HAS_CActionSSTVTransmitter
      {"CActionSSTVTransmitter", &CreateActionOf<CActionSSTVTransmitter>},
#endif
#ifdef QUIB_HAS_CActionImageShift
      {"CActionImageShift", &CreateActionOf<CActionImageShift>},
#endif
#ifdef QUIB_HAS_CActionImageStretch
      {"CActionImageStretch", &CreateActionOf<CActionImageStretch>},
#endif
#ifdef QUIB_HAS_CActionImageView
      {"CActionImageView", &CreateActionOf<CActionImageView>},
#endif
#ifdef QUIB_HAS_CActionWavePlay
      {"CActionWavePlay", &CreateActionOf<CActionWavePlay>},
#endif
#ifdef QUIB_HAS_CActionVUMeter
      {"CActionVUMeter", &CreateActionOf<CActionVUMeter>},
#endif
  };
  return list;
}

// CQuibDoc::Serialize calls this before storing and loading alike, so the flag makes every call
// after the first return without registering a name again.
void RegisterAllActionClasses() {
  static bool bDone = false;
  if (bDone) return;
  // Set before the loop, so that a call arriving from within it would return at once instead of
  // starting over.
  bDone = true;
  // The names registered here are the ones written into documents. Renaming an entry would keep
  // files that carry the old name from loading, because LoadActionList fails on a name it cannot
  // find.
  for (const auto& p : AvailableProcesses()) RegisterActionClass(p.pszClass, p.pfnCreate);
}
