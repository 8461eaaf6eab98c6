#include "search/myFFRecr.h"

#include "platform/FileAttributes.h"

namespace vorlix {

void ApplyAttributeRules(myFFRecr& r, bool hiddenTicked)
{
    r.FilesInclude = r.Attributes != 0;
    r.FilesExclude = false;
    r.DoHidden = hiddenTicked || (r.Attributes & (faHidden | faSystem)) != 0;
}

} // namespace vorlix
