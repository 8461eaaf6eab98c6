/*
 * Maps errno values to German texts for file messages. EACCES with EPERM, and EMFILE with ENFILE,
 * share one text. Any other number falls back to its number and the system's own text.
 */
#include "common/ErrorText.h"

#include <cerrno>
#include <cstring>

namespace vorlix {

std::string FileErrorText(int error)
{
    switch (error) {
    case ENOSPC: return "kein Platz mehr auf dem Datenträger";
    case EDQUOT: return "Speicherkontingent erschöpft";
    case EFBIG: return "Datei zu groß für das Ziel";
    case EACCES:
    case EPERM: return "keine Berechtigung";
    case EROFS: return "Dateisystem nur lesbar";
    case ENOENT: return "Ordner oder Datei nicht gefunden";
    case ENOTDIR: return "ein Teil des Pfads ist kein Ordner";
    case EISDIR: return "am Ziel steht ein Ordner";
    case ENAMETOOLONG: return "Name oder Pfad zu lang";
    case ELOOP: return "zu viele Verknüpfungen im Pfad";
    case EEXIST: return "eine Datei dieses Namens gibt es schon";
    case EIO: return "Ein-/Ausgabefehler des Datenträgers";
    case EMFILE:
    case ENFILE: return "zu viele offene Dateien";
    case ETXTBSY: return "Datei wird gerade ausgeführt";
    case EINVAL: return "Name oder Pfad vom System abgelehnt";
    default: break;
    }
    // strerror's wording follows the C library's locale, unlike the fixed texts above.
    return "Fehler " + std::to_string(error) + " (" + std::strerror(error) + ")";
}

} // namespace vorlix
