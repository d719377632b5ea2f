#pragma once
// A library and its mirror in a temporary folder, and a mirror run as the batch will drive it:
// records opened, plan made, each action carried out (conversions by a stand-in encoder).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>
#include <xxhash.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AudioHash.h"
#include "FfmpegTools.h"
#include "Files.h"
#include "MirrorFingerprint.h"
#include "MirrorPlan.h"
#include "MirrorRecords.h"
#include "MirrorUpdate.h"
#include "TempDir.h"
#include "TempOutput.h"

namespace sonvia::convert::test {

namespace fs = std::filesystem;

// Writes a conversion's temporary output from the source; false when it failed. named: the
// temporary output needs a name (a program writes it by its path).
struct Encoder {
  std::function<bool(const std::string& source, TempOutput& temp)> write;
  bool named = false;
};

struct RunOutcome {
  MirrorPlan plan;
  std::vector<std::string> notes;
  std::string error;  // of opening the record, or of the first step that failed
  int encoded = 0;    // conversions the encoder carried out
  int named = 0;      // sources the namer was asked for
  int leftAlone = 0;  // steps that found their file changed
};

struct RunSetup {
  MirrorOptions options;
  MirrorShard shard;
  std::string fingerprint = "settings-1";
  // The output's name in the mirror from the source's path relative to the library; the
  // source's folder and name with ".mp3" unless set.
  std::function<std::string(const std::string& rel)> name;
  Encoder encoder;     // the stand-in (a copy of the source) unless set
  std::string mirror;  // the mirror folder, when another than the fixture's
};

// Sources made once per test program: short MP3 tones (two different sounds) and a FLAC one.
class MirrorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    samples_ = new sonvia::test::TempDir();
    MakeSample(Sample("a.mp3"), 440, {"-c:a", "libmp3lame", "-b:a", "64k"});
    MakeSample(Sample("b.mp3"), 660, {"-c:a", "libmp3lame", "-b:a", "64k"});
    MakeSample(Sample("a.flac"), 440, {"-c:a", "flac"});
  }
  static void TearDownTestSuite() {
    delete samples_;
    samples_ = nullptr;
  }
  static std::string Sample(const std::string& name) { return samples_->File(name); }
  static void MakeSample(const std::string& path, int frequency, std::vector<std::string> codec) {
    std::vector<std::string> args = sonvia::test::Tone(frequency, 44100, 0.4);
    args.insert(args.end(), codec.begin(), codec.end());
    ASSERT_TRUE(sonvia::test::Ffmpeg(args, path)) << path;
  }

  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    library_ = dir_.File("library");
    mirror_ = dir_.File("mirror");
    fs::create_directories(library_);
    fs::create_directories(mirror_);
  }

  std::string Lib(const std::string& rel) const { return library_ + "/" + rel; }
  std::string Mir(const std::string& rel) const { return mirror_ + "/" + rel; }

  // A source at rel (relative to the library) from a sample, with artist and title tags.
  void AddSource(const std::string& rel, const std::string& sample = "a.mp3",
                 const std::string& title = "") {
    fs::create_directories(fs::path(Lib(rel)).parent_path());
    fs::copy_file(Sample(sample), Lib(rel), fs::copy_options::overwrite_existing);
    SetTitle(Lib(rel), title.empty() ? fs::path(rel).stem().string() : title);
  }
  // A file of the library with the given bytes.
  void AddFile(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(Lib(rel)).parent_path());
    ASSERT_TRUE(sonvia::test::WriteFile(Lib(rel), bytes)) << rel;
    Age(Lib(rel));
  }
  // An hour old: a file changed in the second its row is written would be read again ("racily
  // clean"), and the tests run faster than a second.
  static void Age(const std::string& path) {
    static int step = 0;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1) +
                                  std::chrono::milliseconds(++step));
  }
  static void SetTitle(const std::string& path, const std::string& title) {
    {
      // TagLib writes the last of it when the file is closed.
      TagLib::FileRef ref(path.c_str(), false);
      ASSERT_FALSE(ref.isNull()) << path;
      TagLib::PropertyMap properties = ref.file()->properties();
      properties.replace("TITLE", TagLib::StringList(TagLib::String(title, TagLib::String::UTF8)));
      properties.replace("ARTIST", TagLib::StringList("Jemand"));
      ref.file()->setProperties(properties);
      ASSERT_TRUE(ref.save()) << path;
    }
    Age(path);
  }
  static std::string TitleOf(const std::string& path) {
    TagLib::FileRef ref(path.c_str(), false);
    if (ref.isNull()) return "<unreadable>";
    return ref.tag()->title().to8Bit(true);
  }

  static std::string NameByFolderAndStem(const std::string& rel) {
    const fs::path p(rel);
    return (p.parent_path() / p.stem()).string() + ".mp3";
  }

  // A whole run: records, plan, every action.
  RunOutcome Run(const RunSetup& setup = {}) const {
    RunOutcome outcome;
    auto check = CheckMirrorFolders(library_, setup.mirror.empty() ? mirror_ : setup.mirror);
    if (!check.folders) {
      outcome.error = check.error;
      return outcome;
    }
    auto opened = MirrorRecords::Open(check.folders->mirror, setup.shard);
    outcome.notes = opened.notes;
    if (!opened.records) {
      outcome.error = opened.error;
      return outcome;
    }
    MirrorPlanInput input;
    input.folders = *check.folders;
    input.records = opened.records.get();
    input.fingerprint = setup.fingerprint;
    input.options = setup.options;
    const auto name = setup.name ? setup.name : NameByFolderAndStem;
    const std::string mirror = input.folders.mirror;
    const std::size_t skip = input.folders.library.size() + 1;
    input.namer = [&outcome, name, mirror, skip](const std::string& source) {
      ++outcome.named;
      return ExpectedOutput{mirror + "/" + name(source.substr(skip)), {}};
    };
    outcome.plan = PlanMirror(input);
    if (!outcome.plan.error.empty()) {
      outcome.error = outcome.plan.error;
      return outcome;
    }
    MirrorContext context{input.folders, opened.records.get(), setup.fingerprint};
    MirrorTagging tagging;
    tagging.cells = [](const std::string& source) { return MirrorCellsOf(source, {}); };
    const Encoder encode = setup.encoder.write ? setup.encoder : kCopyEncoder;
    std::vector<MirrorAction> refreshed;
    for (const MirrorAction& action : outcome.plan.actions) {
      MirrorStep step;
      if (action.kind == MirrorActionKind::Convert || action.kind == MirrorActionKind::Reconvert) {
        step = Convert(context, action, encode, outcome);
      } else if (action.kind == MirrorActionKind::Skip && action.refresh) {
        refreshed.push_back(action);
      } else {
        step = ApplyMirrorAction(context, action, tagging);
      }
      if (step.leftAlone) ++outcome.leftAlone;
      if (!step.ok && outcome.error.empty()) outcome.error = step.error;
    }
    const MirrorStep recorded = RecordRefreshed(context, refreshed);
    if (!recorded.ok && outcome.error.empty()) outcome.error = recorded.error;
    return outcome;
  }

  // What the batch and the core do with a conversion: begin, a temporary output of the core's
  // own written and committed under the output's name, then finish or give up.
  static MirrorStep Convert(MirrorContext& context, const MirrorAction& action,
                            const Encoder& encode, RunOutcome& outcome) {
    MirrorOutputJob job;
    MirrorStep begun = BeginConversion(context, action, &job);
    if (!begun.ok || begun.leftAlone) return begun;
    ++outcome.encoded;
    ConversionResult result;
    int error = 0;
    auto temp = TempOutput::Create(job.outputPath, !encode.named, &error);
    if (temp) {
      const MirrorStep noted = NoteConversionFile(context.records->own().path(), action.source,
                                                  *IdentityOfFd(temp->fd()));
      if (noted.ok && encode.write(job.sourcePath, *temp)) {
        const TempOutput::Committed committed =
            temp->Commit(job.outputPath, job.replaceOnly, true, true);
        result.outcome = committed.ok ? Outcome::Converted : Outcome::Failed;
        result.output = job.outputPath;
        result.outputIdentity = committed.identity;
        result.reason = "commit: " + std::to_string(committed.error);
      }
    }
    if (!result.converted()) {
      if (temp) temp->Remove();
      static_cast<void>(AbandonConversion(context, job));
      return {false, false, "conversion failed: " + job.sourcePath + " " + result.reason};
    }
    const SourceDigests digests = DigestSource(job.sourcePath);
    return FinishConversion(context, action, job, result, &digests);
  }
  static std::optional<FileIdentity> IdentityOfFd(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
  }

  // The stand-in encoder: the source's bytes (an MP3 stays an MP3), written into the file.
  static bool CopyInto(const std::string& source, TempOutput& temp) {
    return convert::CopyInto(source, temp.fd()) == 0;
  }
  static inline const Encoder kCopyEncoder{CopyInto, false};
  // The real thing: ffmpeg writes an MP3 into the file, by its name.
  static inline const Encoder kFfmpegMp3Encoder{
      [](const std::string& source, TempOutput& temp) {
        return sonvia::test::Ffmpeg(
            {"-i", source, "-c:a", "libmp3lame", "-b:a", "64k", "-f", "mp3"}, temp.path());
      },
      true};

  // Every file of the mirror (hidden ones too, the record files not) with its bytes' hash.
  std::map<std::string, std::string> Snapshot(const std::string& mirror = "") const {
    const std::string folder = mirror.empty() ? mirror_ : mirror;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const std::string rel = fs::relative(entry.path(), folder).string();
      if (entry.is_directory()) {
        files[rel + "/"] = "folder";
        continue;
      }
      if (rel.starts_with(".sonvia-mirror") && rel.find(".sqlite") != std::string::npos) continue;
      const auto bytes = sonvia::test::ReadFile(entry.path().string());
      const XXH64_hash_t hash = XXH64(bytes.data(), bytes.size(), 0);
      files[rel] = std::to_string(hash);
    }
    return files;
  }

  static std::vector<MirrorActionKind> Kinds(const MirrorPlan& plan) {
    std::vector<MirrorActionKind> kinds;
    for (const MirrorAction& a : plan.actions)
      kinds.push_back(a.kind);
    return kinds;
  }
  // The action of source (relative to the library); a Failed one with error "none" when the
  // plan has none.
  static MirrorAction ActionOf(const MirrorPlan& plan, const std::string& source) {
    for (const MirrorAction& a : plan.actions) {
      if (a.source == source) return a;
    }
    MirrorAction none;
    none.kind = MirrorActionKind::Failed;
    none.error = "none";
    return none;
  }
  static fs::file_time_type TimeOf(const std::string& path) { return fs::last_write_time(path); }

  static sonvia::test::TempDir* samples_;
  sonvia::test::TempDir dir_;
  std::string library_;
  std::string mirror_;
};

inline sonvia::test::TempDir* MirrorTest::samples_ = nullptr;

}  // namespace sonvia::convert::test
