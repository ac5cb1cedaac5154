// The sound devices of the desktop through Qt Multimedia (PulseAudio or
// PipeWire underneath). Buffers move between the core and the audio streams
// from a timer on the main thread, so every notice reaches the core there.
#pragma once

#include <memory>

#include "framework/SoundDevice.h"

// The desktop's sound devices, or null when Qt was built without Multimedia.
std::unique_ptr<CSoundSystem> MakeQtSoundSystem();
