#include "FileListBox.h"

namespace {
constexpr int kRelayoutMs = 250;
constexpr int kLayoutBatch = 2000;
}  // namespace

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
  // A layout of a hundred thousand entries is done a few thousand at a time between events.
  setLayoutMode(QListView::Batched);
  setBatchSize(kLayoutBatch);
  relayout_.setSingleShot(true);
  relayout_.setInterval(kRelayoutMs);
  connect(&relayout_, &QTimer::timeout, this, [this] { scheduleDelayedItemsLayout(); });
}

void FileListBox::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles) {
  // The changed rows are painted at once (asking for a changed row's place would lay out every
  // row first); their widths count in the next layout.
  static_cast<void>(topLeft);
  static_cast<void>(bottomRight);
  static_cast<void>(roles);
  viewport()->update();
  if (!relayout_.isActive()) relayout_.start();
}
