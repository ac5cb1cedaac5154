#include "sound/SoundFileReader.h"

#include "framework/RegularFile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {
// Interleaved samples read at a time, whatever the channel count.
constexpr size_t kBlockSamples = 1 << 15;

SNDFILE* File(void* p) { return static_cast<SNDFILE*>(p); }

// NaN and infinities carry no sound.
inline float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Each frame's mean; mono and stereo, what recordings are, without a loop per frame.
void MixToMono(const float* p, size_t nFrames, size_t nChannels, float* pOut) {
  if (nChannels == 1) {
    for (size_t i = 0; i < nFrames; ++i) pOut[i] = Finite(p[i]);
  } else if (nChannels == 2) {
    for (size_t i = 0; i < nFrames; ++i)
      pOut[i] = static_cast<float>((static_cast<double>(Finite(p[2 * i])) + Finite(p[2 * i + 1])) * 0.5);
  } else {
    for (size_t i = 0; i < nFrames; ++i, p += nChannels) {
      double dSum = 0.0;
      for (size_t c = 0; c < nChannels; ++c) dSum += Finite(p[c]);
      pOut[i] = static_cast<float>(dSum / static_cast<double>(nChannels));
    }
  }
}
}  // namespace

CSoundFileReader::~CSoundFileReader() { Close(); }

void CSoundFileReader::Close() {
  if (m_pFile) sf_close(File(m_pFile));
  if (m_fd >= 0) ::close(m_fd);
  m_pFile = nullptr;
  m_fd = -1;
  m_nChannels = m_nRate = 0;
  m_nFrames = 0;
}

CSoundFileReader::EOpenResult CSoundFileReader::Open(const std::string& strPath, std::string& strError) {
  Close();
  strError.clear();
  // Read while others are denied writing, as WAVE files are; never wait on a pipe.
  const int fd = OpenRegularFile(strPath, O_RDONLY);
  if (fd < 0) return openNotSound;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return openNotSound;
  }
  SF_INFO info{};
  // The descriptor stays ours (libsndfile would close it on a failed open).
  SNDFILE* f = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
  if (!f) {
    ::close(fd);
    const int nErr = sf_error(nullptr);
    if (nErr == SF_ERR_UNRECOGNISED_FORMAT || nErr == SF_ERR_SYSTEM) return openNotSound;
    strError = sf_error_number(nErr);
    while (!strError.empty() && strError.back() == '.') strError.pop_back();
    return openDamaged;
  }
  if (info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0) {
    sf_close(f);
    ::close(fd);
    strError = info.channels <= 0 ? "it has no channels" : info.samplerate <= 0 ? "it has no sample rate"
                                                                                : "it holds no sound";
    return openDamaged;
  }
  // Integer formats come scaled to full scale 1.0; float data as stored.
  sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  m_pFile = f;
  m_fd = fd;
  m_nChannels = info.channels;
  m_nRate = info.samplerate;
  // libsndfile says SF_COUNT_MAX for a length it does not know.
  m_nFrames = info.frames == SF_COUNT_MAX ? -1 : info.frames;
  m_interleaved.resize(std::max<size_t>(kBlockSamples, static_cast<size_t>(m_nChannels)));
  return openOK;
}

double CSoundFileReader::GetFractionRead() const {
  if (m_fd < 0) return 0.0;
  struct stat st {};
  const off_t nAt = ::lseek(m_fd, 0, SEEK_CUR);
  if (nAt < 0 || ::fstat(m_fd, &st) != 0 || st.st_size <= 0) return 0.0;
  return std::min(1.0, static_cast<double>(nAt) / static_cast<double>(st.st_size));
}

size_t CSoundFileReader::ReadMono(float* pOut, size_t nMax) {
  if (!m_pFile || nMax == 0) return 0;
  const size_t nChannels = static_cast<size_t>(m_nChannels);
  const size_t nBlockFrames = m_interleaved.size() / nChannels;
  size_t nDone = 0;
  while (nDone < nMax) {
    const size_t nWant = std::min(nMax - nDone, nBlockFrames);
    const sf_count_t nGot = sf_readf_float(File(m_pFile), m_interleaved.data(), static_cast<sf_count_t>(nWant));
    if (nGot <= 0) break;
    MixToMono(m_interleaved.data(), static_cast<size_t>(nGot), nChannels, pOut + nDone);
    nDone += static_cast<size_t>(nGot);
    if (static_cast<size_t>(nGot) < nWant) break;
  }
  return nDone;
}

std::string CSoundFileReader::FilterPatterns() {
  std::set<std::string> exts;
  int nMajor = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &nMajor, sizeof nMajor);
  for (int i = 0; i < nMajor; ++i) {
    SF_FORMAT_INFO fi{};
    fi.format = i;
    if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &fi, sizeof fi) != 0 || !fi.extension) continue;
    std::string ext = fi.extension;
    // Headerless files cannot be opened without being told their format.
    if (ext == "raw") continue;
    exts.insert(ext);
    // The usual names of files in the same containers.
    if (ext == "aiff") exts.insert("aif");
    if (ext == "m1a") exts.insert("mp3");
    if (ext == "oga") {
      exts.insert("ogg");
      exts.insert("opus");
    }
  }
  std::string str;
  for (const std::string& e : exts) str += (str.empty() ? "*." : ";*.") + e;
  return str;
}
