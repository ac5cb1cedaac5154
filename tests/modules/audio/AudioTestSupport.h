// Helpers of the audio tests: WAVE files built byte by byte, a scratch
// folder, and driving a module's Start and Process by hand.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Action.h"

namespace audiotest {

// WAVE files store numbers low byte first: 0x1234 is written as 34 12.
inline void Put16(std::vector<uint8_t>& v, uint16_t n) {
  v.push_back(static_cast<uint8_t>(n));
  v.push_back(static_cast<uint8_t>(n >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t n) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(n >> (8 * i)));
}
// Takes exactly four characters, so shorter names must be padded by the caller, as in "fmt " with
// its blank.
inline void PutId(std::vector<uint8_t>& v, const char* id) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(id[i]));
}
inline uint32_t Get32(const std::vector<uint8_t>& v, size_t at) {
  // The top byte is widened to unsigned before the shift, as a value of 128 or more would not fit
  // a signed int. The caller makes sure that four bytes follow at the offset.
  return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (static_cast<uint32_t>(v[at + 3]) << 24);
}
inline int16_t Get16(const std::vector<uint8_t>& v, size_t at) {
  // The cast brings back the sign: FF FF reads as -1.
  return static_cast<int16_t>(v[at] | (v[at + 1] << 8));
}

// A chunk: identifier, declared size (-1: the body's size), body.
struct Chunk {
  std::string id;
  std::vector<uint8_t> body;
  int64_t nDeclared = -1;
};

inline void AppendChunk(std::vector<uint8_t>& v, const Chunk& c) {
  PutId(v, c.id.c_str());
  // A declared size of 0 is written as given; only a negative one stands for the true size. This
  // lets a test build a header that contradicts its body.
  Put32(v, static_cast<uint32_t>(c.nDeclared >= 0 ? c.nDeclared : static_cast<int64_t>(c.body.size())));
  v.insert(v.end(), c.body.begin(), c.body.end());
  // RIFF chunks start on even offsets. The padding byte is not counted in the size field: a body
  // of 3 bytes declares 3 and takes up 12 with its header.
  if (c.body.size() & 1) v.push_back(0);
}

inline std::vector<uint8_t> FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t nExtra = 0) {
  std::vector<uint8_t> b;
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  // Bytes per second, then bytes per sample frame: 44100 Hz, two channels and 16 bits give 176400
  // and 4.
  Put32(b, rate * channels * bits / 8);
  Put16(b, static_cast<uint16_t>(channels * bits / 8));
  Put16(b, bits);
  b.resize(b.size() + nExtra, 0);
  return b;
}

// A RIFF file of the given form holding the chunks; nRiffSize -1: the true size.
inline std::vector<uint8_t> MakeRiff(const std::vector<Chunk>& chunks, const char* form = "WAVE",
                                     int64_t nRiffSize = -1) {
  std::vector<uint8_t> body;
  PutId(body, form);
  for (const auto& c : chunks) AppendChunk(body, c);
  std::vector<uint8_t> v;
  PutId(v, "RIFF");
  // The size counts the form name and the chunks but not the eight bytes before them, so a file
  // without chunks says 4.
  Put32(v, static_cast<uint32_t>(nRiffSize >= 0 ? nRiffSize : static_cast<int64_t>(body.size())));
  v.insert(v.end(), body.begin(), body.end());
  return v;
}

inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& s) {
  std::vector<uint8_t> b;
  for (int16_t x : s) Put16(b, static_cast<uint16_t>(x));
  return b;
}

// A plain PCM WAVE file.
inline std::vector<uint8_t> MakeWave(uint32_t rate, uint16_t bits, uint16_t channels,
                                     const std::vector<uint8_t>& data) {
  return MakeRiff({{"fmt ", FmtBody(1, channels, rate, bits)}, {"data", data}});
}

// A scratch folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quib-audio-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    // mkdtemp replaces the six X in place, so it needs a writable, terminated copy.
    buf.push_back('\0');
    m_path = ::mkdtemp(buf.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
  }
  std::string Path(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Every record a source puts out until its Process returns FALSE (or nMaxSteps).
inline std::vector<CDspRecordRef> Drain(CAction& a, int nMaxSteps = 1000000) {
  std::vector<CDspRecordRef> out;
  for (int i = 0; i < nMaxSteps; ++i) {
    // The queue is emptied before the result is looked at, so records made by the last Process,
    // the one that returns FALSE, are kept too.
    bool bMore = a.Process(0, 0);
    CDspRecordRef r;
    while (!a.m_qOut.IsEmpty()) {
      a.m_qOut.RemoveHead(r);
      out.push_back(r);
    }
    if (!bMore) break;
  }
  return out;
}

inline std::vector<double> Samples(const std::vector<CDspRecordRef>& recs) {
  std::vector<double> v;
  // Reads the records as doubles, so they must be of that type.
  for (const auto& r : recs) v.insert(v.end(), r->Doubles(), r->Doubles() + r->m_nCount);
  return v;
}

}  // namespace audiotest
