#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

// A group box of radio buttons, one per item, stacked vertically, with an item index.
class RadioGroup : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(QStringList items READ items WRITE setItems)
  Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)

 public:
  explicit RadioGroup(QWidget* parent = nullptr);

  QStringList items() const { return items_; }
  void setItems(const QStringList& items);

  // The checked item, or -1 when none is.
  int itemIndex() const { return index_; }
  // Checks item index, clamped to -1 .. count - 1.
  void setItemIndex(int index);

  QRadioButton* button(int index) const { return buttons_.value(index); }

 signals:
  // The item index changed, by the user or by the program.
  void clicked();

 private:
  void ButtonToggled(int index, bool checked);
  void CheckOnly(int index);

  QStringList items_;
  QList<QRadioButton*> buttons_;
  int index_ = -1;
  bool settingIndex_ = false;
};
