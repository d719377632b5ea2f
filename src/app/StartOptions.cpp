#include "StartOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <cstdio>

namespace sonvia {

namespace {

const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Zeigt diese Hilfe."));
const QCommandLineOption kVersion(QStringLiteral("version"), QStringLiteral("Zeigt die Version."));
const QCommandLineOption kSettingsDir(
    QStringLiteral("settings-dir"),
    QStringLiteral("Hält settings.ini in ORDNER statt im Startverzeichnis."),
    QStringLiteral("ORDNER"));
const QCommandLineOption kXdgSettings(
    QStringLiteral("xdg-settings"),
    QStringLiteral("Hält settings.ini in $XDG_CONFIG_HOME/sonvia (sonst ~/.config/sonvia)."));

QString Absolute(const QString& path) {
  return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

StartOptions Failure(const QString& text) {
  StartOptions failed;
  failed.action = StartOptions::Action::Fail;
  failed.text = QStringLiteral("sonvia: %1\nsonvia --help zeigt die Optionen.").arg(text);
  return failed;
}

// The settings folder --xdg-settings stands for.
QString XdgSettingsDir() {
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  const QString base =
      QDir::isAbsolutePath(config) ? config : QDir::homePath() + QStringLiteral("/.config");
  return QDir::cleanPath(base + QStringLiteral("/sonvia"));
}

}  // namespace

StartOptions ParseStartOptions(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addOptions({kHelp, kVersion, kSettingsDir, kXdgSettings});
  parser.addPositionalArgument(QStringLiteral("pfade"),
                               QStringLiteral("Dateien und Ordner für die Dateiliste."),
                               QStringLiteral("[DATEI|ORDNER...]"));
  if (!parser.parse(arguments)) return Failure(parser.errorText());

  StartOptions options;
  if (parser.isSet(kHelp)) {
    options.action = StartOptions::Action::ShowHelp;
    options.text = parser.helpText();
    return options;
  }
  if (parser.isSet(kVersion)) {
    options.action = StartOptions::Action::ShowVersion;
    options.text = QStringLiteral("Sonvia " SONVIA_VERSION "\n");
    return options;
  }
  if (parser.isSet(kSettingsDir) && parser.isSet(kXdgSettings)) {
    return Failure(QStringLiteral("--settings-dir und --xdg-settings schließen sich aus."));
  }
  if (parser.values(kSettingsDir).size() > 1) {
    return Failure(QStringLiteral("--settings-dir ist mehrfach angegeben."));
  }
  if (parser.isSet(kSettingsDir)) {
    if (parser.value(kSettingsDir).isEmpty()) {
      return Failure(QStringLiteral("--settings-dir braucht einen Ordner."));
    }
    options.settingsDir = Absolute(parser.value(kSettingsDir));
  } else if (parser.isSet(kXdgSettings)) {
    options.settingsDir = XdgSettingsDir();
  }
  for (const QString& path : parser.positionalArguments()) {
    if (!path.isEmpty()) options.paths << Absolute(path);
  }
  return options;
}

int PrintStartText(const StartOptions& options) {
  const bool failed = options.action == StartOptions::Action::Fail;
  const QByteArray text = options.text.toLocal8Bit();
  std::fputs(text.constData(), failed ? stderr : stdout);
  if (!text.endsWith('\n')) std::fputc('\n', failed ? stderr : stdout);
  return failed ? 2 : 0;
}

}  // namespace sonvia
