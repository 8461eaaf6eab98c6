#include "search/ResultText.h"

#include <charconv>

#include "common/Formatting.h"
#include "search/AttributeTable.h"
#include "search/Tmfs.h"

namespace vorlix {

std::string_view AttributeText(uint32_t attributes, char (&text)[8])
{
    static_assert(kAttributeTable.size() == 6);
    for (size_t i = 0; i < kAttributeTable.size(); ++i)
        text[i] = (attributes & kAttributeTable[i].bit) ? kAttributeTable[i].letter : '-';
    text[6] = text[7] = ' ';
    return {text, 8};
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

std::string_view ColumnText(const Tmfs& store, int index, int column, std::string& scratch)
{
    if (index < 0 || index >= store.Count())
        return {};
    const TFileObject& hit = store.Item(index);
    switch (column) {
    case 0:
        return hit.FileName();
    case 1:
        scratch = StripTrailingBackslash(store.GetFolderName(hit.FolderIndex));
        return scratch;
    case 2: {
        const std::optional<HitDate> date = HitDateFromUtc(store.FactsOf(index).date);
        if (!date)
            return "unbekannt";
        scratch.assign(date->text, sizeof date->text);
        return scratch;
    }
    case 3: {
        char buf[32];
        scratch.assign(buf, FormatGroupedInto(store.FactsOf(index).size, buf));
        return scratch;
    }
    case 4: {
        char text[8];
        scratch = AttributeText(store.FactsOf(index).attributes, text);
        return scratch;
    }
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
