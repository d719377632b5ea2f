/*
 * Loads Qt's German catalogue from Qt's own translations folder and hands it to the application.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace sonvia {

bool InstallQtGermanTexts(QCoreApplication& app) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_de"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  translator->setParent(&app);  // app keeps it until its end
  // app is the parent by now and will delete the translator, so the unique_ptr must let go of it.
  // After a failed load the unique_ptr deletes it instead.
  return QCoreApplication::installTranslator(translator.release());
}

}  // namespace sonvia
