#include "mainwindow/TAboutBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "mainwindow/ProgramIcon.h"

namespace vorlix {

const char* const kVorlixWebAddress = "https://vorlix.example.org/";

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("Info über"));
    setFixedSize(466, 209);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(pal);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setFixedSize(60, 59);
    ProgramIcon->setPixmap(vorlix::ProgramIcon().pixmap(QSize(60, 59)));
    ProgramIcon->setAccessibleName(QStringLiteral("Programmbild"));

    ProductName = new QLabel(Panel1);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setTextFormat(Qt::PlainText);
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);

    Comments = new QLabel(Panel1);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setTextFormat(Qt::PlainText);
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Comments->setMinimumWidth(348);
    Comments->setText(QStringLiteral("Viel Freude beim Finden! Vorlix sucht Dateien nach Namen, "
                                     "Inhalt, Größe und Attributen und hilft, mit den Treffern "
                                     "weiterzuarbeiten.\n\nNeuigkeiten und Hilfe: ")
                      + QString::fromLatin1(kVorlixWebAddress));
    Comments->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(10, 10, 10, 10);
    panelLayout->addWidget(ProgramIcon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(ProductName);
    texts->addWidget(Comments, 1);
    panelLayout->addLayout(texts, 1);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setAutoDefault(false);
    Button1 = new QPushButton(QString::fromLatin1(kVorlixWebAddress), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setAccessibleName(QStringLiteral("Web-Seite öffnen"));
    connect(OKButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(Button1, &QPushButton::clicked, this, [this] { done(4); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);
}

uint16_t ShowAboutBox(const QString& text, QWidget* parent)
{
    TAboutBox box(parent);
    box.setWindowTitle(text);
    box.ProductName->setText(text);
    // Escape and the close box end the dialog with rejected (0); they mean "ok".
    const int result = box.exec();
    return static_cast<uint16_t>(result == 4 ? 4 : 1);
}

} // namespace vorlix
