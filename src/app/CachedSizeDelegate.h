#pragma once

#include <QHash>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

// An item delegate that measures each text once. A list view lays out all its items again
// whenever rows are added or a text changes; with the sizes remembered, adding and marking
// thousands of entries stays linear instead of measuring every entry on every turn. A marked
// text (" [DONE] " and the like in front) is measured as its mark plus the text it marks, so
// that marks add no entries of their own.
class CachedSizeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QSize Measured(const QStyleOptionViewItem& option, const QModelIndex& index,
                 const QString& text) const;

  mutable QHash<QString, QSize> sizes_;
};
