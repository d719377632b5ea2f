#include "CachedSizeDelegate.h"

QSize CachedSizeDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  if (const auto known = sizes_.constFind(text); known != sizes_.constEnd()) return *known;
  if (sizes_.size() >= kMaxRemembered) sizes_.clear();
  const QSize size = QStyledItemDelegate::sizeHint(option, index);
  sizes_.insert(text, size);
  return size;
}
