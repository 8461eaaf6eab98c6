/*
 * Gives each skip reason its fixed German text, maps the errno of a failed open or read onto a
 * reason, and writes a SkipReport as text. A walk turns errno into a reason with SkipReasonOfError
 * and stores it. SkipReasonText later turns it back into words for the window, the console and
 * Text.
 */
#include "search/SkipReport.h"

#include <cerrno>

namespace vorlix {

std::string_view SkipReasonText(SkipReason reason)
{
    // Every enumerator has its own case, so the return after the switch is reached only by a value
    // outside the enumeration. Such a value shows OpenFailed's text.
    switch (reason) {
    case SkipReason::NoPermission: return "keine Berechtigung";
    case SkipReason::Vanished: return "während der Suche verschwunden";
    case SkipReason::LinkToAncestor: return "Verknüpfung zurück in einen übergeordneten Ordner";
    case SkipReason::PseudoFileSystem: return "Pseudo-Dateisystem nicht durchsucht";
    case SkipReason::LinkOnPseudoFileSystem: return "Verknüpfung in einem Pseudo-Dateisystem nicht verfolgt";
    case SkipReason::ReadIncomplete: return "konnte nicht bis zum Ende gelesen werden";
    case SkipReason::NameRefused: return "Name oder Pfad vom System abgelehnt";
    case SkipReason::FolderNotFound: return "Ordner nicht gefunden";
    case SkipReason::OpenFailed: return "konnte nicht geöffnet werden";
    case SkipReason::TooManyOpenFiles: return "zu viele offene Dateien";
    case SkipReason::NoBirthTime: return "kein Erstellungsdatum im Dateisystem";
    case SkipReason::Encrypted: return "verschlüsselt";
    case SkipReason::Damaged: return "beschädigt";
    case SkipReason::TooLargeUnpacked: return "zu groß entpackt";
    case SkipReason::TookTooLong: return "Zeitlimit beim Entpacken überschritten";
    case SkipReason::NoRoomForText: return "kein Platz für den entpackten Text";
    case SkipReason::NoPdfReader: return "Dokumentleser nicht installiert";
    case SkipReason::NoMemory: return "zu wenig Speicher";
    case SkipReason::NestedTooDeep: return "zu tief verschachtelt";
    case SkipReason::UnsupportedMethod: return "Kompressionsverfahren nicht unterstützt";
    }
    return "konnte nicht geöffnet werden";
}

SkipReason SkipReasonOfError(int error)
{
    // Errors that say nothing about permission, disappearance, open-file limits or the name itself
    // fall to the default, OpenFailed.
    switch (error) {
    case EACCES:
    case EPERM:
        return SkipReason::NoPermission;
    case ENOENT:
    case ENOTDIR: // replaced by a file since it was listed
    case ESTALE:
        return SkipReason::Vanished;
    case EMFILE:
    case ENFILE:
        return SkipReason::TooManyOpenFiles;
    // These errnos all mean the system would not take the name or path as given, so they share
    // NameRefused.
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
    case ELOOP:
        return SkipReason::NameRefused;
    default:
        return SkipReason::OpenFailed;
    }
}

std::string SkipReport::Text() const
{
    std::string text;
    // Each item becomes one line: the path, a tab, the reason text and a line feed, in the order
    // Add stored them. An empty report gives an empty string.
    for (const SkippedItem& item : items_) {
        text += item.path;
        text += '\t';
        text += SkipReasonText(item.reason);
        text += '\n';
    }
    return text;
}

} // namespace vorlix
