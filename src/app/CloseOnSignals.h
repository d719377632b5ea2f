#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// SIGTERM, SIGINT and SIGHUP close the main window as its close box does: a running batch is
// cancelled, its partial outputs removed, and the program ends. Open modal windows are closed
// first, so that nothing waits for an answer. The handler only writes to a pipe; the rest
// happens on the window's thread. One at a time; the previous handlers come back with it.
class CloseOnSignals : public QObject {
 public:
  explicit CloseOnSignals(QWidget& mainWindow);
  CloseOnSignals(const CloseOnSignals&) = delete;
  CloseOnSignals& operator=(const CloseOnSignals&) = delete;
  ~CloseOnSignals() override;

 private:
  void Close();

  QWidget& window_;
  QSocketNotifier* notifier_ = nullptr;  // owned as a child
};
