/*
 * Keeps a column of radio buttons and index_ in step. User clicks arrive through ButtonToggled,
 * program changes through setItemIndex and CheckOnly; both end in a single clicked signal per
 * change of index_. setItems resets the index to -1 without a signal.
 */
#include "RadioGroup.h"

#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 0, 0, 0);
  layout->setSpacing(0);
}

void RadioGroup::setItems(const QStringList& items) {
  qDeleteAll(buttons_);
  buttons_.clear();
  items_ = items;
  index_ = -1;
  for (int i = 0; i < items.size(); ++i) {
    QString caption = items[i];
    // A doubled ampersand shows as one character instead of marking a shortcut; items_ keeps the
    // original text.
    auto* button = new QRadioButton(caption.replace(QLatin1Char('&'), QStringLiteral("&&")), this);
    layout()->addWidget(button);
    connect(button, &QRadioButton::toggled, this,
            [this, i](bool checked) { ButtonToggled(i, checked); });
    buttons_.append(button);
  }
}

void RadioGroup::setItemIndex(int index) {
  index = std::clamp(index, -1, static_cast<int>(buttons_.size()) - 1);
  if (index == index_) return;
  // Mutes ButtonToggled, which would otherwise set index_ itself and emit a second clicked.
  settingIndex_ = true;
  CheckOnly(index);
  settingIndex_ = false;
  index_ = index;
  emit clicked();
}

void RadioGroup::CheckOnly(int index) {
  for (int i = 0; i < buttons_.size(); ++i) {
    QRadioButton* button = buttons_[i];
    // An exclusive button cannot be unchecked directly, which "no item" needs.
    button->setAutoExclusive(false);
    button->setChecked(i == index);
    button->setAutoExclusive(true);
  }
}

void RadioGroup::ButtonToggled(int index, bool checked) {
  if (settingIndex_ || !checked || index == index_) return;
  index_ = index;
  emit clicked();
}
