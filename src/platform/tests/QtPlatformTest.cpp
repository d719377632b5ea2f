/*
 * Checks that the window title kept by QtPlatform does not leak into Qt's display name, and that
 * Qt's own dialogs show German texts once the translation is installed. Both tests use the
 * application object that already exists when they run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "QtPlatform.h"
#include "QtTranslations.h"

namespace sonvia {
namespace {

TEST(QtPlatform, ApplicationTitleIsKeptApartFromQtsDisplayName) {
  // Qt appends its display name to every window caption once one is set.
  const QString displayName = QGuiApplication::applicationDisplayName();
  QtPlatform qt;
  qt.SetApplicationTitle(QStringLiteral("Sonvia - 74%"));
  EXPECT_EQ(qt.ApplicationTitle(), QStringLiteral("Sonvia - 74%"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), displayName);
  // Without a display name of its own Qt answers with the application name, so equality here shows
  // that none was set.
  EXPECT_EQ(displayName, QCoreApplication::applicationName()) << "no display name was set";
}

TEST(QtTranslations, QtsOwnDialogsSpeakGerman) {
  ASSERT_TRUE(InstallQtGermanTexts(*qApp)) << "qtbase_de.qm (qt6-translations-l10n) is missing";
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Fehler"), QStringLiteral("Text"),
                  QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));
  QFileDialog files;
  // A native dialog would bring the desktop's labels; only Qt's own one takes them from the loaded
  // translation.
  files.setOption(QFileDialog::DontUseNativeDialog, true);
  EXPECT_EQ(files.labelText(QFileDialog::Accept), QStringLiteral("&Öffnen"));
  EXPECT_EQ(files.labelText(QFileDialog::LookIn), QStringLiteral("Suchen in:"));
  EXPECT_EQ(files.labelText(QFileDialog::FileType), QStringLiteral("Dateien des Typs:"));
}

}  // namespace
}  // namespace sonvia
