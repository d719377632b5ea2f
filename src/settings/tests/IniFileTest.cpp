/*
 * Exercises IniFile on real files in a temporary directory: parsing text into strings, numbers and
 * booleans, changing the text in memory, and saving it. Tests that start from given content go
 * through the fixture's Load, and the parameterised suites feed one small file per case into a
 * single read. Writes show in Text() at once but reach the disk through Save, which gives
 * std::nullopt on success and a message on failure. What was stored is then judged by reading the
 * raw file or by opening a second IniFile on the same path.
 */
#include "IniFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "TempDir.h"

namespace sonvia {
namespace {

class IniFileTest : public ::testing::Test {
 protected:
  // Writes the file before building the IniFile, so the returned object finds the text whenever it
  // reads. A further call replaces the earlier content.
  IniFile Load(const std::string& text) {
    WriteText(path_, text);
    return IniFile(path_);
  }
  // Must stay above path_, whose initialiser calls dir_.File(); members are built in the order of
  // their declaration.
  TempDir dir_;
  std::string path_ = dir_.File("settings.ini");
};

// One small file and what NamingMask in [Allgemein] must read as. The name becomes the test's
// suffix, so it has to be unique in the suite and fit for a test name.
struct StringCase {
  const char* name;
  // A std::string and not a C string, because two cases carry a NUL in the middle of the file.
  std::string file;
  std::string expected;
};
// Found by GoogleTest through the namespace of StringCase; failures then show the case's name.
void PrintTo(const StringCase& c, std::ostream* os) {
  *os << c.name;
}

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in Test a second time.
class ReadStringTest : public IniFileTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(ReadStringTest, ReadsValueByProfileRules) {
  IniFile ini = Load(GetParam().file);
  // The default differs from every stored value, so a key that is present but empty (expected "")
  // can be told from a key that was not found.
  EXPECT_EQ(ini.ReadString("Allgemein", "NamingMask", "<default>"), GetParam().expected);
}

// Blanks around a value go first, then one matching pair of quotes: = " a " keeps the inner
// blanks, and ""x"" still has one pair left. The cases with a NUL pass the full length, 32 and 33
// bytes, since a std::string built from the bare literal would end at the NUL. In the second of
// them the value is cut at the NUL before it is trimmed, so " ab " becomes "ab".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStringTest,
    ::testing::Values(
        StringCase{"Plain", "[Allgemein]\nNamingMask=[Titel]\n", "[Titel]"},
        StringCase{"OtherLetterCases", "[ALLGEMEIN]\nnamingmask=[Titel]\n", "[Titel]"},
        StringCase{"BlanksAroundEverything", "  [ Allgemein ]  \n\t NamingMask \t=  a b \t\n",
                   "a b"},
        StringCase{"DoubleQuotesKeepInnerBlanks", "[Allgemein]\nNamingMask= \" a \" \n", " a "},
        StringCase{"SingleQuotes", "[Allgemein]\nNamingMask='x'\n", "x"},
        StringCase{"OnlyOnePairOfQuotes", "[Allgemein]\nNamingMask=\"\"x\"\"\n", "\"x\""},
        StringCase{"UnmatchedQuotesStay", "[Allgemein]\nNamingMask=\"x'\n", "\"x'"},
        StringCase{"LoneQuoteStays", "[Allgemein]\nNamingMask=\"\n", "\""},
        StringCase{"EqualsInValue", "[Allgemein]\nNamingMask=a=b\n", "a=b"},
        StringCase{"EmptyValue", "[Allgemein]\nNamingMask=\n", ""},
        StringCase{"FirstOfTwoKeys", "[Allgemein]\nNamingMask=1\nNamingMask=2\n", "1"},
        StringCase{"FirstOfTwoSections", "[Allgemein]\nNamingMask=1\n[allgemein]\nNamingMask=2\n",
                   "1"},
        StringCase{"KeyInOtherSection", "[MP3-Format]\nNamingMask=x\n", "<default>"},
        StringCase{"KeyBeforeAnySection", "NamingMask=x\n[Allgemein]\n", "<default>"},
        StringCase{"CommentIsNoKey", "[Allgemein]\n;NamingMask=x\n", "<default>"},
        StringCase{"MissingSection", "[Other]\nA=1\n", "<default>"},
        StringCase{"CrLfAndBom", "\xEF\xBB\xBF[Allgemein]\r\nNamingMask=\xC3\xA4\r\n", "\xC3\xA4"},
        StringCase{"NoFinalLineBreak", "[Allgemein]\nNamingMask=end", "end"},
        // As a C string would: a file named from the value holds what is read.
        StringCase{"EndsAtANul", std::string("[Allgemein]\nNamingMask=[Ti\0tel]\n", 32), "[Ti"},
        StringCase{"EndsAtANulBeforeItsBlanks",
                   std::string("[Allgemein]\nNamingMask= ab \0 \"c\"\n", 33), "ab"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(IniFileTest, NumbersEndAtANulToo) {
  // The 11 bytes include the NUL and the x behind it. If the x still counted, the value would be
  // no number and the read would give 7.
  IniFile ini = Load(std::string("[S]\nK=12\0x\n", 11));
  EXPECT_EQ(ini.ReadInteger("S", "K", 7), 12);
}

// The limit counts characters, not bytes. The value has 2100 characters in 4200 bytes, and the
// read must give 2047 characters in 4094 bytes. A limit of 2047 bytes would also cut the last
// umlaut in half.
TEST_F(IniFileTest, ReadsAtMost2047Characters) {
  const std::string umlaut = "\xC3\xA4";  // two bytes, one character
  std::string longValue;
  for (int i = 0; i < 2100; ++i)
    longValue += umlaut;
  IniFile ini = Load("[S]\nK=" + longValue + "\n");
  std::string read = ini.ReadString("S", "K", "");
  EXPECT_EQ(read.size(), 2047 * umlaut.size());
  EXPECT_EQ(read, longValue.substr(0, 2047 * umlaut.size()));
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsNotCreatedByReading) {
  IniFile ini(path_);
  EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("S", "K", 7), 7);
  EXPECT_TRUE(ini.ReadBool("S", "K", true));
  EXPECT_FALSE(std::filesystem::exists(path_));
}

// The default 99 is no case's parsed result, so 99 in the expected column means that the text was
// rejected.
struct IntegerCase {
  const char* stored;
  int expected;  // with default 99
};
// The quotes make an empty value and outer blanks visible in a failure message.
void PrintTo(const IntegerCase& c, std::ostream* os) {
  *os << '"' << c.stored << '"';
}

class ReadIntegerTest : public IniFileTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(ReadIntegerTest, ParsesDecimalAndHexOrGivesDefault) {
  IniFile ini = Load(std::string("[S]\nK=") + GetParam().stored + "\n");
  EXPECT_EQ(ini.ReadInteger("S", "K", 99), GetParam().expected) << GetParam().stored;
}

// Hexadecimal takes 0x, 0X or $ after an optional sign, so -$10 is -16. It may fill all 32 bits
// and is then read as signed: $FFFFFFFF gives -1, while $100000000 needs a 33rd bit and gives the
// default. Decimal has to fit an int, so 2147483648 is rejected. A single stray character rejects
// the whole value: 12abc gives 99, not 12. The smallest int is written as a subtraction because
// 2147483648 is no int literal.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIntegerTest,
    ::testing::Values(IntegerCase{"11", 11}, IntegerCase{"0x0B", 11}, IntegerCase{"0X0b", 11},
                      IntegerCase{"$1F", 31}, IntegerCase{"-1", -1}, IntegerCase{"+7", 7},
                      IntegerCase{"  42  ", 42}, IntegerCase{"'7'", 7}, IntegerCase{"\"-3\"", -3},
                      IntegerCase{"-$10", -16}, IntegerCase{"$FFFFFFFF", -1},
                      IntegerCase{"2147483647", 2147483647},
                      IntegerCase{"-2147483648", -2147483647 - 1}, IntegerCase{"2147483648", 99},
                      IntegerCase{"abc", 99}, IntegerCase{"", 99}, IntegerCase{"12abc", 99},
                      IntegerCase{"1.5", 99}, IntegerCase{"0x", 99}, IntegerCase{"$", 99},
                      IntegerCase{"-", 99}, IntegerCase{"0x1G", 99}, IntegerCase{"1 2", 99},
                      IntegerCase{"$100000000", 99}));

TEST_F(IniFileTest, BoolsReadAsIntegers) {
  IniFile ini = Load("[S]\nOne=1\nZero=0\nTwo=2\nMinus=-1\nHex=$0\nWord=yes\n");
  EXPECT_TRUE(ini.ReadBool("S", "One", false));
  EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
  // Any number other than zero is true, negative ones included.
  EXPECT_TRUE(ini.ReadBool("S", "Two", false));
  EXPECT_TRUE(ini.ReadBool("S", "Minus", false));
  EXPECT_FALSE(ini.ReadBool("S", "Hex", true));
  // A word is no number, so the default decides; asking with both defaults shows that the text
  // itself has no influence.
  EXPECT_TRUE(ini.ReadBool("S", "Word", true));
  EXPECT_FALSE(ini.ReadBool("S", "Word", false));
}

TEST_F(IniFileTest, WritesInPlaceAtSectionEndOrInNewSection) {
  // X has a blank on each side of its equals sign. A write replaces what follows the sign and
  // keeps what precedes it, so "X = 1" turns into "X =10".
  IniFile ini = Load(
      "[A]\n"
      "X = 1\n"
      "Y=2\n"
      "\n"
      "; about B\n"
      "[B]\n"
      "Z=3\n");
  ini.WriteInteger("a", "x", 10);    // in place, in any letter case, keeping the key's spelling
  ini.WriteString("A", "New", "n");  // after the section's last key, before the blank line
  ini.WriteBool("C", "Flag", true);  // new section at the end
  ini.WriteString("B", "Z", "30");
  // Compared before Save, so this is the edited text in memory. The new section follows the last
  // line directly, with no blank line added.
  EXPECT_EQ(ini.Text(),
            "[A]\n"
            "X =10\n"
            "Y=2\n"
            "New=n\n"
            "\n"
            "; about B\n"
            "[B]\n"
            "Z=30\n"
            "[C]\n"
            "Flag=1\n");
  ASSERT_EQ(ini.Save(), std::nullopt);
  EXPECT_EQ(ReadText(path_), ini.Text());
  // Read through a new object, so that the 10 comes from the disk and not from the edited text.
  EXPECT_EQ(IniFile(path_).ReadInteger("A", "X", 0), 10);
}

TEST_F(IniFileTest, HandEditedFileKeepsEveryLineAfterSave) {
  // Holds what a rewrite could easily lose: a byte order mark, CRLF line ends, a comment, an
  // indented key, a line without an equals sign, an unknown section and a last line without a line
  // break.
  const std::string original =
      "\xEF\xBB\xBF; Sonvia settings, edited by hand\r\n"
      "\r\n"
      "[Allgemein]\r\n"
      "  cbDeleteAfterConverting = 0\r\n"
      "MyOwnKey=keep me\r\n"
      "a line without equals\r\n"
      "\r\n"
      "[Unknown Section]\r\n"
      "Other=1";
  IniFile ini = Load(original);
  ini.WriteBool("Allgemein", "cbDeleteAfterConverting", true);
  ini.WriteString("Allgemein", "NamingMask", "[Titel]");
  ini.WriteInteger("MP3-Format", "cbMP3Bitrate", 11);
  ASSERT_EQ(ini.Save(), std::nullopt);
  // New lines take over the file's CRLF. NamingMask lands behind MyOwnKey, the last real key, and
  // ahead of the line without an equals sign. Other=1 receives the line break it lacked, as
  // otherwise [MP3-Format] would be joined to it.
  EXPECT_EQ(ReadText(path_),
            "\xEF\xBB\xBF; Sonvia settings, edited by hand\r\n"
            "\r\n"
            "[Allgemein]\r\n"
            "  cbDeleteAfterConverting =1\r\n"
            "MyOwnKey=keep me\r\n"
            "NamingMask=[Titel]\r\n"
            "a line without equals\r\n"
            "\r\n"
            "[Unknown Section]\r\n"
            "Other=1\r\n"
            "[MP3-Format]\r\n"
            "cbMP3Bitrate=11\r\n");
}

TEST_F(IniFileTest, TextsThatWouldNotReadBackAreQuoted) {
  IniFile ini(path_);
  // Reading strips outer blanks and one pair of quotes, so the first four texts would come back
  // changed if they were stored bare. The fifth needs no quotes and shows that none are added.
  const std::string texts[] = {"[Interpret] - ", "  lead", "\"quoted\"", "'x'", "plain"};
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    ini.WriteString("S", "K" + std::to_string(i), texts[i]);
  }
  // The carriage return and the line feed each become one blank, which gives the two blanks
  // expected below.
  ini.WriteString("S", "Break", "one\r\ntwo");
  ASSERT_EQ(ini.Save(), std::nullopt);
  IniFile reread(path_);
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_EQ(reread.ReadString("S", "K" + std::to_string(i), "?"), texts[i]);
  }
  EXPECT_EQ(reread.ReadString("S", "Break", "?"), "one  two");  // a value stays on its line
  EXPECT_NE(ReadText(path_).find("K4=plain\n"), std::string::npos);
}

TEST_F(IniFileTest, MissingFileIsCreatedWithItsModeAndLinksAreFollowed) {
  IniFile fresh(path_);
  fresh.WriteInteger("S", "K", 1);
  ASSERT_EQ(fresh.Save(), std::nullopt);
  EXPECT_EQ(ReadText(path_), "[S]\nK=1\n");

  // Sets a mode of its own, so that the check after the next save shows whether Save carries the
  // file's permissions over.
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  const std::string link = dir_.File("link.ini");
  std::filesystem::create_symlink(path_, link);
  IniFile viaLink(link);
  viaLink.WriteInteger("S", "K", 2);
  ASSERT_EQ(viaLink.Save(), std::nullopt);
  // The link has to remain a link while its target gets the new text; replacing the link itself
  // would leave the target at K=1.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadText(path_), "[S]\nK=2\n");
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
}

TEST_F(IniFileTest, UnwritablePlacesGiveTheErrorAndKeepTheFile) {
  const std::string readOnly = dir_.File("readonly.ini");
  WriteText(readOnly, "[S]\nK=1\n");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  const std::string folder = dir_.File("folder.ini");
  std::filesystem::create_directory(folder);
  // Three ways to fail: the parent folder is missing, the file is read-only, and a regular file
  // stands where a folder is needed.
  const std::string paths[] = {dir_.File("missing/settings.ini"), readOnly,
                               readOnly + "/settings.ini"};
  for (const std::string& path : paths) {
    IniFile ini(path);
    ini.WriteInteger("S", "K", 2);
    // Compares the optional with a plain string, so a save that wrongly succeeds fails here too.
    EXPECT_EQ(ini.Save(), "Unable to write to " + path);
  }
  IniFile inFolder(folder);
  inFolder.WriteInteger("S", "K", 2);
  EXPECT_EQ(inFolder.Save(), "Die Einstellungsdatei \"" + folder +
                                 "\" kann nicht geschrieben werden: Ist ein Verzeichnis.");
  // A failed save must leave the old content, create no parent folder and, by the count of two
  // entries, leave no temporary file.
  EXPECT_EQ(ReadText(readOnly), "[S]\nK=1\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
}

// A FIFO or a folder named like the settings file reads as a missing file, at once, and is
// never written through.
TEST_F(IniFileTest, AFifoOrAFolderReadsAsMissingWithoutBlockingAndIsNeverWritten) {
  const std::string fifo = dir_.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir_.File("folder.ini");
  std::filesystem::create_directory(folder);
  const std::pair<std::string, std::string> kCases[] = {{fifo, "Ist eine benannte Pipe (FIFO)"},
                                                        {folder, "Ist ein Verzeichnis"}};
  for (const auto& [path, what] : kCases) {
    SCOPED_TRACE(path);
    // Opening a FIFO for reading blocks until a writer opens it. On a thread of its own such a
    // hang can be timed out; in the test's thread it would stop the whole run.
    auto read = std::async(std::launch::async, [&path] {
      IniFile ini(path);
      const int value = ini.ReadInteger("S", "K", 7);
      ini.WriteInteger("S", "K", 2);
      return std::make_pair(value, ini.Save());
    });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // A writer end releases an open that blocked, so that the test ends and fails.
      const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      // Without a waiting reader this open fails at once instead of blocking, and then there is
      // nothing to close.
      if (writer >= 0) ::close(writer);
      ADD_FAILURE() << "reading blocked";
    }
    const auto [value, saved] = read.get();
    EXPECT_EQ(value, 7);
    EXPECT_EQ(saved, "Die Einstellungsdatei \"" + path +
                         "\" kann nicht geschrieben werden: " + what + ".");
  }
  // The pipe and the folder must still be what they were, not replaced by a regular file.
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace sonvia
