#include "mainwindow/TAboutBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlix {

const char* const kVorlixWebAddress = "https://vorlix.example.org/";

QPixmap ProgramPicture(int width, int height)
{
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(width / 64.0, height / 64.0);
    // A folder with a magnifying glass in front of it.
    p.setPen(QPen(QColor(150, 110, 20), 2));
    p.setBrush(QColor(245, 200, 80));
    QPainterPath folder;
    folder.moveTo(4, 14);
    folder.lineTo(22, 14);
    folder.lineTo(27, 19);
    folder.lineTo(52, 19);
    folder.lineTo(52, 48);
    folder.lineTo(4, 48);
    folder.closeSubpath();
    p.drawPath(folder);
    p.setPen(QPen(QColor(40, 60, 110), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(46, 46), QPointF(59, 59));
    p.setPen(QPen(QColor(40, 60, 110), 4));
    p.setBrush(QColor(200, 225, 255, 220));
    p.drawEllipse(QPointF(38, 38), 12, 12);
    return pm;
}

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
    ProgramIcon->setPixmap(ProgramPicture(60, 59));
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

    OKButton = new QPushButton(QStringLiteral("ok"), this);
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
