#pragma once

#include <QString>
#include <QStringList>

namespace sonvia {

// What Sonvia's command line asks for: sonvia [--settings-dir ORDNER | --xdg-settings]
// [DATEI|ORDNER]... Read before QApplication exists, so that help, version and wrong options
// need no display; Qt's own options (-platform, -style, ...) are passed over, for QApplication
// to take.
struct StartOptions {
  enum class Action { Run, ShowHelp, ShowVersion, Fail };
  Action action = Action::Run;
  // The folder of settings.ini; empty for the start folder.
  QString settingsDir;
  // Files and folders to add to the list, as absolute paths in the order given.
  QStringList paths;
  // The help or version text, or what is wrong with the arguments.
  QString text;
};

// Reads the arguments (the first is the program). Relative paths are taken from the current
// folder; --xdg-settings means $XDG_CONFIG_HOME/sonvia (~/.config/sonvia when that is unset or
// not absolute). Long options may be shortened while only one begins so.
[[nodiscard]] StartOptions ParseStartOptions(const QStringList& arguments);

// Prints the text of a result that does not run the program (help and version on standard
// output, errors on standard error) and returns the program's exit code (0, or 2 for errors).
[[nodiscard]] int PrintStartText(const StartOptions& options);

// The text of --help.
QString StartHelpText();

// main()'s arguments as text, before QApplication exists.
QStringList ArgumentsOf(int argc, char** argv);

}  // namespace sonvia
