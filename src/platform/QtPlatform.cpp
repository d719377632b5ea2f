/*
 * Carries out the Platform calls with Qt's dialogs, desktop services and event loop. Message boxes
 * and pickers take the active window as their parent and block in exec() or its static equivalent
 * until the user closes them. The application title is merely stored and handed back.
 */
#include "QtPlatform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>
#include <QWidget>

namespace sonvia {
namespace {
QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
  }
  // Reached only by a value outside the enumeration, as each named one returns above.
  return QMessageBox::NoIcon;
}
}  // namespace

void QtPlatform::ShowMessage(const QString& text, const QString& caption, MessageIcon icon) {
  QString shown = text;
  // Each '\r' becomes one line break, so "a\r\nb" would show an empty line between a and b.
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox box(ToQt(icon), caption, shown, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

QString QtPlatform::PickFolder(const QString& prompt) {
  // Cancelling gives a null QString, which counts as the empty text callers test for.
  return QFileDialog::getExistingDirectory(QApplication::activeWindow(), prompt, QString(),
                                           QFileDialog::ShowDirsOnly);
}

QStringList QtPlatform::PickFiles(const QString& initialDir, const QStringList& filters,
                                  int selected) {
  QFileDialog dialog(QApplication::activeWindow(), QString(), initialDir);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // Qt's own dialog matches the patterns in any letter case (SONG.MP3 under "*.mp3").
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  dialog.setNameFilters(filters);
  // An index outside the list is ignored, and the dialog keeps its own choice of filter.
  if (selected >= 0 && selected < filters.size()) dialog.selectNameFilter(filters[selected]);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

bool QtPlatform::ShellOpen(const QString& target, const QString& workingDir) {
  // Only a target with "://" is taken as an address; anything else is a file name. A relative name
  // is resolved against workingDir, "a.txt" in "/music" giving "/music/a.txt", while an absolute
  // one is used as it is.
  if (target.contains(QLatin1String("://"))) return QDesktopServices::openUrl(QUrl(target));
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(workingDir).absoluteFilePath(target)));
}

void QtPlatform::ShowModal(QDialog& dialog) {
  dialog.exec();
}

void QtPlatform::SetApplicationTitle(const QString& title) {
  title_ = title;
}

QString QtPlatform::ApplicationTitle() const {
  return title_;
}

void QtPlatform::RestoreIfMinimised() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The visibility test matters: showNormal would also bring up windows that are hidden on
    // purpose. A minimised window still counts as visible in Qt.
    if (w->isVisible() && w->isMinimized()) w->showNormal();
  }
}

void QtPlatform::ProcessEvents() {
  QCoreApplication::processEvents();
}

void QtPlatform::WaitForEvents() {
  // Blocks while no event is pending, so something must be due to arrive, such as a timer, or the
  // call does not return.
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtPlatform::RequestShutdown() {
  // logind's ordinary power-off: programs are closed and file systems unmounted.
  QProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
}

}  // namespace sonvia
