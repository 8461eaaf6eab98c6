#pragma once
#include <optional>

#include <QDateTime>
#include <QDialog>

#include "batch/NameRules.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vorlix {

// Modal results of the batch dialog: the operation the owner runs afterwards.
enum BatchResult : int {
    mrNewExtension = 100,
    mrLowerCase = 101,
    mrUpperCase = 102,
    mrFirstUpper = 103,
    mrCopyFlat = 150,
    mrCopyRecursive = 151,
    mrFileDate = 200,
};

// The case change a modal result names; nothing for any other result.
std::optional<NameCase> NameCaseOf(int result);

// The batch dialog: shows the panel of one operation (OperationTag 0 case, 1
// extension, 2 copy into folders, 3 file date), checks its input and ends with the
// modal result that names the operation. It runs nothing itself; the owner reads
// the inputs afterwards. Cancel, Escape and the close button give 2.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* owner);

    int OperationTag = 0;

    QString ExtensionText() const;
    QString FolderText() const;
    // The date panel's value, to the second.
    QDateTime ChosenTime() const;

    static QString FutureTimeMessage() { return QStringLiteral("Das Datum darf nicht die aktuelle Zeit überschreiten."); }

public slots:
    void FormCreate();
    void FormShow();
    void suitempsuiButton3Click();
    void btnSetzeDatum();
    void btnKopiere();
    void btnDatumClick();
    void suitempsuiEdit2Click();
    void dcBrowseDialog1Changed(const QString& folder);
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* panel(const char* name, int tag);
    QLabel* heading(const char* name, const QString& text, QWidget* parent);
    QLabel* explanation(const char* name, const QString& text, QWidget* parent);
    QPushButton* runButton(const char* name, QWidget* parent);
    void buildCasePanel();
    void buildExtensionPanel();
    void buildCopyPanel();
    void buildDatePanel();
    void buildButtonBar();

    bool shown_ = false;
    bool browsing_ = false;
    QFrame* extensionPanel_ = nullptr;
    QFrame* copyPanel_ = nullptr;
    QFrame* casePanel_ = nullptr;
    QFrame* datePanel_ = nullptr;
    QFrame* buttonBar_ = nullptr;
    QComboBox* caseChoice_ = nullptr;
    QLineEdit* extensionEdit_ = nullptr;
    QLineEdit* folderEdit_ = nullptr;
    QCheckBox* subfoldersBox_ = nullptr;
    QDateTimeEdit* datePicker_ = nullptr;
};

} // namespace vorlix
