// What the four level controls share: they need an input, take one dspDOUBLE
// record per step, and (but for the squelch) put out a new record holding a
// function of each sample.
#pragma once

#include <cstdint>

#include "engine/Action.h"

class CLevelAction : public CAction {
 protected:
  // The base Start, then the refusal when the module is first in the list.
  bool StartWithInput(int32_t nStep, bool bHasInput);

  enum ETake { takeNone, takeRecord, takeWrongType };
  // The next input record into in; a record of another type shows the
  // module's message (and is released).
  ETake TakeDouble(CDspRecordRef& in, const char* pszWrongType);

  // A new record like in, sample i = f(x[i]) in order, put out. Without
  // memory for it the input is dropped and the run goes on.
  template <class F>
  void PutMapped(const CDspRecordRef& in, F f) {
    CDspRecordRef out;
    out.NewRecord();
    if (!out->AllocateLike(in)) return;
    const double* x = in->Doubles();
    double* y = out->Doubles();
    const int32_t n = in->m_nCount;
    for (int32_t i = 0; i < n; ++i) y[i] = f(x[i]);
    out->m_nCount = n;
    PutOutput(out);
  }
};
