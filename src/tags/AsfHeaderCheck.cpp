/*
 * Walks an ASF header object by object, keeping no tag data, to learn whether an entry count runs
 * on past the end of the stream. AsfCountsFit builds an AsfWalk, whose Fits passes the objects to
 * Object, which skips their content or goes on to Entries or Extension. All of them move one
 * shared position, so the order of reads and skips must stay that of the format. A false from
 * Entries is handed straight up, while a header that breaks off between objects gives true.
 */
#include "AsfHeaderCheck.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace sonvia::tags {
namespace {

const TagLib::ByteVector kHeader("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C",
                                 16);
const TagLib::ByteVector kContentDescription(
    "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const TagLib::ByteVector kExtendedContent(
    "\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50", 16);
const TagLib::ByteVector kHeaderExtension(
    "\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65", 16);
const TagLib::ByteVector kMetadata(
    "\xEA\xCB\xF8\xC5\xAF\x5B\x77\x48\x84\x67\xAA\x8C\x44\xFA\x4C\xCA", 16);
const TagLib::ByteVector kMetadataLibrary(
    "\x94\x1C\x23\x44\x98\x94\xD1\x49\xA1\x41\x1D\x13\x4E\x45\x70\x54", 16);

// Entry kinds as TagLib numbers them: extended content description, metadata, metadata library.
enum class Kind { kExtended, kStream, kLibrary };

// The file read the way TagLib's ASF reader reads it: a short read moves to the end and gives 0.
class AsfWalk {
 public:
  explicit AsfWalk(TagLib::IOStream& stream) : stream_(stream), length_(stream.length()) {}

  bool Fits() {
    if (Bytes(16) != kHeader) return true;
    Number(8);  // the header's size
    // The count is taken as signed: a value of 0x80000000 or more turns negative, the loop does
    // not run and the result is true.
    const auto objects = static_cast<std::int32_t>(Number(4).value_or(0));
    Skip(2);
    for (std::int32_t i = 0; i < objects; ++i) {
      const TagLib::ByteVector id = Bytes(16);
      const std::optional<std::uint64_t> size = Number(8);
      if (id.size() != 16 || !size) return true;  // TagLib stops here
      if (!Object(id, *size)) return false;
    }
    return true;
  }

 private:
  TagLib::ByteVector Bytes(unsigned int count) {
    // Seeking before every read lets Skip change pos_ alone, without touching the stream.
    stream_.seek(pos_, TagLib::IOStream::Beginning);
    TagLib::ByteVector bytes = stream_.readBlock(count);
    // Moves on by what was really read, so pos_ does not pass the end on a short read.
    pos_ += bytes.size();
    return bytes;
  }
  // A little-endian number; std::nullopt (TagLib's 0) when the file ends inside it.
  std::optional<std::uint64_t> Number(unsigned int width) {
    const TagLib::ByteVector bytes = Bytes(width);
    if (bytes.size() != width) return std::nullopt;
    std::uint64_t value = 0;
    // Runs from the last byte to the first, as the last is the most significant: 34 12 gives 0x12,
    // then 0x1234.
    for (unsigned int i = width; i-- > 0;)
      value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
  }
  void Skip(std::uint64_t count) {
    // Stops at length_, which keeps pos_ in the range where Entries can detect the end by
    // comparing the two.
    pos_ = static_cast<long>(std::min<std::uint64_t>(static_cast<std::uint64_t>(length_),
                                                     static_cast<std::uint64_t>(pos_) + count));
  }

  bool Object(const TagLib::ByteVector& id, std::uint64_t size) {
    if (id == kContentDescription) {
      // The five lengths stand together before the five texts, so they are summed first and the
      // texts skipped in one step.
      std::uint64_t lengths = 0;
      for (int i = 0; i < 5; ++i)
        lengths += Number(2).value_or(0);
      Skip(lengths);
    } else if (id == kExtendedContent) {
      return Entries(Kind::kExtended);
    } else if (id == kHeaderExtension) {
      return Extension();
    } else {
      Plain(size);
    }
    return true;
  }

  // An object TagLib keeps as bytes: read only when its size is plausible.
  void Plain(std::uint64_t size) {
    // Only the low 32 bits of the size count. The 24 bytes of id and size are already read and
    // come off: a size of 30 skips 6 more, while 24 or less, or more than the file's length, skips
    // nothing.
    const auto truncated = static_cast<std::uint32_t>(size);
    if (truncated > 24 && truncated <= static_cast<std::uint64_t>(length_)) Skip(truncated - 24);
  }

  bool Extension() {
    Skip(18);
    const std::uint64_t dataSize = Number(4).value_or(0);
    for (std::uint64_t done = 0; done < dataSize;) {
      const TagLib::ByteVector id = Bytes(16);
      const std::optional<std::uint64_t> size = Number(8);
      // Refusing a size above what is left keeps done at or below dataSize, so the subtraction
      // cannot wrap. A size of 0 leaves done unchanged, but the loop still ends, since each pass
      // reads 24 bytes until the file runs out.
      if (id.size() != 16 || !size || static_cast<std::int64_t>(*size) < 0 ||
          *size > dataSize - done) {
        return true;
      }
      if (id == kMetadata || id == kMetadataLibrary) {
        if (!Entries(id == kMetadata ? Kind::kStream : Kind::kLibrary)) return false;
      } else {
        Plain(*size);
      }
      done += *size;
    }
    return true;
  }

  bool Entries(Kind kind) {
    for (std::uint64_t count = Number(2).value_or(0); count > 0; --count) {
      // Tested before each entry, so an entry may end exactly at the end of the file. With a count
      // of 3 and a file ending after the second entry, the third pass gives false.
      if (pos_ >= length_) return false;
      Entry(kind);
    }
    return true;
  }

  void Entry(Kind kind) {
    std::uint64_t nameLength = 0;
    std::uint64_t type = 0;
    std::uint64_t size = 0;
    if (kind == Kind::kExtended) {
      nameLength = Number(2).value_or(0);
      // Here the name comes before the type and size; in the other two kinds it follows them, so
      // its skip has to wait.
      Skip(nameLength);
      type = Number(2).value_or(0);
      size = Number(2).value_or(0);
    } else {
      Skip(4);  // language or reserved, stream
      nameLength = Number(2).value_or(0);
      type = Number(2).value_or(0);
      size = Number(4).value_or(0);
      Skip(nameLength);
    }
    // Unicode, bytes and GUID values take their size; numbers their width; others nothing.
    switch (type) {
      case 0:
      case 1:
      case 6:
        Skip(size);
        break;
      case 2:
        // This type is the only one whose width depends on the kind: 4 bytes in an extended entry,
        // 2 in the others.
        Skip(kind == Kind::kExtended ? 4 : 2);
        break;
      case 3:
        Skip(4);
        break;
      case 4:
        Skip(8);
        break;
      case 5:
        Skip(2);
        break;
      default:
        break;
    }
  }

  TagLib::IOStream& stream_;
  const long length_;
  long pos_ = 0;
};

}  // namespace

bool AsfCountsFit(TagLib::IOStream& stream) {
  const bool fits = AsfWalk(stream).Fits();
  // The walk leaves the stream wherever it stopped; the caller gets it back at the start, whatever
  // the result.
  stream.seek(0, TagLib::IOStream::Beginning);
  return fits;
}

}  // namespace sonvia::tags
