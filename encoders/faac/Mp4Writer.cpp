/*
 * Writes a single AAC track as an MP4 file whose index stands in front of the media. Begin writes
 * the file type and a 16-byte placeholder, Write appends a frame and records its size and
 * duration, and Finish builds the index from those records, shifts the media towards the end and
 * fills the gap. The calls must come in that order, with Finish once at the end. The size and
 * duration lists grow together, and the sample tables are derived from them.
 */
#include "Mp4Writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace sonvia::enc {

namespace {

// Movie, track and edit durations count milliseconds, while the media's own times count samples.
constexpr std::uint32_t kMovieTimescale = 1000;
constexpr std::uint64_t kMaxChunkBytes = 1 << 20;
// Both forms take exactly 16 bytes, so the choice between them can wait until Finish knows the
// media size without changing where the frames start.
constexpr std::size_t kMediaHeaderSize = 16;  // "free" and a 32-bit "mdat", or a 64-bit "mdat"
constexpr std::size_t kMoveBlock = 1 << 20;
constexpr std::uint32_t kMax32 = std::numeric_limits<std::uint32_t>::max();

// Big-endian boxes built in memory.
class Boxes {
 public:
  // Leaves the size at 0 and returns the box's start, which Close needs to fill it in.
  std::size_t Open(const char* type) {
    const std::size_t at = bytes_.size();
    U32(0);
    Type(type);
    return at;
  }
  std::size_t OpenFull(const char* type, int version, std::uint32_t flags) {
    const std::size_t at = Open(type);
    U32((static_cast<std::uint32_t>(version) << 24) | flags);
    return at;
  }
  // The size runs from the box's start to the current end of the buffer. Close must therefore
  // follow the last byte of the content directly, with inner boxes closed before outer ones.
  void Close(std::size_t at) {
    const auto size = static_cast<std::uint32_t>(bytes_.size() - at);
    for (int i = 0; i < 4; ++i)
      bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
  }
  void U8(std::uint32_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void U24(std::uint32_t v) {
    U8(v >> 16);
    U16(v);
  }
  void U32(std::uint32_t v) {
    U16(v >> 16);
    U16(v);
  }
  void U64(std::uint64_t v) {
    U32(static_cast<std::uint32_t>(v >> 32));
    U32(static_cast<std::uint32_t>(v));
  }
  void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  // Copies exactly four characters and no terminator, so a shorter name would be read past its
  // end.
  void Type(const char* type) { bytes_.insert(bytes_.end(), type, type + 4); }
  void Bytes(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void Text(const std::string& s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  // An MPEG-4 descriptor header with its size in the four-byte form.
  void Descriptor(int tag, std::size_t size) {
    U8(static_cast<std::uint32_t>(tag));
    // Seven bits go into each byte, and the high bit says that another follows: 200 becomes 80 80
    // 81 48 in hex. The header takes five bytes however small the size is.
    for (int shift = 21; shift > 0; shift -= 7)
      U8(0x80 | ((size >> shift) & 0x7F));
    U8(size & 0x7F);
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The identity matrix. Its last entry is 2.30 fixed point, so 1.0 is 0x40000000 there and 0x10000
// in the 16.16 entries.
void Matrix(Boxes& b) {
  for (const std::uint32_t v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u})
    b.U32(v);
}

// Rounds up, so that the tail is not cut: 1024 samples at 44100 Hz are 23.2 ms and give 24. Longer
// times than 32 bits can hold stay at the maximum.
std::uint32_t InMovieTime(std::uint64_t samples, int rate) {
  const std::uint64_t r = static_cast<std::uint64_t>(rate);
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>((samples * kMovieTimescale + r - 1) / r, kMax32));
}

// The first entry with the key wins. The pointer leads into tags and lasts only as long as they
// do.
const std::string* Tag(const std::vector<std::pair<std::string, std::string>>& tags,
                       const char* key) {
  for (const auto& [k, v] : tags) {
    if (k == key) return &v;
  }
  return nullptr;
}

// A missing or empty value writes no item at all. Otherwise the text sits in a "data" box inside
// the item, after a type code and a zero locale.
void TextItem(Boxes& b, const char* type, const std::string* value) {
  if (value == nullptr || value->empty()) return;
  const std::size_t item = b.Open(type);
  const std::size_t data = b.Open("data");
  b.U32(1);  // UTF-8
  b.U32(0);
  b.Text(*value);
  b.Close(data);
  b.Close(item);
}

// "N" or "N/M" as FFmpeg reads it (atoi of each part); nothing for a track number 0.
void TrackItem(Boxes& b, const std::string* value) {
  if (value == nullptr) return;
  const long track = std::atol(value->c_str());
  // The field has 16 bits. Text that does not start with a number gives 0 and is dropped here too.
  if (track <= 0 || track > 0xFFFF) return;
  const std::size_t slash = value->find('/');
  // For "3/12" the first atol stops at the slash and gives 3, and this one gives 12. A total
  // outside 16 bits is written as 0, like a missing one.
  const long total = slash == std::string::npos ? 0 : std::atol(value->c_str() + slash + 1);
  const std::size_t item = b.Open("trkn");
  const std::size_t data = b.Open("data");
  b.U32(0);  // binary
  b.U32(0);
  b.U16(0);
  b.U16(static_cast<std::uint32_t>(track));
  b.U16(total > 0 && total <= 0xFFFF ? static_cast<std::uint32_t>(total) : 0);
  b.U16(0);
  b.Close(data);
  b.Close(item);
}

void Udta(Boxes& b, const std::vector<std::pair<std::string, std::string>>& tags) {
  const std::size_t udta = b.Open("udta");
  const std::size_t meta = b.OpenFull("meta", 0, 0);
  const std::size_t hdlr = b.OpenFull("hdlr", 0, 0);
  b.U32(0);
  b.Type("mdir");
  b.Type("appl");
  b.Zeros(9);  // reserved, an empty name
  b.Close(hdlr);
  const std::size_t ilst = b.Open("ilst");
  TextItem(b, "\xA9nam", Tag(tags, "title"));
  // Some literals below are split after \xA9 because their next letter is a hex digit: "\xA9"
  // followed directly by "alb" would be read as one longer escape.
  TextItem(b,
           "\xA9"
           "ART",
           Tag(tags, "artist"));
  TextItem(b,
           "\xA9"
           "alb",
           Tag(tags, "album"));
  TextItem(b,
           "\xA9"
           "day",
           Tag(tags, "date"));
  TextItem(b, "\xA9gen", Tag(tags, "genre"));
  TrackItem(b, Tag(tags, "track"));
  b.Close(ilst);
  b.Close(meta);
  b.Close(udta);
}

}  // namespace

namespace {

// "free" and a 32-bit "mdat" header for mediaSize bytes, or a 64-bit "mdat" header where the
// size does not fit in 32 bits.
std::array<std::uint8_t, kMediaHeaderSize> MediaHeader(std::uint64_t mediaSize) {
  std::array<std::uint8_t, kMediaHeaderSize> h{};
  const auto put = [&h](std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      h[at + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
  };
  const auto type = [&h](std::size_t at, const char* name) { std::memcpy(&h[at], name, 4); };
  // The size of "mdat" includes its own 8-byte header: 1000 media bytes give an empty "free" box
  // of 8 and an "mdat" of 1008.
  if (mediaSize + 8 <= kMax32) {
    put(0, 8, 4);
    type(4, "free");
    put(8, mediaSize + 8, 4);
    type(12, "mdat");
  } else {
    put(0, 1, 4);  // the size follows in 64 bits
    type(4, "mdat");
    // Here "mdat" starts at the first of the 16 bytes, so all of them count.
    put(8, mediaSize + 16, 8);
  }
  return h;
}

}  // namespace

Mp4Writer::Mp4Writer(OutputFile& out, Mp4Track track, bool ipod)
    : out_(&out), track_(std::move(track)), ipod_(ipod) {}

Status Mp4Writer::Begin() {
  Boxes b;
  const std::size_t ftyp = b.Open("ftyp");
  b.Type(ipod_ ? "M4A " : "isom");
  b.U32(0x200);
  static constexpr const char* kIpodBrands[] = {"M4A ", "isom", "iso2"};
  static constexpr const char* kMp4Brands[] = {"isom", "iso2", "mp41"};
  for (const char* brand : ipod_ ? kIpodBrands : kMp4Brands)
    b.Type(brand);
  b.Close(ftyp);
  b.Zeros(kMediaHeaderSize);  // filled in by Finish
  const std::vector<std::uint8_t> bytes = b.take();
  // The position of the first frame's first byte. Finish derives both the placeholder's place and
  // the media size from it.
  mediaStart_ = out_->size() + bytes.size();
  return out_->Write(bytes.data(), bytes.size());
}

Status Mp4Writer::Write(std::span<const std::uint8_t> frame, std::uint32_t duration) {
  // The sample size table has 32-bit entries.
  if (frame.size() > kMax32) return Status::Fail("an AAC frame is too large");
  // The frame is recorded before it is written, so after a failed write the tables no longer match
  // the file and Finish must not follow.
  sizes_.push_back(static_cast<std::uint32_t>(frame.size()));
  durations_.push_back(duration);
  return out_->Write(frame.data(), frame.size());
}

// Groups the frames into chunks of up to 1 MiB, with offsets counted from the first frame. Three
// frames of 500000 bytes give a chunk of two and then one at offset 1000000, as a third would make
// 1500000. A frame above the limit still gets a chunk to itself.
std::vector<Mp4Writer::Chunk> Mp4Writer::Chunks() const {
  std::vector<Chunk> chunks;
  std::uint64_t offset = 0;
  std::uint64_t chunkBytes = 0;
  for (const std::uint32_t size : sizes_) {
    if (chunks.empty() || (chunkBytes + size > kMaxChunkBytes && chunkBytes > 0)) {
      chunks.push_back({offset, 0});
      chunkBytes = 0;
    }
    ++chunks.back().samples;
    chunkBytes += size;
    offset += size;
  }
  return chunks;
}

namespace {

struct Bitrates {
  std::uint32_t buffer = 0;
  std::uint32_t max = 0;
  std::uint32_t average = 0;
};

// The largest frame, the most bits in any second, and the average over the whole stream.
Bitrates StreamBitrates(const std::vector<std::uint32_t>& sizes,
                        const std::vector<std::uint32_t>& durations, int rate) {
  Bitrates r;
  std::uint64_t totalBytes = 0;
  std::uint64_t totalSamples = 0;
  std::uint64_t windowBytes = 0;
  std::uint64_t windowSamples = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    r.buffer = std::max(r.buffer, sizes[i]);
    totalBytes += sizes[i];
    totalSamples += durations[i];
    windowBytes += sizes[i];
    windowSamples += durations[i];
    // Drops frames from the front until at most one second is left. At 48000 Hz with 1024 samples
    // a frame, 46 frames fit (47104) and the 47th pushes out the first.
    while (windowSamples > static_cast<std::uint64_t>(rate)) {
      windowBytes -= sizes[first];
      windowSamples -= durations[first++];
    }
    r.max = std::max(r.max,
                     static_cast<std::uint32_t>(std::min<std::uint64_t>(windowBytes * 8, kMax32)));
  }
  if (totalSamples > 0) {
    r.average = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        totalBytes * 8 * static_cast<std::uint64_t>(rate) / totalSamples, kMax32));
  }
  // A stream shorter than a second can average more than its fullest window: 8000 bytes in half a
  // second are 64000 bits, but 128000 bit/s.
  r.max = std::max(r.max, r.average);
  return r;
}

}  // namespace

// Builds the whole index for media that starts at mediaOffset; wide selects 64-bit chunk offsets.
// The length of the result depends on the tags, the records and wide but not on mediaOffset, which
// lets Finish measure it with offset 0.
std::vector<std::uint8_t> Mp4Writer::Moov(
    const std::vector<std::pair<std::string, std::string>>& tags, std::uint64_t mediaOffset,
    bool wide) const {
  std::uint64_t mediaDuration = 0;
  for (const std::uint32_t d : durations_)
    mediaDuration += d;
  const auto priming = static_cast<std::uint64_t>(std::max(track_.primingSamples, 0));
  // Priming samples are decoded but not heard: 481024 samples with 1024 of priming at 48000 Hz
  // show as 10000 ms. The media header below keeps the full 481024. A stream no longer than its
  // priming shows as 0.
  const std::uint64_t shown = mediaDuration > priming ? mediaDuration - priming : 0;
  const std::uint32_t movieDuration = InMovieTime(shown, track_.sampleRate);
  const auto rate = static_cast<std::uint32_t>(track_.sampleRate);

  Boxes b;
  const std::size_t moov = b.Open("moov");
  const std::size_t mvhd = b.OpenFull("mvhd", 0, 0);
  b.U32(0);  // creation and modification times
  b.U32(0);
  b.U32(kMovieTimescale);
  b.U32(movieDuration);
  b.U32(0x10000);  // rate 1.0
  b.U16(0x100);    // volume 1.0
  b.Zeros(10);
  Matrix(b);
  b.Zeros(24);
  b.U32(2);  // next track ID
  b.Close(mvhd);

  const std::size_t trak = b.Open("trak");
  const std::size_t tkhd = b.OpenFull("tkhd", 0, 3);  // enabled, in the movie
  b.U32(0);
  b.U32(0);
  b.U32(1);  // track ID
  b.U32(0);
  b.U32(movieDuration);
  b.Zeros(8);
  b.U16(0);      // layer
  b.U16(1);      // alternate group
  b.U16(0x100);  // volume
  b.U16(0);
  Matrix(b);
  b.U32(0);  // width, height
  b.U32(0);
  b.Close(tkhd);

  // The encoder's delay is cut at the start; the last frame's duration ends the sound.
  const std::size_t edts = b.Open("edts");
  const std::size_t elst = b.OpenFull("elst", 0, 0);
  b.U32(1);
  b.U32(movieDuration);
  // The edit's start is in samples, unlike its duration above, which is in milliseconds.
  b.U32(static_cast<std::uint32_t>(priming));
  b.U32(0x10000);
  b.Close(elst);
  b.Close(edts);

  const std::size_t mdia = b.Open("mdia");
  // Version 1 of the box has 64-bit times and a 64-bit duration; the timescale has 32 bits in
  // both.
  const bool longMedia = mediaDuration > kMax32;
  const std::size_t mdhd = b.OpenFull("mdhd", longMedia ? 1 : 0, 0);
  if (longMedia) {
    b.U64(0);
    b.U64(0);
    b.U32(rate);
    b.U64(mediaDuration);
  } else {
    b.U32(0);
    b.U32(0);
    b.U32(rate);
    b.U32(static_cast<std::uint32_t>(mediaDuration));
  }
  b.U16(0x55C4);  // language "und"
  b.U16(0);
  b.Close(mdhd);
  const std::size_t hdlr = b.OpenFull("hdlr", 0, 0);
  b.U32(0);
  b.Type("soun");
  b.Zeros(12);
  b.Text(std::string("SoundHandler", 13));  // with its terminating zero
  b.Close(hdlr);

  const std::size_t minf = b.Open("minf");
  const std::size_t smhd = b.OpenFull("smhd", 0, 0);
  b.U32(0);  // balance, reserved
  b.Close(smhd);
  const std::size_t dinf = b.Open("dinf");
  const std::size_t dref = b.OpenFull("dref", 0, 0);
  b.U32(1);
  b.Close(b.OpenFull("url ", 0, 1));  // the media is in this file
  b.Close(dref);
  b.Close(dinf);

  const std::size_t stbl = b.Open("stbl");
  const std::size_t stsd = b.OpenFull("stsd", 0, 0);
  b.U32(1);
  const std::size_t mp4a = b.Open("mp4a");
  b.Zeros(6);
  b.U16(1);  // data reference
  b.Zeros(8);
  b.U16(2);   // channels: the template value; the decoder configuration has the real count
  b.U16(16);  // sample size
  b.U32(0);
  // The field is 16.16 fixed point, so a rate such as 96000 does not fit and 0 is written; the
  // media header's timescale still has the real one.
  b.U32(rate <= 0xFFFF ? rate << 16 : 0);
  const std::size_t esds = b.OpenFull("esds", 0, 0);
  const std::size_t specific = 5 + track_.config.size();
  const std::size_t decoder = 13 + specific;
  b.Descriptor(3, 3 + 5 + decoder + 5 + 1);  // ES
  b.U16(1);                                  // ES ID: the track
  b.U8(0);
  b.Descriptor(4, decoder - 5);
  b.U8(0x40);  // MPEG-4 audio
  b.U8(0x15);  // audio stream
  const Bitrates bitrates = StreamBitrates(sizes_, durations_, track_.sampleRate);
  b.U24(bitrates.buffer);
  b.U32(bitrates.max);
  b.U32(bitrates.average);
  b.Descriptor(5, track_.config.size());
  b.Bytes(track_.config);
  b.Descriptor(6, 1);  // SL configuration
  b.U8(2);
  b.Close(esds);
  b.Close(mp4a);
  b.Close(stsd);

  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // (count, duration)
  for (const std::uint32_t d : durations_) {
    // Equal durations in a row share one entry, so 500 frames of 1024 samples become (500, 1024),
    // and a different last frame adds a second entry.
    if (runs.empty() || runs.back().second != d) runs.emplace_back(0, d);
    ++runs.back().first;
  }
  const std::size_t stts = b.OpenFull("stts", 0, 0);
  b.U32(static_cast<std::uint32_t>(runs.size()));
  for (const auto& [count, duration] : runs) {
    b.U32(count);
    b.U32(duration);
  }
  b.Close(stts);

  const std::vector<Chunk> chunks = Chunks();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> chunkRuns;  // (first chunk, samples)
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // An entry holds until the next one starts, and chunks count from 1: chunks of 700, 700 and
    // 300 frames give (1, 700) and (3, 300).
    if (chunkRuns.empty() || chunkRuns.back().second != chunks[i].samples)
      chunkRuns.emplace_back(static_cast<std::uint32_t>(i + 1), chunks[i].samples);
  }
  const std::size_t stsc = b.OpenFull("stsc", 0, 0);
  b.U32(static_cast<std::uint32_t>(chunkRuns.size()));
  for (const auto& [first, samples] : chunkRuns) {
    b.U32(first);
    b.U32(samples);
    b.U32(1);  // sample description
  }
  b.Close(stsc);

  const std::size_t stsz = b.OpenFull("stsz", 0, 0);
  b.U32(0);  // sizes vary
  b.U32(static_cast<std::uint32_t>(sizes_.size()));
  for (const std::uint32_t size : sizes_)
    b.U32(size);
  b.Close(stsz);

  const std::size_t stco = b.OpenFull(wide ? "co64" : "stco", 0, 0);
  b.U32(static_cast<std::uint32_t>(chunks.size()));
  for (const Chunk& c : chunks) {
    if (wide) {
      // Chunk offsets are counted from the start of the file, so the place of the first frame
      // after the move is added.
      b.U64(mediaOffset + c.offset);
    } else {
      b.U32(static_cast<std::uint32_t>(mediaOffset + c.offset));
    }
  }
  b.Close(stco);

  // The description and the mapping of all frames to it are left out when there are no frames.
  if (!sizes_.empty()) {
    // AAC needs the frame before a seek point decoded first ("roll" of -1).
    const std::size_t sgpd = b.OpenFull("sgpd", 1, 0);
    b.Type("roll");
    b.U32(2);  // entry size
    b.U32(1);
    b.U16(0xFFFF);
    b.Close(sgpd);
    const std::size_t sbgp = b.OpenFull("sbgp", 0, 0);
    b.Type("roll");
    b.U32(1);
    b.U32(static_cast<std::uint32_t>(sizes_.size()));
    b.U32(1);
    b.Close(sbgp);
  }
  b.Close(stbl);
  b.Close(minf);
  b.Close(mdia);
  b.Close(trak);
  Udta(b, tags);
  b.Close(moov);
  return b.take();
}

Status Mp4Writer::MoveMediaBack(std::uint64_t from, std::uint64_t by) {
  // The block is never larger than the range to move, so a short stream takes little memory.
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(std::min<std::uint64_t>(kMoveBlock, out_->size() - from)));
  // From the end to the front, so that no byte is overwritten before it was moved.
  for (std::uint64_t end = out_->size(); end > from;) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), end - from));
    end -= n;
    Status s = out_->ReadAt(end, block.data(), n);
    // The target may overlap the block just read when by is smaller than n, which does no harm
    // because the bytes are already in memory.
    if (s.ok()) s = out_->WriteAt(end + by, block.data(), n);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status Mp4Writer::Finish(const std::vector<std::pair<std::string, std::string>>& tags) {
  const std::uint64_t headerAt = mediaStart_ - kMediaHeaderSize;
  const std::uint64_t mediaSize = out_->size() - mediaStart_;
  // The index stands before the media, so the offsets in it depend on its own length. It is built
  // once to be measured and again with the real offset.
  const std::uint64_t narrowSize = Moov(tags, 0, false).size();
  // The sum is the size of the finished file with 32-bit offsets; if it goes past 32 bits, the
  // index is measured again with the longer entries.
  const bool wide = mediaStart_ + narrowSize + mediaSize > kMax32;
  const std::uint64_t moovSize = wide ? Moov(tags, 0, true).size() : narrowSize;
  const std::vector<std::uint8_t> moov = Moov(tags, mediaStart_ + moovSize, wide);

  const std::array<std::uint8_t, kMediaHeaderSize> header = MediaHeader(mediaSize);
  // Frames appended so far must be in the file before they are read back by position.
  Status s = out_->Flush();
  // The move has to come first: the index is written over the placeholder and, when longer than 16
  // bytes, over the old place of the first frames.
  if (s.ok()) s = MoveMediaBack(headerAt, moovSize);
  if (s.ok()) s = out_->WriteAt(headerAt, moov.data(), moov.size());
  // The media header ends at mediaStart_ + moovSize, exactly the offset the index was built with.
  if (s.ok()) s = out_->WriteAt(headerAt + moovSize, header.data(), header.size());
  return s;
}

}  // namespace sonvia::enc
