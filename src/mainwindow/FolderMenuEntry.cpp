#include "mainwindow/FolderMenuEntry.h"

#include <filesystem>

#include <QString>

#include "platform/FileWriting.h"
#include "platform/XdgBaseFolder.h"

namespace fs = std::filesystem;

namespace vorlix {

namespace {

bool ValidUtf8(const std::string& s)
{
    const QByteArray bytes = QByteArray::fromStdString(s);
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

} // namespace

std::string FolderMenuEntry::FilePath()
{
    return XdgBaseFolder("XDG_DATA_HOME", ".local/share") + "/applications/vorlix-folder.desktop";
}

bool FolderMenuEntry::Exists()
{
    std::error_code ec;
    return fs::exists(FilePath(), ec);
}

std::string FolderMenuEntry::ExecLine(const std::string& programPath)
{
    if (programPath.empty() || programPath.front() != '/' || !ValidUtf8(programPath))
        return {};
    // The program always goes in double quotes: inside them ", `, $ and \ take a
    // backslash; "%" is doubled so that no field code arises. %f hands over the
    // folder as one argument, whatever it contains, so it takes no quotes.
    std::string arg = "\"";
    for (char c : programPath) {
        if (c == '\n' || c == '\r' || c == '\0')
            return {};
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            arg += '\\';
        if (c == '%')
            arg += '%';
        arg += c;
    }
    arg += "\" %f";
    // The value is a string of the key file: its own backslashes are doubled.
    std::string value;
    for (char c : arg) {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

std::string FolderMenuEntry::FileText(const std::string& programPath)
{
    const std::string exec = ExecLine(programPath);
    if (exec.empty())
        return {};
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vorlix\n"
           "Comment=Dateien in diesem Ordner suchen\n"
           "Exec=" + exec + "\n"
           "MimeType=inode/directory;\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

bool FolderMenuEntry::Install(const std::string& programPath)
{
    const std::string text = FileText(programPath);
    if (text.empty())
        return false;
    return WriteFileAtomically(FilePath(), text);
}

bool FolderMenuEntry::Remove()
{
    std::error_code ec;
    fs::remove(FilePath(), ec);
    return !ec && !fs::exists(FilePath(), ec);
}

} // namespace vorlix
