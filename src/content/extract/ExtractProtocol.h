#pragma once
// What the program and its helper vorlix-extract say to each other over their
// socket of records. Both come from one build, so records are plain structs;
// the magic tells a helper of another build, which refuses the request.
#include <cstddef>
#include <cstdint>

#include "content/DocumentExtractor.h"

namespace vorlix {

// The one argument the helper is started with: run by hand it only explains itself.
inline constexpr char kExtractServeArgument[] = "--dienen";

inline constexpr uint32_t kExtractMagic = 0x564c5801; // "VLX", version 1

// One document: its descriptor (and the scratch folder's, where hasScratch) ride
// with this record.
struct ExtractRequest {
    uint32_t magic = kExtractMagic;
    uint8_t kind = 0; // a DocumentKind
    uint8_t hasScratch = 0;
    int64_t size = 0;
    ExtractLimits limits;
};

// The first byte of each record the helper sends.
enum class ExtractRecord : uint8_t {
    Segment = 1,         // a label follows
    Text = 2,            // text bytes follow
    AllocationFailed = 3, // an allocation of the helper failed during this document
    Done = 4,            // an ExtractDone
};

struct ExtractDone {
    ExtractRecord type = ExtractRecord::Done;
    uint8_t status = 0; // an ExtractStatus
};

// The largest record: text comes in records of at most this size.
inline constexpr size_t kExtractRecordMax = 32 * 1024;

// How the helper ends where it cannot take a request.
inline constexpr int kExtractExitNoDescriptors = 3; // the request's descriptors did not fit
inline constexpr int kExtractExitBadRequest = 4;    // a record of another build

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space
// for their shadow: under them the helper sets no limit (and watches no
// allocation, as they bring their own malloc).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORLIX_EXTRACT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORLIX_EXTRACT_SANITIZED 1
#endif
#endif
#ifdef VORLIX_EXTRACT_SANITIZED
inline constexpr bool kExtractLimitsMemory = false;
#else
inline constexpr bool kExtractLimitsMemory = true;
#endif

// The helper's address space: what the readers and their libraries need at
// most apart from the text (poppler's pages, a decompressor's window), over
// the budget's bytes.
inline constexpr int64_t kExtractBaseAddressSpace = int64_t(384) << 20;

} // namespace vorlix
