/*
 * Turns the argument list into one result: run with paths and a settings folder, or show a text
 * and stop. ParseStartOptions walks the arguments once, passes over Qt's options and hands long
 * ones to TakeLongOption, which records them in a Given or returns a finished result. Conflicts
 * between recorded options are judged after the walk, so their order does not matter, while help,
 * version or an unknown option ends the walk at once. PrintStartText then writes the text and
 * gives the exit code.
 */
#include "StartOptions.h"

#include <QDir>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OptionNames.h"

namespace sonvia {

namespace {

const std::vector<std::string> kLongOptions = {"help", "version", "settings-dir", "xdg-settings"};

// Qt's own options, which QApplication takes out of the arguments (as measured with Qt 6.4; the
// X11 ones only on xcb), with one dash or two.
constexpr std::array<std::string_view, 16> kQtOptionsWithValue = {"platform",
                                                                  "platformpluginpath",
                                                                  "platformtheme",
                                                                  "plugin",
                                                                  "qwindowgeometry",
                                                                  "qwindowtitle",
                                                                  "qwindowicon",
                                                                  "style",
                                                                  "stylesheet",
                                                                  "session",
                                                                  "geometry",
                                                                  "title",
                                                                  "icon",
                                                                  "name",
                                                                  "display",
                                                                  "visual"};
constexpr std::array<std::string_view, 7> kQtFlags = {
    "reverse", "widgetcount", "testability", "qdevel", "qdebug", "nograb", "dograb"};
constexpr std::array<std::string_view, 3> kQtOptionsWithEquals = {
    "style=", "stylesheet=", "qmljsdebugger="};

// How many arguments Qt's option at arg takes, itself included; 0 when it is none of Qt's.
int QtOptionLength(const QString& arg) {
  const std::string text = arg.toStdString();
  // Relies on the caller having checked for a leading dash, since the first character is cut off
  // without a look.
  const std::string_view name = std::string_view(text).substr(text.starts_with("--") ? 2 : 1);
  // An exact match means that the value is the next argument: "-style fusion" counts 2, while
  // "-style=fusion" falls through to the last table and counts 1.
  for (std::string_view option : kQtOptionsWithValue) {
    if (name == option) return 2;
  }
  for (std::string_view option : kQtFlags) {
    if (name == option) return 1;
  }
  for (std::string_view option : kQtOptionsWithEquals) {
    if (name.starts_with(option)) return 1;
  }
  return 0;
}

QString Absolute(const QString& path) {
  // An absolute path passes through the first step unchanged; cleanPath then resolves the dots, so
  // "../b" in /x/a becomes /x/b.
  return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

StartOptions Failure(const QString& text) {
  StartOptions failed;
  failed.action = StartOptions::Action::Fail;
  failed.text = QStringLiteral("sonvia: %1\nsonvia --help zeigt die Optionen.").arg(text);
  return failed;
}

StartOptions Shown(StartOptions::Action action, const QString& text) {
  StartOptions shown;
  shown.action = action;
  shown.text = text;
  return shown;
}

// The settings folder --xdg-settings stands for.
QString XdgSettingsDir() {
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  const QString base =
      QDir::isAbsolutePath(config) ? config : QDir::homePath() + QStringLiteral("/.config");
  return QDir::cleanPath(base + QStringLiteral("/sonvia"));
}

// What the options ask for, as read; checked together afterwards.
struct Given {
  // A list rather than one string, so that a repeated option can be told from a single one, and an
  // empty value from an absent option.
  QStringList settingsDirs;
  bool xdgSettings = false;
};

// One long option of Sonvia's own at arguments[*i] (its value may be the next argument).
std::optional<StartOptions> TakeLongOption(const QStringList& arguments, int* i, Given* given) {
  // An empty optional as the result means that the option was recorded and the walk goes on; a
  // filled one ends it.
  const QString& arg = arguments[*i];
  const qsizetype eq = arg.indexOf(QLatin1Char('='));
  // A length of -1 takes the rest. For "--settings-dir=/x" eq is 14, so 12 characters from
  // position 2 give "settings-dir".
  const std::string name = arg.mid(2, eq < 0 ? -1 : eq - 2).toStdString();
  const cli::LongOptionMatch match = cli::MatchLongOption(name, kLongOptions);
  if (match.name.empty()) return Failure(QString::fromStdString(match.error));
  const QString shown = QString::fromStdString("--" + match.name);
  if (match.name == "settings-dir") {
    if (eq >= 0) {
      given->settingsDirs << arg.mid(eq + 1);
    } else if (*i + 1 < arguments.size()) {
      // Moves the caller's index too, so that the loop does not read the folder as a path. The
      // next argument is taken even when it begins with a dash.
      given->settingsDirs << arguments[++*i];
    } else {
      return Failure(shown + QStringLiteral(" braucht einen Ordner."));
    }
    return std::nullopt;
  }
  if (eq >= 0) return Failure(shown + QStringLiteral(" nimmt keinen Wert."));
  if (match.name == "help") return Shown(StartOptions::Action::ShowHelp, StartHelpText());
  if (match.name == "version") {
    return Shown(StartOptions::Action::ShowVersion, QStringLiteral("Sonvia " SONVIA_VERSION "\n"));
  }
  // The one name left of kLongOptions. A new option has to be tested above this line, or it would
  // be taken for this one.
  given->xdgSettings = true;
  return std::nullopt;
}

}  // namespace

QString StartHelpText() {
  return QStringLiteral(
      "Aufruf: sonvia [OPTIONEN] [DATEI|ORDNER...]\n"
      "\n"
      "Startet Sonvia mit den Dateien und Ordnern in der Dateiliste (Ordner mit ihren\n"
      "unterstützten Dateien, Unterordner eingeschlossen). Die Einstellungen liegen\n"
      "in settings.ini im Startordner, wenn keine Option anderes sagt. Lange Optionen\n"
      "dürfen abgekürzt werden, solange sie eindeutig bleiben.\n"
      "\n"
      "Optionen:\n"
      "      --settings-dir ORDNER  settings.ini in ORDNER statt im Startordner\n"
      "      --xdg-settings         settings.ini in $XDG_CONFIG_HOME/sonvia (sonst in\n"
      "                             ~/.config/sonvia), wie der Menüeintrag es hält\n"
      "  -h, --help                 diese Hilfe\n"
      "      --version              die Version\n"
      "\n"
      "Die Optionen von Qt gelten auch, etwa -platform offscreen oder -style NAME.\n"
      "Konvertieren ohne Fenster: sonvia-convert --help.\n");
}

StartOptions ParseStartOptions(const QStringList& arguments) {
  StartOptions options;
  Given given;
  bool optionsEnded = false;
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    // A single "-" counts as a path, and so does what follows "--"; empty arguments are dropped.
    if (optionsEnded || arg.size() < 2 || !arg.startsWith(QLatin1Char('-'))) {
      if (!arg.isEmpty()) options.paths << Absolute(arg);
      continue;
    }
    if (arg == QStringLiteral("--")) {
      optionsEnded = true;
      continue;
    }
    // Asked before Sonvia's own options, or "-platform" would be refused as an unknown short one.
    // The loop adds one itself, so a length of 2 moves i by 1 here.
    if (const int length = QtOptionLength(arg); length > 0) {
      i += length - 1;
      continue;
    }
    if (arg == QStringLiteral("-h")) return Shown(StartOptions::Action::ShowHelp, StartHelpText());
    if (!arg.startsWith(QStringLiteral("--"))) {
      // Just the dash and the first letter are passed on: "-xyz" is reported as "-x".
      return Failure(QString::fromStdString(cli::UnknownOptionText(arg.left(2).toStdString(), {})));
    }
    if (auto done = TakeLongOption(arguments, &i, &given)) return *done;
  }
  if (!given.settingsDirs.isEmpty() && given.xdgSettings) {
    return Failure(QStringLiteral("--settings-dir und --xdg-settings schließen sich aus."));
  }
  if (given.settingsDirs.size() > 1) {
    return Failure(QStringLiteral("--settings-dir ist mehrfach angegeben."));
  }
  if (!given.settingsDirs.isEmpty()) {
    // Reached by "--settings-dir=" or by an empty next argument, both of which TakeLongOption
    // records as they are.
    if (given.settingsDirs.front().isEmpty()) {
      return Failure(QStringLiteral("--settings-dir braucht einen Ordner."));
    }
    options.settingsDir = Absolute(given.settingsDirs.front());
  } else if (given.xdgSettings) {
    options.settingsDir = XdgSettingsDir();
  }
  return options;
}

int PrintStartText(const StartOptions& options) {
  const bool failed = options.action == StartOptions::Action::Fail;
  const QByteArray text = options.text.toLocal8Bit();
  std::fputs(text.constData(), failed ? stderr : stdout);
  // Help and version texts end with a line break already; those from Failure do not.
  if (!text.endsWith('\n')) std::fputc('\n', failed ? stderr : stdout);
  return failed ? 2 : 0;
}

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

}  // namespace sonvia
