#pragma once

#include <QHash>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

// An item delegate that measures each text once. A list view lays out all its items again
// whenever rows are added; with the sizes remembered, adding thousands of entries in turns
// stays linear instead of measuring every entry on every turn.
class CachedSizeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  static constexpr qsizetype kMaxRemembered = 100000;
  mutable QHash<QString, QSize> sizes_;
};
