/*
 * Turns the set of module headers that the build can find into one table of class names and
 * factories. Each __has_include probe pulls in a header and sets a marker; AvailableProcesses()
 * then tests the markers to decide which rows its table gets, since a row names a type that exists
 * only when its header was included. The control panel builds its prototypes and its Insert
 * factories from that table by default, and RegisterAllActionClasses() feeds the same rows to the
 * class registry, so what a user can insert is also what a document can name.
 */
#include "app/AvailableProcesses.h"

// A module joins the list as soon as its header exists: "folder/ActionX.h"
// declaring class CActionX with a default constructor.

#if __has_include("modules/audio/ActionWaveIn.h")
#include "modules/audio/ActionWaveIn.h"
// The marker keeps the result of the probe for the table further down. A misspelled path makes no
// build error: the probe is simply false, the marker stays undefined and the module is missing
// from the list.
#define QUIB_HAS_CActionWaveIn 1
#endif
#if __has_include("modules/audio/ActionWaveFile.h")
#include "modules/audio/ActionWaveFile.h"
// Only whether the marker is defined counts, as the table tests it with #ifdef; the value 1 is not
// read. A new module needs both halves, a block like this and a row in the table: with the block
// alone it compiles but is not offered.
#define QUIB_HAS_CActionWaveFile 1
#endif
#if __has_include("modules/audio/ActionWaveSave.h")
#include "modules/audio/ActionWaveSave.h"
#define QUIB_HAS_CActionWaveSave 1
#endif
#if __has_include("modules/imaging/ActionDIBFile.h")
#include "modules/imaging/ActionDIBFile.h"
#define QUIB_HAS_CActionDIBFile 1
#endif
#if __has_include("modules/audio/ActionSigGen.h")
#include "modules/audio/ActionSigGen.h"
#define QUIB_HAS_CActionSigGen 1
#endif
#if __has_include("modules/dsp/ActionAMDet.h")
#include "modules/dsp/ActionAMDet.h"
#define QUIB_HAS_CActionAMDet 1
#endif
#if __has_include("modules/dsp/ActionFMDet.h")
#include "modules/dsp/ActionFMDet.h"
#define QUIB_HAS_CActionFMDet 1
#endif
#if __has_include("modules/dsp/ActionFIR.h")
#include "modules/dsp/ActionFIR.h"
#define QUIB_HAS_CActionFIR 1
#endif
#if __has_include("modules/dsp/ActionSquelch.h")
#include "modules/dsp/ActionSquelch.h"
#define QUIB_HAS_CActionSquelch 1
#endif
#if __has_include("modules/dsp/ActionDCOffset.h")
#include "modules/dsp/ActionDCOffset.h"
#define QUIB_HAS_CActionDCOffset 1
#endif
#if __has_include("modules/dsp/ActionGain.h")
#include "modules/dsp/ActionGain.h"
#define QUIB_HAS_CActionGain 1
#endif
#if __has_include("modules/dsp/ActionACCouple.h")
#include "modules/dsp/ActionACCouple.h"
#define QUIB_HAS_CActionACCouple 1
#endif
#if __has_include("modules/dsp/ActionWaveView.h")
#include "modules/dsp/ActionWaveView.h"
#define QUIB_HAS_CActionWaveView 1
#endif
#if __has_include("modules/dsp/ActionTrigScope.h")
#include "modules/dsp/ActionTrigScope.h"
#define QUIB_HAS_CActionTrigScope 1
#endif
#if __has_include("modules/dsp/ActionSpectrumView.h")
#include "modules/dsp/ActionSpectrumView.h"
#define QUIB_HAS_CActionSpectrumView 1
#endif
#if __has_include("modules/dsp/ActionWaterfall.h")
#include "modules/dsp/ActionWaterfall.h"
#define QUIB_HAS_CActionWaterfall 1
#endif
#if __has_include("modules/imaging/ActionFAX.h")
#include "modules/imaging/ActionFAX.h"
#define QUIB_HAS_CActionFAX 1
#endif
#if __has_include("modules/imaging/ActionFAXReceiver.h")
#include "modules/imaging/ActionFAXReceiver.h"
#define QUIB_HAS_CActionFAXReceiver 1
#endif
#if __has_include("modules/imaging/ActionSSTV.h")
#include "modules/imaging/ActionSSTV.h"
#define QUIB_HAS_CActionSSTV 1
#endif
#if __has_include("modules/imaging/ActionSSTVReceiver.h")
#include "modules/imaging/ActionSSTVReceiver.h"
#define QUIB_HAS_CActionSSTVReceiver 1
#endif
#if __has_include("modules/imaging/ActionSSTVTransmitter.h")
#include "modules/imaging/ActionSSTVTransmitter.h"
#define QUIB_HAS_CActionSSTVTransmitter 1
#endif
#if __has_include("modules/imaging/ActionImageShift.h")
#include "modules/imaging/ActionImageShift.h"
#define QUIB_HAS_CActionImageShift 1
#endif
#if __has_include("modules/imaging/ActionImageStretch.h")
#include "modules/imaging/ActionImageStretch.h"
#define QUIB_HAS_CActionImageStretch 1
#endif
#if __has_include("modules/imaging/ActionImageView.h")
#include "modules/imaging/ActionImageView.h"
#define QUIB_HAS_CActionImageView 1
#endif
#if __has_include("modules/audio/ActionWavePlay.h")
#include "modules/audio/ActionWavePlay.h"
#define QUIB_HAS_CActionWavePlay 1
#endif
#if __has_include("modules/audio/ActionVUMeter.h")
#include "modules/audio/ActionVUMeter.h"
#define QUIB_HAS_CActionVUMeter 1
#endif

// The returned reference is to one table that stays for the rest of the program, so callers may
// keep it. With no module header present the table is empty, and the panel then starts with no
// available entry selected (-1).
const std::vector<CAvailableProcess>& AvailableProcesses() {
  // Built on the first call and then reused; being a local static, it is ready even for a caller
  // that runs during the start-up of another source file. The text of a row is the name the class
  // is registered under, and LoadActionList refuses a document whose class name is not found, so
  // changing a text can make existing documents unreadable.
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

// Needed before a document is stored or loaded: StoreActionList and LoadActionList both fail for a
// class that FindActionClass does not know.
void RegisterAllActionClasses() {
  static bool bDone = false;
  if (bDone) return;
  // Set ahead of the loop, so a later call, even one made from inside the loop, returns without
  // registering the names again.
  bDone = true;
  for (const auto& p : AvailableProcesses()) RegisterActionClass(p.pszClass, p.pfnCreate);
}
