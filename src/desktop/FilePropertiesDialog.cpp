/*
 * Builds a read-only form with one file's details, laid out by a form layout with one selectable
 * plain-text label per value. The constructor gathers the values from the path, the FileDetails
 * and the MIME type the caller passes; addRow makes each label, names it and adds it as a row.
 * SizeText is shared with other code and renders a byte count with a German decimal comma and a
 * binary unit.
 */
#include "desktop/FilePropertiesDialog.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Formatting.h"
#include "platform/FileDetails.h"
#include "platform/PathParts.h"

namespace vorlix {

namespace {

QString Bytes(const std::string& s)
{
    // The explicit length keeps a zero byte from cutting the text; bytes that are not valid UTF-8
    // become replacement characters.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString TimeText(const UnixTime& t)
{
    // Converted in local time and shown to the second.
    return QDateTime::fromSecsSinceEpoch(t.seconds).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString KindText(mode_t mode)
{
    // S_IFMT leaves only the type bits; character and block devices, and any other type, fall to
    // the default.
    switch (mode & S_IFMT) {
    case S_IFREG: return QStringLiteral("Datei");
    case S_IFDIR: return QStringLiteral("Ordner");
    case S_IFLNK: return QStringLiteral("Verknüpfung ohne Ziel");
    case S_IFIFO: return QStringLiteral("Named Pipe");
    case S_IFSOCK: return QStringLiteral("Socket");
    default: return QStringLiteral("Gerät");
    }
}

} // namespace

QString SizeText(int64_t bytes)
{
    const QString exact = QString::fromStdString(Int64ToGroupedStr(bytes)) + QStringLiteral(" Bytes");
    // Up to 1023 bytes only the exact count is shown, and so is any negative count.
    if (bytes < 1024)
        return exact;
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    // Example: 1536 gives 1.5 with unit 0, "1,5 KiB (1.536 Bytes)"; 5242880 gives 5120, then 5.0
    // with unit 1, "5,0 MiB (...)". The loop stops at EiB, which int64_t cannot exceed by a factor
    // of 1024.
    double value = static_cast<double>(bytes) / 1024.0;
    size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
        value /= 1024.0;
        ++unit;
    }
    QString rounded = QString::number(value, 'f', 1);
    // QString::number writes a point whatever the locale, so the point is swapped for the German
    // comma afterwards.
    rounded.replace(QLatin1Char('.'), QLatin1Char(','));
    return rounded + QLatin1Char(' ') + QLatin1String(kUnits[unit]) + QStringLiteral(" (") + exact + QLatin1Char(')');
}

FilePropertiesDialog::FilePropertiesDialog(const std::string& path, const FileDetails& d, const std::string& mimeType,
                                           QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FileProperties"));
    const std::string name(NamePart(path));
    // A path without a folder part gets an empty folder row instead of the parent's name.
    const std::string folder = FolderPart(path).empty() ? std::string() : ParentFolderOf(path);
    setWindowTitle(QStringLiteral("Eigenschaften von ") + Bytes(name));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    addRow(form, QStringLiteral("Name:"), "valueName", Bytes(name));
    // A break may follow every "/": a long folder wraps instead of widening the window.
    addRow(form, QStringLiteral("Ordner:"), "valueFolder", Bytes(folder).replace(QLatin1Char('/'), QStringLiteral("/\u200B")));
    addRow(form, QStringLiteral("Art:"), "valueKind", KindText(d.mode));
    addRow(form, QStringLiteral("MIME-Typ:"), "valueType", Bytes(mimeType));
    addRow(form, QStringLiteral("Größe:"), "valueSize", SizeText(d.size));
    addRow(form, QStringLiteral("Erstellt:"), "valueCreated",
           d.born ? TimeText(*d.born) : QStringLiteral("unbekannt"));
    addRow(form, QStringLiteral("Geändert:"), "valueModified", TimeText(d.modified));
    addRow(form, QStringLiteral("Letzter Zugriff:"), "valueAccessed", TimeText(d.accessed));
    addRow(form, QStringLiteral("Rechte:"), "valuePermissions",
           Bytes(PermissionText(d.mode)) + QStringLiteral("  (") + Bytes(PermissionOctal(d.mode)) + QLatin1Char(')'));
    addRow(form, QStringLiteral("Besitzer:"), "valueOwner",
           Bytes(d.owner) + QStringLiteral(" (") + QString::number(d.uid) + QLatin1Char(')'));
    addRow(form, QStringLiteral("Gruppe:"), "valueGroup",
           Bytes(d.group) + QStringLiteral(" (") + QString::number(d.gid) + QLatin1Char(')'));
    // The link row exists only for links, so the valueLink label is absent otherwise.
    if (d.isLink)
        addRow(form, QStringLiteral("Verknüpfung auf:"), "valueLink", Bytes(d.linkTarget));
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    // The Close button has the reject role, so pressing it (or Escape) closes the dialog through
    // reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

void FilePropertiesDialog::addRow(QFormLayout* form, const QString& caption, const char* name, const QString& value)
{
    // Parented to the dialog, so the dialog owns every label.
    auto* label = new QLabel(value, this);
    label->setObjectName(QString::fromLatin1(name));
    // PlainText keeps a name holding "<" or "&" from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long paths break anywhere rather than widen the window past the screen.
    label->setWordWrap(true);
    // Together with the dialog's minimum width of 420, this keeps the value column readable while
    // wrapping.
    label->setMinimumWidth(300);
    form->addRow(caption, label);
}

} // namespace vorlix
