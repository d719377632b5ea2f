#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace sonvia::test {

// Runs a program with arguments (no shell); returns its exit code, stdout into *out if given.
int Run(const QString& program, const QStringList& args, QByteArray* out = nullptr);

// Writes a sine tone with FFmpeg's command-line tool. extra: output options (codec, tags...).
// Fails the current test when ffmpeg fails.
void MakeTone(const QString& path, double seconds, int rate, int channels,
              const QStringList& extra = {});

// What FFmpeg's tool decodes from path as interleaved PCM ("s16le" or "u8").
QByteArray FfmpegDecode(const QString& path, const QString& format = QStringLiteral("s16le"));

struct WavInfo {
  bool ok = false;
  std::uint32_t riffSize = 0, dataSize = 0, sampleRate = 0, byteRate = 0;
  std::uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
  QByteArray data;
  qint64 fileSize = 0;
};
// Parses a canonical 44-byte-header WAV file.
WavInfo ReadWav(const QString& path);

struct ProbeInfo {
  QString codec;
  int sampleRate = 0;
  int channels = 0;
  double duration = 0;
  QStringList tags;  // "key=value", keys lower-cased
};
// ffprobe's view of the first audio stream and the container's tags.
ProbeInfo Probe(const QString& path);

// Makes a FIFO; fails the current test when it cannot.
void MakeFifo(const QString& path);

// Watches over code that must not block on a FIFO: while it is still running after timeout,
// the watchdog keeps opening the FIFO's writing end, which releases every reader blocked in
// open(), so that a test of it ends (and fails on Fired()) instead of hanging.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(const QString& fifo,
                        std::chrono::seconds timeout = std::chrono::seconds(20));
  FifoWatchdog(const FifoWatchdog&) = delete;
  FifoWatchdog& operator=(const FifoWatchdog&) = delete;
  bool Fired() const { return fired_; }

 private:
  std::atomic<bool> fired_{false};
  std::jthread watch_;  // stopped on destruction
};

// Writes bytes to a new file.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

}  // namespace sonvia::test

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
