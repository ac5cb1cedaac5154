// Sound files of every format libsndfile reads (PCM of any width, float,
// WAVE_FORMAT_EXTENSIBLE, RF64, W64, AIFF, FLAC, Ogg, MP3...), delivered as
// one channel of floats at the file's own rate. The rest of the program never
// sees libsndfile's types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CSoundFileReader {
 public:
  CSoundFileReader() = default;
  ~CSoundFileReader();
  CSoundFileReader(const CSoundFileReader&) = delete;
  CSoundFileReader& operator=(const CSoundFileReader&) = delete;

  enum EOpenResult {
    openOK,
    openNotSound,  // missing, unreadable, or of no format the library knows
    openDamaged,   // a known format that cannot be read; strError says why
  };
  EOpenResult Open(const std::string& strPath, std::string& strError);
  void Close();
  bool IsOpen() const { return m_pFile != nullptr; }

  int GetChannels() const { return m_nChannels; }
  int GetRate() const { return m_nRate; }
  // Frames the file says it holds (compressed formats may hold fewer); -1
  // when it does not say (a FLAC stream written without its length).
  int64_t GetFrames() const { return m_nFrames; }
  // How much of the file has been read, from 0 to 1.
  double GetFractionRead() const;

  // Up to nMax frames, each the mean of its channels; NaN and infinities
  // become silence. Returns the count, 0 at the end of the sound (or where a
  // damaged file stops being readable).
  size_t ReadMono(float* pOut, size_t nMax);

  // The extensions libsndfile reads, as "*.wav;*.flac;..." for a file filter.
  static std::string FilterPatterns();

 private:
  void* m_pFile = nullptr;
  int m_fd = -1;  // holds the shared lock
  int m_nChannels = 0;
  int m_nRate = 0;
  int64_t m_nFrames = 0;
  std::vector<float> m_interleaved;
};
