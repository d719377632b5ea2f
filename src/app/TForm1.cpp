/*
 * Builds the main window at fixed pixel positions, wires its buttons and carries settings between
 * it and the settings dialog. The constructor makes the widgets, then the style, the connections
 * and the audio start; AttachDialogs has to follow before the first show, because FormShow reads
 * the dialog's fields. That first show loads the settings file into the dialog and copies its two
 * default folders over. A close during running work sets flags and refuses the event, leaving the
 * real close for later. Enter and Escape are turned into button clicks, so keyboard and mouse take
 * the same path.
 */
#include "TForm1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>

#include "AboutLogo.h"
#include "AudioCheck.h"
#include "BatchState.h"
#include "BitrateTables.h"
#include "CachedSizeDelegate.h"
#include "DesignFont.h"
#include "DesignStyle.h"
#include "FileListBox.h"
#include "OutputFormats.h"
#include "Platform.h"
#include "SettingsIO.h"
#include "TForm2.h"
#include "TForm3.h"

using sonvia::platform;

namespace {
// Creates a child with the object name and geometry given. The text goes to setText or, where the
// widget has none, to setTitle; a widget with neither, such as a combo box, ignores it.
template <class W>
W* Place(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text = {}) {
  auto* widget = new W(parent);  // owned by parent
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, w, h);
  if constexpr (requires { widget->setText(text); }) {
    if (!text.isEmpty()) widget->setText(text);
  } else if constexpr (requires { widget->setTitle(text); }) {
    widget->setTitle(text);
  }
  return widget;
}

// f is a copy, so the caller's font stays as it is; 0 points keeps the size.
QFont Bold(QFont f, int points = 0) {
  if (points > 0) f.setPointSize(points);
  f.setBold(true);
  return f;
}
}  // namespace

// A replaceable function that FormCreate calls during construction, so a substitute has to be set
// before the window is made.
std::function<bool()> TForm1::StartAudio = [] { return sonvia::AudioLibrariesUsable(); };

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(kMainWindowCaption));
  // The constructor sets the interval but does not start the timer; once started, it calls
  // PollBatch about 20 times a second.
  ticker_.setInterval(50);
  connect(&ticker_, &QTimer::timeout, this, &TForm1::PollBatch);
  setFont(sonvia::DesignFont());
  setFixedSize(633, 521);
  BuildLayout();
  sonvia::ApplyDesignStyle(*this);
  Connect();
  // Comes last because it may show a message, and by then the widgets and connections exist.
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::AttachDialogs(TForm2* settings, TForm3* about) {
  form2_ = settings;
  form3_ = about;
  // The path is worked out now, so SettingsDir has to be set before this call; StartDir has been
  // there since the constructor.
  form2_->SetSettingsFile(SettingsPath());
  // These callbacks capture this window, so it must still exist whenever the dialog calls them.
  form2_->onApplyOutDir = [this](const QString& dir) { OutDir->setText(dir); };
  form2_->onApplyInDir = [this](const QString& dir) { OpenDialogInitialDir = dir; };
  // A settings folder of its own (--settings-dir, --xdg-settings) is made when first saved to.
  form2_->onBeforeSave = [this] {
    if (!SettingsDir.isEmpty()) QDir().mkpath(SettingsDir);
  };
}

void TForm1::BuildLayout() {
  Panel1 = Place<QFrame>(this, "Panel1", 0, 0, 633, 70);
  // A child widget does not fill its background by itself; without this the white of the palette
  // would not show.
  Panel1->setAutoFillBackground(true);
  QPalette white = Panel1->palette();
  white.setColor(QPalette::Window, Qt::white);
  Panel1->setPalette(white);
  Image1 = Place<QLabel>(Panel1, "Image1", 32, 0, 70, 70);
  Image1->setPixmap(DrawAboutLogo(70));
  Label5 = Place<QLabel>(Panel1, "Label5", 128, 20, 345, 17,
                         QStringLiteral("Sonvia von Quellbach 2006"));
  Label5->setFont(Bold(font(), 10));
  Label4 = Place<QLabel>(Panel1, "Label4", 128, 35, 265, 13,
                         QStringLiteral("Ein Audio-Converter für Windows 2000 & XP"));
  BitBtn3 = Place<QPushButton>(Panel1, "BitBtn3", 472, 8, 145, 25, QStringLiteral("Verlassen"));
  BitBtn3->setFont(Bold(font()));
  BitBtn3->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  Button2 = Place<QPushButton>(Panel1, "Button2", 472, 40, 145, 25, QStringLiteral("Über ..."));
  Bevel1 = Place<QFrame>(this, "Bevel1", 0, 70, 633, 16);
  // A line along the band's top edge, as in the About window, clear of the captions below.
  Bevel1->setStyleSheet(QStringLiteral("QFrame { border: none; border-top: 1px solid gray; }"));
  // Its 16 pixels from y = 70 overlap the group box that begins at 72, so it goes behind its
  // siblings.
  Bevel1->lower();
  BuildFileGroup();
  BuildOptionsGroup();
  BitBtn1 = Place<QPushButton>(this, "BitBtn1", 8, 376, 401, 33,
                               QStringLiteral("Datei(en) konvertieren..."));
  BitBtn1->setFont(Bold(font(), 9));
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  BitBtn2 = Place<QPushButton>(this, "BitBtn2", 416, 376, 209, 33, QStringLiteral("Abbrechen"));
  BitBtn2->setFont(Bold(font()));
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  BuildProgressGroup();
}

void TForm1::BuildFileGroup() {
  GroupBox1 = Place<QGroupBox>(this, "GroupBox1", 8, 72, 617, 217, QStringLiteral(" Dateiliste "));
  BitBtn5 =
      Place<QPushButton>(GroupBox1, "BitBtn5", 8, 16, 121, 25, QStringLiteral("Hinzufügen ..."));
  BitBtn6 = Place<QPushButton>(GroupBox1, "BitBtn6", 128, 16, 121, 25, QStringLiteral("Entfernen"));
  BitBtn7 =
      Place<QPushButton>(GroupBox1, "BitBtn7", 248, 16, 121, 25, QStringLiteral("Tags bearbeiten"));
  BitBtn4 = Place<QPushButton>(GroupBox1, "BitBtn4", 368, 16, 121, 25, QStringLiteral("Abspielen"));
  BitBtn8 =
      Place<QPushButton>(GroupBox1, "BitBtn8", 488, 16, 121, 25, QStringLiteral("Liste leeren"));
  FileList = Place<FileListBox>(GroupBox1, "FileList", 8, 48, 601, 161);
  FileList->setItemDelegate(new CachedSizeDelegate(FileList));  // owned by the list
  // Has the same rectangle as FileList and starts hidden, so the list is what shows at first.
  TagGrid = Place<QTableWidget>(GroupBox1, "TagGrid", 8, 48, 601, 161);
  TagGrid->setColumnCount(7);
  TagGrid->horizontalHeader()->setDefaultSectionSize(120);
  TagGrid->horizontalHeader()->setSectionsMovable(true);
  TagGrid->verticalHeader()->setDefaultSectionSize(18);
  TagGrid->verticalHeader()->setVisible(false);
  TagGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  TagGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  TagGrid->setTabKeyNavigation(true);
  TagGrid->setWordWrap(false);  // a long name is cut inside a word, not at its first blank
  TagGrid->hide();
  // The file-name column is fixed: it stays first, whatever is dragged.
  connect(TagGrid->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
    QHeaderView* header = TagGrid->horizontalHeader();
    // Dragged to place 3, the column is moved from 3 back to 0. That move emits sectionMoved
    // again, and the test ends the recursion because the column then stands at 0.
    if (header->visualIndex(0) != 0) header->moveSection(header->visualIndex(0), 0);
  });
  ResetTagGrid();
  GroupBox1->setAcceptDrops(true);
  // Events of the group box, drops among them, pass through this window's eventFilter first.
  GroupBox1->installEventFilter(this);
}

void TForm1::BuildOptionsGroup() {
  GroupBox2 = Place<QGroupBox>(this, "GroupBox2", 8, 296, 617, 73, QStringLiteral("Optionen"));
  Label2 = Place<QLabel>(GroupBox2, "Label2", 8, 24, 113, 13, QStringLiteral("Ausgabeformat:"));
  cbFormat = Place<QComboBox>(GroupBox2, "cbFormat", 8, 40, 177, 21);
  // The combo index is later handed to FormatAtIndex, so an item's place has to equal its
  // listIndex; an index beyond the current count would merely append.
  for (const auto& format : sonvia::convert::OutputFormats()) {
    cbFormat->insertItem(
        format.listIndex,
        QString::fromUtf8(format.listText.data(), static_cast<int>(format.listText.size())));
  }
  cbFormat->setCurrentIndex(0);
  // Its longest item, "Free Lossless Audio Codec (FLAC)", fits the design's width only when set
  // a little closer; every other font attribute stays the window's.
  QFont closer;
  closer.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
  cbFormat->setFont(closer);
  Label1 =
      Place<QLabel>(GroupBox2, "Label1", 192, 24, 113, 13, QStringLiteral("Ausgabeverzeichniss:"));
  OutDir = Place<QLineEdit>(GroupBox2, "OutDir", 192, 40, 249, 21);
  Button3 = Place<QPushButton>(GroupBox2, "Button3", 448, 40, 25, 25, QStringLiteral("..."));
  BitBtn9 =
      Place<QPushButton>(GroupBox2, "BitBtn9", 480, 40, 129, 25, QStringLiteral("Einstellungen"));
  BitBtn9->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
}

void TForm1::BuildProgressGroup() {
  GroupBox3 = Place<QGroupBox>(this, "GroupBox3", 8, 416, 617, 97, QStringLiteral("Fortschritt"));
  Label6 = Place<QLabel>(GroupBox3, "Label6", 8, 24, 49, 13, QStringLiteral("Aktuell:"));
  ProgressBar1 = Place<QProgressBar>(GroupBox3, "ProgressBar1", 64, 24, 537, 16);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  Label7 = Place<QLabel>(GroupBox3, "Label7", 8, 48, 49, 13, QStringLiteral("Gesamt:"));
  ProgressBar2 = Place<QProgressBar>(GroupBox3, "ProgressBar2", 64, 48, 537, 16);
  ProgressBar2->setRange(0, 100);
  ProgressBar2->setValue(0);
  ProgressBar2->setTextVisible(false);
  Label3 = Place<QLabel>(GroupBox3, "Label3", 8, 72, 593, 13, QStringLiteral("Dateiinfo"));
  cbShutdownWhenDone =
      Place<QCheckBox>(GroupBox3, "cbShutdownWhenDone", 304, 72, 305, 17,
                       QStringLiteral("Nach Beendigung des Vorgangs Computer herunterfahren."));
}

void TForm1::Connect() {
  connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
  connect(BitBtn6, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
  connect(BitBtn7, &QPushButton::clicked, this, &TForm1::BitBtn7Click);
  connect(BitBtn8, &QPushButton::clicked, this, &TForm1::BitBtn8Click);
  connect(BitBtn9, &QPushButton::clicked, this, &TForm1::BitBtn9Click);
}

void TForm1::FormCreate() {
  // SettingsPath falls back on this folder when SettingsDir is empty, so a later change of the
  // current folder does not move settings.ini.
  StartDir = QDir::currentPath();
  audioReady_ = StartAudio();
  // A failed start is reported but does not stop the construction; the window still opens, with
  // audioReady_ false.
  if (!audioReady_) {
    platform().ShowMessage(QStringLiteral("Diese Applikation wird nicht lauffähig sein!"),
                           QStringLiteral("Fehler"), sonvia::MessageIcon::Information);
  }
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends this event again when a hidden window comes back. Without the flag the window would
  // jump to the centre, and FormShow would overwrite a folder typed into OutDir.
  if (shown_) return;
  shown_ = true;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // rect() starts at 0,0, so its centre is half the size: on an area of 1920 x 1080 at the
    // origin the window goes to (959 - 316, 539 - 260) = (643, 279).
    move(screen->availableGeometry().center() - rect().center());
  }
  FormShow();
  // The list starts with the focus, not the first button ("Verlassen"): Enter there converts.
  FileList->setFocus(Qt::OtherFocusReason);
}

void TForm1::FormShow() {
  // Has to come first: the two folders below are read from the dialog's fields, which this call
  // fills.
  LoadSettings();
  OpenDialogInitialDir = form2_->DefaultInDir->text();
  OutDir->setText(form2_->DefaultOutDir->text());
  // Seven captions for the seven columns. Column 0 holds the file name and has no caption; 1 to 6
  // match the column numbers of the naming tokens, with Genre at 4 and Jahr at 5.
  static const char* kHeaders[] = {"", "Interpret", "Titel", "Album", "Genre", "Jahr", "TrackNr."};
  QStringList headers;
  for (const char* h : kHeaders)
    headers << QString::fromUtf8(h);
  TagGrid->setHorizontalHeaderLabels(headers);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (addingFiles_) {
    // Files are being added: stop that first, then close.
    CancelRequested = true;
    closeAfterAdding_ = true;
    event->ignore();
    return;
  }
  if (batchRunning_) {
    // The running conversions end at once; the window closes when the batch has ended.
    CancelRequested = true;
    closeAfterBatch_ = true;
    if (batch_) batch_->Cancel();
    event->ignore();
    return;
  }
  // Reached when neither adding nor a batch is going on. The other two windows are closed as well,
  // since Qt's usual quit after the last window would otherwise wait for them.
  FormClose();
  if (form3_) form3_->close();
  if (form2_) form2_->close();
  event->accept();
}

// The audio layer holds nothing between conversions: there is nothing to release.
void TForm1::FormClose() {
  audioReady_ = false;
}

// Enter reaches the window when the focused control did not take it.
void TForm1::keyPressEvent(QKeyEvent* event) {
  QWidget* focused = focusWidget();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (auto* button = qobject_cast<QPushButton*>(focused)) {
        button->click();  // Enter presses the focused button
        return;
      }
      // In the tag table Enter has ended the edit of a cell; elsewhere it starts the batch.
      if (!(focused && TagGrid->isAncestorOf(focused)) && BitBtn1->isEnabled()) BitBtn1->click();
      return;
    case Qt::Key_Escape:
      // Goes through the button and not straight to the handler, so Escape does nothing while the
      // button is disabled.
      BitBtn2->click();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void TForm1::BitBtn2Click() {
  // Set even without a batch, because the same flag stops the adding of files.
  CancelRequested = true;
  // Every running conversion stops at once.
  if (batch_) batch_->Cancel();
}

void TForm1::BitBtn3Click() {
  // Cancels first; close() then runs into closeEvent, which refuses while work is still ending and
  // notes that the window is to close afterwards.
  BitBtn2->click();
  close();
}

void TForm1::Button2Click() {
  // form3_ comes from AttachDialogs, which must have run before this button is used.
  platform().ShowModal(*form3_);
}

void TForm1::Button3Click() {
  // A cancelled picker leaves the folder the user typed.
  const QString folder =
      platform().PickFolder(QStringLiteral("Bitte wählen Sie den Speicherort aus."));
  if (!folder.isEmpty()) OutDir->setText(folder);
}

void TForm1::BitBtn9Click() {
  // The file is read again at each opening, so values left unsaved in the dialog give way to the
  // stored ones.
  LoadSettings();
  const auto* format = sonvia::convert::FormatAtIndex(cbFormat->currentIndex());
  // Opens the dialog at the page of the chosen format; with a negative settingsTab the page stays
  // as it was.
  if (format != nullptr && format->settingsTab >= 0)
    form2_->PageControl1->setCurrentIndex(format->settingsTab);
  form2_->move(geometry().center() - form2_->rect().center());  // centred on this window
  platform().ShowModal(*form2_);
}

std::string TForm1::SettingsPath() const {
  // Chosen anew at each call, so it follows SettingsDir: "/x" gives "/x/settings.ini".
  const QString folder = SettingsDir.isEmpty() ? StartDir : SettingsDir;
  return (folder + QStringLiteral("/settings.ini")).toStdString();
}

void TForm1::LoadSettings() {
  sonvia::LoadSettings(*form2_, SettingsPath());
}

void TForm1::SaveSettings() {
  // Set by AttachDialogs; it makes a missing settings folder, which has to exist before the file
  // is written.
  form2_->onBeforeSave();
  // The result holds an error text on failure and is empty on success, so a successful save stays
  // silent.
  if (auto error = sonvia::SaveSettings(*form2_, SettingsPath())) {
    platform().ShowMessage(QString::fromStdString(*error), platform().ApplicationTitle(),
                           sonvia::MessageIcon::Error);
  }
}

int TForm1::BitrateFromIndex(int index) const {
  // What an index means depends on the format chosen in cbFormat. When no format belongs to the
  // combo's index, the general BitrateFromIndex answers instead.
  const auto* format = sonvia::convert::FormatAtIndex(cbFormat->currentIndex());
  return format != nullptr ? sonvia::convert::FormatBitrate(*format, index)
                           : sonvia::BitrateFromIndex(index, false);
}
