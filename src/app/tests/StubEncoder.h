#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace sonvia::test {

// Fake encoder programs in a folder put first on PATH: each records its arguments and standard
// input, then exits with the given status. PATH is restored when the object goes.
class StubEncoders {
 public:
  StubEncoders();
  ~StubEncoders();
  // Writes a stub named program that exits with status after reading all its input.
  void Add(const QString& program, int status = 0);
  // A stub that exits with status at once, without reading its input.
  void AddQuitter(const QString& program, int status);
  // A stub that notes its process id, reads a little of its input, then hangs: it never reads
  // again and never exits by itself.
  void AddHanging(const QString& program);
  // The process id a hanging stub noted; 0 before it started.
  int Pid(const QString& program) const;
  // PATH holds only the stub folder (no real encoder can be found).
  void HideRealPrograms();

  QStringList Arguments(const QString& program) const;
  QByteArray Input(const QString& program) const;
  bool Ran(const QString& program) const;
  QString Dir() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  QByteArray oldPath_;
};

}  // namespace sonvia::test
