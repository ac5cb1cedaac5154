// Whether a record still belongs to the stream a module built its state for.
// A sound card's records carry the rate Wave Input Device measures, which
// wanders by parts per million from buffer to buffer and sits up to a few
// tenths of a percent off the nominal rate (crystals, a card that makes 11025
// from a 48 kHz clock); the receivers' clock estimators follow the true clock.
// Nominal rates lie far further apart (44100 and 48000: 8.8 %; 8000 and 11025:
// 38 %), so a record within kSameStreamTolerance of the rate a kernel was built
// for continues its stream, and only a real change of rate starts it again.
#pragma once

// Relative difference of rates still taken as the same stream.
inline constexpr double kSameStreamTolerance = 0.01;

// TRUE when a record at dRate continues a stream whose state was built for
// dBuiltRate; FALSE for a real change, or a rate that is no rate.
bool IsSameStream(double dBuiltRate, double dRate);
