// The text layer of PDFs through poppler, loaded only when the first PDF is met:
// poppler and the thirty libraries it brings would cost every start of the
// programs about 10 ms.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include "content/pdf/PdfModule.h"

namespace vorlix {

namespace {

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
// The programs read each PDF in a helper process of its own
// (IsolatedExtraction), where nobody waits for it; it guards the callers that
// read in their own process (the tests, the fuzzing).
std::mutex& PopplerMutex()
{
    static std::mutex mutex;
    return mutex;
}

ExtractStatus Extract(const PdfRequest& request, TextSink& sink)
{
    SilencePoppler();
    // poppler hands each page's text over through iconv, whose first use loads
    // a module of the C library: without a descriptor left for it every page
    // would come back empty, as if it held no text.
    if (poppler::ustring::from_latin1("a").to_utf8().empty())
        return ExtractStatus::TooManyOpenFiles;
    const std::string_view labelPrefix(request.labelPrefix, request.labelPrefixLength);
    const bool byPath = request.path != nullptr;
    const std::string path = byPath ? request.path : "";
    std::unique_lock lock(PopplerMutex());
    // Declared after the lock: freed while it is held.
    const std::unique_ptr<poppler::document> document(
        byPath ? poppler::document::load_from_file(path)
               : poppler::document::load_from_raw_data(request.data, int(request.size)));
    if (!document)
        return ExtractStatus::Broken;
    if (document->is_locked())
        return ExtractStatus::Encrypted;

    ExtractStatus status = ExtractStatus::Ok;
    const int pages = document->pages();
    // A page tree poppler cannot follow (it counts more pages than the file
    // has objects) gives no page: the text was not searched.
    if (pages <= 0)
        return ExtractStatus::Broken;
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


} // namespace

} // namespace vorlix

extern "C" __attribute__((visibility("default"))) int vorlix_pdf_text(const vorlix::PdfRequest* request, vorlix::TextSink* sink)
{
    return static_cast<int>(vorlix::Extract(*request, *sink));
}
