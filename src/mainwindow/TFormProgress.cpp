#include "mainwindow/TFormProgress.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "mainwindow/ProgramIcon.h"

namespace vorlix {

namespace {

// Keeps the whole path as its text and drops the middle only when painting, so the
// start folder and the deepest name both stay readable.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width()));
    }
};

QFrame* Band(QWidget* parent, const char* name, int height, bool windowColour)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFixedHeight(height);
    if (windowColour) {
        f->setAutoFillBackground(true);
        QPalette pal = f->palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Base));
        f->setPalette(pal);
    }
    return f;
}

} // namespace

TFormProgress::TFormProgress(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormProgress"));
    setWindowTitle(QStringLiteral(" Vorlix Dateisuche"));
    setFixedSize(376, 210);
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTop = Band(this, "pnlTop", 101, true);
    auto* picture = new QLabel(pnlTop);
    picture->setPixmap(ProgramIcon().pixmap(QSize(64, 64)));
    picture->setGeometry(13, 18, 64, 64);
    Label6 = new QLabel(QStringLiteral("Dateien werden gesucht"), pnlTop);
    Label6->setObjectName(QStringLiteral("Label6"));
    QFont bold = Label6->font();
    bold.setBold(true);
    Label6->setFont(bold);
    Label6->setGeometry(90, 14, 376 - 90 - 10, 18);
    Label2 = new QLabel(QStringLiteral("Sie können die Suche vorzeitig abbrechen.\n\n"
                                       "Die Ergebnisse gehen dadurch nicht verloren, \n"
                                       "sind aber unvollständig."),
                        pnlTop);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setGeometry(90, 40, 376 - 90 - 10, 101 - 40);

    pnlProgress = Band(this, "pnlProgress", 27, true);

    pnlMessage = Band(this, "pnlMessage", 41, true);
    Label1 = new PathLabel(QStringLiteral("Ordner"), pnlMessage);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(10, 2, 376 - 20, 18);
    Label1->setEnabled(false);
    auto* counts = new QWidget(pnlMessage);
    counts->setGeometry(10, 20, 376 - 20, 18);
    auto* line = new QHBoxLayout(counts);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    Label3 = new QLabel(QStringLiteral("Ordner werden durchsucht"), counts);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(QStringLiteral("            0"), counts);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label5 = new QLabel(QStringLiteral("Treffer"), counts);
    Label5->setObjectName(QStringLiteral("Label5"));
    line->addWidget(Label3);
    line->addWidget(Label4, 1);
    line->addWidget(Label5);

    Panel1 = Band(this, "Panel1", 41, false);
    Button1 = new QPushButton(QStringLiteral("Abbrechen"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedSize(75, 25);
    Button1->setAutoDefault(false);
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    connect(Button1, &QPushButton::clicked, this, &TFormProgress::Button1Click);

    layout->addWidget(pnlTop);
    layout->addWidget(pnlProgress);
    layout->addWidget(pnlMessage);
    layout->addWidget(Panel1);

    FormCreate();
}

void TFormProgress::FormCreate()
{
    Cancelled = false;
    Label1->setEnabled(true);
}

void TFormProgress::Button1Click()
{
    requestCancel();
}

void TFormProgress::reject()
{
    requestCancel();
}

void TFormProgress::closeEvent(QCloseEvent* event)
{
    event->ignore();
    requestCancel();
}

void TFormProgress::requestCancel()
{
    Cancelled = true;
    // Answered at once, while the walk comes to its next check.
    Button1->setEnabled(false);
    Label6->setText(QStringLiteral("Suche wird abgebrochen …"));
    emit CancelRequested();
}

} // namespace vorlix
