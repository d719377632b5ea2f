#pragma once

#include <QDialog>

#include "ui_TForm3.h"

// The About window: the program's name and credits scrolling upward in a loop. A click on the
// header or the credits closes it; the link label opens the project's page.
class TForm3 : public QDialog, public Ui_TForm3 {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* parent = nullptr);

  void FormShow();     // starts the credits from below the bottom edge
  void FormClose();    // stops them
  void Panel1Click();  // closes the window
  void Label1Click();  // opens the project's page

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUpHeader();
  void SetUpCredits();
};
