#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "search/Charset.h"
#include "search/ScanKernel.h"

namespace vorlix {

class ContentScanner;

// Finds a byte pattern in a block of memory. Case-sensitive: bytes compared exactly.
// Case-insensitive: Unicode simple case folding of UTF-8 characters (Ä = ä, Ö = ö,
// also across different byte lengths); bytes that are not valid UTF-8 compare exactly.
// Matches do not overlap: FindNext continues after the previous match.
class TBaseSearch {
public:
    // Tests choose the kernel; everybody else takes the best one.
    explicit TBaseSearch(ScanKernel kernel = BestScanKernel());
    virtual ~TBaseSearch();
    TBaseSearch(const TBaseSearch&) = delete;
    TBaseSearch& operator=(const TBaseSearch&) = delete;

    void SetPattern(const std::string& pattern);
    void SetCaseSensitive(bool value);
    void SetCharset(Charset value);

    // The block to search; it belongs to the caller and must outlive the searches.
    virtual void SetBuffer(const char* start, int64_t length);
    void ClearBuffer();

    // 0-based offset of the first occurrence in the block, or -1.
    virtual int64_t FindFirst();
    // Offset of the next occurrence after the previous match, or -1.
    virtual int64_t FindNext();

protected:
    std::string Pattern_;
    bool CaseSensitive_ = false;
    Charset Charset_ = Charset::Utf8;
    const char* BufferStart = nullptr;
    int64_t BufferLength = 0;
    int64_t Position = 0; // where the next search begins, as an offset into the block

    // The compiled pattern, fetched again after the pattern, the case rule or the
    // charset changed.
    const ContentScanner& matcher();

private:
    ScanKernel kernel_;
    std::shared_ptr<const ContentScanner> matcher_;
    bool TablesValid = false;
};

} // namespace vorlix
