#pragma once
#include <zlib.h>

#include <memory>

#include "content/ArchiveReader.h"

namespace vorlix {

// The gzip data of another input, inflated: each member's CRC and length are
// checked against its trailer, which libarchive's own gzip reader skips, so a
// damaged file is told from a whole one. Members one after another are one
// stream, as gzip reads them.
class GzipInput : public ArchiveInput {
public:
    explicit GzipInput(ArchiveInput& packed);
    ~GzipInput() override;
    GzipInput(const GzipInput&) = delete;
    GzipInput& operator=(const GzipInput&) = delete;

    // A fault of the data ends them as if they ended there, so that a reader
    // keeps what came before (libarchive drops a short file whose first
    // reads fail); Failed says so afterwards.
    ssize_t Next(const void** buffer) override;
    // The data were damaged or cut short, or the input failed.
    bool Failed() const { return failed_; }

    // Whether data start with the magic of gzip.
    static bool IsGzip(const void* data, size_t length);

private:
    bool Refill();

    ArchiveInput& packed_;
    z_stream zs_{};
    bool ready_ = false, ended_ = false, failed_ = false;
    std::unique_ptr<unsigned char[]> block_;
};

} // namespace vorlix
