// The sample rates the program works at, whatever states them: a file's
// header, a document, a device's measurement or a record. Below 1000 samples
// per second nothing of a voice channel is left, and the resampler would
// have to make more than eleven samples of each (at 1 Hz it fails outright);
// 768000 is the highest rate sound cards record at.
#pragma once

inline constexpr double kMinSampleRate = 1000.0;
inline constexpr double kMaxSampleRate = 768000.0;

// FALSE for rates outside that range, and for NaN.
inline bool IsUsableSampleRate(double dRate) { return dRate >= kMinSampleRate && dRate <= kMaxSampleRate; }
