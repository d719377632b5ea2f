#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "BatchTypes.h"
#include "Conversion.h"
#include "ConversionResult.h"
#include "EncoderSettings.h"
#include "Naming.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

class TForm2;
class TForm3;
struct BatchState;

// The main window's caption (its title outside a batch).
inline constexpr const char* kMainWindowCaption = "Sonvia - Quellbach 2006 - v 1.0";

// The main window: file list and tag table, output options, the batch and its conversions.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The settings dialog and the About window, created after this window.
  void AttachDialogs(TForm2* settings, TForm3* about);

  // Controls, named as in the window's design.
  QFrame* Panel1 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label4 = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QPushButton* Button2 = nullptr;
  QFrame* Bevel1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QPushButton* BitBtn6 = nullptr;
  QPushButton* BitBtn7 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QPushButton* BitBtn8 = nullptr;
  QListWidget* FileList = nullptr;
  QTableWidget* TagGrid = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* cbFormat = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* OutDir = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* BitBtn9 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QLabel* Label6 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QLabel* Label7 = nullptr;
  QProgressBar* ProgressBar2 = nullptr;
  QLabel* Label3 = nullptr;
  QCheckBox* cbShutdownWhenDone = nullptr;

  // Batch state.
  QString StartDir;
  // The folder of settings.ini when it is not StartDir (set before AttachDialogs).
  QString SettingsDir;
  bool CancelRequested = false;
  std::int32_t CurrentIndex = 0;
  QString CurrentOutputFile;
  // Initial folder of the file-open dialog.
  QString OpenDialogInitialDir;

  // Handlers.
  void FormCreate();
  void FormShow();
  void FormClose();
  void BitBtn1Click();  // the batch
  void BitBtn2Click();
  void BitBtn3Click();
  void Button2Click();
  void Button3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void BitBtn6Click();
  void BitBtn7Click();
  void BitBtn8Click();
  void BitBtn9Click();

  // Settings.
  void LoadSettings();
  void SaveSettings();
  int BitrateFromIndex(int index) const;
  std::string SettingsPath() const;

  // File list and tag table.
  // Adds files as "Hinzufügen ..." does. roots: for each file, the folder it was added from (a
  // dropped or given folder for the files found inside it); empty: each file's own folder.
  void AddFiles(const QStringList& paths, const QStringList& roots = {});
  // The folder entry i was added from (the item data of this role).
  static constexpr int kRootRole = Qt::UserRole + 1;
  QString EntryRoot(int index) const;
  // Adds files and folders as a drop does (a folder gives its supported files, sub-folders
  // included, in name order).
  void AddPaths(const QStringList& paths);
  // Text of column c (by shown position) of table row r (row 0 is the header).
  QString Cell(int column, int row) const;
  void SetCell(int column, int row, const QString& text);
  int DataRowCount() const;
  void ResetTagGrid();
  sonvia::TagRow TagTexts(int row) const;

  // Conversion routines: each reads its settings and the tag row of CurrentIndex, hands the
  // conversion to the core, which runs it on a thread of its own, and returns once it ended
  // (the window stays responsive meanwhile). True when converted, and after a cancel.
  bool ConvertToWav(const QString& source, const QString& output);
  bool ConvertToMp3(const QString& source, const QString& output);
  bool ConvertToOgg(const QString& source, const QString& output);
  bool ConvertToAac(const QString& source, const QString& output);
  bool ConvertToWma(const QString& source, const QString& output);
  // The conversion of the chosen format from the live settings and row CurrentIndex + 1.
  sonvia::convert::Conversion MakeConversion(sonvia::convert::OutputFormat format,
                                             const QString& source, const QString& output) const;
  sonvia::convert::EncoderSettings CurrentEncoderSettings() const;
  // Conversions at once: the setting, or the number of processor cores for "automatic".
  int ParallelJobs() const;
  // Called on a conversion's thread after each of its blocks, with the entry's index; tests
  // hold a conversion at a known point with it.
  std::function<void(int entry, std::uint64_t position)> afterBlockForTests;
  // Called with the options of each batch before it starts (tests set the core's seams).
  std::function<void(sonvia::convert::BatchOptions&)> adjustBatchForTests;

  void ShutdownComputer();
  // Starts the audio layer; tests replace it to see a start-up failure.
  static std::function<bool()> StartAudio;
  bool BatchRunning() const { return batchRunning_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void BuildFileGroup();
  void BuildOptionsGroup();
  void BuildProgressGroup();
  void Connect();
  void SetBatchControlsEnabled(bool enabled);
  bool PrepareOutputFolder();
  void RunBatch();
  sonvia::convert::BatchOptions BatchOptionsFromWindow() const;
  // The batch of the list as it stands: the core's batch, or a mirror's run (TForm1Mirror.cpp);
  // null after a message box when it cannot be made.
  std::unique_ptr<BatchState> MakeBatchState();
  // Poll of the running batch: ended entries taken, new ones started, progress shown.
  void PollBatch();
  void ReleaseBatch();
  void BatchFewTags(int index);
  void BatchStarted(int index, const std::string& output);
  void BatchEnded(int index, const sonvia::convert::EntryResult& result);
  void BatchAlbumEnded(const sonvia::convert::AlbumResult& album);
  void FinishCancel();
  void EndBatch();
  void KeepFailedEntries();
  QString FailureSummary() const;
  QString AlbumFailureSummary() const;
  bool RunAndWait(sonvia::convert::Conversion conversion);
  void ShowProgress(bool force);
  void ShowProgressNumbers(int current, int overall);
  void SetBars(int current, int overall);
  void WakeFromAnyThread();
  // The supported files of paths, and for each the folder it was added from.
  std::pair<QStringList, QStringList> ExpandDropped(const QStringList& paths) const;

  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
  bool audioReady_ = false;
  bool batchRunning_ = false;
  bool closeAfterBatch_ = false;  // the window closes once the batch has ended, without a word
  bool addingFiles_ = false;      // AddFiles is reading tags and handling events
  bool closeAfterAdding_ = false;
  bool shown_ = false;
  struct ShownProgress {
    int current = -1;
    int overall = -1;
  } shownProgress_;  // the numbers the title and status line show
  QTimer ticker_;    // wakes the batch's loop to show progress
  std::unique_ptr<BatchState> batch_;
  std::jthread releaser_;  // frees an ended batch; joined before the window goes
  friend struct BatchState;
};
