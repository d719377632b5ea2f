/*
 * Pins where a helper program is looked for and in what order: beside the executable, then in
 * lib/sonvia under the same prefix, then on the PATH passed in. The test builds such a tree in a
 * temporary folder and puts some names into several places, so that the path found shows which
 * folder won. It also checks that an .exe ending is dropped for the search and for display.
 */
#include "ProgramLookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Files.h"
#include "TempDir.h"

namespace sonvia {
namespace {

using test::TempDir;

TEST(ProgramLookup, OwnProgramsBesideTheExecutableThenInThePrivateFolder) {
  EXPECT_EQ(OwnProgramFolders("/opt/sonvia/bin"),
            std::vector<std::string>({"/opt/sonvia/bin", "/opt/sonvia/lib/sonvia"}));
  EXPECT_TRUE(OwnProgramFolders("").empty());

  // An installed tree: PREFIX/bin, PREFIX/lib/sonvia, and a folder on PATH.
  TempDir prefix;
  const std::string bin = prefix.File("bin");
  const std::string lib = prefix.File("lib/sonvia");
  const std::string onPath = prefix.File("path");
  for (const std::string& dir : {bin, lib, onPath})
    std::filesystem::create_directories(dir);
  auto program = [](const std::string& file) {
    ASSERT_TRUE(test::WriteFile(file, "#!/bin/sh\n"));
    ::chmod(file.c_str(), 0755);
  };
  for (const char* name : {"beside", "everywhere"})
    program(bin + "/" + name);
  // "private" is here and on PATH but not in bin, so finding it here shows that the private folder
  // goes before PATH.
  for (const char* name : {"private", "everywhere", "enc"})
    program(lib + "/" + name);
  for (const char* name : {"onpath", "everywhere", "private"})
    program(onPath + "/" + name);

  const std::vector<std::string> folders = OwnProgramFolders(bin);
  EXPECT_EQ(FindProgram("everywhere", folders, onPath), bin + "/everywhere");
  EXPECT_EQ(FindProgram("beside", folders, onPath), bin + "/beside");
  EXPECT_EQ(FindProgram("private", folders, onPath), lib + "/private");
  EXPECT_EQ(FindProgram("enc.exe", folders, onPath), lib + "/enc");
  EXPECT_EQ(FindProgram("onpath", folders, onPath), onPath + "/onpath");
  // A program found nowhere gives an empty path.
  EXPECT_EQ(FindProgram("missing", folders, onPath), "");
  // Messages name the program as it is known here.
  EXPECT_EQ(ProgramDisplayName("lame.exe"), "lame");
  EXPECT_EQ(ProgramDisplayName(lib + "/faac.EXE"), "faac");
  EXPECT_EQ(ProgramDisplayName("oggenc"), "oggenc");
}

}  // namespace
}  // namespace sonvia
