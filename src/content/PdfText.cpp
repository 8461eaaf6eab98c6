#include "content/PdfText.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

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

bool ReadWhole(int fd, int64_t size, std::vector<char>& data)
{
    data.resize(size_t(size));
    int64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data.data() + done, size_t(size - done), done);
        if (n < 0 && errno == EINTR)
            continue;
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
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::unique_ptr<poppler::document> document;
    std::vector<char> data; // outlives the document, which reads from it
    const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe >= 0) {
        ::close(probe);
        document.reset(poppler::document::load_from_file(path));
    } else {
        if (size > kMaxInMemory)
            return ExtractStatus::TooLarge;
        if (!ReadWhole(fd, size, data))
            return ExtractStatus::Broken;
        document.reset(poppler::document::load_from_raw_data(data.data(), int(data.size())));
    }
    if (!document)
        return ExtractStatus::Broken;
    if (document->is_locked())
        return ExtractStatus::Encrypted;

    ExtractStatus status = ExtractStatus::Ok;
    const int pages = document->pages();
    for (int i = 0; i < pages; ++i) {
        if (!sink.KeepGoing())
            return ExtractStatus::Cancelled;
        const std::string number = "Seite " + std::to_string(i + 1);
        sink.BeginSegment(labelPrefix.empty() ? number : std::string(labelPrefix) + ", " + number);
        const std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page) {
            status = ExtractStatus::Broken;
            continue;
        }
        // Reading order, as a reader follows the columns.
        const poppler::byte_array text =
            page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
        if (!text.empty() && !sink.Write(text.data(), text.size()))
            return ExtractStatus::Cancelled;
    }
    return status;
}

} // namespace vorlix
