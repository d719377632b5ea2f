#pragma once

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>

#include "AppFixture.h"

namespace sonvia::test {

// A batch into the folder "out" of the test's folder, WAV unless a test chooses otherwise, with
// every mark the list shows recorded.
class BatchTestBase : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    out_ = MakeDir("out");
    f1()->OutDir->setText(out_);
    f1()->cbFormat->setCurrentIndex(1);
    connect_ = QObject::connect(f1()->FileList->model(), &QAbstractItemModel::dataChanged,
                                [this](const QModelIndex& i) { marks_ << i.data().toString(); });
  }
  void TearDown() override {
    QObject::disconnect(connect_);
    AppTest::TearDown();
  }
  // A stereo tone of the given length at name in the test's folder.
  QString Tone(const QString& name, double seconds = 0.3) {
    const QString path = Path(name);
    MakeTone(path, seconds, 44100, 2);
    return path;
  }
  // The files in the output folder, hidden ones (temporary outputs) included.
  QStringList OutFiles() const {
    return QDir(out_).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }

  QString out_;
  QStringList marks_;
  QMetaObject::Connection connect_;
};

}  // namespace sonvia::test
