/*
 * Reads and writes the three criteria histories in the settings section "Verlauf". A table pairs
 * each key stem with a pointer to the CriteriaHistory vector it fills, so loading and saving walk
 * the same stems in the same order. Keys are numbered from 1 up to EditHistory::kMaxEntries.
 */
#include "mainwindow/HistorySettings.h"

#include <string>

#include "mainwindow/EditHistory.h"
#include "platform/SettingsFile.h"

namespace vorlix {

namespace {

constexpr char kSection[] = "Verlauf";

// The key stem of each edit's entries, and where its entries live.
struct HistoryKey {
    const char* stem;
    // A pointer to member: history.*entries picks that vector out of any given history.
    std::vector<std::string> CriteriaHistory::*entries;
};

constexpr HistoryKey kKeys[] = {
    {"Namen", &CriteriaHistory::namePatterns},
    {"Ausschluss", &CriteriaHistory::excludePatterns},
    {"Text", &CriteriaHistory::contentText},
};

std::string keyOf(const HistoryKey& k, int number)
{
    // The stem plus the 1-based number, so "Namen" with 3 gives "Namen3".
    return k.stem + std::to_string(number);
}

} // namespace

CriteriaHistory LoadHistory(const SettingsFile& ini)
{
    CriteriaHistory history;
    for (const HistoryKey& k : kKeys) {
        for (int n = 1; n <= EditHistory::kMaxEntries; ++n) {
            std::string entry = UnescapeSettingText(ini.ReadString(kSection, keyOf(k, n), ""));
            // Missing or empty keys are skipped, so Text1 and Text3 without Text2 load as two
            // entries with no hole between them.
            if (!entry.empty())
                (history.*k.entries).push_back(std::move(entry));
        }
    }
    return history;
}

void SaveHistory(SettingsFile& ini, const CriteriaHistory& history)
{
    for (const HistoryKey& k : kKeys) {
        const std::vector<std::string>& entries = history.*k.entries;
        for (int n = 1; n <= EditHistory::kMaxEntries; ++n) {
            const size_t i = static_cast<size_t>(n - 1);
            // Each numbered key past the last entry is deleted up to the limit, so a shorter
            // history leaves no stale key behind.
            if (i < entries.size())
                ini.WriteString(kSection, keyOf(k, n), EscapeSettingText(entries[i]));
            else
                ini.DeleteKey(kSection, keyOf(k, n));
        }
    }
}

} // namespace vorlix
