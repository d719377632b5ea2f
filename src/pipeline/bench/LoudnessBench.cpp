// What the loudness meter adds to a conversion: the time it takes per second of audio for each
// sample format, and as a share of decoding the same sound from FLAC (made with ffmpeg).
// Usage: pipeline_loudness_bench [MINUTES] (default 2). Best of five runs each.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "DecodeStream.h"
#include "LoudnessMeter.h"

namespace {

using Clock = std::chrono::steady_clock;
// The ffmpeg command in main spells out 44100 and two channels itself, so a change to these
// constants has to be made there too.
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kRuns = 5;
// Holds whole stereo frames in each format: 5120 of u8, 2560 of s16 and 1280 of s32 or float.
constexpr std::size_t kBlock = 10240;  // what a conversion pulls at a time

// Takes the fastest run rather than the mean, since other load on the machine can only make a run
// slower.
template <class F>
double BestSeconds(F&& run) {
  double best = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Noise in the given format, interleaved stereo.
std::vector<std::uint8_t> Noise(sonvia::PcmFormat format, std::size_t frames) {
  // The fixed seed repeats the same sequence on each call, so all formats are measured on the same
  // noise.
  std::mt19937 random(1);
  std::normal_distribution<float> noise(0.0f, 0.2f);
  std::vector<std::uint8_t> out;
  auto put = [&out](auto v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
  };
  for (std::size_t i = 0; i < frames * kChannels; ++i) {
    // The upper limit stays below 1 because full scale does not fit the integer types: 1.0 * 32768
    // overflows 16 bits, while 0.999 gives 32735. The lower limit fits exactly, as -32768.
    const float s = std::clamp(noise(random), -1.0f, 0.999f);
    switch (format) {
      case sonvia::PcmFormat::U8:
        put(static_cast<std::uint8_t>(s * 128 + 128));
        break;
      case sonvia::PcmFormat::S16:
        put(static_cast<std::int16_t>(s * 32768));
        break;
      case sonvia::PcmFormat::S32:
        put(static_cast<std::int32_t>(static_cast<double>(s) * 2147483648.0));
        break;
      case sonvia::PcmFormat::Float:
        put(s);
        break;
    }
  }
  return out;
}

double MeterSeconds(sonvia::PcmFormat format, const std::vector<std::uint8_t>& pcm) {
  // Creating the meter and the final Measure are inside the timed run, so their cost counts as
  // well. A failure aborts, as its time would mean nothing.
  return BestSeconds([&] {
    auto meter = sonvia::LoudnessMeter::Create(kRate, kChannels, format);
    for (std::size_t at = 0; at < pcm.size(); at += kBlock) {
      const std::size_t n = std::min(kBlock, pcm.size() - at);
      if (!meter->Add(std::span(pcm.data() + at, n))) std::abort();
    }
    if (!meter->Measure().integratedLufs) std::abort();
  });
}

double DecodeSeconds(const std::string& flac, bool metered) {
  return BestSeconds([&] {
    auto stream = sonvia::DecodeStream::Open(flac).stream;
    if (!stream) std::abort();
    // Created even when metered is false, so the two timings differ only by the Add calls. S16
    // matches the FLAC that main has ffmpeg make.
    auto meter = sonvia::LoudnessMeter::Create(kRate, kChannels, sonvia::PcmFormat::S16);
    std::vector<std::uint8_t> block(kBlock);
    while (stream->active()) {
      const std::size_t n = stream->Read(block.data(), block.size());
      if (n == 0) break;
      if (metered && !meter->Add(std::span(block.data(), n))) std::abort();
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Fractions work: 0.5 gives 30 seconds, or 1323000 frames.
  const double minutes = argc > 1 ? std::atof(argv[1]) : 2.0;
  const double seconds = minutes * 60;
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  std::printf("loudness meter, %.0f s of stereo 44.1 kHz noise, blocks of %zu bytes\n", seconds,
              kBlock);
  const struct {
    const char* name;
    sonvia::PcmFormat format;
  } formats[] = {{"u8", sonvia::PcmFormat::U8},
                 {"s16", sonvia::PcmFormat::S16},
                 {"s32", sonvia::PcmFormat::S32},
                 {"float", sonvia::PcmFormat::Float}};
  for (const auto& f : formats) {
    // The noise is generated before MeterSeconds starts its clock, so making it is not timed.
    const double t = MeterSeconds(f.format, Noise(f.format, frames));
    // If 120 seconds of audio take 0.012 s, this prints 100.0 us per audio second and 10000 x
    // realtime.
    std::printf("  %-5s  %7.1f us per audio second  (%6.0f x realtime)\n", f.name,
                t / seconds * 1e6, seconds / t);
  }

  // The process id keeps benchmarks running at the same time out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("sonvia-loudness-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string flac = (dir / "noise.flac").string();
  const std::string cmd =
      "ffmpeg -v error -y -f lavfi -i anoisesrc=c=pink:d=" + std::to_string(seconds) +
      ":a=0.3 -ac 2 -ar 44100 -sample_fmt s16 " + flac;
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "ffmpeg could not make the FLAC source\n");
    return 1;
  }
  const double plain = DecodeSeconds(flac, false);
  const double metered = DecodeSeconds(flac, true);
  // Decoding in 0.200 s alone and 0.210 s with the meter prints 5.0 %.
  std::printf("FLAC decode alone %.3f s, with the meter %.3f s: the meter adds %.1f %%\n", plain,
              metered, (metered / plain - 1) * 100);
  std::filesystem::remove_all(dir);
  return 0;
}
