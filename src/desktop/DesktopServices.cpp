/*
 * Answers desktop questions about a file: its MIME type, its default application, opening it,
 * showing it in the file manager or in a properties window, and moving it to the trash or deleting
 * it. Default applications come from MimeApps and are cached per type in defaults_. The cache is
 * dropped whenever the MimeApps stamp changes, and empty answers are cached too. ShowInFileManager
 * and ShowProperties first hand the path to the FileManagerBus. When its callback reports that the
 * request was not taken, or when there is no bus, they fall back to the default folder application
 * or to an own dialog, and then report the outcome through shown.
 */
#include "desktop/DesktopServices.h"

#include <cerrno>

#include <QMimeDatabase>
#include <QPointer>
#include <QWidget>

#include "desktop/DesktopEntry.h"
#include "desktop/FileManagerBus.h"
#include "desktop/FilePropertiesDialog.h"
#include "desktop/MimeApps.h"
#include "platform/FileDetails.h"
#include "platform/FolderListing.h"
#include "platform/PathParts.h"
#include "platform/ProgramStart.h"
#include "platform/Trash.h"

namespace vorlix {

namespace {

// Enough for the magic rules of the common types.
constexpr size_t kSniffBytes = 16384;

// The canonical name comes first, followed by its aliases, so an association registered under an
// alias still matches.
std::vector<std::string> NamesOf(const QMimeType& type)
{
    std::vector<std::string> names{type.name().toStdString()};
    for (const QString& alias : type.aliases())
        names.push_back(alias.toStdString());
    return names;
}

// The type itself first, then the types it is a kind of (text/x-csrc is a
// text/plain). Not application/octet-stream as a parent: every binary file is one,
// and an application for raw bytes is no default for all of them.
std::vector<std::vector<std::string>> LookupOrder(const std::string& typeName)
{
    // A type the database does not know is looked up only under its own name.
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(QString::fromStdString(typeName));
    if (!type.isValid())
        return {{typeName}};
    std::vector<std::vector<std::string>> order{NamesOf(type)};
    for (const QString& parent : type.allAncestors()) {
        if (parent == QLatin1String("application/octet-stream"))
            continue;
        const QMimeType p = db.mimeTypeForName(parent);
        // A parent the database does not know is still tried under its literal name.
        order.push_back(p.isValid() ? NamesOf(p) : std::vector<std::string>{parent.toStdString()});
    }
    return order;
}

std::string DefaultApplicationOfType(const MimeApps& apps, const std::string& typeName)
{
    // Groups are tried in order and the first default found wins, so a type's own default beats a
    // parent's. For example, text/x-csrc with no default of its own gets the default of
    // text/plain.
    for (const std::vector<std::string>& names : LookupOrder(typeName)) {
        std::string file = apps.DefaultApplication(names);
        if (!file.empty())
            return file;
    }
    return {};
}

} // namespace

DesktopServices::DesktopServices()
    : DesktopServices(std::make_unique<DBusFileManager>())
{
}

DesktopServices::DesktopServices(std::unique_ptr<FileManagerBus> fileManager)
    : fileManager_(std::move(fileManager))
{
}

DesktopServices::~DesktopServices() = default;

void DesktopServices::SetFileManager(std::unique_ptr<FileManagerBus> fileManager)
{
    fileManager_ = std::move(fileManager);
}

std::string DesktopServices::MimeTypeOf(const std::string& path) const
{
    // Folders are answered before any reading, so no bytes are sniffed from a directory.
    if (IsExistingFolder(path))
        return "inode/directory";
    // Name and bytes go in separately, so a name that is not UTF-8 still reads its file.
    const std::string name(NamePart(path));
    // At most kSniffBytes are read, and the database weighs the name's glob against the magic
    // rules for these bytes.
    const std::string head = ReadFileStart(path, kSniffBytes);
    QMimeDatabase db;
    return db
        .mimeTypeForFileNameAndData(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                                    QByteArray(head.data(), static_cast<qsizetype>(head.size())))
        .name()
        .toStdString();
}

std::string DesktopServices::defaultOfType(const std::string& typeName) const
{
    // A fresh MimeApps is read on each call. Only its stamp decides whether the cached answers are
    // still valid.
    const MimeApps apps;
    std::string stamp = apps.Stamp();
    if (stamp != defaultsStamp_) {
        defaults_.clear();
        defaultsStamp_ = std::move(stamp);
    }
    if (const auto known = defaults_.find(typeName); known != defaults_.end())
        return known->second;
    // Counts only the lookups that missed the cache.
    ++lookups_;
    return defaults_[typeName] = DefaultApplicationOfType(apps, typeName);
}

std::string DesktopServices::DefaultApplication(const std::string& path) const
{
    return defaultOfType(MimeTypeOf(path));
}

std::string DesktopServices::DefaultProgram(const std::string& path) const
{
    const std::string file = DefaultApplication(path);
    // An empty file name skips Load entirely and yields an empty program.
    const auto entry = file.empty() ? std::nullopt : DesktopEntry::Load(file);
    return entry ? entry->Program() : std::string();
}

bool DesktopServices::openWith(const std::string& desktopFile, const std::string& path, std::string* refusal) const
{
    const auto entry = desktopFile.empty() ? std::nullopt : DesktopEntry::Load(desktopFile);
    if (!entry)
        return false;
    const auto args = entry->Arguments({path}, refusal);
    // StartDetached must return 0. An empty argument list starts nothing and counts as failure.
    return args && !args->empty() && StartDetached(*args) == 0;
}

bool DesktopServices::OpenWithDefault(const std::string& path, std::string* refusal) const
{
    const std::string file = DefaultApplication(path);
    // Unlike openWith, this also checks Program(), so an entry whose program is missing fails
    // before Arguments is built.
    const auto entry = file.empty() ? std::nullopt : DesktopEntry::Load(file);
    // An application whose program is not there starts nothing and says nothing.
    if (!entry || entry->Program().empty())
        return false;
    const auto args = entry->Arguments({path}, refusal);
    return args && !args->empty() && StartDetached(*args) == 0;
}

bool DesktopServices::StartProgram(const std::string& program, const std::vector<std::string>& args) const
{
    // Runs program directly with args behind it, with no desktop entry and no refusal check.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return StartDetached(argv) == 0;
}

void DesktopServices::ShowInFileManager(const std::string& path, Shown shown) const
{
    // The path is captured by copy because the bus may call back later. If the bus did not take
    // the request, the parent folder is opened with the default inode/directory application.
    const auto openFolder = [this, path, shown = std::move(shown)](bool taken) {
        const bool done = taken || openWith(defaultOfType("inode/directory"), ParentFolderOf(path));
        if (shown)
            shown(done);
    };
    if (fileManager_)
        fileManager_->ShowItems({FileUri(path)}, openFolder);
    else
        openFolder(false);
}

void DesktopServices::ShowProperties(const std::string& path, QWidget* owner, Shown shown) const
{
    // The QPointer becomes null if the owner is destroyed, and hadOwner tells that case apart from
    // a null owner. For example, with no owner the dialog opens without a parent. If the owner was
    // deleted before the callback, no dialog opens and shown gets false.
    const auto ownWindow = [this, path, owner = QPointer<QWidget>(owner), hadOwner = owner != nullptr,
                            shown = std::move(shown)](bool taken) {
        bool done = taken;
        // Details are read only when falling back. A non-zero error means no dialog is opened.
        const FileDetails details = taken ? FileDetails{} : ReadFileDetails(path);
        // An owner gone meanwhile takes no window.
        if (!taken && details.error == 0 && (owner || !hadOwner)) {
            auto* dialog = new FilePropertiesDialog(path, details, MimeTypeOf(path), owner);
            // Nothing keeps the pointer, so this attribute is what frees the dialog when it
            // closes.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
            done = true;
        }
        if (shown)
            shown(done);
    };
    if (fileManager_)
        fileManager_->ShowItemProperties({FileUri(path)}, ownWindow);
    else
        ownWindow(false);
}

TrashResult DesktopServices::MoveToTrash(const std::string& path) const
{
    const TrashResult result = vorlix::MoveToTrash(path);
    // A path that is already gone is not reported as refused: the Gone refusal is replaced by a
    // default TrashResult.
    return result.Refusal == TrashRefusal::Gone ? TrashResult{} : result;
}

int DesktopServices::DeleteForGood(const std::string& path) const
{
    const int error = vorlix::DeleteForGood(path);
    // ENOENT becomes 0, so deleting a file that no longer exists reports success.
    return error == ENOENT ? 0 : error;
}

} // namespace vorlix
