#include "search/ResultText.h"

#include <charconv>

#include "common/Formatting.h"
#include "search/AttributeTable.h"
#include "search/ResultColumns.h"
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

namespace {

bool IsFollowByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// U+0300 to U+036F, the combining marks of Latin letters: CC 80 to CD AF.
bool IsCombiningMark(std::string_view text, size_t at)
{
    if (at + 1 >= text.size())
        return false;
    const auto c = static_cast<unsigned char>(text[at]), next = static_cast<unsigned char>(text[at + 1]);
    return (c == 0xCC && next >= 0x80) || (c == 0xCD && next <= 0xAF);
}

// Where the text shown before the match begins, at most kPlaceLeadMax bytes
// before it: at the first word that begins there, so that the "…" stands for
// whole words; else (one long word) at a character that carries no mark of the
// one before.
size_t LeadStart(std::string_view text, size_t matchStart)
{
    const size_t from = matchStart - kPlaceLeadMax;
    for (size_t i = from; i < matchStart; ++i)
        if (text[i - 1] == ' ' && text[i] != ' ')
            return i;
    size_t at = from;
    while (at < matchStart && (IsFollowByte(static_cast<unsigned char>(text[at])) || IsCombiningMark(text, at)))
        ++at;
    return at;
}

} // namespace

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
        text.remove_prefix(LeadStart(text, place.textStart));
        out += "\u2026";
    }
    out += text;
}

std::string DateColumnTitle(DateKind time)
{
    switch (time) {
    case DateKind::StatusChanged:
        return "Datum (Status)";
    case DateKind::Accessed:
        return "Datum (Zugriff)";
    case DateKind::Created:
        return "Datum (Erstellt)";
    case DateKind::Modified:
        break;
    }
    return std::string(kResultColumns[2].title);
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
