#pragma once
#include <QDialog>

class QCloseEvent;
class QFrame;
class QLabel;
class QPushButton;

namespace vorlix {

// The small stay-on-top dialog of a running search: where the walk is, how many
// hits so far, and a button that asks the search to stop. It never closes itself:
// every way of closing it only asks for the cancel, and the search command frees
// it when the run has returned.
class TFormProgress : public QDialog {
    Q_OBJECT
public:
    explicit TFormProgress(QWidget* owner);

    bool Cancelled = false;

    QFrame* pnlTop = nullptr;
    QFrame* pnlProgress = nullptr;
    QFrame* pnlMessage = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label6 = nullptr; // "Dateien werden gesucht"
    QLabel* Label2 = nullptr; // how cancelling works
    QLabel* Label1 = nullptr; // the folder being listed; text() is the full path, shortened only when painted
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr; // hits so far
    QLabel* Label5 = nullptr;
    QPushButton* Button1 = nullptr;

signals:
    // The user asked for the cancel (button, Escape, close box).
    void CancelRequested();

public slots:
    void FormCreate();
    void Button1Click();
    // Escape lands here; it asks for the cancel like the close box.
    void reject() override;

protected:
    // The close box and Alt+F4: refused, but taken as a cancel.
    void closeEvent(QCloseEvent* event) override;

private:
    void requestCancel();
};

} // namespace vorlix
