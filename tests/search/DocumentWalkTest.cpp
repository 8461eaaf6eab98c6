// With documents switched on, a walk searches the text inside documents and
// archives: the hit is the file itself, its place names the member or page, and
// what could not be taken out is reported with its reason. Both walkers, any
// number of threads, give the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "EnvVar.h"
#include "PdfWriter.h"
#include "ScopedMount.h"
#include "TempDir.h"
#include "content/TextCache.h"
#include "search/Tmfs.h"

using namespace vorlix;
using namespace vorlix::test;

namespace {

struct Seen {
    std::string name, where;
    uint32_t line = 0;
    bool inDocument = false;
    bool operator==(const Seen&) const = default;
};

struct Outcome {
    std::vector<Seen> hits;
    std::map<std::string, std::string> skipped; // name -> reason
};

Outcome Search(const std::string& folder, const std::string& text, int threads, bool documents = true,
               TextCache* cache = nullptr)
{
    myFFRecr criteria;
    criteria.FindString = text;
    criteria.Documents = documents;
    criteria.Folders = {folder};
    Tmfs store;
    store.Threads = threads;
    store.DocumentCache = cache;
    store.RunSearch(criteria);
    Outcome out;
    for (int i = 0; i < store.Count(); ++i) {
        Seen seen;
        seen.name = std::string(store.Item(i).FileName());
        if (const HitPlace* place = store.PlaceOf(i)) {
            seen.where = std::string(place->Where());
            seen.line = place->line;
            seen.inDocument = place->inDocument;
        }
        out.hits.push_back(seen);
    }
    for (const SkippedItem& item : store.Skipped().Items())
        out.skipped[item.path.substr(item.path.rfind('/') + 1)] = std::string(SkipReasonText(item.reason));
    return out;
}

const Seen* Find(const Outcome& o, const std::string& name)
{
    for (const Seen& s : o.hits)
        if (s.name == name)
            return &s;
    return nullptr;
}

std::string Utf16Le(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii)
        out += c, out += '\0';
    return out;
}

// One file of each way a text can hide in a document, the word always "Pflaumenkuchen".
class DocumentWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("brief.docx", MakeDocx("<w:p><w:r><w:t>Ein Rezept</w:t></w:r></w:p>"
                                         "<w:p><w:r><w:t>Pflaumen</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>kuchen</w:t></w:r></w:p>"));
        dir.write("notiz.odt", MakeOdt("<text:p>Der <text:span>Pflaumen</text:span>kuchen</text:p>"));
        dir.write("ordner.zip", MakeArchive(ArchiveFormat::ZipDeflate,
                                            {{"ordner/leer.txt", "nichts"}, {"ordner/notiz.txt", "eins\nzwei\nDer Pflaumenkuchen\n"}}));
        dir.write("aussen.zip", MakeArchive(ArchiveFormat::ZipDeflate,
                                            {{"innen.zip", MakeArchive(ArchiveFormat::ZipStored, {{"a.txt", "Pflaumenkuchen"}})}}));
        dir.write("bericht.pdf", MakePdf({"Seite eins", "Oben\nDer Pflaumenkuchen"}));
        dir.write("utf16.tar.gz", MakeArchive(ArchiveFormat::TarGz, {{"alt.txt", Utf16Le("x\r\nPflaumenkuchen")}}));
        dir.write("ohne.zip", MakeArchive(ArchiveFormat::ZipDeflate, {{"a.txt", "Apfelkuchen"}}));
        dir.write("klar.txt", "Pflaumenkuchen");
        std::string docx = MakeDocx("<w:p><w:r><w:t>Pflaumenkuchen</w:t></w:r></w:p>");
        dir.write("kaputt.docx", docx.substr(0, docx.size() / 2));
    }
    TempDir dir;
};

TEST_F(DocumentWalkTest, FindsTheTextInsideDocumentsAndNamesWhere)
{
    Outcome o = Search(dir.path(), "pflaumenkuchen", 1);
    const std::vector<std::pair<std::string, Seen>> expected = {
        {"brief.docx", {"brief.docx", "", 2, true}},
        {"notiz.odt", {"notiz.odt", "", 1, true}},
        {"ordner.zip", {"ordner.zip", "ordner/notiz.txt", 3, true}},
        {"aussen.zip", {"aussen.zip", "innen.zip/a.txt", 1, true}},
        {"bericht.pdf", {"bericht.pdf", "Seite 2", 2, true}},
        {"utf16.tar.gz", {"utf16.tar.gz", "alt.txt", 2, true}},
        {"klar.txt", {"klar.txt", "", 1, false}},
    };
    for (const auto& [name, want] : expected) {
        const Seen* got = Find(o, name);
        ASSERT_TRUE(got) << name;
        EXPECT_EQ(*got, want) << name << ": " << got->where << " " << got->line;
    }
    EXPECT_FALSE(Find(o, "ohne.zip"));
    EXPECT_EQ(o.hits.size(), expected.size());
    EXPECT_EQ(o.skipped.count("kaputt.docx"), 1u);
    EXPECT_EQ(o.skipped["kaputt.docx"], "beschädigt");
}

TEST_F(DocumentWalkTest, SwitchedOffOnlyTheBytesAreSearched)
{
    const Outcome o = Search(dir.path(), "pflaumenkuchen", 1, false);
    EXPECT_TRUE(Find(o, "klar.txt"));
    EXPECT_FALSE(Find(o, "brief.docx")); // compressed: its bytes do not hold the word
    EXPECT_FALSE(Find(o, "ordner.zip"));
    EXPECT_TRUE(o.skipped.empty());
}

TEST_F(DocumentWalkTest, EveryNumberOfThreadsGivesTheSerialWalksOutcome)
{
    const Outcome serial = Search(dir.path(), "pflaumenkuchen", 1);
    for (int threads : {2, 8}) {
        const Outcome parallel = Search(dir.path(), "pflaumenkuchen", threads);
        EXPECT_EQ(parallel.hits, serial.hits) << threads;
        EXPECT_EQ(parallel.skipped, serial.skipped) << threads;
    }
}

// A document larger than a piece of the parallel walk is taken out whole by one thread.
TEST(DocumentWalkLarge, ADocumentIsNotSearchedInPieces)
{
    TempDir dir;
    std::string filler(20 << 20, 'x');
    for (size_t i = 80; i < filler.size(); i += 81)
        filler[i] = '\n';
    WriteArchive(dir / "gross.zip", ArchiveFormat::ZipStored,
                 {{"a.txt", filler}, {"b/ende.txt", "davor\nPflaumenkuchen"}});
    for (int threads : {1, 2}) {
        const Outcome o = Search(dir.path(), "Pflaumenkuchen", threads);
        ASSERT_EQ(o.hits.size(), 1u) << threads;
        EXPECT_EQ(o.hits[0], (Seen{"gross.zip", "b/ende.txt", 2, true})) << threads;
    }
}

TEST(DocumentWalkCache, AChangedFileIsTakenOutAgain)
{
    TempDir dir, cacheDir;
    TextCache cache(cacheDir / "text");
    ASSERT_TRUE(cache.Open());
    const std::string path = dir.write("brief.docx", MakeDocx("<w:p><w:r><w:t>Pflaumenkuchen</w:t></w:r></w:p>"));
    for (int threads : {1, 2}) {
        EXPECT_EQ(Search(dir.path(), "Pflaumenkuchen", threads, true, &cache).hits.size(), 1u);
        EXPECT_GT(cache.Bytes(), 0); // the text is kept
        EXPECT_EQ(Search(dir.path(), "Pflaumenkuchen", threads, true, &cache).hits.size(), 1u);
    }
    // The same size and a new text: the kept one no longer counts.
    dir.write("brief.docx", MakeDocx("<w:p><w:r><w:t>Zwetschgenkuchen</w:t></w:r></w:p>"));
    for (int threads : {1, 2}) {
        EXPECT_TRUE(Search(dir.path(), "Pflaumenkuchen", threads, true, &cache).hits.empty()) << threads;
        EXPECT_EQ(Search(dir.path(), "Zwetschgenkuchen", threads, true, &cache).hits.size(), 1u) << threads;
    }
}

// A kept text changed on the disk is not searched: the document is taken out
// again, so an invented line gives no hit and a zeroed text loses none.
TEST(DocumentWalkCache, AKeptTextChangedOnTheDiskIsTakenOutAgain)
{
    TempDir dir, cacheDir;
    TextCache cache(cacheDir / "text");
    ASSERT_TRUE(cache.Open());
    dir.write("brief.docx", MakeDocx("<w:p><w:r><w:t>Pflaumenkuchen</w:t></w:r></w:p>"));
    struct Case {
        const char* what;
        std::string into, needle;
        size_t hits;
    } const cases[] = {
        {"an invented line", "Erfundene Zeil", "Erfundene Zeil", 0},
        {"the text zeroed", std::string(14, '\0'), "Pflaumenkuchen", 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Search(dir.path(), "Pflaumenkuchen", 1, true, &cache).hits.size(), 1u) << c.what;
        const std::set<std::string> entries = NamesIn(cache.Folder());
        ASSERT_EQ(entries.size(), 1u);
        const std::string entry = cache.Folder() + "/" + *entries.begin();
        std::string bytes = ReadWholeFile(entry);
        const size_t at = bytes.find("Pflaumenkuchen");
        ASSERT_NE(at, std::string::npos) << c.what;
        const int fd = ::open(entry.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, c.into.data(), c.into.size(), off_t(at)), ssize_t(c.into.size()));
        ::close(fd);
        for (int threads : {1, 2})
            EXPECT_EQ(Search(dir.path(), c.needle, threads, true, &cache).hits.size(), c.hits) << c.what << threads;
    }
}

// Switching documents on never loses a hit of the bytes: a text file that
// mentions %PDF- early, a PDF broken before any text, a name in a zip's
// directory. Only a broken file with its mark at its start is reported.
// Documents on lose no hit of a file whose text is not taken out whole: a plain
// file that mentions %PDF-, a broken PDF. A text taken out whole stands for its
// file (the member names in a zip's directory are no text of it).
TEST(DocumentWalkBytes, DocumentsOnLoseNoHitOfAFileNotReadWhole)
{
    TempDir dir;
    dir.write("notiz.txt", "Notizen zum Format\nJede Datei beginnt mit %PDF-1.7.\nDer Pflaumenkuchen steht hier.\n");
    dir.write("marke.txt", "Nur %PDF-1.7 und sonst nichts\n");
    dir.write("kaputt.pdf", "%PDF-1.4\nkein echtes PDF, aber der Pflaumenkuchen\n");
    dir.write("leer.pdf", "%PDF-1.4\nkein echtes PDF\n");
    dir.write("namen.zip", MakeArchive(ArchiveFormat::ZipDeflate, {{"Pflaumenkuchen.txt", "Rezept folgt"}}));
    dir.write("brief.docx", MakeDocx("<w:p><w:r><w:t>Pflaumenkuchen</w:t></w:r></w:p>"));
    for (int threads : {1, 2}) {
        const Outcome off = Search(dir.path(), "pflaumenkuchen", threads, false);
        const Outcome on = Search(dir.path(), "pflaumenkuchen", threads, true);
        std::set<std::string> found;
        for (const Seen& hit : on.hits)
            found.insert(hit.name);
        for (const Seen& hit : off.hits) {
            if (hit.name == "namen.zip")
                continue;
            EXPECT_TRUE(found.count(hit.name)) << hit.name << " lost with documents on, threads " << threads;
        }
        EXPECT_EQ(found, (std::set<std::string>{"notiz.txt", "kaputt.pdf", "brief.docx"})) << threads;
        const Seen* notiz = Find(on, "notiz.txt");
        ASSERT_TRUE(notiz);
        EXPECT_EQ(*notiz, (Seen{"notiz.txt", "", 3, false})) << "the place in its bytes";
        EXPECT_EQ(on.skipped, (std::map<std::string, std::string>{{"leer.pdf", "beschädigt"}})) << threads;
    }
}

namespace {

// Writes into folder until its file system is full.
void Fill(const std::string& folder)
{
    const int fd = ::open((folder + "/voll").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

} // namespace

// A full disk under the cache sends the texts to the temporary folder, and
// where that is full too, to memory: every document is still searched whole.
TEST(DocumentWalkFullDisk, TextsGoElsewhereWhenTheCacheDiskIsFull)
{
    TempDir dir, cacheDir, tmp;
    for (int i = 0; i < 18; ++i)
        dir.write("brief" + std::to_string(i) + ".docx", MakeDocx("<w:p><w:r><w:t>Pflaumenkuchen</w:t></w:r></w:p>"));
    // A zip in a zip is copied to a scratch file to be read: that needs room too.
    dir.write("aussen.zip", MakeArchive(ArchiveFormat::ZipDeflate,
                                        {{"innen.zip", MakeArchive(ArchiveFormat::ZipStored, {{"a.txt", "Pflaumenkuchen"}})}}));
    dir.write("bericht.pdf", MakePdf({"Seite eins", "Der Pflaumenkuchen"}));
    const std::string text = cacheDir.mkdir("text"), fullTmp = tmp.mkdir("voll");
    vorlix::test::ScopedMount cacheDisk(text, "tmpfs", "tmpfs", 0, "size=64k,mode=700");
    if (!cacheDisk.Mounted())
        GTEST_SKIP() << "kein tmpfs hier: " << cacheDisk.Why();
    Fill(text);
    TextCache cache(text);
    ASSERT_TRUE(cache.Open());
    for (int threads : {1, 2}) {
        const Outcome o = Search(dir.path(), "Pflaumenkuchen", threads, true, &cache);
        EXPECT_EQ(o.hits.size(), 20u) << threads;
        EXPECT_TRUE(o.skipped.empty()) << threads << ": " << (o.skipped.empty() ? "" : o.skipped.begin()->second);
    }
    EXPECT_EQ(NamesIn(text), std::set<std::string>{"voll"}) << "no entry, nothing left behind";

    vorlix::test::ScopedMount tmpDisk(fullTmp, "tmpfs", "tmpfs", 0, "size=64k,mode=700");
    ASSERT_TRUE(tmpDisk.Mounted()) << tmpDisk.Why();
    Fill(fullTmp);
    EnvVar tmpdir("TMPDIR", fullTmp.c_str());
    for (int threads : {1, 2}) {
        const Outcome o = Search(dir.path(), "Pflaumenkuchen", threads, true, &cache);
        EXPECT_EQ(o.hits.size(), 20u) << threads;
        EXPECT_TRUE(o.skipped.empty()) << threads;
    }
}

// What cannot be taken out whole is reported, and only where the text was not
// found in what could be.
TEST(DocumentWalkLimits, EncryptedAndOversizedArchivesAreReported)
{
    TempDir dir;
    WriteArchive(dir / "bombe.zip", ArchiveFormat::ZipDeflate, {{"null.bin", "", int64_t(64) << 20}});
    Outcome o = Search(dir.path(), "Pflaumenkuchen", 2);
    EXPECT_TRUE(o.hits.empty());
    EXPECT_EQ(o.skipped["bombe.zip"], "zu groß entpackt");
    if (::access("/usr/bin/7z", X_OK) != 0)
        GTEST_SKIP() << "7z fehlt";
    const std::string plain = dir.write("a.txt", "Pflaumenkuchen");
    const std::string command = "cd '" + dir.path() + "' && 7z a -pgeheim -mhe=on geheim.7z a.txt >/dev/null && rm a.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Outcome locked = Search(dir.path(), "Pflaumenkuchen", 1);
    EXPECT_TRUE(locked.hits.empty());
    EXPECT_EQ(locked.skipped["geheim.7z"], "verschlüsselt");
}

} // namespace
