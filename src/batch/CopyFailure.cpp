/*
 * Turns a CopyResult that did not succeed into the German reason shown to the user. Most statuses
 * have a fixed text; the rest fall back to the system text of the error number.
 */
#include "batch/CopyFailure.h"

#include <cerrno>

#include "common/ErrorText.h"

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
    // Copied and WriteFailed both give the text of result.Error itself.
    case CopyStatus::Copied:
    case CopyStatus::WriteFailed:
        break;
    }
    return FileErrorText(result.Error);
}

} // namespace vorlix
