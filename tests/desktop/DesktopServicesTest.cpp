/*
 * Tests the desktop services against real files in temporary folders. The areas covered are the
 * mimeapps chain that picks a default application for a MIME type, starting programs from desktop
 * entries, showing a file in a file manager with a fallback to the folder's default application,
 * the properties window, and the trash. The Chain helper lays out XDG folders and queries MimeApps
 * directly. The Desktop fixture gives each test its own home, a recording application and a
 * DesktopServices whose file manager a test may swap with SetFileManager. Answers that arrive
 * through a callback are caught by Shown, or awaited in a QEventLoop when they come later.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <QLabel>
#include <QTest>

#include "DesktopHome.h"
#include "LoopStretch.h"
#include "PrivateBus.h"
#include "RecordingFileManager.h"
#include "XdgHome.h"
#include "desktop/DesktopServices.h"
#include "desktop/FileManagerBus.h"
#include "desktop/FilePropertiesDialog.h"
#include "desktop/MimeApps.h"
#include "platform/FileDetails.h"
#include "platform/ProgramStart.h"

namespace fs = std::filesystem;
using namespace vorlix;
using namespace vorlix::test;
using Args = std::vector<std::string>;

namespace {

// The chain's folders in one temporary folder: user and system configuration, the
// user's data and two system data folders, on the desktop "probe".
struct Chain {
    // A fresh Chain is made for each table case, so one case's files never reach the next.
    TempDir dir;
    XdgFolders Folders() const
    {
        // The order sets precedence: cfg before etc, home before sys1 before sys2. The desktop
        // name "probe" is what makes cfg/probe-mimeapps.list count.
        return {dir / "cfg", {dir / "etc"}, dir / "home", {dir / "sys1", dir / "sys2"}, {"probe"}};
    }
    // An application in a data folder (home, sys1, sys2), startable by sh.
    void App(const std::string& data, const std::string& rel, const std::string& types, const std::string& extra = {}) const
    {
        // Exec=sh %f makes the entry startable, and extra lines such as Hidden= or TryExec= follow
        // the MimeType line. A rel with a sub-folder, such as kde/leser.desktop, is how the
        // dash-id case is built.
        DesktopHome::WriteText(dir / (data + "/applications/" + rel),
                               "[Desktop Entry]\nType=Application\nExec=sh %f\nMimeType=" + types + "\n" + extra);
    }
    void Text(const std::string& rel, const std::string& text) const { DesktopHome::WriteText(dir / rel, text); }
    std::string Default(const std::string& type = "text/plain") const
    {
        // The folder prefix and its slash are cut off, so a result under the temporary folder
        // compares as "sys1/applications/b.desktop". An empty result stays empty, which is the
        // answer for "nothing found".
        const std::string file = MimeApps(Folders()).DefaultApplication({type});
        return file.empty() ? file : file.substr(dir.path().size() + 1);
    }
};

// The Path value of an info file of the form the trash asks for, nullopt otherwise.
std::optional<std::string> InfoPath(const std::string& info)
{
    const std::string head = "[Trash Info]\nPath=";
    const size_t dateAt = info.find("\nDeletionDate=");
    // The info must start with the header, and a DeletionDate line must follow the Path value.
    if (info.rfind(head, 0) != 0 || dateAt == std::string::npos)
        return std::nullopt;
    // 14 is the length of "\nDeletionDate=", so date holds the rest after the key.
    const std::string date = info.substr(dateAt + 14);
    const std::string form = "dddd-dd-ddTdd:dd:dd\n";
    if (date.size() != form.size())
        return std::nullopt;
    // Each 'd' in the form needs a digit, and every other character must match exactly. This
    // includes the closing newline, so trailing text or a missing newline gives nullopt.
    for (size_t i = 0; i < form.size(); ++i)
        if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(date[i])) : date[i] != form[i])
            return std::nullopt;
    // The Path value lies between the header and the date line and is returned still
    // percent-escaped.
    return info.substr(head.size(), dateAt - head.size());
}

// The process's working folder for as long as it lives.
class WorkingFolder {
public:
    // The current path is saved before the change, so the destructor can go back to it.
    explicit WorkingFolder(const std::string& folder) : before_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder()
    {
        // The restore ignores errors, so a folder that vanished meanwhile does not make the
        // destructor throw.
        std::error_code ec;
        fs::current_path(before_, ec);
    }
    // Copying is barred so that the old folder is restored exactly once.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    fs::path before_;
};

// Section headers of a mimeapps list for text/plain; the cases append ids and a newline.
const std::string kDefaults = "[Default Applications]\ntext/plain=";
const std::string kAdded = "[Added Associations]\ntext/plain=";
const std::string kRemoved = "[Removed Associations]\ntext/plain=";

class Desktop : public ::testing::Test {
protected:
    // An application of the user's that records its arguments, default for these types.
    void RecorderFor(const std::string& types, const std::string& exec = {})
    {
        // With no exec given, the entry starts the recorder with --open, so a start shows up as
        // {"--open", path}.
        desk.WriteEntry(desk.DataHome(), "recorder.desktop", exec.empty() ? desk.Recorder() + " --open %f" : exec, types);
        std::string defaults = "[Default Applications]\n";
        // The types are split at ';' and each non-empty piece gets a default line. For
        // "text/plain;" the loop adds "text/plain=recorder.desktop" and stops at the end; for
        // "a;;b" the empty piece between the semicolons adds nothing.
        for (size_t start = 0, end; start < types.size(); start = end + 1) {
            end = types.find(';', start);
            if (end == std::string::npos)
                end = types.size();
            if (end > start)
                defaults += types.substr(start, end - start) + "=recorder.desktop\n";
        }
        // The user's list is overwritten, so a second call replaces the defaults of the first.
        DesktopHome::WriteText(desk.ConfigHome() + "/mimeapps.list", defaults);
    }
    static FilePropertiesDialog* OpenPropertiesDialog()
    {
        // Only visible dialogs count; a closed window left among the top-level widgets is passed
        // over.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<FilePropertiesDialog*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    static QString Value(const QWidget& dialog, const char* name)
    {
        const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
        // Zero-width spaces are removed before comparing. A missing label yields "<fehlt>", which
        // matches no expected value and so fails with a readable text.
        return label ? label->text().remove(QChar(0x200B)) : QStringLiteral("<fehlt>");
    }

    // Whether something showed, as the services told once they were done; nothing
    // when they have not told yet.
    static std::optional<bool> Shown(const std::function<void(DesktopServices::Shown)>& request)
    {
        // Only an answer given while request runs is seen; a later one leaves nullopt. The EXPECT
        // catches a second answer.
        std::optional<bool> shown;
        request([&shown](bool s) {
            EXPECT_FALSE(shown) << "told twice";
            shown = s;
        });
        return shown;
    }
    std::optional<bool> ShownInFileManager(const std::string& path)
    {
        return Shown([&](DesktopServices::Shown done) { services.ShowInFileManager(path, done); });
    }
    std::optional<bool> PropertiesShown(const std::string& path)
    {
        return Shown([&](DesktopServices::Shown done) { services.ShowProperties(path, nullptr, done); });
    }

    // The declaration order matters: desk is built from home's folders, so home must come first.
    XdgHome home;
    DesktopHome desk{home.config(), home.data()};
    TempDir files;
    // The recording file manager writes each request into log.
    FileManagerLog log;
    // The file manager starts as one that declines, so every test takes the fallbacks unless it
    // swaps in another.
    DesktopServices services{std::make_unique<RecordingFileManager>(log, false)};
};

} // namespace

// Each case builds its own chain and expects the default for text/plain, given relative to the
// temporary folder.
TEST(MimeAppsChain, DefaultApplicationByPrecedenceAssociationAndValidity)
{
    const struct {
        const char* what;
        std::function<void(const Chain&)> setUp;
        std::string expected;
    } cases[] = {
        {"nothing registered", [](const Chain&) {}, ""},
        {"mimeinfo.cache of a system folder",
         [](const Chain& c) {
             c.App("sys1", "a.desktop", "text/html;");
             c.App("sys1", "b.desktop", "text/plain;");
             // The cache's order decides: b.desktop is listed first for text/plain, even though
             // a.desktop is listed too.
             c.Text("sys1/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=b.desktop;a.desktop;\n");
         },
         "sys1/applications/b.desktop"},
        {"without a cache the desktop files say what they open",
         [](const Chain& c) {
             c.App("home", "x.desktop", "text/html;");
             // y.desktop wins although text/plain is only its second type, and x.desktop does not
             // name it.
             c.App("home", "y.desktop", "image/png;text/plain;");
         },
         "home/applications/y.desktop"},
        {"the user's default beats the system's order",
         [](const Chain& c) {
             c.App("sys1", "a.desktop", "text/plain;");
             c.App("sys1", "b.desktop", "text/plain;");
             c.Text("etc/mimeapps.list", kDefaults + "a.desktop\n");
             // The same key in both lists: cfg comes before etc, so b.desktop.
             c.Text("cfg/mimeapps.list", kDefaults + "b.desktop\n");
         },
         "sys1/applications/b.desktop"},
        {"the desktop's own list beats the plain one of the same folder",
         [](const Chain& c) {
             c.App("sys1", "a.desktop", "text/plain;");
             c.App("sys1", "b.desktop", "text/plain;");
             c.Text("cfg/mimeapps.list", kDefaults + "a.desktop\n");
             // Within cfg, probe-mimeapps.list is read before mimeapps.list.
             c.Text("cfg/probe-mimeapps.list", kDefaults + "b.desktop\n");
         },
         "sys1/applications/b.desktop"},
        {"a default that is not installed gives way to the next one listed",
         [](const Chain& c) {
             c.App("sys2", "b.desktop", "text/plain;");
             c.App("sys2", "c.desktop", "text/plain;");
             // weg.desktop exists nowhere and is skipped, so the next id in the list, c.desktop,
             // is used.
             c.Text("cfg/mimeapps.list", kDefaults + "weg.desktop;c.desktop;\n");
         },
         "sys2/applications/c.desktop"},
        {"a default whose desktop file does not name the type is still the user's choice",
         [](const Chain& c) {
             c.App("sys1", "bild.desktop", "image/png;");
             c.App("sys1", "text.desktop", "text/plain;");
             // The listed default wins over text.desktop, which does name text/plain.
             c.Text("cfg/mimeapps.list", kDefaults + "bild.desktop\n");
         },
         "sys1/applications/bild.desktop"},
        {"... and so is one that names no type at all, alone in the chain",
         [](const Chain& c) {
             c.App("home", "skript.desktop", "");
             c.Text("cfg/mimeapps.list", kDefaults + "skript.desktop\n");
         },
         "home/applications/skript.desktop"},
        {"... but not one whose association the user removed",
         [](const Chain& c) {
             c.App("sys1", "bild.desktop", "image/png;");
             c.App("sys1", "text.desktop", "text/plain;");
             // The removed association in the same list overrides the default, so the search falls
             // through to text.desktop.
             c.Text("cfg/mimeapps.list", kDefaults + "bild.desktop\n" + kRemoved + "bild.desktop\n");
         },
         "sys1/applications/text.desktop"},
        {"... nor one that cannot be started",
         [](const Chain& c) {
             // The only listed default has a TryExec that does not exist, so nothing is found.
             c.App("sys1", "bild.desktop", "image/png;", "TryExec=/gibt/es/nicht\n");
             c.Text("cfg/mimeapps.list", kDefaults + "bild.desktop\n");
         },
         ""},
        {"an added association makes a default valid",
         [](const Chain& c) {
             c.App("sys1", "bild.desktop", "image/png;");
             c.App("sys1", "text.desktop", "text/plain;");
             c.Text("cfg/mimeapps.list", kDefaults + "bild.desktop\n" + kAdded + "bild.desktop\n");
         },
         "sys1/applications/bild.desktop"},
        {"added associations come first, in their order",
         [](const Chain& c) {
             c.App("sys1", "a.desktop", "text/plain;");
             c.App("sys1", "b.desktop", "image/png;");
             c.App("sys1", "c.desktop", "image/png;");
             // a.desktop names text/plain in its own file, yet c.desktop wins as the first added
             // association.
             c.Text("etc/mimeapps.list", kAdded + "c.desktop;b.desktop;\n");
         },
         "sys1/applications/c.desktop"},
        {"a removed association is gone, also as a default",
         [](const Chain& c) {
             c.App("sys1", "a.desktop", "text/plain;");
             c.App("sys1", "b.desktop", "text/plain;");
             c.Text("sys1/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=a.desktop;b.desktop;\n");
             // The cache would give a.desktop first, but the user's removal takes it out.
             c.Text("cfg/mimeapps.list", kDefaults + "a.desktop\n" + kRemoved + "a.desktop\n");
         },
         "sys1/applications/b.desktop"},
        {"a system removal leaves the user's own desktop files alone",
         [](const Chain& c) {
             c.App("home", "a.desktop", "text/plain;");
             // The removal sits in sys1's list, so it does not reach home's a.desktop.
             c.Text("sys1/applications/mimeapps.list", kRemoved + "a.desktop\n");
         },
         "home/applications/a.desktop"},
        {"a system removal counts for the system's desktop files",
         [](const Chain& c) {
             c.App("sys1", "a.desktop", "text/plain;");
             c.Text("sys1/applications/mimeapps.list", kRemoved + "a.desktop\n");
         },
         ""},
        {"a removal does not take back an addition of a file before it",
         [](const Chain& c) {
             c.App("sys1", "a.desktop", "image/png;");
             c.Text("cfg/mimeapps.list", kAdded + "a.desktop\n");
             // cfg comes before etc, so its addition stands against etc's later removal.
             c.Text("etc/mimeapps.list", kRemoved + "a.desktop\n");
         },
         "sys1/applications/a.desktop"},
        {"the user's hidden entry hides the system's one of the same id",
         [](const Chain& c) {
             c.App("sys1", "a.desktop", "text/plain;");
             c.App("sys1", "b.desktop", "text/plain;");
             // Same id "a.desktop": the hidden home entry shadows sys1's, so the default falls to
             // b.desktop.
             c.App("home", "a.desktop", "text/plain;", "Hidden=true\n");
             c.Text("cfg/mimeapps.list", kDefaults + "a.desktop\n");
         },
         "sys1/applications/b.desktop"},
        {"an entry whose TryExec is missing does not count",
         [](const Chain& c) { c.App("sys1", "a.desktop", "text/plain;", "TryExec=/gibt/es/nicht\n"); }, ""},
        {"defaults.list of a data folder",
         [](const Chain& c) {
             c.App("sys2", "a.desktop", "text/plain;");
             c.App("sys2", "b.desktop", "text/plain;");
             // defaults.list in a data folder is read like a defaults section.
             c.Text("sys2/applications/defaults.list", kDefaults + "b.desktop\n");
         },
         "sys2/applications/b.desktop"},
        {"an id with a dash names a file in a sub-folder",
         [](const Chain& c) {
             c.App("sys1", "kde/leser.desktop", "text/html;");
             c.App("sys1", "z.desktop", "text/plain;");
             // The id kde-leser.desktop maps to kde/leser.desktop under applications.
             c.Text("cfg/mimeapps.list", kDefaults + "kde-leser.desktop\n" + kAdded + "kde-leser.desktop\n");
         },
         "sys1/applications/kde/leser.desktop"},
    };
    // A new Chain per case, so each case starts from empty folders.
    for (const auto& c : cases) {
        Chain chain;
        c.setUp(chain);
        EXPECT_EQ(chain.Default(), c.expected) << c.what;
    }
}

// Each kind of non-regular or oversized file is placed where the chain would read it; the correct
// answer must still come from the regular files.
TEST(MimeAppsChain, AFifoADeviceOrAHugeFileInPlaceOfAConfigurationFileIsPassedOver)
{
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
    } kinds[] = {
        {"a FIFO no one writes to", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p; }},
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"a regular file over the limit",
         [](const std::string& p) {
             // The content is valid, but more than a megabyte of comment padding makes it
             // oversized.
             DesktopHome::WriteText(p, "[Desktop Entry]\nType=Application\nExec=sh %f\nMimeType=text/plain;\n"
                                       "[Default Applications]\ntext/plain=a.desktop\n#"
                                           + std::string(1024 * 1024, 'x') + "\n");
         }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        Chain c;
        c.App("sys1", "a.desktop", "text/plain;");
        c.App("sys1", "b.desktop", "text/plain;");
        // The user's list, a desktop file of the user's folder and a system cache.
        for (const char* folder : {"cfg", "etc", "home/applications", "sys2/applications"})
            fs::create_directories(c.dir / folder);
        // The same kind of file is used as the user's list, a user desktop file and a system
        // cache.
        k.make(c.dir / "cfg/mimeapps.list");
        k.make(c.dir / "home/applications/sonder.desktop");
        k.make(c.dir / "sys2/applications/mimeinfo.cache");
        // Folder links back up the tree must not make the scan endless either.
        fs::create_directory_symlink(".", c.dir / "home/applications/schleife1");
        fs::create_directory_symlink("..", c.dir / "home/applications/schleife2");
        // A list linked from elsewhere is read like the file itself.
        c.Text("eigene.list", kDefaults + "b.desktop\n");
        // etc's list is a link to a real file, which names b.desktop.
        fs::create_symlink(c.dir / "eigene.list", c.dir / "etc/mimeapps.list");

        // a and b both open text/plain, so b can only come from the linked list.
        EXPECT_EQ(c.Default(), "sys1/applications/b.desktop");
        // Exactly a and b: sonder.desktop and the loop links add nothing.
        EXPECT_EQ(MimeApps(c.Folders()).Associated({"text/plain"}).size(), 2u);
    }
}

TEST_F(Desktop, OpenWithDefaultStartsTheProgramWithTheFileAsOneArgument)
{
    RecorderFor("text/plain;");
    const std::string plain = files.write("Brief an Max.txt", "Hallo\n");
    // A name with shell syntax, quotes, a newline and a byte that is not UTF-8.
    const std::string odd = files.write("$(touch x) \"'\n\xff.txt", "Hallo\n");
    const std::string source = files.write("quelle.c", "int main() { return 0; }\n"); // text/x-csrc is a text/plain
    for (const std::string& path : {plain, odd, source}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(services.DefaultProgram(path), desk.Recorder());
        ASSERT_TRUE(services.OpenWithDefault(path));
        // The whole path arrives as one argument, unchanged.
        EXPECT_EQ(desk.NextStart(), (Args{"--open", path}));
    }
    EXPECT_FALSE(fs::exists(files / "x")) << "no shell saw the name";

    // Raw bytes are nobody's: no program, and nothing starts.
    const std::string blob = files.write("daten.bin", std::string("\x00\x01\x02\xfe\xff\x00", 6));
    EXPECT_EQ(services.MimeTypeOf(blob), "application/octet-stream");
    EXPECT_EQ(services.DefaultProgram(blob), "");
    EXPECT_FALSE(services.OpenWithDefault(blob));
    // Refusing to open must not leave a start behind.
    EXPECT_EQ(desk.PendingStarts(), 0u);
}

TEST_F(Desktop, ProgramOfTheExecLineIsFoundInPath)
{
    // PATH is set so that the bare word "recorder" in the Exec line resolves to the recorder.
    EnvVar path("PATH", (fs::path(desk.Recorder()).parent_path().string() + ":/usr/bin:/bin").c_str());
    // With %U and one file, the arguments are just the path, without --open.
    RecorderFor("text/plain;", "recorder %U");
    const std::string a = files.write("a.txt", "a\n");
    EXPECT_EQ(services.DefaultProgram(a), desk.Recorder());
    ASSERT_TRUE(services.OpenWithDefault(a));
    EXPECT_EQ(desk.NextStart(), (Args{a}));
}

TEST_F(Desktop, AShellInTheExecLineGetsEachFileNameAsOneWordOfData)
{
    // The shell's working folder: whatever a name could make it run would land here.
    const std::string work = files.mkdir("arbeit");
    const WorkingFolder inWork(work);
    const std::string out = files / "ausgabe";
    // %% is a literal % in Exec. The output is written to .teil and then renamed, so the wait
    // below never reads a half-written file.
    RecorderFor("text/plain;", "sh -c \"printf %%s %f > " + out + ".teil && mv " + out + ".teil " + out + "\"");
    const char* const names[] = {
        "a; touch pwned; b.txt",
        "$(touch pwned).txt",
        "`touch pwned`.txt",
        "x'; touch pwned; '.txt",
        "\\'$(touch pwned)\\'.txt",
        "' & touch pwned & '.txt",
        "zwei\nzeilen \"$(touch pwned)\" \\.txt",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The names go into a sub-folder, so "arbeit" holds only what the shell itself made.
        const std::string path = files.write(std::string("namen/") + name, "Hallo\n");
        // DefaultProgram reports sh, the program of the Exec line.
        EXPECT_EQ(services.DefaultProgram(path), FindProgram("sh"));
        ASSERT_TRUE(services.OpenWithDefault(path));
        // The start does not wait for the program, so the test waits up to five seconds for the
        // output to appear.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!fs::exists(out) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The printed text equals the path exactly, so the shell took the name as one word of
        // data.
        EXPECT_EQ(ReadWholeFile(out), path);
        // The output is removed so that the next name's wait starts from nothing.
        fs::remove(out);
    }
    EXPECT_EQ(NamesIn(work), std::set<std::string>{}) << "the shell ran nothing but printf";
}

TEST_F(Desktop, WhereAShellWouldNotTakeTheQuotesNothingStartsAndTheUserHearsWhy)
{
    const std::string out = files / "ausgabe";
    // %f sits inside single quotes within the double-quoted shell argument.
    RecorderFor("text/plain;", "sh -c \"printf %%s '%f' > " + out + "\"");
    const std::string desktopFile = desk.DataHome() + "/applications/recorder.desktop";
    const std::string path = files.write("a; touch pwned; b.txt", "Hallo\n");
    // The program is still reported; the refusal comes only when starting.
    EXPECT_EQ(services.DefaultProgram(path), FindProgram("sh")) << "offered, refused only at the start";
    std::string refusal;
    EXPECT_FALSE(services.OpenWithDefault(path, &refusal));
    // The refusal text names the Exec key and its desktop file.
    EXPECT_NE(refusal.find("(Exec in " + desktopFile + ")"), std::string::npos) << refusal;
    // A shell that had started anyway gets 200 ms to write its output.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(Desktop, StartProgramPassesEachArgumentAsItIs)
{
    // The arguments include a space, an empty string, quotes, a newline and a non-UTF-8 byte.
    const Args args{"a b", "", "--x=\"y\"", "z\n\xfe"};
    ASSERT_TRUE(services.StartProgram(desk.Recorder(), args));
    EXPECT_EQ(desk.NextStart(), args);
    // A program file that does not exist gives false.
    EXPECT_FALSE(services.StartProgram(files / "kein-programm", {}));
}

TEST_F(Desktop, ShowInFileManagerAsksTheBusElseOpensTheFolder)
{
    const std::string file = files.write("Ordner mit Blank/a b\xff.txt", "x");
    // A file manager that takes the request.
    services.SetFileManager(std::make_unique<RecordingFileManager>(log, true));
    ASSERT_EQ(ShownInFileManager(file), true);
    const QString folderUri = FileUri(files.path() + "/Ordner mit Blank");
    // The URI is FileUri's first seven characters followed by the escaped path: spaces become %20
    // and the raw byte becomes %FF.
    EXPECT_EQ(log.shown, QStringList{folderUri.left(7) + QString::fromStdString(files.path()) + "/Ordner%20mit%20Blank/a%20b%FF.txt"});
    // When the file manager takes the request, no program is started.
    EXPECT_EQ(desk.PendingStarts(), 0u);

    // No file manager answers: the folder goes to the default application for folders.
    services.SetFileManager(std::make_unique<RecordingFileManager>(log, false));
    // Without a default for inode/directory the fallback has nothing to start, so the answer is
    // false.
    EXPECT_EQ(ShownInFileManager(file), false) << "no application for folders yet";
    RecorderFor("inode/directory;");
    ASSERT_EQ(ShownInFileManager(file), true);
    // The fallback opens the folder that holds the file, not the file.
    EXPECT_EQ(desk.NextStart(), (Args{"--open", files / "Ordner mit Blank"}));
    // The declining file manager still logs requests: one from the first call and two from the
    // declined ones.
    EXPECT_EQ(log.shown.size(), 3);
}

// The file manager on a bus, and how long this thread's event loop stood still
// while a call to it was under way (the fallback after it is a program start).
class MeasuredFileManager : public FileManagerBus {
public:
    MeasuredFileManager(const QDBusConnection& bus, int timeoutMs)
        : bus_(bus, timeoutMs)
    {
    }
    // A new LoopStretch starts with the call and stops in its answer, so it covers the bus call
    // until the answer or the timeout.
    void ShowItems(const QStringList& uris, Answered answered) override
    {
        stretch.emplace();
        bus_.ShowItems(uris, [this, answered](bool taken) {
            stretch->Stop();
            answered(taken);
        });
    }
    // Properties pass straight through, unmeasured.
    void ShowItemProperties(const QStringList& uris, Answered answered) override
    {
        bus_.ShowItemProperties(uris, std::move(answered));
    }

    // Public so the test can read it; emplace replaces a stretch from an earlier call.
    std::optional<LoopStretch> stretch;

private:
    DBusFileManager bus_;
};

TEST_F(Desktop, AFileManagerThatDoesNotAnswerGetsOneFallbackAndNeverHoldsTheThread)
{
    PrivateBus bus;
    // Without a private bus there is nothing to test against, so the test is skipped with the
    // reason.
    if (bus.Address().isEmpty())
        GTEST_SKIP() << bus.Why().toStdString();
    HeldFileManager fileManager;
    ASSERT_TRUE(fileManager.Serve(bus.Connect(QStringLiteral("file-manager"))));
    RecorderFor("inode/directory;");
    const std::string file = files.write("Ordner/a.txt", "x");
    // An answering file manager shows the file itself. A silent one is given up on after the 300
    // ms timeout, and the folder is opened instead.
    const struct {
        bool answers;
        bool folderOpened;
    } cases[] = {{true, false}, {false, true}};
    int client = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        fileManager.answers = c.answers;
        fileManager.calls = 0;
        // Each case connects under a new client name.
        auto measured = std::make_unique<MeasuredFileManager>(bus.Connect(QStringLiteral("client-%1").arg(++client)), 300);
        // The reference is kept before ownership moves to services, so the stretch can still be
        // read.
        MeasuredFileManager& call = *measured;
        services.SetFileManager(std::move(measured));
        int told = 0;
        std::optional<bool> shown;
        QEventLoop loop;
        services.ShowInFileManager(file, [&](bool s) {
            ++told;
            shown = s;
            loop.quit();
        });
        // The answer may already have come during the call; only otherwise does the loop run, for
        // at most five seconds.
        if (told == 0) {
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        ASSERT_TRUE(call.stretch);
        // The longest gap between loop turns stays within the limit, so the thread was never held
        // while the bus call was under way.
        EXPECT_LE(call.stretch->LongestMs(), test::kLongestTurnMs);
        EXPECT_EQ(shown, true);
        EXPECT_EQ(fileManager.calls, 1);
        if (c.folderOpened) {
            EXPECT_EQ(desk.NextStart(), (Args{"--open", files / "Ordner"}));
        }
        // An answer after the time is up changes nothing.
        fileManager.AnswerHeld();
        QTest::qWait(200);
        EXPECT_EQ(told, 1);
        EXPECT_EQ(desk.PendingStarts(), 0u);
    }
}

TEST_F(Desktop, TheDefaultOfATypeIsLookedUpOnceUntilAFileThatDecidesItChanges)
{
    RecorderFor("text/plain;");
    const std::string recorder = desk.DataHome() + "/applications/recorder.desktop";
    const std::string file = files.write("a.txt", "x");
    // The first query for the type counts as one lookup; later ones are measured against it.
    ASSERT_EQ(services.DefaultApplication(file), recorder);
    const size_t lookups = services.DefaultLookups();
    // A double click asks for the program and opens: nothing more is read.
    ASSERT_TRUE(services.OpenWithDefault(file));
    EXPECT_EQ(desk.NextStart(), (Args{"--open", file}));
    EXPECT_EQ(services.DefaultLookups(), lookups);

    // A second application for text/plain is written now but is not yet a default.
    const std::string other = desk.WriteEntry(desk.DataHome(), "other.desktop", desk.Recorder() + " --other %f", "text/plain;");
    const struct {
        const char* what;
        std::function<void()> change;
        std::string expected;
    } changes[] = {
        {"the user's list names another default",
         [&] { DesktopHome::WriteText(desk.ConfigHome() + "/mimeapps.list", kDefaults + "other.desktop\n"); }, other},
        {"that application's desktop file hides it",
         [&] { desk.WriteEntry(desk.DataHome(), "other.desktop", desk.Recorder() + " %f", "text/plain;", "Hidden=true\n"); },
         recorder},
        {"the first application's desktop file is gone", [&] { fs::remove(recorder); }, ""},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        // Each change must cost exactly one new lookup: the cached answer is dropped, and it is
        // not read more than once.
        const size_t before = services.DefaultLookups();
        c.change();
        EXPECT_EQ(services.DefaultApplication(file), c.expected);
        EXPECT_EQ(services.DefaultLookups(), before + 1);
    }
}

TEST_F(Desktop, PropertiesFromTheFileManagerElseOurOwnWindow)
{
    // 1536 bytes gives "1,5 KiB (1.536 Bytes)" below; the chmod gives "-rw-r-----".
    const std::string file = files.write("Bericht \xff.txt", std::string(1536, 'x'));
    ::chmod(file.c_str(), 0640);
    const std::string link = files / "verweis";
    fs::create_symlink(file, link);

    services.SetFileManager(std::make_unique<RecordingFileManager>(log, true));
    ASSERT_EQ(PropertiesShown(file), true);
    EXPECT_EQ(log.properties, QStringList{FileUri(file)});
    // The file manager took the request, so no window of our own opens.
    EXPECT_EQ(OpenPropertiesDialog(), nullptr);

    services.SetFileManager(std::make_unique<RecordingFileManager>(log, false));
    ASSERT_EQ(PropertiesShown(file), true);
    FilePropertiesDialog* dialog = OpenPropertiesDialog();
    ASSERT_NE(dialog, nullptr);
    // Owner, group and times are read from the same file, so the expected texts match whatever
    // system runs the test.
    const FileDetails d = ReadFileDetails(file);
    const struct {
        const char* label;
        QString text;
    } rows[] = {
        {"valueName", QString::fromUtf8("Bericht \xff.txt")},
        {"valueFolder", QString::fromStdString(files.path())},
        {"valueKind", QStringLiteral("Datei")},
        {"valueType", QStringLiteral("text/plain")},
        {"valueSize", QStringLiteral("1,5 KiB (1.536 Bytes)")},
        {"valuePermissions", QStringLiteral("-rw-r-----  (0640)")},
        {"valueOwner", QString::fromStdString(d.owner) + " (" + QString::number(::getuid()) + ")"},
        {"valueGroup", QString::fromStdString(d.group) + " (" + QString::number(::getgid()) + ")"},
        {"valueModified", QDateTime::fromSecsSinceEpoch(d.modified.seconds).toString("dd.MM.yyyy hh:mm:ss")},
        {"valueAccessed", QDateTime::fromSecsSinceEpoch(d.accessed.seconds).toString("dd.MM.yyyy hh:mm:ss")},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Value(*dialog, r.label), r.text) << r.label;
    EXPECT_FALSE(Value(*dialog, "valueCreated").isEmpty());
    // A regular file gets no link row.
    EXPECT_EQ(dialog->findChild<QLabel*>("valueLink"), nullptr);
    dialog->close();
    // Pending events run, so the closed dialog is no longer visible when the next one is searched
    // for.
    QApplication::processEvents();

    ASSERT_EQ(PropertiesShown(link), true);
    dialog = OpenPropertiesDialog();
    ASSERT_NE(dialog, nullptr);
    // The link row shows the link's target.
    EXPECT_EQ(Value(*dialog, "valueLink"), QString::fromUtf8(file.c_str()));
    // The size is the target's 1536 bytes, not the link's own length.
    EXPECT_EQ(Value(*dialog, "valueSize"), QStringLiteral("1,5 KiB (1.536 Bytes)")) << "the target's size";
    dialog->close();

    // A path that does not exist gets no window and the answer false.
    EXPECT_EQ(PropertiesShown(files / "weg"), false);
    QApplication::processEvents();
    EXPECT_EQ(OpenPropertiesDialog(), nullptr);
}

TEST(PropertiesWindow, SizeInBytesGroupedWithARoundedUnit)
{
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {{0, "0 Bytes"},
                 {1023, "1.023 Bytes"},
                 {1024, "1,0 KiB (1.024 Bytes)"},
                 {1536, "1,5 KiB (1.536 Bytes)"},
                 {5368709120LL, "5,0 GiB (5.368.709.120 Bytes)"}};
    // Below 1024 only bytes are shown. 1024 becomes "1,0 KiB", and 5368709120 = 5·1024³ becomes
    // "5,0 GiB", the bytes always grouped by dots.
    for (const auto& c : cases)
        EXPECT_EQ(SizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST_F(Desktop, MoveToTrashPutsItIntoTheHomeTrashByteForByte)
{
    const std::string trash = home.data() + "/Trash";
    const std::string first = files.write("eins/Notiz 1.txt", "erste");
    const std::string second = files.write("zwei/Notiz 1.txt", "zweite");
    const std::string odd = files.write("ä\xff\nx.txt", "dritte");
    const std::string target = files.write("ziel.txt", "ziel");
    const std::string link = files / "verweis";
    fs::create_symlink(target, link);

    for (const std::string& path : {first, second, odd, link})
        EXPECT_TRUE(services.MoveToTrash(path).Taken()) << path;
    for (const std::string& path : {first, second, odd, link})
        EXPECT_FALSE(PathExists(path)) << path;
    EXPECT_EQ(ReadWholeFile(target), "ziel") << "a link goes, its target stays";

    const struct {
        std::string name;
        std::string content;
        std::string escapedPath;
    } trashed[] = {
        {"Notiz 1.txt", "erste", "/eins/Notiz%201.txt"},
        {"Notiz 1.txt.2", "zweite", "/zwei/Notiz%201.txt"},
        {"ä\xff\nx.txt", "dritte", "/%C3%A4%FF%0Ax.txt"},
    };
    for (const auto& t : trashed) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(ReadWholeFile(trash + "/files/" + t.name), t.content);
        const std::string info = ReadWholeFile(trash + "/info/" + t.name + ".trashinfo");
        // InfoPath also checks the info file's form, so a bad date line fails here as well.
        EXPECT_EQ(InfoPath(info), files.path() + t.escapedPath) << info;
    }
    EXPECT_TRUE(fs::is_symlink(trash + "/files/verweis"));
    struct stat st {};
    // The trash folder is made readable by its owner only.
    ASSERT_EQ(::stat(trash.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Already gone counts as gone.
    EXPECT_TRUE(services.MoveToTrash(first).Taken());
    EXPECT_EQ(services.DeleteForGood(first), 0);
}

TEST_F(Desktop, WhatNoTrashTakesStaysUntilItIsDeletedForGood)
{
    // A file where the trash folder should be: the home trash cannot take anything.
    DesktopHome::WriteText(home.data() + "/Trash", "kein Ordner");
    const std::string file = files.write("a.txt", "a");
    const TrashResult refused = services.MoveToTrash(file);
    EXPECT_EQ(refused.Refusal, TrashRefusal::NoTrash);
    // Refusing leaves both the file and the blocking file untouched.
    EXPECT_EQ(ReadWholeFile(file), "a");
    EXPECT_EQ(ReadWholeFile(home.data() + "/Trash"), "kein Ordner");
    // Only when asked for.
    EXPECT_EQ(services.DeleteForGood(file), 0);
    EXPECT_FALSE(PathExists(file));

    // A file of the kernel's: no trash on its file system, and no deleting it either.
    const std::string kernelFile = "/proc/sys/kernel/hostname";
    ASSERT_TRUE(PathExists(kernelFile));
    EXPECT_FALSE(services.MoveToTrash(kernelFile).Taken());
    // DeleteForGood returns non-zero when it fails, and the file stays.
    EXPECT_NE(services.DeleteForGood(kernelFile), 0);
    EXPECT_TRUE(PathExists(kernelFile));
}
