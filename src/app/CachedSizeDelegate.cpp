#include "CachedSizeDelegate.h"

#include <QAbstractItemModel>
#include <QFontMetrics>

namespace {
// The marks a batch puts in front of an entry's text.
const QString kMarks[] = {QStringLiteral(" [DONE] "), QStringLiteral(" [ERROR] ")};
// Beyond this many texts per row of the list, the remembered sizes are forgotten.
constexpr qsizetype kRememberedPerRow = 2;
constexpr qsizetype kRememberedAtLeast = 100000;
}  // namespace

QSize CachedSizeDelegate::Measured(const QStyleOptionViewItem& option, const QModelIndex& index,
                                   const QString& text) const {
  if (const auto known = sizes_.constFind(text); known != sizes_.constEnd()) return *known;
  const qsizetype limit =
      std::max(kRememberedAtLeast, kRememberedPerRow * index.model()->rowCount());
  if (sizes_.size() >= limit) sizes_.clear();
  const QSize size = QStyledItemDelegate::sizeHint(option, index);
  sizes_.insert(text, size);
  return size;
}

QSize CachedSizeDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  for (const QString& mark : kMarks) {
    if (!text.startsWith(mark)) continue;
    const QString unmarked = text.mid(mark.size());
    if (!sizes_.contains(unmarked)) break;  // measured whole below
    const QSize size = sizes_.value(unmarked);
    return {size.width() + QFontMetrics(option.font).horizontalAdvance(mark), size.height()};
  }
  return Measured(option, index, text);
}
