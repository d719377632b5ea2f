#pragma once

#include <QListWidget>
#include <QTimer>

// The source list. A changed text (a batch's mark) lays the list out again at most a few times
// a second, not once for every entry: with a hundred thousand entries every layout measures
// them all.
class FileListBox : public QListWidget {
 public:
  explicit FileListBox(QWidget* parent = nullptr);

 protected:
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles) override;

 private:
  QTimer relayout_;
};
