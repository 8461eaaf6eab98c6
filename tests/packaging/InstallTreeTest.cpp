/*
 * Installs the build once with cmake --install into a temporary prefix and checks the installed
 * tree as the desktop and a user would meet it: the exact file list, the programs' versions and
 * libraries, the manual pages, the shell completions, the icons, the desktop entry, the metainfo
 * and the MIME package. The InstallTree fixture runs the install in SetUpTestSuite and shares the
 * prefix and the install's result with all its tests, and SetUp fails each test on its own when
 * the install did not exit with 0. Small parsers turn --help output, roff pages and the zsh
 * completion into sets of options so they can be compared. External tools run through RunChild
 * judge the files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "ArchiveWriter.h"
#include "ChildProcess.h"
#include "PdfWriter.h"
#include "TempDir.h"

namespace fs = std::filesystem;
using vorlix::test::ChildResult;
using vorlix::test::ReadWholeFile;
using vorlix::test::RunChild;
using vorlix::test::TempDir;

namespace {

// Pixel sizes of the installed PNG icons; ExpectedFiles and IconsHaveTheSizeOfTheirFolder both
// walk this list, so a size added here must also be installed.
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// vorlix-find is always built; the window program is added only when the build made it, so loops
// over Programs leave it out otherwise.
std::vector<std::string> Programs()
{
    std::vector<std::string> programs = {"vorlix-find"};
    if (VORLIX_GUI_BUILT)
        programs.push_back("vorlix");
    return programs;
}

// Paths relative to the prefix; the PDF module and the extraction helper come from build macros.
// Without the window program the set stops at the console files; with it, each entry of kIconSizes
// adds one PNG path, e.g. 48 gives share/icons/hicolor/48x48/apps/vorlix.png.
std::set<std::string> ExpectedFiles()
{
    std::set<std::string> files = {
        "bin/vorlix-find",
        VORLIX_PDF_MODULE,
        VORLIX_EXTRACT_HELPER,
        "share/man/man1/vorlix-find.1.gz",
        "share/bash-completion/completions/vorlix-find",
        "share/zsh/vendor-completions/_vorlix-find",
        "share/doc/vorlix/copyright",
        "share/doc/vorlix/changelog.gz",
    };
    if (!VORLIX_GUI_BUILT)
        return files;
    files.insert({
        "bin/vorlix",
        "share/man/man1/vorlix.1.gz",
        "share/applications/org.example.vorlix.desktop",
        "share/metainfo/org.example.vorlix.metainfo.xml",
        "share/mime/packages/org.example.vorlix.xml",
        "share/icons/hicolor/scalable/apps/vorlix.svg",
    });
    for (int size : kIconSizes)
        files.insert("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/vorlix.png");
    return files;
}

// The options a --help text lists, as "-n" and "--name".
std::set<std::string> HelpOptions(const std::string& help)
{
    // Matches an indented line that starts with an optional short option and ", ", then a long
    // option; e.g. "  -n, --name MUSTER" gives -n and --name, while a line listing only a short
    // option matches nothing.
    static const std::regex kOption(R"(^\s+(?:(-[A-Za-z0-9]), )?(--[a-z][a-z0-9-]*))");
    std::set<std::string> options;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, kOption))
            continue;
        if (m[1].matched)
            options.insert(m[1]);
        options.insert(m[2]);
    }
    return options;
}

// The options a manual page describes: the tags of the paragraphs under OPTIONEN.
std::set<std::string> ManOptions(const std::string& roff)
{
    // Takes each option-like word that follows the line start, a blank or a quote, so a tag such
    // as .B "-n", "--name" yields both options.
    static const std::regex kOption(R"((?:^|[\s"])(--?[A-Za-z0-9][A-Za-z0-9-]*))");
    std::set<std::string> options;
    std::istringstream in(roff);
    bool inOptions = false;
    bool tagNext = false;
    for (std::string line; std::getline(in, line);) {
        // A .SH line starts a new section: only one whose title contains OPTIONEN is read, and the
        // next .SH ends it.
        if (line.rfind(".SH", 0) == 0) {
            inOptions = line.find("OPTIONEN") != std::string::npos;
            continue;
        }
        if (!inOptions)
            continue;
        // The tag of a .TP paragraph is the single line after the macro, so only that line is
        // scanned and the paragraph body is skipped.
        if (line.rfind(".TP", 0) == 0) {
            tagNext = true;
            continue;
        }
        if (!tagNext)
            continue;
        tagNext = false;
        // Roff writes a dash as backslash-minus; unescaping first lets the pattern see --name
        // instead of a run of escapes.
        line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        for (std::sregex_iterator it(line.begin(), line.end(), kOption), end; it != end; ++it)
            options.insert((*it)[1]);
    }
    return options;
}

// The example lines of a manual page: the .B lines of its indented blocks, as the
// formatter prints them.
std::vector<std::string> ExampleLines(const std::string& roff)
{
    // Each roff escape paired with what the formatter prints for it: the escaped minus, the
    // apostrophe, and the no-hyphenation mark, which prints nothing.
    static const std::pair<std::string, std::string> kEscapes[] = {{"\\-", "-"}, {"\\(aq", "'"}, {"\\%", ""}};
    std::vector<std::string> examples;
    std::istringstream in(roff);
    bool indented = false;
    for (std::string line; std::getline(in, line);) {
        // .RS opens an indented block and .RE closes it, and the third character tells them apart;
        // nesting is not counted, so the first .RE ends the indent.
        if (line.rfind(".RS", 0) == 0 || line.rfind(".RE", 0) == 0) {
            indented = line[2] == 'S';
            continue;
        }
        // Only a .B line whose argument is one quoted string counts, e.g. .B "vorlix-find -t x .";
        // the substr drops the four characters of .B and the opening quote, and the closing quote.
        if (!indented || line.rfind(".B \"", 0) != 0 || line.back() != '"')
            continue;
        std::string text = line.substr(4, line.size() - 5);
        for (const auto& [escape, shown] : kEscapes)
            for (size_t at; (at = text.find(escape)) != std::string::npos;)
                text.replace(at, escape.size(), shown);
        examples.push_back(text);
    }
    return examples;
}

// Characters of a UTF-8 line.
size_t Columns(const std::string& line)
{
    // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so "Präfix" is 6
    // columns although it is 7 bytes.
    return static_cast<size_t>(std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Trimmed(const std::string& line)
{
    // Strips spaces only, not tabs; an empty line or one of only spaces becomes empty.
    const size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// Reads only the [Desktop Entry] group, so keys of later groups are skipped; a repeated key keeps
// its last value, and lines without '=' are ignored.
std::map<std::string, std::string> DesktopEntry(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    bool inMain = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '[')
            inMain = line == "[Desktop Entry]";
        else if (inMain && line.find('=') != std::string::npos)
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return keys;
}

// Width and height from a PNG's header, or {0, 0} when it is no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string& data)
{
    // Checks the PNG signature, then that the first chunk type at offset 12 is IHDR, whose width
    // and height are the big-endian 32-bit values at offsets 16 and 20; data shorter than 24 bytes
    // is rejected before any of these reads.
    if (data.size() < 24 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || data.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<unsigned char>(data[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// A single install serves the whole suite; the static state lives from SetUpTestSuite until
// TearDownTestSuite removes the temporary folder and the prefix inside it.
class InstallTree : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = std::make_unique<TempDir>();
        // Blanks and a non-ASCII letter: the install must not depend on a tame prefix.
        prefix_ = *dir_ / "Präfix mit Leerzeichen";
        // The result is stored, not asserted here, and SetUp reports it in every test together
        // with the install's output.
        install_ = RunChild({VORLIX_CMAKE, "--install", VORLIX_BUILD_DIR, "--prefix", prefix_});
    }
    static void TearDownTestSuite() { dir_.reset(); }

    // With a failed install, each test stops here showing cmake's output instead of failing later
    // on missing files.
    void SetUp() override { ASSERT_EQ(install_.status, 0) << install_.out << install_.err; }

    // Joins with '/' as plain text, so rel is given without a leading slash.
    static std::string In(const std::string& rel) { return prefix_ + "/" + rel; }
    // Runs the copy in the prefix, not the one in the build folder, so the test sees what was
    // installed.
    static std::string Help(const std::string& program)
    {
        const ChildResult r = RunChild({In("bin/" + program), "--help"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    static std::string Gunzip(const std::string& path)
    {
        const ChildResult r = RunChild({"gzip", "-dc", path});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    static std::string ProjectVersion()
    {
        return VORLIX_PROJECT_VERSION;
    }

    // Static because all tests share one install; the definitions follow the class.
    static std::unique_ptr<TempDir> dir_;
    static std::string prefix_;
    static ChildResult install_;
};

std::unique_ptr<TempDir> InstallTree::dir_;
std::string InstallTree::prefix_;
ChildResult InstallTree::install_;

} // namespace

TEST_F(InstallTree, EveryFileWhereTheDesktopLooksAndNothingElse)
{
    std::set<std::string> installed;
    // Every non-directory must be a non-empty regular file, so a symlink or an empty placeholder
    // fails; the relative paths must equal ExpectedFiles exactly, so an extra file fails as much
    // as a missing one.
    for (const auto& entry : fs::recursive_directory_iterator(prefix_)) {
        if (entry.is_directory())
            continue;
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        EXPECT_GT(entry.file_size(), 0u) << entry.path();
        installed.insert(fs::relative(entry.path(), prefix_).string());
    }
    EXPECT_EQ(installed, ExpectedFiles());
    for (const std::string& program : Programs()) {
        struct stat st {};
        ASSERT_EQ(::stat(In("bin/" + program).c_str(), &st), 0);
        // S_IXOTH is the execute bit for others; an owner-only execute bit would fail here.
        EXPECT_TRUE(st.st_mode & S_IXOTH) << program << " is not executable for everyone";
    }
}

TEST_F(InstallTree, ProgramsRunFromThePrefixWithTheProjectVersion)
{
    for (const std::string& program : Programs()) {
        const ChildResult r = RunChild({In("bin/" + program), "--version"});
        EXPECT_EQ(r.status, 0) << r.err;
        // The whole output must be the program's name, a space, the project version from the build
        // macro and a newline, with nothing before or after.
        EXPECT_EQ(r.out, program + " " + ProjectVersion() + "\n");
    }
}

// The installed program starts the installed helper, which loads the installed
// PDF module: each finds the next from its own folder.
TEST_F(InstallTree, InstalledHelperReadsAPdf)
{
    TempDir docs;
    const std::string pdf = docs.write("rezept.pdf", vorlix::test::MakePdf({"Rezept: Pflaumenkuchen"}));
    // The search word appears only in the PDF's text, so the one output line must be that PDF's
    // path.
    const ChildResult r = RunChild({In("bin/vorlix-find"), "-D", "--no-cache", "--show-skipped", "-t", "Pflaumenkuchen",
                                    docs.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, pdf + "\n") << r.err;
}

// Only the helper reads documents: the programs link none of the readers'
// libraries, which would cost every start of theirs several milliseconds.
TEST_F(InstallTree, OnlyTheHelperNeedsTheReadersLibraries)
{
    // readelf -d prints the dynamic section, where each NEEDED library appears in brackets; the
    // leading bracket in every pattern ties the match to the start of a library name.
    auto needed = [](const std::string& binary) {
        const ChildResult r = RunChild({"readelf", "-d", binary});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const char* readers[] = {"[libgsf-1.so", "[libglib-2.0.so", "[libxml2.so", "[libarchive.so", "[libexpat.so", "[libz.so"};
    for (const std::string& program : Programs()) {
        const std::string libraries = needed(In("bin/" + program));
        for (const char* library : readers)
            EXPECT_EQ(libraries.find(library), std::string::npos) << program << " needs " << library;
    }
    const std::string helper = needed(In(VORLIX_EXTRACT_HELPER));
    // The helper must link at least these three; the other reader libraries are not required of
    // it.
    for (const char* library : {"[libgsf-1.so", "[libarchive.so", "[libexpat.so"})
        EXPECT_NE(helper.find(library), std::string::npos) << library;
}

// A program whose helper is missing reads no document itself: each is named as
// not searched, none passes as searched without its text.
TEST_F(InstallTree, WithoutTheHelperEveryDocumentIsReported)
{
    TempDir moved; // the program alone, away from the helper's folder
    // A fresh bin folder that holds only the copied program, with nothing beside it.
    const std::string program = moved.mkdir("bin") + "/vorlix-find";
    fs::copy_file(In("bin/vorlix-find"), program);
    TempDir docs;
    const std::vector<std::string> documents = {
        docs.write("rezept.pdf", vorlix::test::MakePdf({"Rezept: Pflaumenkuchen"})),
        docs.write("rezept.docx", vorlix::test::MakeDocx("<w:p><w:r><w:t>Pflaumenkuchen</w:t></w:r></w:p>")),
        docs.write("rezept.txt.gz", vorlix::test::MakeArchive(vorlix::test::ArchiveFormat::Gz, {{"rezept.txt", "Pflaumenkuchen"}})),
    };
    // The word is in none of the documents, so stdout must stay empty; instead, each document must
    // appear on stderr with the not-installed message.
    const ChildResult r = RunChild({program, "-D", "--no-cache", "--show-skipped", "-t", "Zwetschge", docs.path()});
    EXPECT_EQ(r.out, "");
    for (const std::string& document : documents)
        EXPECT_NE(r.err.find(document + ": Dokumentleser nicht installiert\n"), std::string::npos) << r.err;
}

TEST_F(InstallTree, ManualPagesDescribeEveryOptionOfHelpAndRenderCleanly)
{
    for (const std::string& program : Programs()) {
        SCOPED_TRACE(program);
        const std::string roff = Gunzip(In("share/man/man1/" + program + ".1.gz"));
        const std::set<std::string> inHelp = HelpOptions(Help(program));
        // Guards the comparison below: a HelpOptions pattern that matched nothing would otherwise
        // let two empty sets compare equal.
        EXPECT_GE(inHelp.size(), 2u); // --help and --version at least: the parser saw the list
        EXPECT_EQ(ManOptions(roff), inHelp);
        EXPECT_NE(roff.find("\"Vorlix " + ProjectVersion() + "\""), std::string::npos) << "version not filled in";
        for (const char* section : {".SH RÜCKGABEWERT", ".SH BEISPIELE"})
            EXPECT_NE(roff.find(section), std::string::npos) << section;

        // The page path is passed as $1, with "groff" as $0, so the blanks in the prefix never
        // split it; -ww turns on all warnings and -z discards the output, leaving only stderr to
        // check.
        const ChildResult groff = RunChild({"bash", "-c", "gzip -dc \"$1\" | groff -k -man -Tutf8 -ww -z", "groff",
                                            In("share/man/man1/" + program + ".1.gz")});
        EXPECT_EQ(groff.status, 0);
        EXPECT_EQ(groff.err, "");
    }
    // The console program's page names its summary line and all three exit codes.
    const std::string roff = Gunzip(In("share/man/man1/vorlix-find.1.gz"));
    EXPECT_NE(roff.find("Ordner und"), std::string::npos);
    EXPECT_NE(roff.find("Suchzeit:"), std::string::npos);
    // Each exit code must stand as a .B line of its own; the newlines around it keep, e.g., a 0
    // inside 10 from counting.
    for (const char* code : {"\n.B 0\n", "\n.B 1\n", "\n.B 2\n"})
        EXPECT_NE(roff.find(code), std::string::npos) << code;
}

TEST_F(InstallTree, ManualPagesAtEightyColumnsKeepExamplesWholeAndBreakNoWord)
{
    for (const std::string& program : Programs()) {
        SCOPED_TRACE(program);
        const std::string page = In("share/man/man1/" + program + ".1.gz");
        // Plain text without overstrikes, as a terminal of 80 columns shows it.
        const ChildResult r = RunChild({"bash", "-c", "gzip -dc \"$1\" | groff -k -man -Tutf8 -rLL=80n -P-cbou", "groff", page});
        ASSERT_EQ(r.status, 0) << r.err;
        std::set<std::string> shown;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) {
            // Columns counts characters rather than bytes, so umlauts do not push a line over 80.
            EXPECT_LE(Columns(line), 80u) << line;
            // English hyphenation patterns break German words in the wrong places.
            EXPECT_FALSE(line.size() >= 3 && line.compare(line.size() - 3, 3, "\u2010") == 0) << "hyphenated: " << line;
            // Stored trimmed because the formatter indents example blocks, while ExampleLines
            // returns them without indent.
            shown.insert(Trimmed(line));
        }
        const std::vector<std::string> examples = ExampleLines(Gunzip(page));
        // At least two examples must be found, so a block layout that ExampleLines no longer
        // recognizes fails instead of passing with nothing to check.
        EXPECT_GE(examples.size(), 2u);
        for (const std::string& example : examples)
            EXPECT_TRUE(shown.count(example)) << "not on one line: " << example;
    }
}

TEST_F(InstallTree, BashCompletionOffersEveryOptionColumnsAndFolders)
{
    const std::string script = In("share/bash-completion/completions/vorlix-find");
    // Completes the last of the words given and prints the offers one a line.
    auto complete = [&](const std::vector<std::string>& words, const std::string& cwd = {}) {
        // The script comes in as $1 and is shifted away, leaving the words as "$@"; COMP_WORDS and
        // COMP_CWORD are set as bash sets them while completing, sed pulls out the function that
        // complete -F registered for vorlix-find, and that function's COMPREPLY is printed.
        std::vector<std::string> argv = {"bash", "--norc", "-c",
            "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
            "$(complete -p vorlix-find | sed -n 's/.*-F \\([^ ]*\\) .*/\\1/p'); "
            "printf '%s\\n' \"${COMPREPLY[@]}\"",
            "bash", script};
        argv.insert(argv.end(), words.begin(), words.end());
        const ChildResult r = RunChild(argv, {}, cwd);
        EXPECT_EQ(r.status, 0) << r.err;
        std::set<std::string> offers;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                offers.insert(line);
        return offers;
    };

    EXPECT_EQ(complete({"vorlix-find", "-"}), HelpOptions(Help("vorlix-find")));
    const std::set<std::string> columns = {"name", "folder", "date", "size", "attr", "place"};
    EXPECT_EQ(complete({"vorlix-find", "--sort", ""}), columns);
    // Bash splits --sort=da at '=' into three words, which these words reproduce.
    EXPECT_EQ(complete({"vorlix-find", "--sort", "=", "da"}), std::set<std::string>{"date"});
    EXPECT_EQ(complete({"vorlix-find", "-n", ""}), std::set<std::string>{}); // a pattern, no guess

    // Only folders, and a name with blanks stays one offer; after "--" a dash is a name.
    TempDir work;
    work.mkdir("zwei Wörter");
    work.mkdir("-strich");
    work.write("datei.txt", "x");
    // datei.txt is a plain file, so only the two folders may be offered, the name with a blank as
    // a single entry.
    EXPECT_EQ(complete({"vorlix-find", ""}, work.path()), (std::set<std::string>{"zwei Wörter", "-strich"}));
    EXPECT_EQ(complete({"vorlix-find", "--", "-"}, work.path()), std::set<std::string>{"-strich"});
    // A saved search: its files, and the folders on the way to them.
    work.write("rechnungen.vorlix-suche", "x");
    EXPECT_EQ(complete({"vorlix-find", "--suche", ""}, work.path()),
              (std::set<std::string>{"zwei Wörter", "-strich", "rechnungen.vorlix-suche"}));
    // After --suche=, only the saved search starting with r is offered.
    EXPECT_EQ(complete({"vorlix-find", "--suche", "=", "r"}, work.path()), std::set<std::string>{"rechnungen.vorlix-suche"});
}

TEST_F(InstallTree, ZshCompletionNamesEveryOption)
{
    std::string text = ReadWholeFile(In("share/zsh/vendor-completions/_vorlix-find"));
    // rfind at position 0 tests that the file begins with the compdef line.
    ASSERT_EQ(text.rfind("#compdef vorlix-find", 0), 0u);
    ASSERT_NE(text.find('\''), std::string::npos);
    // Everything before the first single quote is dropped, along with the flags given to
    // _arguments.
    text = text.substr(text.find('\'')); // the option entries, after the flags of _arguments
    // Bracketed descriptions go first, so option-like words inside them are not counted.
    text = std::regex_replace(text, std::regex(R"(\[[^\]]*\])"), ""); // their descriptions
    // An option must follow a brace, comma, quote, parenthesis or blank, and may carry a + or =
    // before a comma, brace, quote, blank, ')' or ':'; e.g. '(-n --name)'{-n+,--name=}'[Muster]'
    // gives -n and --name.
    static const std::regex kOption(R"([{,'()\s](--?[A-Za-z0-9][A-Za-z0-9-]*)[+=]?(?=[,}'\s):]))");
    std::set<std::string> options;
    for (std::sregex_iterator it(text.begin(), text.end(), kOption), end; it != end; ++it)
        options.insert((*it)[1]);
    EXPECT_EQ(options, HelpOptions(Help("vorlix-find")));
}

TEST_F(InstallTree, IconsHaveTheSizeOfTheirFolder)
{
    if (!VORLIX_GUI_BUILT)
        GTEST_SKIP() << "built without the window";
    for (int size : kIconSizes) {
        const std::string s = std::to_string(size);
        // PngSize gives {0, 0} for a file that is not a PNG, so such a file fails both checks
        // below.
        const auto [w, h] = PngSize(ReadWholeFile(In("share/icons/hicolor/" + s + "x" + s + "/apps/vorlix.png")));
        EXPECT_EQ(w, static_cast<uint32_t>(size));
        EXPECT_EQ(h, static_cast<uint32_t>(size));
    }
    EXPECT_NE(ReadWholeFile(In("share/icons/hicolor/scalable/apps/vorlix.svg")).find("<svg"), std::string::npos);
}

TEST_F(InstallTree, DesktopEntryIsValidAndPointsAtInstalledFiles)
{
    if (!VORLIX_GUI_BUILT)
        GTEST_SKIP() << "built without the window";
    const std::string path = In("share/applications/org.example.vorlix.desktop");
    const ChildResult r = RunChild({"desktop-file-validate", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, ""); // no warnings or hints either

    // Operator [] inserts an empty value for an absent key, so a missing key fails as a mismatch
    // against the empty string.
    std::map<std::string, std::string> e = DesktopEntry(ReadWholeFile(path));
    EXPECT_EQ(e["Type"], "Application");
    EXPECT_EQ(e["GenericName"], "Dateisuche");
    EXPECT_EQ(e["Exec"], "vorlix %f");
    // The program is the part of Exec before its first blank, so "vorlix %f" must point at
    // bin/vorlix.
    EXPECT_TRUE(fs::exists(In("bin/" + e["Exec"].substr(0, e["Exec"].find(' ')))));
    EXPECT_TRUE(fs::exists(In("share/icons/hicolor/scalable/apps/" + e["Icon"] + ".svg"))) << e["Icon"];
    EXPECT_EQ(e["Categories"], "Utility;FileTools;");
    EXPECT_NE(e["MimeType"].find("inode/directory;"), std::string::npos);
    EXPECT_NE(e["MimeType"].find("application/x-vorlix-suche;"), std::string::npos);
    EXPECT_NE(e["Keywords"].find("suchen;"), std::string::npos);
    EXPECT_NE(e["Keywords"].find("search;"), std::string::npos);
}

TEST_F(InstallTree, MetainfoIsValidAndNamesThisRelease)
{
    if (!VORLIX_GUI_BUILT)
        GTEST_SKIP() << "built without the window";
    const std::string path = In("share/metainfo/org.example.vorlix.metainfo.xml");
    // The file alone, and the tree: the file's name, the id and the desktop file agree.
    for (const char* check : {"validate", "validate-tree"}) {
        // validate gets the metainfo file alone; validate-tree gets the whole prefix.
        const ChildResult r = RunChild({"appstreamcli", check, "--no-net", "--pedantic",
                                        std::string(check) == "validate" ? path : prefix_});
        EXPECT_EQ(r.status, 0) << check << ": " << r.out << r.err;
        // Not even a note (I:) or a pedantic one (P:).
        EXPECT_FALSE(std::regex_search(r.out, std::regex(R"((^|\n)\s*[EWIP]: )"))) << check << ": " << r.out;
    }

    // The validator accepts a file without these; software centres show them.
    const std::string xml = ReadWholeFile(path);
    for (const char* element : {"<screenshot type=\"default\">", "<developer_name>", "<project_license>"})
        EXPECT_NE(xml.find(element), std::string::npos) << element;
    EXPECT_NE(xml.find("<id>org.example.vorlix</id>"), std::string::npos);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">org.example.vorlix.desktop</launchable>"), std::string::npos);
    EXPECT_NE(xml.find("<mediatype>application/x-vorlix-suche</mediatype>"), std::string::npos);
    // The newest release is listed first and is the version being installed.
    std::smatch m;
    // regex_search stops at the first match, so this reads the version of the first release
    // element in the file.
    ASSERT_TRUE(std::regex_search(xml, m, std::regex(R"re(<release version="([^"]+)")re")));
    EXPECT_EQ(m[1], ProjectVersion());
}

TEST_F(InstallTree, SavedSearchesAreATypeOfTheirOwnByTheirName)
{
    if (!VORLIX_GUI_BUILT)
        GTEST_SKIP() << "built without the window";
    // The desktop's own tool builds its database from the package file, in a copy:
    // the installed tree stays as installed.
    TempDir mime;
    fs::create_directories(mime / "packages");
    fs::copy_file(In("share/mime/packages/org.example.vorlix.xml"), mime / "packages/org.example.vorlix.xml");
    // update-mime-database writes globs2, subclasses and one XML file per type into the copy.
    const ChildResult r = RunChild({"update-mime-database", "-V", mime.path()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // globs2 lines have the form weight:type:pattern, and 50 is the default weight of a glob.
    EXPECT_NE(ReadWholeFile(mime / "globs2").find("\n50:application/x-vorlix-suche:*.vorlix-suche\n"), std::string::npos)
        << ReadWholeFile(mime / "globs2");
    EXPECT_NE(ReadWholeFile(mime / "subclasses").find("application/x-vorlix-suche text/plain\n"), std::string::npos);
    const std::string type = ReadWholeFile(mime / "application/x-vorlix-suche.xml");
    EXPECT_NE(type.find("<comment>Saved Vorlix search</comment>"), std::string::npos) << type;
    EXPECT_NE(type.find("<comment xml:lang=\"de\">Gespeicherte Vorlix-Suche</comment>"), std::string::npos) << type;
}
