/*
 * Helpers that make, decode and inspect media files for the tests. The media work is done by
 * ffmpeg and ffprobe, started through Run; WAV headers are read here directly, so they are checked
 * without those tools. Helpers that use ASSERT leave only themselves on failure: the test is
 * marked as failed, but its next line still runs. FfmpegDecode and Probe do not look at the exit
 * code, so a failed program shows in what they return.
 */
#include "TestMedia.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <condition_variable>
#include <mutex>

namespace sonvia::test {

// Returns the exit code, or -1 if the program did not start or crashed. With out given, standard
// error is kept apart from the collected output.
int Run(const QString& program, const QStringList& args, QByteArray* out) {
  QProcess p;
  p.setProcessChannelMode(out ? QProcess::SeparateChannels : QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted(10000)) return -1;
  // Gives the program an end of input, so that it does not wait for more.
  p.closeWriteChannel();
  QByteArray collected;
  while (!p.waitForFinished(100)) {
    // waitForFinished also returns false when the process has already ended, so without this check
    // the loop might not stop.
    if (p.state() == QProcess::NotRunning) break;
    collected += p.readAllStandardOutput();
  }
  collected += p.readAllStandardOutput();
  if (out) *out = collected;
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void MakeTone(const QString& path, double seconds, int rate, int channels,
              const QStringList& extra) {
  QStringList args = {
      "-v",
      "error",
      "-y",
      "-f",
      "lavfi",
      "-i",
      QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds)};
  // ffmpeg applies options to the file named after them, so extra has to stand between the input
  // and path.
  args << "-ac" << QString::number(channels) << extra << path;
  ASSERT_EQ(Run("ffmpeg", args), 0) << path.toStdString();
}

QByteArray FfmpegDecode(const QString& path, const QString& format) {
  QByteArray out;
  Run("ffmpeg", {"-v", "error", "-i", path, "-f", format, "-"}, &out);
  return out;
}

WavInfo ReadWav(const QString& path) {
  WavInfo w;
  QByteArray b = ReadFile(path);
  w.fileSize = b.size();
  // Accepts only the plain layout: 12 bytes of RIFF header, 24 of format chunk and 8 of data
  // header make 44. Anything else comes back with just fileSize filled in.
  if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 8) != "WAVEfmt " ||
      b.mid(36, 4) != "data") {
    return w;
  }
  QDataStream header(b);
  // RIFF numbers are little-endian, while QDataStream reads big-endian by default.
  header.setByteOrder(QDataStream::LittleEndian);
  quint32 fmtSize = 0;
  header.skipRawData(4);
  header >> w.riffSize;
  header.skipRawData(8);
  header >> fmtSize >> w.format >> w.channels >> w.sampleRate >> w.byteRate >> w.blockAlign >>
      w.bits;
  header.skipRawData(4);
  header >> w.dataSize;
  // Takes all bytes after the header, whatever dataSize says, so a test can compare the two.
  w.data = b.mid(44);
  w.ok = header.status() == QDataStream::Ok && fmtSize == 16;
  return w;
}

ProbeInfo Probe(const QString& path) {
  QByteArray out;
  Run("ffprobe", {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", path},
      &out);
  ProbeInfo info;
  QJsonObject root = QJsonDocument::fromJson(out).object();
  for (const QJsonValue& s : root.value("streams").toArray()) {
    QJsonObject stream = s.toObject();
    // Only the first audio stream counts; a cover picture, which ffprobe lists as video, is passed
    // over.
    if (stream.value("codec_type").toString() != "audio") continue;
    info.codec = stream.value("codec_name").toString();
    // ffprobe writes the sample rate and the duration as JSON strings but the channels as a
    // number.
    info.sampleRate = stream.value("sample_rate").toString().toInt();
    info.channels = stream.value("channels").toInt();
    const QJsonObject tags = stream.value("tags").toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it) {
      info.tags << it.key().toLower() + "=" + it.value().toString();
    }
    break;
  }
  QJsonObject format = root.value("format").toObject();
  info.duration = format.value("duration").toString().toDouble();
  // Depending on the container, ffprobe lists tags at the stream or at the format, so both are
  // gathered, with keys in lower case.
  const QJsonObject tags = format.value("tags").toObject();
  for (auto it = tags.begin(); it != tags.end(); ++it) {
    info.tags << it.key().toLower() + "=" + it.value().toString();
  }
  return info;
}

void MakeFifo(const QString& path) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

// Opening a FIFO for reading blocks until a writer opens it, so after timeout the thread briefly
// does so itself, then again every 50 ms. O_NONBLOCK makes that open fail at once when nobody is
// reading, instead of blocking the watchdog too. A stop request ends the wait early, and the
// second condition tells it from a timeout.
FifoWatchdog::FifoWatchdog(const QString& fifo, std::chrono::seconds timeout)
    : watch_([this, name = QFile::encodeName(fifo), timeout](const std::stop_token& stop) {
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        // Every open that blocks is released, until the watch ends.
        std::chrono::milliseconds wait = timeout;
        while (!stopped.wait_for(lock, stop, wait, [] { return false; }) &&
               !stop.stop_requested()) {
          // Set whenever the time runs out, whether or not a reader was waiting.
          fired_ = true;
          const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          if (writer >= 0) ::close(writer);
          wait = std::chrono::milliseconds(50);
        }
      }) {}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty result as an empty one; Pid and Arguments of
// the stub encoders rely on this.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace sonvia::test
