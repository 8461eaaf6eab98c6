#include "content/TextCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "EnvVar.h"
#include "TempDir.h"
#include "content/TextCacheFormat.h"
#include "platform/FileWriting.h"

namespace fs = std::filesystem;
using namespace vorlix;
using vorlix::test::EnvVar;
using vorlix::test::NamesIn;
using vorlix::test::ReadWholeFile;
using vorlix::test::TempDir;

namespace {

struct Piece {
    std::string label, text;
    bool operator==(const Piece&) const = default;
};

TextCacheKey KeyOf(uint64_t inode, int64_t modifiedNs = 1'700'000'000'000'000'000)
{
    return TextCacheKey{0x803, inode, 4096, modifiedNs, modifiedNs + 5};
}

// Writes the pieces one after another at the offsets their segments give, as
// an extraction does, and commits them.
bool Store(TextCache& cache, const TextCacheKey& key, const std::vector<Piece>& pieces,
           ExtractStatus status = ExtractStatus::Ok)
{
    const std::unique_ptr<TextCache::Writer> writer = cache.Begin(key);
    if (!writer)
        return false;
    std::vector<TextSegment> segments;
    int64_t at = 0;
    for (const Piece& piece : pieces) {
        if (::pwrite(writer->Fd(), piece.text.data(), piece.text.size(), at) != ssize_t(piece.text.size()))
            return false;
        segments.push_back({piece.label, at, int64_t(piece.text.size())});
        at += int64_t(piece.text.size());
    }
    return writer->Commit(segments, status);
}

std::vector<Piece> ReadBack(const StoredText& stored)
{
    std::vector<Piece> pieces;
    for (const TextSegment& segment : stored.segments) {
        std::string text(size_t(segment.length), '\0');
        if (::pread(stored.fd, text.data(), text.size(), segment.offset) != ssize_t(text.size()))
            text = "<kurz gelesen>";
        pieces.push_back({segment.label, text});
    }
    return pieces;
}

std::string EntryPath(const TextCache& cache, const TextCacheKey& key)
{
    return cache.Folder() + "/" + TextCacheFormat::EntryName(key);
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

void SetModified(const std::string& path, time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A temporary of ours as a writer killed long ago left it.
std::string LeftBehindTemporary(const std::string& folder)
{
    std::string path;
    const int fd = CreateOwnTemporary(folder, 0600, path);
    EXPECT_GE(fd, 0);
    ::close(fd);
    SetModified(path, ::time(nullptr) - 2 * kStaleTemporarySeconds);
    return fs::path(path).filename();
}

class TextCacheTest : public ::testing::Test {
protected:
    TempDir dir;
    TextCache cache{dir / "cache/vorlix/text"};
    void SetUp() override { ASSERT_TRUE(cache.Open()); }
};

} // namespace

TEST(TextCacheFolder, DefaultFolderFollowsTheBaseDirectoryRules)
{
    struct Case {
        const char *cacheHome, *home, *expected;
    } const cases[] = {
        {"/var/x/cache", "/home/anna", "/var/x/cache/vorlix/text"},
        {"relativ/cache", "/home/anna", "/home/anna/.cache/vorlix/text"},
        {nullptr, "/home/anna", "/home/anna/.cache/vorlix/text"},
        {"", "/home/anna", "/home/anna/.cache/vorlix/text"},
        {nullptr, nullptr, ""}, // nowhere of the user's: no cache, not one at /.cache
    };
    for (const Case& c : cases) {
        EnvVar cacheHome("XDG_CACHE_HOME", c.cacheHome);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(TextCache::DefaultFolder(), c.expected) << (c.cacheHome ? c.cacheHome : "(unset)");
    }
}

TEST(TextCacheFolder, OpenMakesThePrivateFolderAndRefusesALinkInItsPlace)
{
    TempDir dir;
    EnvVar cacheHome("XDG_CACHE_HOME", dir.path().c_str());
    TextCache fresh(TextCache::DefaultFolder());
    ASSERT_TRUE(fresh.Open());
    struct stat st {};
    ASSERT_EQ(::stat((dir / "vorlix/text").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string open = dir.mkdir("offen");
    ::chmod(open.c_str(), 0755);
    TextCache opened(open);
    ASSERT_TRUE(opened.Open());
    ASSERT_EQ(::stat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_EQ(::symlink(open.c_str(), (dir / "verweis").c_str()), 0);
    TextCache linked(dir / "verweis");
    EXPECT_FALSE(linked.Open());
    EXPECT_EQ(linked.Begin(KeyOf(1)), nullptr);
}

// Labels are bytes of any kind, an empty segment stays one, the status comes back.
TEST_F(TextCacheTest, KeepsSegmentsLabelsAndStatus)
{
    const std::vector<Piece> pieces = {
        {"", "Haupttext\nzweite Zeile\n"},
        {"ordner/notiz.txt", "Pflaumenkuchen"},
        {"Seite 2", ""},
        {"archiv\xff\xfe.zip/a\nb", "\xe4rger"},
        {std::string("mit\0null", 8), "\n\n"},
    };
    const ExtractStatus statuses[] = {ExtractStatus::Ok,       ExtractStatus::Encrypted, ExtractStatus::Broken,
                                      ExtractStatus::TooLarge, ExtractStatus::TimedOut,  ExtractStatus::Cancelled,
                                      ExtractStatus::NoRoom};
    uint64_t inode = 100;
    for (const ExtractStatus status : statuses) {
        const TextCacheKey key = KeyOf(++inode);
        ASSERT_TRUE(Store(cache, key, pieces, status));
        StoredText stored;
        ASSERT_TRUE(cache.Find(key, stored)) << int(status);
        EXPECT_EQ(ReadBack(stored), pieces);
        EXPECT_EQ(stored.status, status);
    }
    StoredText none;
    ASSERT_TRUE(Store(cache, KeyOf(99), {}));
    ASSERT_TRUE(cache.Find(KeyOf(99), none));
    EXPECT_TRUE(none.segments.empty());
}

// The entry holds the whole key: a key that differs in one field misses, also
// when its entry name is the same, or the entry is found under the other name.
TEST_F(TextCacheTest, AKeyDifferingInAnyFieldMisses)
{
    struct Case {
        const char* field;
        std::function<void(TextCacheKey&)> change;
    } const cases[] = {
        {"device", [](TextCacheKey& k) { k.device += 1; }},
        {"inode", [](TextCacheKey& k) { k.inode += 0x1000; }},
        {"size", [](TextCacheKey& k) { k.size += 1; }},
        {"modified", [](TextCacheKey& k) { k.modifiedNs += 1; }},
        {"changed", [](TextCacheKey& k) { k.changedNs -= 1; }},
    };
    uint64_t inode = 200;
    for (const Case& c : cases) {
        const TextCacheKey key = KeyOf(++inode);
        TextCacheKey other = key;
        c.change(other);
        ASSERT_TRUE(Store(cache, key, {{"", "alter Text"}}));
        StoredText stored;
        ASSERT_TRUE(cache.Find(key, stored)) << c.field;
        if (TextCacheFormat::EntryName(other) != TextCacheFormat::EntryName(key)) {
            ASSERT_EQ(::rename(EntryPath(cache, key).c_str(), EntryPath(cache, other).c_str()), 0);
        }
        EXPECT_FALSE(cache.Find(other, stored)) << c.field;
    }
}

// A changed file's new text takes the place of its old one.
TEST_F(TextCacheTest, ANewTextOfTheSameFileReplacesTheOldEntry)
{
    const TextCacheKey before = KeyOf(7, 1000), after = KeyOf(7, 2000);
    ASSERT_TRUE(Store(cache, before, {{"", "alt"}}));
    StoredText old;
    ASSERT_TRUE(cache.Find(before, old));
    ASSERT_TRUE(Store(cache, after, {{"", "neu und l\xe4nger"}}));
    StoredText stored;
    EXPECT_FALSE(cache.Find(before, stored));
    ASSERT_TRUE(cache.Find(after, stored));
    EXPECT_EQ(ReadBack(stored), (std::vector<Piece>{{"", "neu und l\xe4nger"}}));
    EXPECT_EQ(ReadBack(old), (std::vector<Piece>{{"", "alt"}})) << "a reader keeps the text it opened";
    EXPECT_EQ(NamesIn(cache.Folder()), std::set<std::string>{TextCacheFormat::EntryName(after)});
}

// A damaged or foreign file at an entry's name is never trusted; the next
// entry of the file replaces it.
TEST_F(TextCacheTest, ADamagedEntryMisses)
{
    const TextCacheKey key = KeyOf(300);
    const std::vector<Piece> pieces = {{"a.txt", "Inhalt"}, {"b\xff", "mehr"}};
    ASSERT_TRUE(Store(cache, key, pieces));
    const std::string path = EntryPath(cache, key);
    const std::string whole = ReadWholeFile(path);
    const size_t trailerAt = whole.size() - TextCacheFormat::kTrailerSize;
    const size_t textLength = 10;

    std::vector<std::pair<std::string, std::string>> damaged = {
        {"empty", ""},
        {"cut by one byte", whole.substr(0, whole.size() - 1)},
        {"cut after the text", whole.substr(0, textLength)},
        {"trailer only", whole.substr(trailerAt)},
        {"a byte more", whole + "x"},
        {"text only", "Inhaltmehr"},
    };
    std::string otherVersion = whole;
    otherVersion[trailerAt + TextCacheFormat::kVersionAt] += 1;
    damaged.emplace_back("trailer of another version", otherVersion);
    std::string invented = whole, zeroed = whole;
    invented.replace(0, textLength, "Erfunden\nX");
    zeroed.replace(0, textLength, textLength, '\0');
    damaged.emplace_back("the text edited: an invented line", invented);
    damaged.emplace_back("the text zeroed", zeroed);
    for (size_t at = 0; at < whole.size(); ++at) {
        std::string flipped = whole;
        flipped[at] = char(flipped[at] ^ 0x10);
        damaged.emplace_back("flipped byte " + std::to_string(at), flipped);
    }
    for (const auto& [what, bytes] : damaged) {
        WriteBytes(path, bytes);
        StoredText stored;
        EXPECT_FALSE(cache.Find(key, stored)) << what;
        EXPECT_EQ(stored.fd, -1) << what;
    }
    ASSERT_TRUE(Store(cache, key, pieces));
    StoredText stored;
    ASSERT_TRUE(cache.Find(key, stored));
    EXPECT_EQ(ReadBack(stored), pieces);
}

// What stands at an entry's name and is no file of its own is not read, and a
// link is replaced, never written through.
TEST_F(TextCacheTest, APlantedLinkOrOtherThingIsNotFollowed)
{
    const TextCacheKey key = KeyOf(400);
    ASSERT_TRUE(Store(cache, key, {{"", "geheim"}}));
    const std::string path = EntryPath(cache, key);
    const std::string elsewhere = dir / "woanders";
    ASSERT_EQ(::rename(path.c_str(), elsewhere.c_str()), 0);
    const std::string good = ReadWholeFile(elsewhere);

    const std::pair<const char*, std::function<int()>> plants[] = {
        {"link to a good entry", [&] { return ::symlink(elsewhere.c_str(), path.c_str()); }},
        {"fifo", [&] { return ::mkfifo(path.c_str(), 0600); }},
        {"folder", [&] { return ::mkdir(path.c_str(), 0700); }},
    };
    for (const auto& [what, plant] : plants) {
        ASSERT_EQ(plant(), 0) << what;
        StoredText stored;
        EXPECT_FALSE(cache.Find(key, stored)) << what;
        fs::remove(path);
    }

    ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
    ASSERT_TRUE(Store(cache, key, {{"", "neu"}}));
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(ReadWholeFile(elsewhere), good);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (cache.Folder() + "/1-2").c_str()), 0);
    EXPECT_TRUE(cache.Clear());
    EXPECT_EQ(ReadWholeFile(elsewhere), good);
}

// Entries that could not be whole are never put in place, and leave nothing.
TEST_F(TextCacheTest, AnEntryNotCommittedOrNotWholeLeavesNothing)
{
    const TextCacheKey key = KeyOf(500);
    const std::pair<const char*, std::function<bool(TextCache::Writer&)>> cases[] = {
        {"dropped", [](TextCache::Writer& w) { return ::pwrite(w.Fd(), "abc", 3, 0) == 3; }},
        {"text shorter than its segments",
         [](TextCache::Writer& w) { return ::pwrite(w.Fd(), "abc", 3, 0) == 3 && !w.Commit({{"", 0, 4}}, ExtractStatus::Ok); }},
        {"segment before the start", [](TextCache::Writer& w) { return !w.Commit({{"", -1, 1}}, ExtractStatus::Ok); }},
        {"larger than an entry may be",
         [](TextCache::Writer& w) {
             return ::pwrite(w.Fd(), "x", 1, TextCache::kEntryLimit) == 1
                 && !w.Commit({{"", 0, TextCache::kEntryLimit + 1}}, ExtractStatus::Ok);
         }},
    };
    for (const auto& [what, write] : cases) {
        {
            const std::unique_ptr<TextCache::Writer> writer = cache.Begin(key);
            ASSERT_NE(writer, nullptr);
            EXPECT_TRUE(write(*writer)) << what;
        }
        StoredText stored;
        EXPECT_FALSE(cache.Find(key, stored)) << what;
        EXPECT_EQ(NamesIn(cache.Folder()), std::set<std::string>{}) << what;
    }
}

// Trim keeps the most recently used entries within the limit; Find counts as use.
TEST_F(TextCacheTest, TrimKeepsTheMostRecentlyUsedWithinTheLimit)
{
    const std::string text(40000, 'x');
    const TextCacheKey a = KeyOf(601), b = KeyOf(602), c = KeyOf(603);
    for (const TextCacheKey& key : {a, b, c})
        ASSERT_TRUE(Store(cache, key, {{"", text}}));
    const time_t now = ::time(nullptr);
    SetModified(EntryPath(cache, a), now - 300);
    SetModified(EntryPath(cache, b), now - 200);
    SetModified(EntryPath(cache, c), now - 100);
    StoredText used;
    ASSERT_TRUE(cache.Find(a, used)); // now the newest
    const std::string stale = LeftBehindTemporary(cache.Folder());
    dir.write("cache/vorlix/text/notizen.txt", text);
    std::string live;
    const int writing = CreateOwnTemporary(cache.Folder(), 0600, live);

    const int64_t entry = cache.Bytes() / 3;
    ASSERT_GE(entry, int64_t(text.size()));
    TextCache bounded(cache.Folder(), 2 * entry + entry / 2);
    ASSERT_TRUE(bounded.Open());
    bounded.Trim();
    ::close(writing);

    StoredText stored;
    EXPECT_TRUE(bounded.Find(a, stored));
    EXPECT_FALSE(bounded.Find(b, stored));
    EXPECT_TRUE(bounded.Find(c, stored));
    EXPECT_LE(bounded.Bytes(), 2 * entry + entry / 2);
    const std::set<std::string> names = NamesIn(cache.Folder());
    EXPECT_FALSE(names.count(stale)) << "a temporary left behind goes";
    EXPECT_TRUE(names.count("notizen.txt"));
    EXPECT_TRUE(names.count(fs::path(live).filename())) << "one being written stays";
}

// Clear removes entries and our temporaries that nobody writes, and nothing else.
TEST_F(TextCacheTest, ClearRemovesOnlyEntriesAndOurTemporaries)
{
    ASSERT_TRUE(Store(cache, KeyOf(701), {{"", "eins"}}));
    ASSERT_TRUE(Store(cache, KeyOf(702), {{"", "zwei"}}));
    const std::set<std::string> foreign = {"notizen.txt", "12-ab.txt", ".vorlix-tmp-selbst", "12-xy"};
    for (const std::string& name : foreign)
        dir.write("cache/vorlix/text/" + name, "vom Benutzer");
    dir.mkdir("cache/vorlix/text/34-cd"); // a folder under an entry's name
    const std::unique_ptr<TextCache::Writer> writing = cache.Begin(KeyOf(703));
    ASSERT_NE(writing, nullptr);
    std::string unused;
    ::close(CreateOwnTemporary(cache.Folder(), 0600, unused));

    EXPECT_TRUE(cache.Clear());
    EXPECT_EQ(cache.Bytes(), 0);
    std::set<std::string> left = NamesIn(cache.Folder());
    for (const std::string& name : foreign)
        EXPECT_EQ(left.erase(name), 1u) << name;
    EXPECT_EQ(left.erase("34-cd"), 1u);
    EXPECT_EQ(left.size(), 1u) << "only the temporary being written stays";

    ASSERT_EQ(::pwrite(writing->Fd(), "drei", 4, 0), 4);
    ASSERT_TRUE(writing->Commit({{"", 0, 4}}, ExtractStatus::Ok));
    StoredText stored;
    ASSERT_TRUE(cache.Find(KeyOf(703), stored));
    EXPECT_EQ(ReadBack(stored), (std::vector<Piece>{{"", "drei"}}));
}

// The sum of the text is the same however its bytes come in, and every
// changed byte changes it.
TEST(TextCacheSum, TellsEveryChangeWhateverTheSplit)
{
    std::string text;
    for (int i = 0; text.size() < 200; ++i)
        text += "Zeile " + std::to_string(i * 7919) + "\n";
    const auto sumOf = [](std::string_view bytes, size_t split) {
        TextCacheFormat::Sum sum;
        sum.Add(bytes.data(), split);
        sum.Add(bytes.data() + split, bytes.size() - split);
        return sum.Value();
    };
    const uint64_t whole = sumOf(text, text.size());
    for (size_t split = 0; split <= text.size(); ++split)
        EXPECT_EQ(sumOf(text, split), whole) << split;
    std::set<uint64_t> sums = {whole};
    for (size_t at = 0; at < text.size(); ++at) {
        std::string changed = text;
        changed[at] = char(changed[at] ^ 1);
        EXPECT_TRUE(sums.insert(sumOf(changed, at)).second) << "byte " << at;
    }
    for (size_t length = 0; length < 70; ++length) // the tail's every length, also zeros
        EXPECT_TRUE(sums.insert(sumOf(std::string(length, '\0'), length / 2)).second) << length << " zeros";
}

// Where times are whole seconds, a file written again within its second at the
// same size keeps its key. An entry made before the file had settled keeps a
// sum of the document, and is found only while the document still gives it;
// one of a file that had settled is trusted on its key alone.
TEST_F(TextCacheTest, AnEntryMadeBeforeTheFileSettledChecksTheDocument)
{
    enum class Change { None, BeforeCommit, AfterCommit };
    struct Case {
        const char* what;
        int64_t changedAgo; // seconds before now, as a whole-second file system stamps it
        Change change;      // the document written again at the same size
        bool documentAtFind, kept, found;
    } const cases[] = {
        {"just changed, the same bytes", 0, Change::None, true, true, true},
        {"just changed, written again after", 0, Change::AfterCommit, true, true, false},
        {"just changed, written again while taken out", 0, Change::BeforeCommit, true, false, false},
        {"just changed, no document to check", 0, Change::None, false, true, false},
        {"changed in the future of this clock", -60, Change::AfterCommit, true, true, false},
        {"settled", 10, Change::None, false, true, true},
    };
    uint64_t inode = 800;
    for (const Case& c : cases) {
        const std::string path = dir.write("brief" + std::to_string(inode), "Pflaumenkuchen");
        const int document = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(document, 0);
        const int64_t changed = (int64_t(::time(nullptr)) - c.changedAgo) * 1'000'000'000;
        const TextCacheKey key{0x803, ++inode, 14, changed, changed};
        const auto writeAgain = [&] { ASSERT_EQ(::pwrite(document, "Zwetschgenbaum", 14, 0), 14); };
        {
            const std::unique_ptr<TextCache::Writer> writer = cache.Begin(key, document);
            ASSERT_NE(writer, nullptr) << c.what;
            ASSERT_EQ(::pwrite(writer->Fd(), "Pflaumenkuchen", 14, 0), 14);
            if (c.change == Change::BeforeCommit)
                writeAgain();
            EXPECT_EQ(writer->Commit({{"", 0, 14}}, ExtractStatus::Ok), c.kept) << c.what;
        }
        if (c.change == Change::AfterCommit)
            writeAgain();
        StoredText stored;
        EXPECT_EQ(cache.Find(key, stored, c.documentAtFind ? document : -1), c.found) << c.what;
        ::close(document);
    }
    // A document that had not settled and cannot be read gives no entry.
    const int64_t now = int64_t(::time(nullptr)) * 1'000'000'000;
    EXPECT_EQ(cache.Begin(TextCacheKey{0x803, 900, 14, now, now}, -1), nullptr);
}

namespace {

// The text of a key: long enough to be written in several steps, and telling
// which key it belongs to at every byte.
std::vector<Piece> TextOf(const TextCacheKey& key)
{
    const std::string mark = std::to_string(key.inode) + ":" + std::to_string(key.modifiedNs) + ";";
    std::vector<Piece> pieces;
    for (int part = 0; part < 3; ++part) {
        std::string text;
        while (text.size() < 30000 + size_t(key.modifiedNs % 7) * 1000)
            text += mark;
        pieces.push_back({"teil" + std::to_string(part) + "/" + mark, text});
    }
    return pieces;
}

// Writes and reads the keys in turn, trimming now and then with a limit that
// removes entries under the readers; 0 when every text found was the right
// one, 1 for a wrong or partial text, 2 when nothing was ever found.
int WriteAndReadMany(const std::string& folder, int seed)
{
    TextCache cache(folder, 200000);
    if (!cache.Open())
        return 3;
    // Two files of two versions each: the versions share their entry's name.
    const TextCacheKey keys[] = {KeyOf(11, 1), KeyOf(11, 2), KeyOf(12, 3), KeyOf(12, 4)};
    std::atomic<int> wrong = 0, found = 0;
    auto work = [&](int thread) {
        for (int i = 0; i < 300; ++i) {
            const int step = i * 3 + seed + thread;
            Store(cache, keys[step % 4], TextOf(keys[step % 4]));
            const TextCacheKey& wanted = keys[(step + 1 + seed) % 4];
            StoredText stored;
            if (cache.Find(wanted, stored)) {
                ++found;
                if (ReadBack(stored) != TextOf(wanted))
                    ++wrong;
            }
            if (i % 40 == seed)
                cache.Trim();
        }
    };
    std::thread other(work, 1);
    work(0);
    other.join();
    return wrong ? 1 : found ? 0 : 2;
}

} // namespace

// Two processes of two threads each write and read the same entries at once.
TEST_F(TextCacheTest, TwoProcessesAtOnceNeverReadAWrongOrPartialText)
{
    pid_t children[2];
    for (int seed = 0; seed < 2; ++seed) {
        children[seed] = ::fork();
        ASSERT_GE(children[seed], 0);
        if (children[seed] == 0)
            ::_exit(WriteAndReadMany(cache.Folder(), seed));
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    for (const std::string& name : NamesIn(cache.Folder()))
        EXPECT_TRUE(TextCacheFormat::IsEntryName(name)) << name << " left behind";
}
