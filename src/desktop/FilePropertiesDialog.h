#pragma once
#include <string>

#include <QDialog>

class QFormLayout;

namespace vorlix {

struct FileDetails;

// Our own properties window of one file, where no file manager shows one: name,
// folder, size, the three times, rights, owner and group, type, link target.
// Each value label is named value<What> (valueName, valueFolder, ...).
class FilePropertiesDialog : public QDialog {
    Q_OBJECT
public:
    FilePropertiesDialog(const std::string& path, const FileDetails& details, const std::string& mimeType,
                         QWidget* owner);

private:
    void addRow(QFormLayout* form, const QString& caption, const char* name, const QString& value);
};

// "1.536 Bytes", with a rounded binary unit before it from 1 KiB on: "1,5 KiB (1.536 Bytes)".
QString SizeText(int64_t bytes);

} // namespace vorlix
