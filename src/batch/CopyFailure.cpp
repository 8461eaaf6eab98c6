#include "batch/CopyFailure.h"

#include <cerrno>
#include <cstring>

namespace vorlix {

std::string CopyFailureReason(const CopyResult& result)
{
    switch (result.Status) {
    case CopyStatus::SourceNotOpened:
        // EINVAL without an open error: a folder, FIFO or device, which is not copied.
        return result.Error == EINVAL ? "Quelle ist keine gewöhnliche Datei"
                                      : "Quelldatei nicht lesbar: " + FileErrorText(result.Error);
    case CopyStatus::DestinationRefused:
        return "vorhandene Datei ist schreibgeschützt, versteckt oder keine gewöhnliche Datei";
    case CopyStatus::DestinationExists:
        return "eine Datei dieses Namens ist während des Kopierens entstanden";
    case CopyStatus::SameFile:
        return "Quelle und Ziel sind dieselbe Datei";
    case CopyStatus::Copied:
    case CopyStatus::WriteFailed:
        break;
    }
    return FileErrorText(result.Error);
}

std::string FileErrorText(int error)
{
    switch (error) {
    case ENOSPC: return "Datenträger voll";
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
    // An error without a text of ours still says what the system calls it.
    return "Fehler " + std::to_string(error) + " (" + std::strerror(error) + ")";
}

} // namespace vorlix
