#include "search/ResultText.h"

#include <charconv>

#include "common/Formatting.h"
#include "search/AttributeTable.h"
#include "search/Tmfs.h"

namespace vorlix {

void SetAttributeText(TFileObject& hit, uint32_t attributes)
{
    hit.FileAttributes = attributes;
    char text[8] = {'-', '-', '-', '-', '-', '-', ' ', ' '};
    static_assert(kAttributeTable.size() == 6);
    for (size_t i = 0; i < kAttributeTable.size(); ++i)
        if (attributes & kAttributeTable[i].bit)
            text[i] = kAttributeTable[i].letter;
    hit.AttrText.Set(std::string_view(text, 8));
}

std::string StripTrailingBackslash(std::string_view text)
{
    // The root keeps its "/".
    if (text.size() > 1 && text.back() == '/')
        text.remove_suffix(1);
    return std::string(text);
}

void AppendPlaceText(std::string& out, const HitPlace& place)
{
    if (!place.Where().empty()) { // the member of an archive, the page of a PDF
        out += place.Where();
        out += ": ";
    }
    char buf[16];
    const auto end = std::to_chars(buf, buf + sizeof buf, place.line).ptr;
    out.append(buf, end);
    out += ": ";
    // A column shows the start of its text: the match must not lie beyond it.
    std::string_view text = place.Text();
    if (place.textStart > kPlaceLeadMax && place.textStart <= text.size()) {
        size_t from = place.textStart - kPlaceLeadMax;
        while (from < place.textStart && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
            ++from; // not inside a character
        text.remove_prefix(from);
        out += "\u2026";
    }
    out += text;
}

std::string_view ColumnText(const Tmfs& store, TFileObject& hit, int column, std::string& scratch)
{
    switch (column) {
    case 0:
        return hit.FileName();
    case 1:
        scratch = StripTrailingBackslash(store.GetFolderName(hit.FolderIndex));
        return scratch;
    case 2:
        return hit.DateText.View();
    case 3:
        if (hit.SizeText.Empty()) {
            char buf[32];
            const size_t n = FormatGroupedInto(hit.FileSize, buf);
            hit.SizeText.Set(std::string_view(buf, n));
        }
        return hit.SizeText.View();
    case 4:
        if (hit.AttrText.Empty())
            SetAttributeText(hit, hit.FileAttributes);
        return hit.AttrText.View();
    case 5:
        scratch.clear();
        if (const HitPlace* place = store.PlaceOf(hit))
            AppendPlaceText(scratch, *place);
        return scratch;
    default:
        return {};
    }
}

} // namespace vorlix
