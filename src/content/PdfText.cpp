#include "content/PdfText.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include "platform/FileKind.h"
#include "platform/ScratchFile.h"

namespace vorlix {

namespace {

// A PDF that cannot be opened by a path of its own is read into memory up to this size.
constexpr int64_t kMaxInMemory = int64_t(16) << 20;

// poppler reports every fault of a damaged file on stderr; the search reports
// the file as damaged instead.
void SilencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

// poppler's core shares state between documents without a lock (a colour
// profile made and dropped by each page's graphics state, seen racing under
// helgrind): documents are loaded, read and freed one at a time; the sink is
// called outside, so that a thread waits at most for one page of another.
std::mutex& PopplerMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool ReadWhole(int fd, int64_t size, std::vector<char>& data)
{
    data.resize(size_t(size));
    int64_t done = 0;
    while (done < size) {
        const ssize_t n = ReadAt(fd, data.data() + done, size_t(size - done), done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

// A sink that says stop gives Cancelled: its owner knows the reason.
ExtractStatus ExtractPdfText(int fd, int64_t size, std::string_view labelPrefix, TextSink& sink)
{
    SilencePoppler();
    // poppler reads the file through a path of its own, with seeks, instead of
    // the whole file in memory: the descriptor's entry under /proc gives one,
    // also for an unnamed scratch file.
    const std::string path = DescriptorPath(fd);
    std::vector<char> data; // outlives the document, which reads from it
    const bool byPath = !path.empty();
    if (!byPath) {
        if (size > kMaxInMemory)
            return ExtractStatus::TooLarge;
        if (!ReadWhole(fd, size, data))
            return ExtractStatus::Broken;
    }
    std::unique_lock lock(PopplerMutex());
    // Declared after the lock: freed while it is held.
    const std::unique_ptr<poppler::document> document(
        byPath ? poppler::document::load_from_file(path)
               : poppler::document::load_from_raw_data(data.data(), int(data.size())));
    if (!document)
        return ExtractStatus::Broken;
    if (document->is_locked())
        return ExtractStatus::Encrypted;

    ExtractStatus status = ExtractStatus::Ok;
    const int pages = document->pages();
    for (int i = 0; i < pages; ++i) {
        lock.unlock();
        const bool goOn = sink.KeepGoing();
        if (goOn) {
            const std::string number = "Seite " + std::to_string(i + 1);
            sink.BeginSegment(labelPrefix.empty() ? number : std::string(labelPrefix) + ", " + number);
        }
        lock.lock();
        if (!goOn)
            return ExtractStatus::Cancelled;
        poppler::byte_array text;
        {
            const std::unique_ptr<poppler::page> page(document->create_page(i));
            if (!page) {
                status = ExtractStatus::Broken;
                continue;
            }
            // Reading order, as a reader follows the columns.
            text = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
        }
        lock.unlock();
        const bool written = text.empty() || sink.Write(text.data(), text.size());
        lock.lock();
        if (!written)
            return ExtractStatus::Cancelled;
    }
    return status;
}

} // namespace vorlix
