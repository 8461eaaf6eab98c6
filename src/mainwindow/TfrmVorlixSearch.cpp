// The search command of the main window: criteria from the controls, the run with
// its progress dialog, and the outcome in the window.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>

#include "common/Formatting.h"
#include "common/MessageDialogs.h"
#include "common/THRTimer.h"
#include "mainwindow/ResultListModel.h"
#include "mainwindow/ResultListView.h"
#include "mainwindow/RollUpPanel.h"
#include "mainwindow/ShellFolderTree.h"
#include "mainwindow/TFormProgress.h"
#include "mainwindow/TextBytes.h"
#include "mainwindow/TfrmVorlix.h"
#include "platform/FileAttributes.h"
#include "search/SearchSummary.h"
#include "search/Tmfs.h"

namespace vorlix {

namespace {

// The attribute list's items in their order.
constexpr uint32_t kAttributeBits[] = {faArchive, faHidden, faReadOnly, faSystem, faTemporary, faCompressed};

} // namespace

SearchCriteria TfrmVorlix::FillCriteria() const
{
    SearchCriteria c;
    myFFRecr& r = c.Record;

    if (suiPanel5->isRolled()) {
        // No selection in the tree counts as nothing chosen, as in drive mode.
        const std::string folder = JamShellTree1->SelectedFolder();
        if (!folder.empty())
            c.Folders.push_back(folder);
    } else {
        for (int i = 0; i < suiCheckGroup2->count(); ++i) {
            const QListWidgetItem* item = suiCheckGroup2->item(i);
            if (item->checkState() != Qt::Checked)
                continue;
            c.Folders.push_back(item->data(Qt::UserRole).toByteArray().toStdString());
        }
    }
    if (c.Folders.empty())
        c.Folders.push_back("/");

    const QString names = EditText(suiEdit1);
    r.IncludeMasks = names.isEmpty() ? std::string("*") : TypedBytes(names);
    r.ExcludeMasks = TypedBytes(EditText(suiEdit3));
    r.FindString = TypedBytes(EditText(suiEdit2));
    r.CmpCaseSensitive = cbCase->isChecked();
    r.CmpPatternCase = cbCasePattern->isChecked();

    // Kilobytes to bytes in 64 bits: the edits go up to 2147483647 kb (2 TiB).
    r.MinSize = 0;
    r.MaxSize = kNoMaxSize;
    if (!suiPanel3->isRolled()) {
        r.MinSize = static_cast<int64_t>(edMinSize->value()) * 1024;
        if (edMaxSize->value() != 0)
            r.MaxSize = static_cast<int64_t>(edMaxSize->value()) * 1024;
    }

    r.Attributes = 0;
    if (!suiPanel4->isRolled()) {
        for (int i = 0; i < suiCheckGroup1->count() && i < static_cast<int>(std::size(kAttributeBits)); ++i)
            if (suiCheckGroup1->item(i)->checkState() == Qt::Checked)
                r.Attributes |= kAttributeBits[i];
    }
    r.RecurseDirs = true;
    ApplyAttributeRules(r, cbHidden->isChecked());
    return c;
}

void TfrmVorlix::suiButton1Click()
{
    if (SearchBusy)
        return;
    SearchBusy = true;
    struct BusyGuard {
        ~BusyGuard() { SearchBusy = false; }
    } busyGuard;

    ProgressDlg = new TFormProgress(this);
    std::string searchTime;
    {
        // Runs also when an error leaves the run: the window must not stay disabled.
        struct DialogGuard {
            TfrmVorlix* w;
            ~DialogGuard()
            {
                w->setEnabled(true);
                w->ProgressDlg->hide();
                QCoreApplication::processEvents();
                delete w->ProgressDlg;
                w->ProgressDlg = nullptr;
            }
        } dialogGuard{this};

        setEnabled(false);
        // The dialog is a window of its own; disabling its owner must not reach it.
        ProgressDlg->setEnabled(true);
        ProgressDlg->show();
        ProgressTicks = 0;
        labelsWritten_.invalidate();

        ToolButton1Click();
        auto* fresh = new Tmfs;
        lv1Model->SetStore(nullptr);
        delete mfs;
        mfs = fresh;
        lv1Model->SetStore(mfs);
        mfs->CancelSearch = false;
        mfs->OnProgress = [this](void* sender, const std::string& pfad, const FindData& b) {
            SearchProgress(sender, pfad, b);
        };
        // One big file can take minutes on a slow disk: let the dialog through while
        // it is read, every MiB, which is 100 ms even at 10 MB/s.
        mfs->ContentPollBytes = 1 << 20;
        mfs->OnContentPoll = [this] {
            QCoreApplication::processEvents();
            if (ProgressDlg && ProgressDlg->Cancelled)
                mfs->CancelSearch = true;
        };

        SearchCriteria criteria = FillCriteria();
        criteria.Record.Folders = criteria.Folders;

        const THRTimer searchTimer;
        mfs->RunSearch(criteria.Record);
        searchTime = searchTimer.ElapsedText();
    }
    mfs->OnProgress = nullptr;
    mfs->OnContentPoll = nullptr;

    // The window was asked to close during the run: no outcome, no message.
    if (closeAfterSearch_) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    ShowResults(searchTime);
}

void TfrmVorlix::ShowResults(const std::string& searchTime)
{
    // The time is in seconds, with the locale's decimal separator.
    suiPanel1->setCaption(QString::fromStdString(SearchSummary(mfs->TotalFolders, mfs->TotalFiles, searchTime)));
    lv1Model->SetColumnCaption(0, QString::fromStdString("Dateien " + IntToGroupedStr(mfs->Count())));
    lv1Model->SetItemCount(mfs->Count());
    if (lv1Model->rowCount() == 0) {
        MsgInfo(QStringLiteral("Keine Treffer"));
        return;
    }
    // No narrowing of "Im Ordner" for a horizontal scroll bar: the stretched
    // column already fits the room beside the vertical one.
    lv1->setFocus();
}

void TfrmVorlix::ToolButton1Click()
{
    lv1Model->SetItemCount(0);
    if (mfs)
        mfs->Clear();
}

void TfrmVorlix::SearchProgress(void* Sender, const std::string& Pfad, const FindData&)
{
    ++ProgressTicks;
    if (!ProgressDlg)
        return;
    // Painting the labels costs far more than the walk between two calls; 25 times
    // a second is all the eye can follow.
    if (ProgressTicks % 10 == 0 && (!labelsWritten_.isValid() || labelsWritten_.elapsed() >= 40)) {
        labelsWritten_.start();
        ProgressDlg->Label1->setText(ShownText(Pfad));
        ProgressDlg->Label4->setText(QString::number(static_cast<Tmfs*>(Sender)->Count()));
    }
    QCoreApplication::processEvents();
    if (ProgressDlg->Cancelled)
        static_cast<Tmfs*>(Sender)->CancelSearch = true;
}

} // namespace vorlix
