#include "mainwindow/TfrmVorlix.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/Formatting.h"
#include "common/PathHelpers.h"
#include "common/VersionText.h"
#include "mainwindow/FolderMenuEntry.h"
#include "mainwindow/RollUpPanel.h"
#include "mainwindow/ShellFolderTree.h"
#include "hexdump/THexDump.h"
#include "mainwindow/ResultListModel.h"
#include "mainwindow/ResultListView.h"
#include "mainwindow/TAboutBox.h"
#include "mainwindow/TFormProgress.h"
#include "mainwindow/TextBytes.h"
#include "platform/FolderListing.h"
#include "platform/MountPoints.h"
#include "platform/SettingsFile.h"
#include "search/Tmfs.h"

namespace vorlix {

const std::array<const char*, 2> EditPrompts = {"Geben Sie Datei-Namen hier ein",
                                                "Geben Sie zu suchenden Text hier ein"};

namespace {

constexpr char kSection[] = "Form1";
constexpr int kDesignWidth = 814;
constexpr int kDesignHeight = 560;
constexpr int kFolderSideWidth = 182;
const char* const kTag = "Tag";

void SetHint(QWidget* w, const QString& hint)
{
    w->setToolTip(hint);
    w->setStatusTip(hint);
}

QFrame* WhitePanel(const QString& name, QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, Qt::white);
    f->setPalette(pal);
    return f;
}

QAction* MenuItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

TfrmVorlix::TfrmVorlix(std::string programPath, std::string commandLineFolder, QWidget* parent)
    : QMainWindow(parent)
    , programPath_(std::move(programPath))
    , commandLineFolder_(std::move(commandLineFolder))
{
    buildWindow();
    FormCreate();
}

TfrmVorlix::~TfrmVorlix()
{
    lv1Model->SetStore(nullptr);
    delete mfs;
}

QString TfrmVorlix::PromptOf(const QLineEdit* edit)
{
    const int tag = edit->property(kTag).toInt();
    return QString::fromUtf8(EditPrompts[tag == 1 ? 1 : 0]);
}

QString TfrmVorlix::EditText(const QLineEdit* edit)
{
    return edit->text() == PromptOf(edit) ? QString() : edit->text();
}

std::string TfrmVorlix::SettingsPath() const
{
    return SettingsFilePath(programPath_);
}

// ---------------------------------------------------------------- building

void TfrmVorlix::buildWindow()
{
    setObjectName(QStringLiteral("frmVorlix"));
    setWindowTitle(QStringLiteral("Vorlix  Version  [x]  -  Dateien finden"));
    setWindowIcon(QIcon(ProgramPicture(64, 64)));
    setMinimumSize(150, 50);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);
    setCentralWidget(Splitter1);

    buildFolderSide();

    suiPanel1 = new RollUpPanel(QStringLiteral("Dateien suchen"), false, Splitter1);
    suiPanel1->setObjectName(QStringLiteral("suiPanel1"));
    auto* right = new QVBoxLayout(suiPanel1->body());
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    buildCriteria();
    right->addWidget(pnl2);
    buildList();
    right->addWidget(suiToolBar1);
    right->addWidget(Splitter2, 1);

    Splitter1->addWidget(pnl1);
    Splitter1->addWidget(suiPanel1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    sb1 = statusBar();
    sb1->setObjectName(QStringLiteral("sb1"));
    sb1->setAccessibleName(QStringLiteral("Statuszeile"));

    buildMenus();

    // Design size, centred on the desktop.
    const QRect desk = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(kDesignWidth, kDesignHeight), desk));

    qApp->installEventFilter(this);
}

void TfrmVorlix::buildFolderSide()
{
    pnl1 = new QWidget(Splitter1);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setMinimumWidth(kFolderSideWidth);
    auto* layout = new QVBoxLayout(pnl1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    suiPanel5 = new RollUpPanel(QStringLiteral("Mehrere Laufwerke"), true, pnl1);
    suiPanel5->setObjectName(QStringLiteral("suiPanel5"));
    suiCheckGroup2 = new QListWidget(suiPanel5->body());
    suiCheckGroup2->setObjectName(QStringLiteral("suiCheckGroup2"));
    suiCheckGroup2->setAccessibleName(QStringLiteral("Mehrere Laufwerke"));
    suiCheckGroup2->setFrameShape(QFrame::NoFrame);
    auto* drives = new QVBoxLayout(suiPanel5->body());
    drives->setContentsMargins(0, 0, 0, 0);
    drives->addWidget(suiCheckGroup2);
    layout->addWidget(suiPanel5);

    suiPanel6 = new RollUpPanel(QStringLiteral("Normale Ordner-Auswahl"), false, pnl1);
    suiPanel6->setObjectName(QStringLiteral("suiPanel6"));
    JamShellTree1 = new ShellFolderTree(suiPanel6->body());
    JamShellTree1->setObjectName(QStringLiteral("JamShellTree1"));
    JamShellTree1->setAccessibleName(QStringLiteral("Normale Ordner-Auswahl"));
    SetHint(JamShellTree1, QStringLiteral("Die normale Auswahl für die Suche"));
    auto* tree = new QVBoxLayout(suiPanel6->body());
    tree->setContentsMargins(0, 0, 0, 0);
    tree->addWidget(JamShellTree1);
    layout->addWidget(suiPanel6, 1);

    connect(suiPanel5, &RollUpPanel::OnRolled, this, &TfrmVorlix::suiPanel5Rolled);
    connect(JamShellTree1, &ShellFolderTree::OnChange, this, &TfrmVorlix::JamShellTree1Change);
}

void TfrmVorlix::buildCriteria()
{
    pnl2 = WhitePanel(QStringLiteral("pnl2"), suiPanel1->body());
    pnl2->setFrameShape(QFrame::StyledPanel);
    pnl2->setFixedHeight(132);

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, pnl2);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto edit = [this](const char* name, int tag, QLabel* caption) {
        auto* e = new QLineEdit(pnl2);
        e->setObjectName(QString::fromLatin1(name));
        e->setProperty(kTag, tag);
        e->setMaximumWidth(700);
        e->setAccessibleName(caption->text());
        caption->setBuddy(e);
        e->installEventFilter(this);
        return e;
    };
    auto check = [this](const char* name, const QString& text, const QString& hint) {
        auto* c = new QCheckBox(text, pnl2);
        c->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty())
            SetHint(c, hint);
        return c;
    };

    lbl1 = label("lbl1", QStringLiteral("Datei Namen"));
    lbl2 = label("lbl2", QStringLiteral("Ausschließen"));
    lbl3 = label("lbl3", QStringLiteral("Text in Datei"));
    suiEdit1 = edit("suiEdit1", 0, lbl1);
    suiEdit3 = edit("suiEdit3", 0, lbl2);
    suiEdit2 = edit("suiEdit2", 1, lbl3);
    cbCase = check("cbCase", QStringLiteral("Schreibweise"), QStringLiteral("Genaue Groß-/Kleinschreibung  beachten?"));
    cbCase->setAccessibleName(QStringLiteral("Schreibweise der Datei-Namen"));
    cbCasePattern = check("cbCasePattern", QStringLiteral("Schreibweise"), QStringLiteral("Groß-/Kleinschreibung ist relevant"));
    cbCasePattern->setAccessibleName(QStringLiteral("Schreibweise des Textes"));
    cbHidden = check("cbHidden", QStringLiteral("Versteckte Dateien und Ordner einbeziehen"), QString());

    suiPanel3 = new RollUpPanel(QStringLiteral("Größe"), true, pnl2);
    suiPanel3->setObjectName(QStringLiteral("suiPanel3"));
    auto* sizes = new QVBoxLayout(suiPanel3->body());
    sizes->setContentsMargins(4, 2, 4, 2);
    sizes->setSpacing(1);
    auto sizeEdit = [this](const char* name, QLabel* caption) {
        auto* e = new QSpinBox(suiPanel3->body());
        e->setObjectName(QString::fromLatin1(name));
        e->setRange(0, 2147483647);
        e->setValue(0);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
        e->setAccessibleName(caption->text());
        caption->setBuddy(e);
        return e;
    };
    lbl4 = new QLabel(QStringLiteral("Mindestgröße in kb"), suiPanel3->body());
    lbl4->setObjectName(QStringLiteral("lbl4"));
    edMinSize = sizeEdit("edMinSize", lbl4);
    lbl5 = new QLabel(QStringLiteral("Maximale Größe in kb"), suiPanel3->body());
    lbl5->setObjectName(QStringLiteral("lbl5"));
    edMaxSize = sizeEdit("edMaxSize", lbl5);
    sizes->addWidget(lbl4);
    sizes->addWidget(edMinSize);
    sizes->addWidget(lbl5);
    sizes->addWidget(edMaxSize);
    sizes->addStretch(1);

    suiPanel4 = new RollUpPanel(QStringLiteral("Attribute"), true, pnl2);
    suiPanel4->setObjectName(QStringLiteral("suiPanel4"));
    suiPanel4->setCaptionBold(true);
    suiCheckGroup1 = new QListWidget(suiPanel4->body());
    suiCheckGroup1->setObjectName(QStringLiteral("suiCheckGroup1"));
    suiCheckGroup1->setAccessibleName(QStringLiteral("Attribute"));
    suiCheckGroup1->setFrameShape(QFrame::NoFrame);
    suiCheckGroup1->setUniformItemSizes(true);
    for (const char* name : {"Archiv", "Hidden", "Read only", "System", "Temporär", "Compressed"}) {
        auto* item = new QListWidgetItem(QString::fromUtf8(name), suiCheckGroup1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto* attrs = new QVBoxLayout(suiPanel4->body());
    attrs->setContentsMargins(0, 0, 0, 0);
    attrs->addWidget(suiCheckGroup1);

    connect(suiPanel3, &RollUpPanel::OnRolled, this, &TfrmVorlix::RolledEgal);
    connect(suiPanel4, &RollUpPanel::OnRolled, this, &TfrmVorlix::RolledEgal);

    // Never shown; kept because the list's later code names it.
    ComboBox1 = new QComboBox(pnl2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->hide();

    // Columns: label, edit (stretches up to 700), 16 pixels, case box, filler, panels.
    auto* grid = new QGridLayout(pnl2);
    grid->setContentsMargins(6, 6, 4, 4);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(4);
    grid->addWidget(lbl1, 0, 0);
    grid->addWidget(lbl2, 1, 0);
    grid->addWidget(lbl3, 2, 0);
    grid->addItem(new QSpacerItem(6, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 1);
    grid->addWidget(suiEdit1, 0, 2);
    grid->addWidget(suiEdit3, 1, 2);
    grid->addWidget(suiEdit2, 2, 2);
    grid->addItem(new QSpacerItem(16, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 3);
    grid->addWidget(cbCase, 0, 4);
    grid->addWidget(cbCasePattern, 2, 4);
    grid->addWidget(cbHidden, 3, 0, 1, 5);
    grid->addItem(new QSpacerItem(6, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), 0, 5);
    auto* panels = new QHBoxLayout;
    panels->setSpacing(4);
    panels->addWidget(suiPanel3, 0, Qt::AlignTop);
    panels->addWidget(suiPanel4, 0, Qt::AlignTop);
    grid->addLayout(panels, 0, 6, 4, 1, Qt::AlignTop | Qt::AlignRight);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    // Wide enough for the contents and for the longer caption with " egal".
    const int button = 18 + 22; // roll button, header margins and spacing
    QFont boldFont = font();
    boldFont.setBold(true);
    const int w3 = std::max({lbl4->sizeHint().width() + 14, lbl5->sizeHint().width() + 14,
                             fontMetrics().horizontalAdvance(QStringLiteral("Größe egal")) + button});
    const int w4 = std::max(suiCheckGroup1->sizeHintForColumn(0) + 12,
                            QFontMetrics(boldFont).horizontalAdvance(QStringLiteral("Attribute egal")) + button);
    suiPanel3->setFixedWidth(w3);
    suiPanel4->setFixedWidth(w4);
    suiPanel3->setOpenHeight(118);
    suiPanel4->setOpenHeight(118);
}

void TfrmVorlix::buildList()
{
    suiToolBar1 = new QToolBar(suiPanel1->body());
    suiToolBar1->setObjectName(QStringLiteral("suiToolBar1"));
    suiToolBar1->setAccessibleName(QStringLiteral("Werkzeugleiste"));
    suiToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    suiToolBar1->setMovable(false);
    suiToolBar1->setFloatable(false);
    auto button = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(suiToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        if (!hint.isEmpty())
            SetHint(b, hint);
        suiToolBar1->addWidget(b);
        return b;
    };
    ToolButton2 = button("ToolButton2", QStringLiteral("Dateien suchen"), QStringLiteral("Suche beginnen"));
    ToolButton1 = button("ToolButton1", QStringLiteral("Liste löschen"), QStringLiteral("Ergebnisse löschen"));
    suiToolBar1->addSeparator();
    ToolButton3 = button("ToolButton3", QStringLiteral("Schreibweise"), QString());
    tb5 = button("tb5", QStringLiteral("Erweiterung"), QString());
    ToolButton4 = button("ToolButton4", QStringLiteral("Kopieren"), QString());
    ToolButton6 = button("ToolButton6", QStringLiteral("Datum"), QString());
    int tag = 0;
    for (QToolButton* b : {ToolButton3, tb5, ToolButton4, ToolButton6})
        b->setProperty(kTag, tag++);
    connect(ToolButton2, &QToolButton::clicked, this, &TfrmVorlix::suiButton1Click);
    connect(ToolButton1, &QToolButton::clicked, this, &TfrmVorlix::ToolButton1Click);

    Splitter2 = new QSplitter(Qt::Vertical, suiPanel1->body());
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setHandleWidth(6);
    Splitter2->setChildrenCollapsible(false);

    lv1 = new ResultListView(Splitter2);
    lv1->setObjectName(QStringLiteral("lv1"));
    lv1->setAccessibleName(QStringLiteral("Ergebnisliste"));
    lv1Model = new ResultListModel(lv1);
    lv1->SetResultModel(lv1Model);
    // Rows of one fixed height: the view then never measures a row's contents.
    lv1->verticalHeader()->hide();
    lv1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lv1->verticalHeader()->setDefaultSectionSize(lv1->fontMetrics().height() + 4);
    lv1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv1->setShowGrid(true);
    lv1->setWordWrap(false);
    lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv1->setFrameShape(QFrame::NoFrame);
    QHeaderView* header = lv1->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // "Im Ordner" takes the width the others leave.
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->resizeSection(0, 200);
    // The design's 110 pixels cut the date short in most desktop fonts.
    header->resizeSection(2, std::max(110, lv1->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 12));
    header->resizeSection(3, 90);
    header->resizeSection(4, 50);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    lv1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::sectionClicked, this, &TfrmVorlix::iListView1ColumnClick);
    connect(lv1, &QAbstractItemView::doubleClicked, this, &TfrmVorlix::iOPenStdClick);
    connect(lv1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmVorlix::ListView1SelectItem);

    suiPanel2 = new RollUpPanel(QStringLiteral("Hex-Dump"), true, Splitter2);
    suiPanel2->setObjectName(QStringLiteral("suiPanel2"));
    pnl3 = WhitePanel(QStringLiteral("pnl3"), suiPanel2->body());
    pnl3->setAccessibleName(QStringLiteral("Hex-Dump"));
    auto* dump = new QVBoxLayout(suiPanel2->body());
    dump->setContentsMargins(0, 0, 0, 0);
    dump->addWidget(pnl3);
    Splitter2->addWidget(lv1);
    Splitter2->addWidget(suiPanel2);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter2->setSizes({300, 100});
    connect(suiPanel2, &RollUpPanel::OnRolled, this, &TfrmVorlix::DumpOff);
}

void TfrmVorlix::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    iProgramm = bar->addMenu(QStringLiteral("Programm"));
    iProgramm->setObjectName(QStringLiteral("iProgramm"));
    iExplorer = MenuItem(iProgramm, "iExplorer", QStringLiteral("In Explorer Menü einbinden"));
    iExplorer->setCheckable(true);
    iExplorer->setStatusTip(QStringLiteral("Vorlix im Kontextmenü der Ordner des Dateimanagers anbieten"));
    iExpand = MenuItem(iProgramm, "iExpand", QStringLiteral("Ordner erweitern, wenn selektiert "));
    iExpand->setCheckable(true);
    iExpand->setStatusTip(QStringLiteral("Den aktuellen Order erweitern"));
    iShowFiles = MenuItem(iProgramm, "iShowFiles", QStringLiteral("Ordner und Dateien anzeigen"));
    iShowFiles->setCheckable(true);
    iShowFiles->setStatusTip(QStringLiteral("Datein in der Ordneransicht anzeigen"));
    iProgramm->addSeparator()->setObjectName(QStringLiteral("N3"));
    iClose = MenuItem(iProgramm, "iClose", QStringLiteral("Beenden"));
    iClose->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    iAnsicht = bar->addMenu(QStringLiteral("Ansicht"));
    iAnsicht->setObjectName(QStringLiteral("iAnsicht"));
    iShowExpl = MenuItem(iAnsicht, "iShowExpl", QStringLiteral("Dateimanager ein/ausblenden"));
    iShowExpl->setShortcut(QKeySequence(Qt::Key_F2));
    iShowHint = MenuItem(iAnsicht, "iShowHint", QStringLiteral("Hinweise am Mauszeiger"));
    iShowHint->setCheckable(true);
    iShowHint->setChecked(true);

    iHelp = bar->addMenu(QStringLiteral("Hilfe"));
    iHelp->setObjectName(QStringLiteral("iHelp"));
    iInfo = MenuItem(iHelp, "iInfo", QStringLiteral("Info vom Autor"));

    // Both toggle by themselves; the handlers read the new state.
    connect(iExplorer, &QAction::triggered, this, &TfrmVorlix::iExplorerClick);
    connect(iShowHint, &QAction::triggered, this, &TfrmVorlix::iShowHintClick);
    connect(iExpand, &QAction::triggered, this, &TfrmVorlix::iExpandClick);
    connect(iShowFiles, &QAction::triggered, this, &TfrmVorlix::iShowFilesClick);
    connect(iClose, &QAction::triggered, this, &TfrmVorlix::iCloseClick);
    connect(iShowExpl, &QAction::triggered, this, &TfrmVorlix::iShowExplClick);
    connect(iInfo, &QAction::triggered, this, &TfrmVorlix::iInfoClick);

    // The list's popup; its items are wired by the file actions.
    lv1PopUp = new QMenu(this);
    lv1PopUp->setObjectName(QStringLiteral("lv1PopUp"));
    iMarkAll = MenuItem(lv1PopUp, "iMarkAll", QStringLiteral("Alle markieren"));
    lv1PopUp->addSeparator()->setObjectName(QStringLiteral("N5"));
    iOPenStd = MenuItem(lv1PopUp, "iOPenStd", QStringLiteral("Öffnen mit Standard-Anwendung"));
    iLoadMarkwerk = MenuItem(lv1PopUp, "iLoadMarkwerk", QStringLiteral("Öffnen mit Markwerk"));
    iExplore = MenuItem(lv1PopUp, "iExplore", QStringLiteral("Explorer"));
    iExplore->setShortcut(QKeySequence(Qt::Key_F3));
    iProp = MenuItem(lv1PopUp, "iProp", QStringLiteral("Datei Eigenschaften"));
    lv1PopUp->addSeparator()->setObjectName(QStringLiteral("N2"));
    iExpList = MenuItem(lv1PopUp, "iExpList", QStringLiteral("Dateiliste speichern"));
    iHexDump = MenuItem(lv1PopUp, "iHexDump", QStringLiteral("Hex-Dump anzeigen"));
    lv1PopUp->addSeparator()->setObjectName(QStringLiteral("N4"));
    iDeleteFile = MenuItem(lv1PopUp, "iDeleteFile", QStringLiteral("Dateien löschen"));
    connect(iHexDump, &QAction::triggered, this, &TfrmVorlix::iHexDumpClick);
    connect(lv1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { lv1PopUp->popup(lv1->viewport()->mapToGlobal(pos)); });
}

// ---------------------------------------------------------------- lifecycle

void TfrmVorlix::FormCreate()
{
    HexDumpView = CreateHexDump(pnl3);
    HexDumpView->setObjectName(QStringLiteral("HexDumpView"));
    HexDumpView->setFont(font());
    HexDumpView->SetAddressColor(QColor(0x80, 0x00, 0x00));
    HexDumpView->SetAnsiCharColor(QColor(0x00, 0x00, 0x80));
    HexDumpView->ClearDump();
    HexDumpView->setEnabled(false);

    mfs = new Tmfs;
    lv1Model->SetStore(mfs);

    QString caption = windowTitle();
    const qsizetype at = caption.indexOf(QStringLiteral("[x]"));
    if (at >= 0)
        caption.replace(at, 3, ShownText(GetVersionText(2)));
    setWindowTitle(caption);

    const std::string settingsPath = SettingsPath();
    CreateFolderOf(settingsPath);
    const SettingsFile ini(settingsPath);

    applyBounds(ini.ReadString(kSection, "Bounds", ""));

    JamShellTree1->resize(ini.ReadInteger(kSection, "ShellTreeWidth", JamShellTree1->width()),
                          JamShellTree1->height());

    suiEdit1->setText(ShownText(ini.ReadString(kSection, "suiEdit1text", "")));
    suiEdit2->setText(ShownText(ini.ReadString(kSection, "suiEdit2text", "")));
    suiEdit3->setText(ShownText(ini.ReadString(kSection, "suiEdit3text", "")));

    const std::string argFolder = StripQuotes(commandLineFolder_);
    const std::string storedFolder = ini.ReadString(kSection, "Path", "");
    if (!argFolder.empty() && IsExistingFolder(argFolder))
        JamShellTree1->SetSelectedFolder(argFolder);
    else if (!storedFolder.empty() && IsExistingFolder(storedFolder))
        JamShellTree1->SetSelectedFolder(storedFolder);

    cbHidden->setChecked(ini.ReadBool(kSection, "cbHidden", false));
    edMinSize->setValue(ini.ReadInteger(kSection, "MinFileSize", 0));
    edMaxSize->setValue(ini.ReadInteger(kSection, "MaxFileSize", 0));
    cbCasePattern->setChecked(ini.ReadBool(kSection, "PatternCase", false));

    suiPanel3->setRolled(ini.ReadBool(kSection, "suiPanel3pushed", true));
    suiPanel4->setRolled(ini.ReadBool(kSection, "suiPanel4pushed", true));
    suiPanel2->setRolled(true);

    JamShellTree1->SetExpandOnSelected(ini.ReadBool(kSection, "ShellTreeExpand", false));
    JamShellTree1->SetShowFiles(ini.ReadBool(kSection, "ShellTreeFiles", false));
    iExpand->setChecked(JamShellTree1->ExpandOnSelected());
    iShowFiles->setChecked(JamShellTree1->ShowFiles());

    iExplorer->setChecked(FolderMenuEntry::Exists());

    cbCase->setChecked(ini.ReadBool(kSection, "cbCase", false));
    iShowHint->setChecked(ini.ReadBool(kSection, "ShowHint", true));
    hintsShown_ = iShowHint->isChecked();
    pnl1->setVisible(ini.ReadBool(kSection, "F2", true));

    applyColumnWidths(ini.ReadString(kSection, "lv1Columns", ""));

    // The editor sits beside the program; looked for once per run.
    const size_t slash = programPath_.rfind('/');
    const std::string editor = (slash == std::string::npos ? std::string("./") : programPath_.substr(0, slash + 1))
        + "Markwerk";
    struct stat st {};
    iLoadMarkwerk->setVisible(::stat(editor.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                              && ::access(editor.c_str(), X_OK) == 0);
}

void TfrmVorlix::applyBounds(const std::string& bounds)
{
    if (bounds.empty())
        return;
    if (FieldAsInt(bounds, 4, 0) == 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    // x/y are the frame's place and width/height the inner size: the pair that
    // move() and resize() take back unchanged.
    const int left = FieldAsInt(bounds, 0, x());
    const int top = FieldAsInt(bounds, 1, y());
    const int width = FieldAsInt(bounds, 2, this->width());
    const int height = FieldAsInt(bounds, 3, this->height());
    move(left, top);
    resize(width, height);
}

void TfrmVorlix::applyColumnWidths(const std::string& widths)
{
    if (widths.empty())
        return;
    QHeaderView* header = lv1->horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        const int w = FieldAsInt(widths, i, header->sectionSize(i));
        if (w > 0)
            header->resizeSection(i, w);
    }
}

void TfrmVorlix::FormShow()
{
    for (QLineEdit* e : {suiEdit1, suiEdit2, suiEdit3})
        Edit1Exit(e);
    FillDriveList();
    suiPanel5->setOpenHeight(22 * suiCheckGroup2->count() + 40);
    suiPanel5->setRolled(true);
    // The folder side starts at its design width whatever the tree's stored width.
    if (pnl1->isVisible())
        Splitter1->setSizes({kFolderSideWidth, std::max(0, Splitter1->width() - kFolderSideWidth - Splitter1->handleWidth())});
    FormResize();
}

void TfrmVorlix::FillDriveList()
{
    suiCheckGroup2->clear();
    for (const std::string& mount : MountPoints()) {
        auto* item = new QListWidgetItem(QLatin1Char(' ') + QFile::decodeName(QByteArray::fromStdString(mount)),
                                         suiCheckGroup2);
        // The search takes the path from here, not from the shown text.
        item->setData(Qt::UserRole, QByteArray::fromStdString(mount));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TfrmVorlix::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    lv1Model->SetStore(nullptr);
    delete mfs;
    mfs = nullptr;

    SettingsFile ini(SettingsPath());
    const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    ini.WriteString(kSection, "Bounds", std::to_string(x()) + ";" + std::to_string(y()) + ";" + std::to_string(width())
                                            + ";" + std::to_string(height()) + ";" + std::to_string(state) + ";");
    ini.WriteString(kSection, "suiEdit1text", TypedBytes(EditText(suiEdit1)));
    ini.WriteString(kSection, "suiEdit2text", TypedBytes(EditText(suiEdit2)));
    ini.WriteString(kSection, "suiEdit3text", TypedBytes(EditText(suiEdit3)));
    ini.WriteString(kSection, "Path", JamShellTree1->SelectedFolder());
    ini.WriteInteger(kSection, "ShellTreeWidth", JamShellTree1->width());
    ini.WriteInteger(kSection, "MinFileSize", edMinSize->value());
    ini.WriteInteger(kSection, "MaxFileSize", edMaxSize->value());
    ini.WriteBool(kSection, "cbHidden", cbHidden->isChecked());
    ini.WriteBool(kSection, "suiPanel3pushed", suiPanel3->isRolled());
    ini.WriteBool(kSection, "suiPanel4pushed", suiPanel4->isRolled());
    ini.WriteBool(kSection, "ShellTreeExpand", JamShellTree1->ExpandOnSelected());
    ini.WriteBool(kSection, "ShellTreeFiles", JamShellTree1->ShowFiles());
    ini.WriteBool(kSection, "cbCase", cbCase->isChecked());
    ini.WriteBool(kSection, "ShowHint", iShowHint->isChecked());
    ini.WriteBool(kSection, "F2", !pnl1->isHidden());
    ini.WriteBool(kSection, "PatternCase", cbCasePattern->isChecked());
    std::string columns;
    const QHeaderView* header = lv1->horizontalHeader();
    for (int i = 0; i < header->count(); ++i)
        columns += std::to_string(header->sectionSize(i)) + ";";
    ini.WriteString(kSection, "lv1Columns", columns);
    // Nothing else is lost when this fails; say so and let the program end.
    if (!ini.UpdateFile())
        qWarning("vorlix: Einstellungen konnten nicht gespeichert werden: %s", ini.FileName().c_str());
}

void TfrmVorlix::FormResize()
{
    // The grid keeps each case box 16 pixels right of its edit; place them now.
    if (pnl2->layout())
        pnl2->layout()->activate();
}

void TfrmVorlix::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmVorlix::closeEvent(QCloseEvent* event)
{
    // The store is still being filled: stop the run and close once it has returned.
    if (ProgressDlg) {
        ProgressDlg->Cancelled = true;
        mfs->CancelSearch = true;
        closeAfterSearch_ = true;
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TfrmVorlix::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmVorlix::Activate()
{
    // A request that arrives after a signal closed the window must not bring it back.
    if (closed_)
        return;
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

bool TfrmVorlix::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !hintsShown_) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this)
            return true;
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == suiEdit1 || edit == suiEdit2 || edit == suiEdit3)) {
        switch (event->type()) {
        case QEvent::FocusIn:
            Edit1Enter(edit);
            break;
        case QEvent::FocusOut:
            Edit1Exit(edit);
            break;
        case QEvent::KeyPress:
            if (Edit1KeyPress(edit, static_cast<QKeyEvent*>(event)->key()))
                return true;
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- menu

void TfrmVorlix::iCloseClick()
{
    close();
}

void TfrmVorlix::iExplorerClick()
{
    // Failures are not reported; the next start shows whether the entry exists.
    if (iExplorer->isChecked())
        FolderMenuEntry::Install(programPath_);
    else
        FolderMenuEntry::Remove();
}

void TfrmVorlix::iExpandClick()
{
    JamShellTree1->SetExpandOnSelected(iExpand->isChecked());
}

void TfrmVorlix::iShowFilesClick()
{
    JamShellTree1->SetShowFiles(iShowFiles->isChecked());
}

void TfrmVorlix::iShowExplClick()
{
    pnl1->setVisible(pnl1->isHidden());
    FormResize();
}

void TfrmVorlix::iShowHintClick()
{
    hintsShown_ = iShowHint->isChecked();
}

void TfrmVorlix::iInfoClick()
{
    if (ShowAboutBox(windowTitle(), this) == 4)
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(kVorlixWebAddress)));
}

// ---------------------------------------------------------------- folder selection

QString TfrmVorlix::folderCaption() const
{
    return QStringLiteral("Dateien suchen: ")
        + QFile::decodeName(QByteArray::fromStdString(JamShellTree1->SelectedFolder()));
}

void TfrmVorlix::suiPanel5Rolled(RollUpPanel* panel)
{
    if (panel->isRolled()) {
        suiPanel6->setEnabled(true);
        suiPanel6->setCaption(QStringLiteral("Normale Ordner-Auswahl"));
        suiPanel1->setCaption(folderCaption());
    } else {
        suiPanel6->setEnabled(false);
        suiPanel6->setCaption(QStringLiteral("Deaktiviert"));
        suiPanel1->setCaption(QStringLiteral("Dateien suchen : Mehrere Laufwerke"));
    }
}

void TfrmVorlix::JamShellTree1Change()
{
    suiPanel1->setCaption(folderCaption());
}

void TfrmVorlix::RolledEgal(RollUpPanel* panel)
{
    QString caption = panel->caption();
    const qsizetype blank = caption.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        caption.truncate(blank);
    if (panel->isRolled())
        caption += QStringLiteral(" egal");
    panel->setCaption(caption);
}

void TfrmVorlix::Edit1Enter(QLineEdit* edit)
{
    if (edit->text() == PromptOf(edit))
        edit->clear();
}

void TfrmVorlix::Edit1Exit(QLineEdit* edit)
{
    if (edit->text().isEmpty()) {
        edit->setText(PromptOf(edit));
        edit->setCursorPosition(0);
    }
}

bool TfrmVorlix::Edit1KeyPress(QLineEdit* edit, int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ToolButton2->click();
        return true;
    case Qt::Key_Escape:
        edit->clear();
        return true;
    default:
        return false;
    }
}

} // namespace vorlix
