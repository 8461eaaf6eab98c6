/*
 * Turns a mounts table into the folders offered as drives. MountPoints reads /proc/self/mounts
 * whole and passes its text to MountPointsFromTable. That function takes the device, folder and
 * type fields of each line and drops the types OfferedAsDrive refuses. It then undoes the octal
 * escapes and keeps each absolute folder once, with a trailing slash, after the leading "/".
 */
#include "platform/MountPoints.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/PseudoFileSystems.h"

namespace vorlix {

namespace {

// Mount tables escape blanks, tabs, new lines and backslashes as octal.
std::string unescapeMountField(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A first digit limited to 0..3 keeps the value within one byte: "\040" is 0*64+4*8+0 =
        // 32, a blank, and the largest, "\377", is 255. A backslash without three such digits
        // after it is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0'
            && s[i + 3] <= '7') {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

} // namespace

std::vector<std::string> MountPointsFromTable(const std::string& table)
{
    std::vector<std::string> points{"/"};
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, dir, type;
        // Lines with fewer than three fields are skipped.
        if (!(fields >> device >> dir >> type))
            continue;
        if (!OfferedAsDrive(type))
            continue;
        dir = unescapeMountField(dir);
        // Empty or relative folders are not mount points that can be offered.
        if (dir.empty() || dir[0] != '/')
            continue;
        if (dir.back() != '/')
            dir.push_back('/');
        // The list starts with "/", so a root mount in the table (already "/" after the slash
        // step) is not added a second time.
        if (std::find(points.begin(), points.end(), dir) == points.end())
            points.push_back(dir);
    }
    return points;
}

std::vector<std::string> MountPoints()
{
    // A table that cannot be read gives empty text, and the result is then just "/".
    std::ifstream in("/proc/self/mounts");
    std::stringstream ss;
    ss << in.rdbuf();
    return MountPointsFromTable(ss.str());
}

} // namespace vorlix
