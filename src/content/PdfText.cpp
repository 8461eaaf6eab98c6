#include "content/PdfText.h"

#include <mutex>
#include <string>
#include <vector>

#include "content/pdf/PdfModule.h"
#include "platform/FileKind.h"
#include "platform/LoadableModule.h"
#include "platform/ScratchFile.h"

namespace vorlix {

namespace {

// A PDF that cannot be opened by a path of its own is read into memory up to this size.
constexpr int64_t kMaxInMemory = int64_t(16) << 20;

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

// The module installed beside the helper vorlix-extract, the only installed
// program with the readers; a program that runs from its build folder (a test,
// the fuzzing) takes the one built there. An installed program never loads
// from a build folder, which may be anyone's by then.
PdfTextEntry PdfModule()
{
    static std::once_flag once;
    static PdfTextEntry entry = nullptr;
    std::call_once(once, [] {
        const std::string installed = ProgramRelativePath(VORLIX_PDF_MODULE_FROM_HELPER);
        const bool inBuild = IsWithin(ProgramRelativePath(""), VORLIX_BUILD_FOLDER);
        entry = reinterpret_cast<PdfTextEntry>(
            LoadModuleSymbol(inBuild ? std::string(VORLIX_PDF_MODULE_BUILT) : installed, kPdfTextEntry));
    });
    return entry;
}

} // namespace

// A sink that says stop gives Cancelled: its owner knows the reason.
ExtractStatus ExtractPdfText(int fd, int64_t size, std::string_view labelPrefix, TextSink& sink)
{
    const PdfTextEntry extract = PdfModule();
    if (!extract)
        return ExtractStatus::NoReader;
    // poppler reads the file through a path of its own, with seeks, instead of
    // the whole file in memory: the descriptor's entry under /proc gives one,
    // also for an unnamed scratch file.
    const std::string path = DescriptorPath(fd);
    std::vector<char> data;
    if (path.empty()) {
        if (size > kMaxInMemory)
            return ExtractStatus::TooLarge;
        if (!ReadWhole(fd, size, data))
            return ExtractStatus::Broken;
    }
    PdfRequest request;
    request.path = path.empty() ? nullptr : path.c_str();
    request.data = data.data();
    request.size = int64_t(data.size());
    request.labelPrefix = labelPrefix.data();
    request.labelPrefixLength = labelPrefix.size();
    return static_cast<ExtractStatus>(extract(&request, &sink));
}

} // namespace vorlix
