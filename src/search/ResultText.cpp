#include "search/ResultText.h"

#include "common/Formatting.h"
#include "platform/FileAttributes.h"
#include "search/Tmfs.h"

namespace vorlix {

void SetAttributeText(TFileObject& hit, uint32_t attributes)
{
    hit.FileAttributes = attributes;
    static const struct {
        char letter;
        uint32_t bit;
    } kPositions[] = {{'a', faArchive}, {'h', faHidden},    {'r', faReadOnly},
                      {'s', faSystem},  {'t', faTemporary}, {'c', faCompressed}};
    char text[8] = {'-', '-', '-', '-', '-', '-', ' ', ' '};
    for (size_t i = 0; i < 6; ++i)
        if (attributes & kPositions[i].bit)
            text[i] = kPositions[i].letter;
    hit.AttrText.Set(std::string_view(text, 8));
}

std::string StripTrailingBackslash(std::string_view text)
{
    // The root keeps its "/".
    if (text.size() > 1 && text.back() == '/')
        text.remove_suffix(1);
    return std::string(text);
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
    default:
        return {};
    }
}

} // namespace vorlix
