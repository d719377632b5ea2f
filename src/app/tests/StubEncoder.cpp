/*
 * Replaces encoder programs with small shell scripts in a temporary folder that PATH searches
 * first. A script writes what it was given into files beside itself, named after the program with
 * an ending such as ".args" or ".stdin", and the query methods read those files back. An object
 * must therefore exist before the tested code looks for its encoder, and the input is complete
 * only once the stub has ended.
 */
#include "StubEncoder.h"

#include <QFile>
#include <cstdlib>

#include "TestMedia.h"

namespace sonvia::test {
namespace {
// The execute permission is needed for the script to be found and started through PATH.
void WriteScript(const QString& path, const QByteArray& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
}  // namespace

StubEncoders::StubEncoders() : oldPath_(qgetenv("PATH")) {
  qputenv("PATH", dir_.path().toUtf8() + ":" + oldPath_);
}

StubEncoders::~StubEncoders() {
  qputenv("PATH", oldPath_);
}

// Arguments are stored with a NUL after each, so spaces and line breaks in them survive. The
// script then reads its input to the end and writes "stub" to the output file: the argument after
// "-o", or else the last one. So "-o x.mp3 -" and "- x.mp3" both write x.mp3, while a last
// argument "-" without "-o" writes no file. The path stands in single quotes, so program must not
// contain one.
void StubEncoders::Add(const QString& program, int status) {
  const QByteArray base = dir_.filePath(program).toUtf8();
  WriteScript(dir_.filePath(program), "printf '%s\\0' \"$@\" > '" + base +
                                          ".args'\n"
                                          "printf '%s' \"$LC_ALL\" > '" +
                                          base +
                                          ".env'\n"
                                          "cat > '" +
                                          base +
                                          ".stdin'\n"
                                          "out=''; prev=''; for a in \"$@\"; do [ \"$prev\" = -o ] "
                                          "&& out=\"$a\"; prev=\"$a\"; done\n"
                                          "[ -z \"$out\" ] && out=\"$prev\"\n"
                                          "[ \"$out\" != - ] && printf stub > \"$out\"\n"
                                          "exit " +
                                          QByteArray::number(status) + "\n");
}

// Leaves no ".stdin" file, so Input is empty for this stub while Ran is true.
void StubEncoders::AddQuitter(const QString& program, int status) {
  const QByteArray base = dir_.filePath(program).toUtf8();
  WriteScript(dir_.filePath(program), "printf '%s\\0' \"$@\" > '" + base +
                                          ".args'\n"
                                          "exit " +
                                          QByteArray::number(status) + "\n");
}

// The process id is written under another name and then moved, so Pid cannot read a half-written
// file. "exec" keeps the process id, so the noted one is that of the sleeping program. No ".args"
// file is written, so Ran stays false.
void StubEncoders::AddHanging(const QString& program) {
  const QByteArray base = dir_.filePath(program).toUtf8();
  WriteScript(dir_.filePath(program), "echo $$ > '" + base +
                                          ".pid.new'\n"
                                          "mv '" +
                                          base + ".pid.new' '" + base +
                                          ".pid'\n"
                                          "head -c 1000 > /dev/null\n"
                                          "exec sleep 1000\n");
}

int StubEncoders::Pid(const QString& program) const {
  return ReadFile(dir_.filePath(program) + ".pid").trimmed().toInt();
}

void StubEncoders::HideRealPrograms() {
  qputenv("PATH", dir_.path().toUtf8());
}

// "a\0b\0" splits into "a", "b" and an empty rest, which is dropped. A missing file also gives
// just one empty part, hence an empty list.
QStringList StubEncoders::Arguments(const QString& program) const {
  QByteArray raw = ReadFile(dir_.filePath(program) + ".args");
  QStringList args;
  for (const QByteArray& part : raw.split('\0'))
    args << QString::fromUtf8(part);
  if (!args.isEmpty()) args.removeLast();  // after the last NUL
  return args;
}

QByteArray StubEncoders::Input(const QString& program) const {
  return ReadFile(dir_.filePath(program) + ".stdin");
}

// The ".args" file is created by the script's first step, so this tells that the stub started, not
// that it finished.
bool StubEncoders::Ran(const QString& program) const {
  return QFile::exists(dir_.filePath(program) + ".args");
}

}  // namespace sonvia::test
