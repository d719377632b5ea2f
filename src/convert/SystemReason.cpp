/*
 * Turns errno values into German sentences for messages about files. The CannotCreateText taking
 * an errno looks up its reason here and hands it to the overload taking a text, so both give the
 * same wording.
 */
#include "SystemReason.h"

#include <cerrno>
#include <cstring>

namespace sonvia::convert {

std::string SystemReason(int errnum) {
  switch (errnum) {
    case ENOENT:
      return "Datei oder Verzeichnis nicht gefunden";
    case EACCES:
    case EPERM:
      return "Keine Berechtigung";
    case ENOSPC:
      return "Auf dem Gerät ist kein Speicherplatz mehr verfügbar";
    case EDQUOT:
      return "Der zugewiesene Plattenplatz (Quota) ist überschritten";
    case EISDIR:
      return "Ist ein Verzeichnis";
    case ENOTDIR:
      return "Ist kein Verzeichnis";
    case EROFS:
      return "Dateisystem ist nur lesbar";
    case ENAMETOOLONG:
      return "Der Dateiname ist zu lang";
    case EEXIST:
      return "Die Datei existiert bereits";
    case EFBIG:
      return "Die Datei ist zu groß";
    case EIO:
      return "Eingabe-/Ausgabefehler";
    case EMFILE:
    case ENFILE:
      return "Zu viele offene Dateien";
    case EBUSY:
      return "Das Gerät oder die Ressource ist belegt";
    case EINVAL:
      return "Ungültiges Argument";
    default:
      // Any other value, 0 included, gets the C library's own text, whose language follows the
      // process locale and so need not be German.
      return std::strerror(errnum);
  }
}

std::string CannotCreateText(const std::string& path, int errnum) {
  return CannotCreateText(path, SystemReason(errnum));
}

std::string CannotCreateText(const std::string& path, const std::string& reason) {
  // The reason is appended unchanged, with no full stop added.
  return "Die Datei \"" + path + "\" kann nicht erstellt werden. " + reason;
}

}  // namespace sonvia::convert
