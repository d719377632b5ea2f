/*
 * Reads six texts from a container's metadata with FFmpeg, over a descriptor the caller has
 * already opened. FfmpegTexts chooses the demuxer by extension, wraps the descriptor in an
 * FdSource, and gives FFmpeg an I/O context whose callbacks, ReadPacket and Seek, work on that
 * source. The source must outlive the I/O context, and that in turn the format context.
 */
#include "FfmpegTags.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <map>

#include "FfmpegPtr.h"

namespace sonvia::tags {
namespace {

// The FFmpeg demuxers each extension may be read with.
const char* DemuxersFor(const std::string& ext) {
  // Keys are matched exactly, in lower case with the dot; an extension not listed makes
  // FfmpegTexts return nothing.
  static const std::map<std::string, const char*> demuxers = {
      {".mp4", "mov"}, {".m4a", "mov"}, {".m4b", "mov"}};
  const auto it = demuxers.find(ext);
  return it == demuxers.end() ? nullptr : it->second;
}

// The file as FFmpeg reads it: from its own position, through pread.
struct FdSource {
  int fd;
  // Kept apart from the descriptor's own offset, which pread neither uses nor moves.
  std::int64_t pos = 0;
  std::int64_t size = 0;
};

// A short read is passed on as it is, since FFmpeg asks again. The end must be reported as
// AVERROR_EOF, not as 0.
int ReadPacket(void* opaque, std::uint8_t* buf, int size) {
  auto* source = static_cast<FdSource*>(opaque);
  for (;;) {
    const ssize_t got = ::pread(source->fd, buf, static_cast<std::size_t>(size), source->pos);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
    source->pos += got;
    return static_cast<int>(got);
  }
}

std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
  auto* source = static_cast<FdSource*>(opaque);
  std::int64_t base = 0;
  // AVSEEK_FORCE is only a hint and is masked off. AVSEEK_SIZE asks for the size and must not move
  // the position.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return source->size;
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = source->pos;
      break;
    case SEEK_END:
      base = source->size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  // Checked before adding, so the sum can't overflow: from position 100, -100 leads to 0 and -101
  // is refused. A position past the end is allowed; the next read then reports the end.
  if (offset < -base || offset > std::numeric_limits<std::int64_t>::max() - base) {
    return AVERROR(EINVAL);
  }
  source->pos = base + offset;
  return source->pos;
}

// Nested opens (playlists, references to other files) are refused.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

struct IoContextDeleter {
  void operator()(AVIOContext* io) const {
    // FFmpeg may have replaced the buffer given at creation, so the context's current one is
    // freed, and before the context, which doesn't free it itself.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
using IoContext = std::unique_ptr<AVIOContext, IoContextDeleter>;

IoContext MakeIo(FdSource& source) {
  constexpr int kBufferSize = 1 << 16;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
  if (buffer == nullptr) return nullptr;
  IoContext io(avio_alloc_context(buffer, kBufferSize, 0, &source, ReadPacket, nullptr, Seek));
  // The context takes over the buffer only if it was created.
  if (io == nullptr) av_free(buffer);
  return io;
}

// otherKey is tried only when key is absent; a key present with an empty value gives the empty
// text.
std::string Value(const AVFormatContext& ctx, const char* key, const char* otherKey = nullptr) {
  const AVDictionaryEntry* entry = av_dict_get(ctx.metadata, key, nullptr, 0);
  if (entry == nullptr && otherKey != nullptr)
    entry = av_dict_get(ctx.metadata, otherKey, nullptr, 0);
  return entry != nullptr && entry->value != nullptr ? entry->value : "";
}

}  // namespace

// Locals are destroyed in reverse order, so ctx goes before io and source, which it still refers
// to.
std::optional<SourceTexts> FfmpegTexts(const std::string& extension, int fd) {
  const char* demuxers = DemuxersFor(extension);
  struct stat st {};
  if (demuxers == nullptr || ::fstat(fd, &st) != 0) return std::nullopt;
  FdSource source{fd, 0, static_cast<std::int64_t>(st.st_size)};
  IoContext io = MakeIo(source);
  AVFormatContext* raw = avformat_alloc_context();
  if (io == nullptr || raw == nullptr) {
    // Either allocation may have failed; freeing a null context does nothing.
    avformat_free_context(raw);
    return std::nullopt;
  }
  raw->pb = io.get();
  // Marks pb as ours, so FFmpeg leaves it open when it closes the input.
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  raw->io_open = RefuseOpen;
  ff::Dictionary options;
  // Limits probing to the demuxer chosen by extension, whatever format the content resembles.
  if (!options.Set("format_whitelist", demuxers)) {
    avformat_free_context(raw);
    return std::nullopt;
  }
  // On failure avformat_open_input frees the context itself.
  if (avformat_open_input(&raw, "", nullptr, options.address()) < 0) return std::nullopt;
  const ff::InputContext ctx(raw);
  return SourceTexts{Value(*ctx, "artist"), Value(*ctx, "title"),        Value(*ctx, "album"),
                     Value(*ctx, "genre"),  Value(*ctx, "date", "year"), Value(*ctx, "track")};
}

}  // namespace sonvia::tags
