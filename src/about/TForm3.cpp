/*
 * Sets up the About window in its constructor and then reacts to events. Showing and hiding the
 * dialog start and stop the credits, so closing it by whatever route also ends their timer. Clicks
 * arrive two ways, through the event filter on Label1 and Panel1 and through the credits' clicked
 * signal, and end either in opening the project's address or in close().
 */
#include "TForm3.h"
#include "DesignFont.h"

#include <QHideEvent>
#include <QMouseEvent>
#include <QShowEvent>

#include "AboutCredits.h"
#include "AboutLogo.h"
#include "Platform.h"
#include "ProjectInfo.h"

namespace {

// The type is tested first because the cast is valid only for mouse events.
bool IsLeftRelease(QEvent* event) {
  return event->type() == QEvent::MouseButtonRelease &&
         static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

}  // namespace

TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setFont(sonvia::DesignFont());
  setupUi(this);
  setFixedSize(376, 331);
  move(321, 189);
  SetUpHeader();
  SetUpCredits();
}

void TForm3::SetUpHeader() {
  QPalette white = Panel1->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  Panel1->setPalette(white);
  Image2->setPixmap(DrawAboutLogo(70));
  for (QLabel* label : {Label5, Label4, Label1})
    label->setTextFormat(Qt::PlainText);
  Label1->setText(QStringLiteral("» ") + QString::fromLatin1(sonvia::kProjectAddress));
  QPalette link = Label1->palette();
  link.setColor(QPalette::WindowText, Qt::blue);
  Label1->setPalette(link);
  // Only the underline is set on this font, so Qt fills in family and size from the parent widget.
  QFont underlined;
  underlined.setUnderline(true);
  Label1->setFont(underlined);
  Label1->setCursor(Qt::PointingHandCursor);
  Label1->installEventFilter(this);
  Panel1->installEventFilter(this);
  // Only the top border is drawn, which turns the frame into a single separating line.
  Bevel1->setStyleSheet(QStringLiteral("QFrame { border: none; border-top: 1px solid gray; }"));
}

void TForm3::SetUpCredits() {
  ScrollingCredits1->setLines(AboutCredits());
  QPalette black = ScrollingCredits1->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  ScrollingCredits1->setPalette(black);
  ScrollingCredits1->setBackgroundColor(Qt::white);
  ScrollingCredits1->setBorderColor(Qt::white);
  ScrollingCredits1->setBorderVisible(false);
  ScrollingCredits1->setStepInterval(50);
  connect(ScrollingCredits1, &ScrollingCredits::clicked, this, &TForm3::Panel1Click);
}

void TForm3::FormShow() {
  ScrollingCredits1->setAnimated(true);
}

void TForm3::FormClose() {
  ScrollingCredits1->setAnimated(false);
}

void TForm3::Panel1Click() {
  // Closing hides the dialog, and hideEvent then stops the credits.
  close();
}

void TForm3::Label1Click() {
  // A page that cannot be opened is the desktop's to report, as in the settings dialog.
  static_cast<void>(
      sonvia::platform().ShellOpen(QString::fromLatin1(sonvia::kProjectAddress), QString()));
}

void TForm3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous events come from the window system, for example when the window is minimised and
  // restored. They must not send the credits back to the start.
  if (!event->spontaneous()) FormShow();
}

void TForm3::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) FormClose();
}

// Label1 handles its own clicks; a click anywhere else on the header (labels and logo pass
// theirs on to Panel1) closes the window.
bool TForm3::eventFilter(QObject* watched, QEvent* event) {
  // Presses, moves and other buttons keep their normal handling.
  if ((watched != Label1 && watched != Panel1) || !IsLeftRelease(event)) {
    return QDialog::eventFilter(watched, event);
  }
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
    if (watched == Label1) {
      Label1Click();
    } else {
      Panel1Click();
    }
  }
  // The release is consumed even when it falls outside the widget. If Label1's release were passed
  // on to Panel1, following the link would also close the window.
  return true;
}
