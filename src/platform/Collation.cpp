/*
 * Compares UTF-8 text and builds sort keys with one ICU collator, opened from the environment's
 * locale at secondary strength. Compare collates the UTF-8 directly. SortKey assembles a key part
 * by part with an iterator over the same bytes. Both use the collator held in Impl, which keeps
 * ICU types out of the header.
 */
#include "platform/Collation.h"

#include <unicode/ucol.h>

#include <cstdlib>
#include <vector>

namespace vorlix {

namespace {

// ICU wants "de_DE", not "de_DE.UTF-8@euro"; C and POSIX mean the root order.
std::string icuLocaleName()
{
    // The first variable that is set and not empty wins, in the order of POSIX precedence.
    const char* vars[] = {"LC_ALL", "LC_COLLATE", "LANG"};
    for (const char* v : vars) {
        const char* value = std::getenv(v);
        if (!value || !*value)
            continue;
        std::string name(value);
        const size_t cut = name.find_first_of(".@");
        if (cut != std::string::npos)
            name.resize(cut);
        if (name == "C" || name == "POSIX")
            return "";
        return name;
    }
    return "";
}

} // namespace

struct Collation::Impl {
    UCollator* coll = nullptr;
};

Collation::Collation() : impl_(new Impl)
{
    UErrorCode err = U_ZERO_ERROR;
    impl_->coll = ucol_open(icuLocaleName().c_str(), &err);
    // A locale ICU cannot open falls back to the root order, named by the empty string.
    if (U_FAILURE(err)) {
        err = U_ZERO_ERROR;
        impl_->coll = ucol_open("", &err);
    }
    if (impl_->coll) {
        // Secondary strength: accents count, case does not.
        ucol_setStrength(impl_->coll, UCOL_SECONDARY);
    }
}

Collation::~Collation()
{
    if (impl_->coll)
        ucol_close(impl_->coll);
}

int Collation::Compare(std::string_view a, std::string_view b) const
{
    UErrorCode err = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(impl_->coll, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                static_cast<int32_t>(b.size()), &err);
    if (U_FAILURE(err))
        return a < b ? -1 : (a == b ? 0 : 1);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

std::string Collation::SortKey(std::string_view text) const
{
    // Sort keys are made from UTF-16; the iterator over UTF-8 saves the conversion.
    UCharIterator it;
    uiter_setUTF8(&it, text.data(), static_cast<int32_t>(text.size()));
    // The state and the iterator carry the position from one call to the next, so each part
    // continues where the last one ended.
    uint32_t state[2] = {0, 0};
    std::string key;
    char chunk[256];
    for (;;) {
        UErrorCode err = U_ZERO_ERROR;
        const int32_t n = ucol_nextSortKeyPart(impl_->coll, &it, state, reinterpret_cast<uint8_t*>(chunk),
                                               sizeof chunk, &err);
        if (U_FAILURE(err) || n <= 0)
            break;
        key.append(chunk, static_cast<size_t>(n));
        // A part shorter than the chunk ends the key; a full part may have more after it. A
        // 300-byte key comes as 256 then 44 bytes; a key of exactly 256 bytes ends on the next
        // call's 0.
        if (n < static_cast<int32_t>(sizeof chunk))
            break;
    }
    return key;
}

} // namespace vorlix
