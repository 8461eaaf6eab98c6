#include "mainwindow/WindowSettings.h"

#include <variant>

#include "platform/SettingsFile.h"

namespace vorlix {

namespace {

constexpr char kSection[] = "Form1";

template <typename T>
using Field = T& (*)(WindowState&);

// One row per key of the file, in the file's order: loading and saving both read
// this table, so a key is named in one place only.
struct SettingKey {
    const char* name;
    std::variant<Field<std::string>, Field<int32_t>, Field<bool>> field;
};

const SettingKey kKeys[] = {
    {"Bounds", +[](WindowState& s) -> std::string& { return s.Bounds; }},
    {"suiEdit1text", +[](WindowState& s) -> std::string& { return s.Criteria.namePatterns; }},
    {"suiEdit2text", +[](WindowState& s) -> std::string& { return s.Criteria.contentText; }},
    {"suiEdit3text", +[](WindowState& s) -> std::string& { return s.Criteria.excludePatterns; }},
    {"Path", +[](WindowState& s) -> std::string& { return s.Path; }},
    {"ShellTreeWidth", +[](WindowState& s) -> int32_t& { return s.ShellTreeWidth; }},
    {"MinFileSize", +[](WindowState& s) -> int32_t& { return s.Criteria.minSizeKb; }},
    {"MaxFileSize", +[](WindowState& s) -> int32_t& { return s.Criteria.maxSizeKb; }},
    {"cbHidden", +[](WindowState& s) -> bool& { return s.Criteria.includeHidden; }},
    {"suiPanel3pushed", +[](WindowState& s) -> bool& { return s.Criteria.sizePanelRolled; }},
    {"suiPanel4pushed", +[](WindowState& s) -> bool& { return s.Criteria.attributePanelRolled; }},
    {"ShellTreeExpand", +[](WindowState& s) -> bool& { return s.ShellTreeExpand; }},
    {"ShellTreeFiles", +[](WindowState& s) -> bool& { return s.ShellTreeFiles; }},
    {"cbCase", +[](WindowState& s) -> bool& { return s.Criteria.nameCase; }},
    {"ShowHint", +[](WindowState& s) -> bool& { return s.ShowHint; }},
    {"F2", +[](WindowState& s) -> bool& { return s.F2; }},
    {"PatternCase", +[](WindowState& s) -> bool& { return s.Criteria.contentCase; }},
    {"lv1Columns", +[](WindowState& s) -> std::string& { return s.lv1Columns; }},
};

struct Reader {
    const SettingsFile& ini;
    const char* key;
    WindowState& state;
    void operator()(Field<std::string> f) const { f(state) = ini.ReadString(kSection, key, f(state)); }
    void operator()(Field<int32_t> f) const { f(state) = ini.ReadInteger(kSection, key, f(state)); }
    void operator()(Field<bool> f) const { f(state) = ini.ReadBool(kSection, key, f(state)); }
};

struct Writer {
    SettingsFile& ini;
    const char* key;
    WindowState& state;
    void operator()(Field<std::string> f) const { ini.WriteString(kSection, key, f(state)); }
    void operator()(Field<int32_t> f) const { ini.WriteInteger(kSection, key, f(state)); }
    void operator()(Field<bool> f) const { ini.WriteBool(kSection, key, f(state)); }
};

} // namespace

WindowState LoadWindowState(const SettingsFile& ini, const WindowState& defaults)
{
    WindowState state = defaults;
    for (const SettingKey& k : kKeys)
        std::visit(Reader{ini, k.name, state}, k.field);
    return state;
}

void SaveWindowState(SettingsFile& ini, const WindowState& state)
{
    WindowState copy = state;
    for (const SettingKey& k : kKeys)
        std::visit(Writer{ini, k.name, copy}, k.field);
}

} // namespace vorlix
