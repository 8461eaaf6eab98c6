/*
 * Finds the applications for a list of MIME types by the XDG association lists and desktop files.
 * The constructor lays out levels in precedence order (config home, config folders, data home,
 * data folders); each has its list files and, for data levels, an applications folder where
 * desktop ids resolve. associated gathers added associations from the plain mimeapps.list files,
 * then the ids that each applications folder's cache or desktop files give, dropping ids removed
 * at or before their level; DefaultApplication walks the Default Applications entries of every
 * list in level order against those candidates. Stamp records path and stat fields of everything a
 * lookup reads, so a caller can tell when a kept answer may be stale; each lookup here reads the
 * files afresh.
 */
#include "desktop/MimeApps.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>

#include "desktop/DesktopEntry.h"
#include "platform/FileKind.h"
#include "platform/IniLines.h"
#include "platform/XdgBaseFolder.h"

namespace vorlix {

namespace {

// The cache lists every installed application, so it may be larger than one list.
constexpr size_t kCacheLimit = 8 * kDesktopFileLimit;

std::vector<std::string> SplitList(const std::string& text, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    // Empty parts are dropped: "a;;b;" gives "a" and "b". Running while start equals the size
    // takes a last part that has no separator after it.
    while (start <= text.size()) {
        size_t end = text.find(sep, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string> FolderList(const char* variable, const char* fallback)
{
    const char* v = std::getenv(variable);
    // SplitList drops empty entries, so d[0] below always exists.
    std::vector<std::string> out;
    // Relative entries are invalid and ignored.
    for (const std::string& d : SplitList(v && *v ? v : fallback, ':'))
        if (d[0] == '/')
            out.push_back(d);
    // A variable holding only relative entries is treated as unset: "a:b" gives the fallback
    // folders.
    if (out.empty())
        out = SplitList(fallback, ':');
    return out;
}

// The desktop ids that a group of a list file gives any of the type names, in order.
// A FIFO or a device in the list's place gives none and is not waited for.
std::vector<std::string> IdsFor(const std::string& file, const std::string& group,
                                const std::vector<std::string>& typeNames, size_t limit = kDesktopFileLimit)
{
    std::vector<std::string> ids;
    std::string text;
    // A file that is missing, too large or not a regular file gives no ids.
    if (ReadSmallFile(file, limit, text) != SmallFile::Read)
        return ids;
    bool inGroup = false;
    ForEachIniLine(text, "#", [&](const IniLine& l) {
        // Every group header resets inGroup, so only entries up to the next header count.
        if (l.kind == IniLine::Kind::Group)
            inGroup = l.name == group;
        if (!inGroup || l.kind != IniLine::Kind::Entry
            || std::find(typeNames.begin(), typeNames.end(), l.name) == typeNames.end())
            return true;
        // An id named for several of the types is kept once, at its first position.
        for (const std::string& id : SplitList(std::string(TrimIni(l.value)), ';'))
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        return true;
    });
    return ids;
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An id names dir/a/b.desktop as "a-b.desktop": every "-" may stand for a folder.
std::string ResolveId(const std::string& dir, const std::string& id)
{
    // The exact name is tried first; only then does each dash count as a possible folder boundary.
    if (IsFile(dir + "/" + id))
        return dir + "/" + id;
    // Dashes are tried from the left and the first resolving split wins: "org-foo-bar.desktop"
    // tries org/ with "foo-bar.desktop" (recursively) before org-foo/ with "bar.desktop".
    for (size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
        const std::string sub = dir + "/" + id.substr(0, dash);
        if (IsFolder(sub)) {
            std::string found = ResolveId(sub, id.substr(dash + 1));
            if (!found.empty())
                return found;
        }
    }
    return {};
}

using FolderId = std::pair<dev_t, ino_t>;

// The names in an open folder but "." files, sorted; closes the folder (null: none).
std::vector<std::string> SortedVisibleNames(DIR* d)
{
    std::vector<std::string> names;
    if (!d)
        return names;
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.')
            names.emplace_back(e->d_name);
    ::closedir(d);
    // Sorting makes the scan order, and so the candidate order and the stamp, independent of
    // readdir order.
    std::sort(names.begin(), names.end());
    return names;
}

// Without a mimeinfo.cache the folder's desktop files say what they open. A link
// back to a folder on the way down is not followed: it would never end.
void ScanDesktopFiles(const std::string& dir, const std::string& prefix, const std::vector<std::string>& typeNames,
                      std::vector<std::string>& ids, std::set<FolderId>& onPath)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    struct stat st {};
    // onPath holds the folders on the current descent only; one already on it is a loop and is
    // skipped.
    if (::fstat(::dirfd(d), &st) != 0 || !onPath.insert({st.st_dev, st.st_ino}).second) {
        ::closedir(d);
        return;
    }
    const std::vector<std::string> names = SortedVisibleNames(d);
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        if (IsFolder(path)) {
            // The subfolder name and a dash become part of the id, as ResolveId reads them back.
            ScanDesktopFiles(path, prefix + name + "-", typeNames, ids, onPath);
            continue;
        }
        // Only names ending in ".desktop", whose length is 8, are read as entries.
        if (name.size() < 8 || name.compare(name.size() - 8, 8, ".desktop") != 0)
            continue;
        const auto entry = DesktopEntry::Load(path);
        if (!entry)
            continue;
        // The first matching type adds the id, so a file naming several of the types is listed
        // once.
        for (const std::string& type : SplitList(entry->Value("MimeType"), ';'))
            if (std::find(typeNames.begin(), typeNames.end(), type) != typeNames.end()) {
                ids.push_back(prefix + name);
                break;
            }
    }
    // Removed on the way back up, so the same folder reached by two separate paths is scanned each
    // time.
    onPath.erase({st.st_dev, st.st_ino});
}

void StampOf(const std::string& path, const struct stat& st, std::string& stamp)
{
    // The zero byte separates the path from the numbers; a path cannot hold one.
    stamp += path;
    stamp += '\0';
    for (const long long v : {static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
                              static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                              static_cast<long long>(st.st_mtim.tv_nsec), static_cast<long long>(st.st_ctim.tv_nsec)}) {
        stamp += std::to_string(v);
        stamp += ' ';
    }
    stamp += '\n';
}

void StampFile(const std::string& path, std::string& stamp)
{
    struct stat st {};
    // A file that cannot be stat'ed adds nothing; Stamp writes list paths itself, so a list that
    // appears later still changes the stamp.
    if (::stat(path.c_str(), &st) == 0)
        StampOf(path, st, stamp);
}

// A folder of desktop files with everything in it that a lookup may read or look for.
void StampFolder(const std::string& dir, std::string& stamp, std::set<FolderId>& onPath)
{
    struct stat st {};
    // Anything that is not a folder, or a folder already on the descent, adds nothing.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !onPath.insert({st.st_dev, st.st_ino}).second)
        return;
    StampOf(dir, st, stamp);
    const std::vector<std::string> names = SortedVisibleNames(::opendir(dir.c_str()));
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        if (IsFolder(path))
            StampFolder(path, stamp, onPath);
        else
            StampFile(path, stamp);
    }
    onPath.erase({st.st_dev, st.st_ino});
}

std::vector<std::string> CachedIds(const std::string& appsDir, const std::vector<std::string>& typeNames)
{
    const std::string cache = appsDir + "/mimeinfo.cache";
    // Where a cache exists, its MIME Cache group alone counts and the desktop files are not read;
    // it may be larger than one list.
    if (IsFile(cache))
        return IdsFor(cache, "MIME Cache", typeNames, kCacheLimit);
    std::vector<std::string> ids;
    std::set<FolderId> onPath;
    ScanDesktopFiles(appsDir, "", typeNames, ids, onPath);
    return ids;
}

} // namespace

XdgFolders CurrentXdgFolders()
{
    XdgFolders f;
    f.configHome = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    f.configDirs = FolderList("XDG_CONFIG_DIRS", "/etc/xdg");
    f.dataHome = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
    f.dataDirs = FolderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    // Desktop names are lower-cased in ASCII and kept in order, giving the
    // "<desktop>-mimeapps.list" names below.
    for (std::string name : SplitList(desktop ? desktop : "", ':')) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c); });
        f.desktops.push_back(name);
    }
    return f;
}

MimeApps::MimeApps(XdgFolders folders)
{
    // Per level the desktop-specific lists come first, then mimeapps.list, the only one marked
    // plain and so the only one read for added and removed associations; data levels also get
    // defaults.list and their folder as appsDir.
    const auto level = [&](const std::string& dir, bool data) {
        Level l;
        for (const std::string& desktop : folders.desktops)
            l.lists.push_back({dir + "/" + desktop + "-mimeapps.list", false});
        l.lists.push_back({dir + "/mimeapps.list", true});
        if (data) {
            l.lists.push_back({dir + "/defaults.list", false});
            l.appsDir = dir;
        }
        levels_.push_back(std::move(l));
    };
    // The push order is the precedence order, and the index in levels_ is the level number that
    // locate reports.
    level(folders.configHome, false);
    for (const std::string& d : folders.configDirs)
        level(d, false);
    level(folders.dataHome + "/applications", true);
    for (const std::string& d : folders.dataDirs)
        level(d + "/applications", true);
}

bool MimeApps::locate(const std::string& id, Located& where) const
{
    // Config levels have no appsDir and are skipped; the first level where the id resolves wins.
    for (size_t i = 0; i < levels_.size(); ++i) {
        if (levels_[i].appsDir.empty())
            continue;
        std::string file = ResolveId(levels_[i].appsDir, id);
        if (!file.empty()) {
            where = {std::move(file), i};
            return true;
        }
    }
    return false;
}

std::string MimeApps::FindDesktopFile(const std::string& id) const
{
    Located where;
    return locate(id, where) ? where.file : std::string();
}

std::string MimeApps::Stamp() const
{
    std::string stamp;
    for (const Level& level : levels_) {
        for (const ListFile& list : level.lists) {
            stamp += list.path;
            stamp += '\n';
            StampFile(list.path, stamp);
        }
        std::set<FolderId> onPath;
        if (!level.appsDir.empty())
            StampFolder(level.appsDir, stamp, onPath);
    }
    return stamp;
}

std::vector<MimeApps::Located> MimeApps::associated(const std::vector<std::string>& typeNames) const
{
    struct Mark {
        std::string id;
        size_t level;
    };
    std::vector<Mark> removed;
    std::vector<Located> out;
    std::vector<std::string> taken;
    // A removal at some level hides the id for an application found at that level or a later one.
    const auto removedFor = [&](const std::string& id, size_t level) {
        return std::any_of(removed.begin(), removed.end(),
                           [&](const Mark& m) { return m.id == id && m.level <= level; });
    };
    // Each id is taken once, first occurrence keeps its place, and only when its entry loads and
    // is launchable.
    const auto take = [&](const std::string& id, const Located& where) {
        if (std::find(taken.begin(), taken.end(), id) != taken.end())
            return;
        const auto entry = DesktopEntry::Load(where.file);
        if (entry && entry->Launchable()) {
            taken.push_back(id);
            out.push_back(where);
        }
    };

    // Added associations, each after the removals of the files before it.
    for (size_t level = 0; level < levels_.size(); ++level) {
        std::vector<Mark> removedHere;
        for (const ListFile& list : levels_[level].lists) {
            if (!list.plain)
                continue;
            for (const std::string& id : IdsFor(list.path, "Added Associations", typeNames)) {
                Located where;
                // An added id counts only when its desktop file lies at this level or a later one.
                if (locate(id, where) && where.level >= level && !removedFor(id, where.level))
                    take(id, where);
            }
            for (const std::string& id : IdsFor(list.path, "Removed Associations", typeNames))
                removedHere.push_back({id, level});
        }
        removed.insert(removed.end(), removedHere.begin(), removedHere.end());
    }
    // Then what the desktop files themselves say, folder by folder.
    for (size_t level = 0; level < levels_.size(); ++level) {
        if (levels_[level].appsDir.empty())
            continue;
        for (const std::string& id : CachedIds(levels_[level].appsDir, typeNames)) {
            Located where;
            // An id that an earlier folder also has is that folder's application.
            if (locate(id, where) && where.level == level && !removedFor(id, level))
                take(id, where);
        }
    }
    return out;
}

std::vector<std::string> MimeApps::Associated(const std::vector<std::string>& typeNames) const
{
    std::vector<std::string> files;
    for (const Located& l : associated(typeNames))
        files.push_back(l.file);
    return files;
}

bool MimeApps::removed(const std::string& id, size_t upToLevel, const std::vector<std::string>& typeNames) const
{
    for (size_t level = 0; level <= upToLevel && level < levels_.size(); ++level)
        for (const ListFile& list : levels_[level].lists)
            if (list.plain) {
                const std::vector<std::string> ids = IdsFor(list.path, "Removed Associations", typeNames);
                if (std::find(ids.begin(), ids.end(), id) != ids.end())
                    return true;
            }
    return false;
}

std::string MimeApps::DefaultApplication(const std::vector<std::string>& typeNames) const
{
    // Computed once and reused for every default entry below.
    const std::vector<Located> candidates = associated(typeNames);
    for (const Level& level : levels_)
        for (const ListFile& list : level.lists)
            for (const std::string& id : IdsFor(list.path, "Default Applications", typeNames)) {
                Located where;
                // An id that resolves to no desktop file is skipped and the next one tried.
                if (!locate(id, where))
                    continue;
                const auto match = std::find_if(candidates.begin(), candidates.end(),
                                                [&](const Located& c) { return c.file == where.file; });
                if (match != candidates.end())
                    return match->file;
                // A default the user set for a type its desktop file does not name (a
                // script of their own, say) is still their choice, as other desktop
                // tools take it; unless an association list removes it.
                const auto entry = DesktopEntry::Load(where.file);
                // Only the removal lists up to the level where the desktop file lies are checked.
                if (entry && entry->Launchable() && !removed(id, where.level, typeNames))
                    return where.file;
            }
    // With no usable default, the first candidate is taken: the first added association, else the
    // first id from a cache or scan.
    return candidates.empty() ? std::string() : candidates.front().file;
}

} // namespace vorlix
