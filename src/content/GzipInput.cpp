#include "content/GzipInput.h"

#include <cstring>

namespace vorlix {

namespace {

constexpr int kGzipOnly = 16 + MAX_WBITS; // the gzip wrapper and no other

} // namespace

GzipInput::GzipInput(ArchiveInput& packed)
    : packed_(packed)
    , block_(new unsigned char[kArchiveBlock])
{
    ready_ = inflateInit2(&zs_, kGzipOnly) == Z_OK;
}

GzipInput::~GzipInput()
{
    if (ready_)
        inflateEnd(&zs_);
}

bool GzipInput::IsGzip(const void* data, size_t length)
{
    return length >= 3 && std::memcmp(data, "\x1F\x8B\x08", 3) == 0;
}

// More packed bytes; false at the end of the input or on a fault.
bool GzipInput::Refill()
{
    const void* bytes = nullptr;
    const ssize_t n = packed_.Next(&bytes);
    if (n < 0)
        failed_ = true;
    if (n <= 0)
        return false;
    zs_.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    zs_.avail_in = uInt(n);
    return true;
}

ssize_t GzipInput::Next(const void** buffer)
{
    *buffer = block_.get();
    if (!ready_)
        failed_ = true;
    if (failed_)
        return 0;
    zs_.next_out = block_.get();
    zs_.avail_out = uInt(kArchiveBlock);
    while (zs_.avail_out == kArchiveBlock && !ended_) {
        if (zs_.avail_in == 0 && !Refill()) {
            // Cut short inside a member: what came out is given, then the fault.
            failed_ = true;
            break;
        }
        const int rc = inflate(&zs_, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            // Another member may follow; anything else after the trailer
            // (zeros that pad a tape block) is not data, as for gzip.
            if (zs_.avail_in == 0 && !Refill() && !failed_) {
                ended_ = true;
            } else if (zs_.avail_in > 0 && zs_.next_in[0] == 0x1F) {
                inflateReset(&zs_);
            } else {
                ended_ = true;
            }
        } else if (rc != Z_OK && (rc != Z_BUF_ERROR || zs_.avail_in > 0)) {
            failed_ = true; // a CRC or length that does not match, or damaged data
            break;
        }
    }
    return ssize_t(kArchiveBlock - zs_.avail_out);
}

} // namespace vorlix
